// Frames of the scene renderer with its collection and pose jobs on four workers and on
// none, while model, effect and particle nodes come and go between frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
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
      Trace(TorvaSceneNode::kKindParticle, "fire", Vector3(0.0f, 1.0f, z));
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

namespace {

// Everything a frame leaves on the device and in the instance data, in order.
struct FrameLog {
  std::vector<platform::HeadlessCall> calls;
  // Per draw: call, count, start, start instance, vertex buffers 0 and 1, index buffer.
  std::vector<std::tuple<int, std::uint32_t, std::uint32_t, std::uint32_t, const void*, const void*, const void*>>
      draws;
  std::vector<std::uint8_t> instances;
  std::vector<std::string> trace;
  std::vector<const TorvaSceneNode*> gator;  // the Gator bucket, which no pass draws
};

template <class T>
long FirstDifference(const std::vector<T>& a, const std::vector<T>& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) return static_cast<long>(i);
  }
  return -1;
}

class SceneRendererSlicesThreaded : public SceneRendererThreaded {
 protected:
  // Enough models and effects for many slices of both phases on helpers and two bone pages;
  // a water node in the walk's middle, so that the translucent models after it (and only
  // those) go above the water.
  void Populate() {
    WriteConfig("RenderWaterLast = 1;\n");
    models.push_back(std::make_unique<GatorModel>("scene.gator"));
    ASSERT_TRUE(models.back()->LoadFromImage(gator_node_test::ChainModel(2).Build(), Device3D()));
    GatorModel* model = models.back().get();
    for (int i = 0; i < 3200; ++i) {
      const Vector3 position(float(i % 40) - 20.0f, float(i / 40 % 10) - 5.0f, 8.0f + float(i / 400) * 4.0f);
      if (i == 1600) Trace(TorvaSceneNode::kKindWater, "water", Vector3(0.0f, -3.0f, 0.0f));
      if (i % 4 == 3) {
        Trace(TorvaSceneNode::kKindEffect, "effect" + std::to_string(i), position);
        continue;
      }
      auto node = std::make_unique<GatorNode>(ModelHandle(model));
      node->SetPosition(position);
      if (i % 7 == 0) node->SetFlags(TorvaSceneNode::kFlagTranslucent, true, false);
      Add(std::move(node));
    }
  }

  FrameLog Frame(CWorkQueue& queue) {
    scene_->SetWorkQueue(&queue);
    // The second frame: the first also finds the sky and opens the nodes' records.
    FrameLog log;
    for (int frame = 0; frame < 2; ++frame) {
      renderer_->BeginFrame(true);  // the dynamic buffers start again
      Device().ClearRecords();
      trace_.clear();
      View();
      scene_->Render();
    }
    scene_->SetWorkQueue(nullptr);
    log.calls = Device().GetCalls();
    for (const platform::HeadlessDrawRecord& draw : Device().GetDraws()) {
      log.draws.emplace_back(static_cast<int>(draw.call), draw.count, draw.start, draw.startInstance,
                             draw.state->vertexBuffers[0], draw.state->vertexBuffers[1], draw.state->indexBuffer);
    }
    log.instances = scene_->GetInstanceData().GetInstanceBytes();
    log.trace = trace_;
    for (const RenderItem& item : scene_->GetBucket(SceneRenderer::kBucketGator)) log.gator.push_back(item.node);
    return log;
  }
};

}  // namespace

TEST_F(SceneRendererSlicesThreaded, AFrameDrawsTheSameCallsInTheSameOrderWithNoneOneOrFourWorkers) {
  Populate();
  Device().SetRecordDraws(true);
  CWorkQueue none;
  const FrameLog inline_ = Frame(none);
  ASSERT_GT(scene_->GetInstanceData().GetPageCount(), 1u);
  ASSERT_FALSE(scene_->GetBucket(SceneRenderer::kBucketRenderNodeAboveWater).empty());
  const RenderItemList& alpha = scene_->GetAlphaList();
  ASSERT_TRUE(std::any_of(alpha.begin(), alpha.end(), [](const RenderItem& item) {
    return item.node != nullptr && item.node->GetKind() == TorvaSceneNode::kKindModel;
  }));
  EXPECT_GT(inline_.draws.size(), 1000u);

  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    CWorkQueue queue;
    ASSERT_TRUE(queue.CreateWorkers(workers));
    const FrameLog threaded = Frame(queue);
    queue.Shutdown();
    EXPECT_GT(SceneRendererTestAccess::CollectSlices(*scene_), workers);
    EXPECT_GT(SceneRendererTestAccess::PoseSlices(*scene_), workers);
    EXPECT_EQ(FirstDifference(threaded.calls, inline_.calls), -1);
    // The index of the first draw that differs, so that a failure stays readable.
    EXPECT_EQ(FirstDifference(threaded.draws, inline_.draws), -1);
    EXPECT_EQ(threaded.instances, inline_.instances);
    EXPECT_EQ(threaded.trace, inline_.trace);
    EXPECT_EQ(threaded.gator, inline_.gator);
  }
}

