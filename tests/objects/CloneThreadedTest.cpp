// Clones in view of the scene renderer with its pose jobs on four workers: the clones
// drawn one by one lend their flag words to their leader while it draws, and the pose
// job reads the leader's flags; the two must never overlap.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/CWorkQueue.h"
#include "objects/Clone.h"
#include "render/SceneRendererTestFixture.h"

namespace {

using CloneThreaded = SceneRendererTest;

TEST_F(CloneThreaded, CloneDrawsNeverOverlapThePoseJob) {
  models.push_back(std::make_unique<GatorModel>("bead.gator"));
  ASSERT_TRUE(models.back()->LoadFromImage(gator_node_test::ChainModel(2).Build(), Device3D()));
  const ModelHandle model(models.back().get());
  GatorNode* slot = nullptr;
  std::vector<Clone*> group;
  for (int i = 0; i < 6; ++i) {
    auto clone = std::make_unique<Clone>(&slot);
    clone->SetModel(model);
    clone->SetPosition(Vector3(static_cast<float>(i % 3) - 1.0f, 0.0f, 5.0f + static_cast<float>(i / 3)));
    // All but the first are drawn one by one, through the leader.
    if (i > 0) clone->SetFlags(SceneRenderer::kNodeFlagCustomGator | TorvaSceneNode::kFlagTranslucent, true, false);
    group.push_back(Add(std::move(clone)));
  }
  CWorkQueue queue;
  ASSERT_TRUE(queue.CreateWorkers(4));
  scene_->SetWorkQueue(&queue);
  uint32_t leaderFlags = 0;
  for (int frame = 0; frame < 30; ++frame) {
    AdvanceClocks(1.0f / 30.0f);
    for (Clone* clone : group) clone->Update(0);
    View();
    scene_->Render();
    ASSERT_EQ(slot, group[0]);
    // The first frame's draw settles the leader's own flags.
    if (frame == 0) leaderFlags = group[0]->GetFlags();
    ASSERT_EQ(group[0]->GetFlags(), leaderFlags) << "the leader's own flags are back";
  }
  EXPECT_FALSE(scene_->GetOpaqueList().empty());
  EXPECT_EQ(scene_->GetBucket(SceneRenderer::kBucketCustomGator).size(), 5u);
  scene_->SetWorkQueue(nullptr);
  queue.Shutdown();
}

}  // namespace
