// A node held without owning it reads back only while it is still alive in the scene.

#include <gtest/gtest.h>

#include "player/NodeLink.h"
#include "scene/TorvaSceneNode.h"
#include "world/CollideTestSupport.h"

namespace {

using NodeLinkTest = collide_test::CollideFixture;

TEST_F(NodeLinkTest, ANodeReadsAsGoneOnceItOrAParentIsDestroyedEvenAfterItIsDeleted) {
  struct Case {
    const char* what;
    bool destroyParent;
    bool flush;
  };
  // The first row reads the link between Destroy and the flush that deletes, so Destroy alone must
  // make it null. In the other two the node is already deleted, so Get must answer without relying
  // on its memory.
  const Case cases[] = {{"destroyed", false, false},
                        {"destroyed and deleted", false, true},
                        {"its parent destroyed and deleted", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* parent = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    root->AddChild(parent);
    parent->AddChild(node);
    // Linked only once the node hangs under root, because a link made to a node outside the scene
    // stays unset.
    const NodeLink link(node);
    ASSERT_TRUE(link.IsSet());
    EXPECT_EQ(link.Get(), node);
    (c.destroyParent ? parent : node)->Destroy();
    if (c.flush) scene_delete_test::FlushSceneDeletes();
    EXPECT_EQ(link.Get(), nullptr);
    // The third row has already destroyed the parent, so this keeps it to one Destroy per row; the
    // flush then empties the queue before the next row.
    if (!c.destroyParent) parent->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(NodeLinkTest, ANodeOutsideTheSceneOrMovedElsewhereIsNotHeld) {
  auto* loose = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  NodeLink link(loose);
  EXPECT_FALSE(link.IsSet());
  EXPECT_EQ(link.Get(), nullptr);
  link = nullptr;
  EXPECT_FALSE(link.IsSet());

  // Held where it was: moved under another parent it no longer reads back.
  auto* first = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  auto* second = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  root->AddChild(first);
  root->AddChild(second);
  first->AddChild(loose);
  link = loose;
  EXPECT_EQ(link.Get(), loose);
  // The node stays alive throughout, so the null below comes from the move alone.
  loose->Detach();
  second->AddChild(loose);
  EXPECT_EQ(link.Get(), nullptr);
  link.Clear();
  EXPECT_FALSE(link.IsSet());
}

}  // namespace