TEST_F(SceneRendererSlicesThreaded, TheGatorBucketHoldsOnlyTheLastFramesModels) {
  Populate();
  CWorkQueue four;
  ASSERT_TRUE(four.CreateWorkers(4));
  const std::vector<const TorvaSceneNode*> many = Frame(four).gator;
  ASSERT_GT(many.size(), 900u);
  View();
  EXPECT_TRUE(scene_->GetBucket(SceneRenderer::kBucketGator).empty());
  // Six models are one slice: the slices that held last frame's models stay unused.
  std::vector<const TorvaSceneNode*> kept(many.begin() + 100, many.begin() + 106);
  std::erase_if(nodes_, [&kept](const auto& node) { return std::find(kept.begin(), kept.end(), node.get()) == kept.end(); });
  std::vector<const TorvaSceneNode*> few = Frame(four).gator;
  four.Shutdown();
  // Removing children may reorder the walk.
  std::sort(few.begin(), few.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(few, kept);
  scene_->Reset();
  EXPECT_TRUE(scene_->GetBucket(SceneRenderer::kBucketGator).empty());
}

// Helpers are queued as a phase opens and taken back or waited for before it ends: frames
// that cross the size at which the renderer wakes workers, one way and the other, on four
// workers and one, each the same as the frame drawn without any, with none hanging on a
// phase that has closed. A frame of a few nodes is drawn with one slice of each phase.
TEST_F(SceneRendererSlicesThreaded, FramesOfEverySizeOnWorkersMatchFramesWithout) {
  Populate();
  Device().SetRecordDraws(true);
  std::vector<std::unique_ptr<TorvaSceneNode>> all = std::move(nodes_);
  // Sizes from the whole scene down to a handful and back, taking nodes from the end (the
  // water node stays when it is in).
  const std::size_t sizes[] = {all.size(), 200, all.size() / 2, 8, all.size()};
  CWorkQueue none;
  CWorkQueue one;
  CWorkQueue four;
  ASSERT_TRUE(one.CreateWorkers(1));
  ASSERT_TRUE(four.CreateWorkers(4));
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : sizes) {
      SCOPED_TRACE(size);
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (i < size) {
          if (all[i]->GetParent() == nullptr) root_->AddChild(all[i].get());
        } else if (all[i]->GetParent() != nullptr) {
          all[i]->Detach();
        }
      }
      const FrameLog inline_ = Frame(none);
      const FrameLog onOne = Frame(one);
      const FrameLog onFour = Frame(four);
      if (size <= 200) {
        EXPECT_EQ(SceneRendererTestAccess::CollectSlices(*scene_), 1);
        EXPECT_EQ(SceneRendererTestAccess::PoseSlices(*scene_), 1);
      }
      for (const FrameLog* threaded : {&onOne, &onFour}) {
        EXPECT_EQ(FirstDifference(threaded->draws, inline_.draws), -1);
        EXPECT_EQ(threaded->instances, inline_.instances);
        EXPECT_EQ(threaded->trace, inline_.trace);
      }
    }
  }
  one.Shutdown();
  four.Shutdown();
  for (std::unique_ptr<TorvaSceneNode>& node : all) {
    if (node->GetParent() == nullptr) root_->AddChild(node.get());
  }
  nodes_ = std::move(all);
}

// Helpers pay with fewer nodes when the poses are costly: the collection of a scene of
// 1,200 models, under the node count at which cheap models get helpers, is shared out
// when its models have many bones and left to the frame's own thread when they have few;
// either way the frame is the one drawn without workers.
TEST_F(SceneRendererSlicesThreaded, AFrameOfCostlyPosesUnderTheNodeCountIsSharedOut) {
  struct Case {
    int bones;
    bool sharedOut;
  };
  for (const Case& c : {Case{2, false}, Case{24, true}}) {
    SCOPED_TRACE(c.bones);
    nodes_.clear();
    models.clear();
    scene_->Reset();
    models.push_back(std::make_unique<GatorModel>("scene.gator"));
    ASSERT_TRUE(models.back()->LoadFromImage(gator_node_test::ChainModel(c.bones).Build(), Device3D()));
    for (int i = 0; i < 1200; ++i) {
      auto node = std::make_unique<GatorNode>(ModelHandle(models.back().get()));
      const Vector3 at(float(i % 40) - 20.0f, float(i / 40 % 10) - 5.0f, 8.0f + float(i / 400) * 4.0f);
      node->SetPosition(at);  // placed by hand: a grid of models tests the sharing-out alone
      Add(std::move(node));
    }
    Device().SetRecordDraws(true);
    CWorkQueue none;
    const FrameLog inline_ = Frame(none);
    CWorkQueue four;
    ASSERT_TRUE(four.CreateWorkers(4));
    const FrameLog threaded = Frame(four);
    four.Shutdown();
    EXPECT_EQ(SceneRendererTestAccess::CollectSlices(*scene_) > 1, c.sharedOut);
    EXPECT_EQ(FirstDifference(threaded.draws, inline_.draws), -1);
    EXPECT_EQ(threaded.instances, inline_.instances);
  }
}
