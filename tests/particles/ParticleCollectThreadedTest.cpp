// Scene frames with live particle effects in view while the collection job reads their
// bounds on worker threads; the effects advance on the main thread between frames.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EffectSceneTestSupport.h"
#include "foundation/CWorkQueue.h"

namespace {

// The workers read each effect's live particles, as in the game.
class ParticleCollectThreaded : public EffectSceneTest {
 protected:
  void SetUp() override {
    HotBuilder bundle;
    bundle.AddStored("fire.fly", FlyBuilder::Build(OneEmitterEffect()));
    SetUpEffects(bundle);
    particles_.manager.StartPendingEffects();
  }

  // Frames in which effects come and go and advance, each followed by one render.
  std::size_t RunFrames(CWorkQueue& queue, int frames) {
    scene_->SetWorkQueue(&queue);
    std::vector<FireFlyNode*> live;
    std::size_t inView = 0;
    for (int frame = 0; frame < frames; ++frame) {
      if (nodes_.size() >= 8) {
        nodes_.erase(nodes_.begin(), nodes_.begin() + 2);
        live.erase(live.begin(), live.begin() + 2);
      }
      FireFlyNode* node = particles_.manager.CreateEffect("fire", "fire", true);
      node->SetPosition(Vector3(0.0f, 0.0f, 5.0f + static_cast<float>(frame % 3)));
      Add(std::unique_ptr<TorvaSceneNode>(node));
      live.push_back(node);
      clock_.game += 0.05;
      for (FireFlyNode* effect : live) effect->UpdateEffect();
      View();
      scene_->Render();
      inView = scene_->GetBucket(SceneRenderer::kBucketFireFly).size();
    }
    scene_->SetWorkQueue(nullptr);
    return inView;
  }
};

}  // namespace

TEST_F(ParticleCollectThreaded, EffectsInViewAreCollectedOnWorkersAsWithout) {
  CWorkQueue none;
  const std::size_t inline_ = RunFrames(none, 12);
  nodes_.clear();
  scene_->Reset();
  CWorkQueue four;
  ASSERT_TRUE(four.CreateWorkers(4));
  const std::size_t threaded = RunFrames(four, 12);
  four.Shutdown();
  EXPECT_GT(inline_, 0u);
  EXPECT_EQ(threaded, inline_);
}
