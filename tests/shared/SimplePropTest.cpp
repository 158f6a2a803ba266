// The two least helpers level props share: the state that shows and hides a prop, and
// the script that only removes itself.

#include <gtest/gtest.h>

#include "SwitchTestSupport.h"
#include "shared/CritterStateShowHide.h"
#include "shared/KillScriptNow.h"

namespace {

using SimplePropTest = switch_test::SwitchFixture;

TEST_F(SimplePropTest, StateZeroHidesTheNodeOneShowsItAndOthersOnlyStore) {
  auto* prop = Make<CritterStateShowHide>("prop");
  TorvaSceneNode* node = prop->GetNode();
  struct Case {
    int32_t state;
    bool hiddenBefore;
    bool hiddenAfter;
  };
  // States 0 and 1 start from the opposite flag, so their effect shows. State 2 runs with the node
  // both hidden and shown, because with one start alone a state that forced the flag to that same
  // value would pass unnoticed.
  const Case cases[] = {{0, false, true}, {1, true, false}, {2, true, true}, {2, false, false}, {-1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " hidden " << c.hiddenBefore);
    node->SetFlags(TorvaSceneNode::kFlagHidden, c.hiddenBefore, false);
    prop->SetState(c.state);
    EXPECT_EQ(prop->state, c.state);
    EXPECT_EQ(node->TestFlags(TorvaSceneNode::kFlagHidden), c.hiddenAfter);
  }
}

TEST_F(SimplePropTest, KillScriptNowKillsOnlyTheScript) {
  auto* base = Make<CritterMain>("prop");
  // Attached by hand to the same node, since Make would build another critter. With two scripts on
  // one node, the test can tell killing a script from killing its node.
  auto* level = new CritterMain(base->GetNode());
  base->GetNode()->AttachScript(level);
  KillScriptNow(level);
  EXPECT_FALSE(level->IsAlive());
  EXPECT_TRUE(base->IsAlive());
  EXPECT_TRUE(base->GetNode()->IsAlive());
  KillScriptNow(nullptr);
}

}  // namespace
