/*
 * Checks how clones that share one slot pointer divide the work of animating. The first to update
 * puts itself in the slot and leads, while the others take over its time and pose. Frame moves the
 * clocks and then updates the live clones in list order, so that order decides who leads.
 * Destroying or deleting the leader empties the slot at once, and the first clone to update in the
 * next frame fills it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "objects/Clone.h"
#include "render/GatorNodeTestSupport.h"

namespace {

// Three animated clones of one group under a holder node.
class CloneGroup : public gator_node_test::GatorNodeFixture {
 protected:
  void SetUp() override {
    GatorNodeFixture::SetUp();
    const ModelHandle model = Model(gator_node_test::ChainModel(2));
    const AssetHandle<AnimationClip> clip = Clip(gator_node_test::MovingClip(2));
    TorvaSceneNode* holder = MakeNode("holder");
    for (int i = 0; i < 3; ++i) {
      auto* clone = new Clone(&slot);
      clone->SetModel(model);
      clone->SetAnimation(clip, true, false);
      holder->AddChild(clone);
      clones.push_back(clone);
    }
  }

  // One frame of the scene update for the members still alive, in order.
  void Frame(float dt) {
    AdvanceClocks(dt);
    for (Clone* clone : clones) {
      if (!clone->IsAlive()) continue;
      clone->Update(0);
      clone->Update(1);
      clone->LateUpdate();
    }
  }

  static float Time(const Clone* clone) { return clone->GetAnimation()->GetTime(); }

  GatorNode* slot = nullptr;
  std::vector<Clone*> clones;
};

TEST_F(CloneGroup, TheFirstToUpdateLeadsAndTheOthersFollowItsTime) {
  // The first frame only reads the clock.
  Frame(0.25f);
  Frame(0.25f);
  Frame(0.25f);
  EXPECT_EQ(slot, clones[0]);
  EXPECT_TRUE(clones[0]->IsLeader());
  EXPECT_FALSE(clones[1]->IsLeader());
  EXPECT_NEAR(Time(clones[0]), 0.5f, 1e-5f);
  EXPECT_EQ(Time(clones[1]), Time(clones[0]));
  EXPECT_EQ(Time(clones[2]), Time(clones[0]));
  // Followers are drawn with the leader's pose.
  EXPECT_EQ(clones[2]->GetSkeletonPose().data(), clones[0]->GetPose().data());
}

TEST_F(CloneGroup, WhenTheLeaderIsDestroyedTheNextLeadsFromTheNextFrame) {
  Frame(0.25f);
  Frame(0.25f);
  clones[0]->Destroy();
  EXPECT_EQ(slot, nullptr);
  const float before = Time(clones[1]);
  Frame(0.25f);
  EXPECT_EQ(slot, clones[1]);
  EXPECT_NEAR(Time(clones[1]), before + 0.25f, 1e-5f) << "the group keeps animating";
  EXPECT_EQ(Time(clones[2]), Time(clones[1]));
}

TEST_F(CloneGroup, ADeletedLeaderLeavesTheSlotEmpty) {
  Frame(0.25f);
  delete clones[0];
  // Frame asks each listed clone whether it is alive, so the deleted one must leave the list
  // first.
  clones.erase(clones.begin());
  EXPECT_EQ(slot, nullptr);
  Frame(0.25f);
  EXPECT_EQ(slot, clones[0]);
}

TEST_F(CloneGroup, ANonLeadersHitTimerStandsStill) {
  for (Clone* clone : clones) clone->SetHitTimer(1.0f);
  Frame(0.25f);
  // Unlike the animation time, the hit timer already runs in the first frame: 1 - 0.25 = 0.75.
  EXPECT_NEAR(clones[0]->hitTimer, 0.75f, 1e-6f) << "a clone alone leads and counts like a critter";
  EXPECT_EQ(clones[1]->hitTimer, 1.0f);
  EXPECT_EQ(clones[2]->hitTimer, 1.0f);
}

}  // namespace
