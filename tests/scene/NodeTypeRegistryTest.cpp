/*
 * Checks a registry that maps type names to factory functions and also carries out the delayed
 * deletion of destroyed nodes. Destroying a node logs no deletion; the flush that follows deletes
 * the subtree and leaves its live siblings in place. The last test stands apart and looks at the
 * starting values of a new root node.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneNodeTestSupport.h"

namespace {

class FanBoat : public TorvaSceneNode {
 public:
  FanBoat() : TorvaSceneNode(kKindModel) {}
};

class FanBoatV2 : public TorvaSceneNode {
 public:
  FanBoatV2() : TorvaSceneNode(kKindModel) {}
};

TorvaSceneNode* MakeFanBoat() { return new FanBoat(); }
TorvaSceneNode* MakeFanBoatV2() { return new FanBoatV2(); }

using NodeTypeRegistryTest = SceneFixture;

TEST_F(NodeTypeRegistryTest, TypesAreFoundInAnyLetterCaseAndALaterRegistrationWins) {
  NodeTypeRegistry& registry = NodeTypeRegistry::Instance();
  registry.Register("TestFanBoat", &MakeFanBoat);

  for (const char* name : {"testfanboat", "TESTFANBOAT", "TestFanBoat"}) {
    EXPECT_TRUE(registry.IsRegistered(name)) << name;
    // The created node is in no tree, so the test owns it and has to delete it.
    TorvaSceneNode* node = registry.Create(name);
    EXPECT_NE(dynamic_cast<FanBoat*>(node), nullptr) << name;
    delete node;
  }
  const auto names = registry.GetRegisteredNames();
  // The list gives names in lower case, whatever spelling was registered.
  EXPECT_NE(std::find(names.begin(), names.end(), "testfanboat"), names.end());

  EXPECT_FALSE(registry.IsRegistered("NoSuchNodeType"));
  EXPECT_EQ(registry.Create("NoSuchNodeType"), nullptr);

  // A different spelling of the same name replaces the factory instead of adding a second entry
  // beside it.
  registry.Register("TESTFANBOAT", &MakeFanBoatV2);
  TorvaSceneNode* node = registry.Create("testFanBoat");
  EXPECT_NE(dynamic_cast<FanBoatV2*>(node), nullptr);
  delete node;
}

TEST_F(NodeTypeRegistryTest, AFlushWithNothingDeadLeavesTheTreeAlone) {
  RecordingNode* a = Add("A");
  Add("B", a);
  Flush();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(NodeTypeRegistry::Instance().GetPendingCount(), 0u);
  EXPECT_EQ(Names(scene->GetRoot()->GetChildren()), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Names(a->GetChildren()), (std::vector<std::string>{"B"}));
}

TEST_F(NodeTypeRegistryTest, ADestroyedSubtreeUnderTheRootGoesChildrenFirstAndTheRestStays) {
  RecordingNode* keep = Add("keep");
  Add("keepChild", keep);
  RecordingNode* doomed = Add("doomed");
  RecordingNode* mid = Add("mid", doomed);
  Add("leaf", mid);
  Add("leaf2", doomed);

  doomed->Destroy();
  EXPECT_TRUE(log.empty());
  NodeTypeRegistry::Instance().FlushPendingDeletes();
  // Deletion goes from the last child to the first and finishes a child's own subtree before the
  // child: leaf2, the later child of doomed, goes first, then leaf, then its parent mid, and
  // doomed itself at the end.
  EXPECT_EQ(Only("deleted"),
            (std::vector<std::string>{"leaf2:deleted", "leaf:deleted", "mid:deleted", "doomed:deleted"}));
  EXPECT_EQ(Names(scene->GetRoot()->GetChildren()), (std::vector<std::string>{"keep"}));
  EXPECT_EQ(Names(keep->GetChildren()), (std::vector<std::string>{"keepChild"}));
}

TEST(RootNodeTest, StartsWithItsNameKindAndFogDefaults) {
  RootNode* root = RootNode::Create();
  EXPECT_EQ(root->GetKind(), TorvaSceneNode::kKindRoot);
  EXPECT_EQ(root->GetName(), "Root");
  EXPECT_EQ(root->fogColor, 0u);
  EXPECT_EQ(root->fogNear, 0.0f);
  EXPECT_EQ(root->fogFar, 0.0f);
  EXPECT_EQ(root->fogStart, 1000.0f);
  EXPECT_EQ(root->fogFactor, 0.0f);
  EXPECT_TRUE(root->IsAlive());
  delete root;
}

}  // namespace
