// Frames of the scene renderer with its collection and pose jobs on four workers and on
// none, while model, effect and particle nodes come and go between frames.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneRendererTestFixture.h"
#include "foundation/CWorkQueue.h"

namespace {

class SceneRendererThreaded : public SceneRendererTest {
 protected:
  // Each frame: the oldest nodes go, new ones come, then one render. Answers the number of
  // models the last frame prepared.
  std::size_t RunFrames(CWorkQueue& queue, int frames) {
    scene_->SetWorkQueue(&queue);
    std::size_t prepared = 0;
    for (int frame = 0; frame < frames; ++frame) {
      // Deleted between frames only: never between a job's queueing and its wait.
      if (nodes_.size() >= 12) nodes_.erase(nodes_.begin(), nodes_.begin() + 3);
      const float z = 4.0f + static_cast<float>(frame % 5);
      Model(Vector3(-1.0f, 0.0f, z));
      Trace(TorvaSceneNode::kKindEffect, "effect", Vector3(1.0f, 0.0f, z));
      Trace(TorvaSceneNode::kKindParticle, "fire", Vector3(0.0f, 1.0f, z),
            BoundingBox(Vector3(-0.5f, 0.5f, z - 0.5f), Vector3(0.5f, 1.5f, z + 0.5f)));
      ++root_->fogFar;  // a changing view
      View();
      scene_->Render();
      prepared = 0;
      for (const RenderItem& item : scene_->GetOpaqueList()) prepared += item.records.empty() ? 0 : 1;
    }
    scene_->SetWorkQueue(nullptr);
    return prepared;
  }
};

}  // namespace

TEST_F(SceneRendererThreaded, FramesOnFourWorkersMatchFramesWithoutWorkers) {
  CachedMaterial(301, false);
  for (std::uint32_t i = 0; i < 4; ++i) PlaceVertex(i, Vector3(float(i % 2), float(i / 2), 6.0f));
  StripZone(1, 301);
  CWorkQueue none;
  const std::size_t inline_ = RunFrames(none, 20);
  const std::uint32_t chunksInline = scene_->GetInstanceData().GetChunkRecordCount();
  const std::size_t modelsInline = scene_->GetBucket(SceneRenderer::kBucketGator).size();

  nodes_.clear();
  scene_->Reset();
  CWorkQueue four;
  ASSERT_TRUE(four.CreateWorkers(4));
  const std::size_t threaded = RunFrames(four, 20);
  four.Shutdown();

  EXPECT_GT(inline_, 0u);
  EXPECT_EQ(threaded, inline_);
  EXPECT_EQ(scene_->GetInstanceData().GetChunkRecordCount(), chunksInline);
  EXPECT_EQ(scene_->GetBucket(SceneRenderer::kBucketGator).size(), modelsInline);
}
