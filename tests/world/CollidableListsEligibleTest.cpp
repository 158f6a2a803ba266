// Which nodes the collidable lists take: the answer for a node's class is kept after the
// first node of that class, so nodes of one class asked again, in any order and state,
// must still be answered each by its own flags.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/TorvaSceneNode.h"
#include "world/CollidableLists.h"
#include "world/CollidableNode.h"

namespace {

class PlainCollidable : public CollidableNode {
 public:
  PlainCollidable() : CollidableNode(kKindPlain) {}
};

// A collidable class whose scene node is not its first base.
struct Tag {
  virtual ~Tag() = default;
  int tag = 7;
};
class TaggedCollidable : public Tag, public CollidableNode {
 public:
  TaggedCollidable() : CollidableNode(kKindModel) {}
};

TEST(CollidableListsEligible, EachNodeIsAnsweredByItsClassAndItsOwnFlagsAskedInAnyOrder) {
  struct Case {
    std::string name;
    std::unique_ptr<TorvaSceneNode> node;
    bool eligible;
  };
  std::vector<Case> cases;
  // A plain node carries the collidable mark where a script sets it, yet is no collidable.
  auto marked = std::make_unique<TorvaSceneNode>(TorvaSceneNode::kKindPlain);
  marked->SetFlags(CollidableNode::kFlagCollidable, true, false);
  cases.push_back({"plain node with the mark", std::move(marked), false});
  cases.push_back({"collidable", std::make_unique<PlainCollidable>(), true});
  auto hidden = std::make_unique<PlainCollidable>();
  hidden->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  cases.push_back({"hidden collidable", std::move(hidden), false});
  auto disabled = std::make_unique<PlainCollidable>();
  disabled->SetCollisionEnabled(false);
  cases.push_back({"collidable with collision off", std::move(disabled), false});
  auto unmarked = std::make_unique<PlainCollidable>();
  unmarked->SetFlags(CollidableNode::kFlagCollidable, false, false);
  cases.push_back({"collidable without the mark", std::move(unmarked), false});
  cases.push_back({"tagged collidable", std::make_unique<TaggedCollidable>(), true});
  auto taggedOff = std::make_unique<TaggedCollidable>();
  taggedOff->SetCollisionEnabled(false);
  cases.push_back({"tagged collidable with collision off", std::move(taggedOff), false});

  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < cases.size(); ++i) {
      // Forwards, backwards, forwards: each class is met first in a different state.
      const Case& c = cases[round == 1 ? cases.size() - 1 - i : i];
      EXPECT_EQ(CollidableLists::IsEligible(*c.node), c.eligible) << c.name << " in round " << round;
    }
  }
}

}  // namespace
