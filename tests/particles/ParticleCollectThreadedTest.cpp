// Scene frames with live particle effects in view while the collection job reads their
// bounds on worker threads; the effects advance on the main thread between frames.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ParticleNodeTestSupport.h"
#include "foundation/CWorkQueue.h"
#include "particles/EffectBoundsSource.h"
#include "render/SceneRendererTestFixture.h"

namespace {

class ParticleCollectThreaded : public SceneRendererTest {
 protected:
  void SetUp() override {
    SceneRendererTest::SetUp();
    ParticleRandom::SetState({12345u, 678u});
    ParticleClock::Install(&clock_);
    // The workers read each effect's live particles, as in the game.
    EffectBoundsSource::Install();
    cache_ = std::make_unique<ParticleEffectCache>();
    particles_.manager.SetEffectCache(cache_.get());
    HotBuilder bundle;
    bundle.AddStored("fire.fly", FlyBuilder::Build(OneEmitterEffect()));
    cache_->AddBundle(MakeBundle(bundle), false);
    particles_.manager.StartPendingEffects();
  }

  void TearDown() override {
    SceneRendererTest::TearDown();  // deletes the nodes
    cache_.reset();
    ParticleClock::Install(nullptr);
    SetParticleBoundsSource(nullptr);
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

  ScopedBundleArena arena_{4};
  ScopedMemoryCounter memory_;
  FakeParticleClock clock_;
  ScopedParticleManager particles_;
  std::unique_ptr<ParticleEffectCache> cache_;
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
