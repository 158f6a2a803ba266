#pragma once

// The scene renderer's fixture with live particle effects: a particle manager whose cache holds
// the test's effects, the test's particle clock and random state, and the real particle-bounds
// source installed, as the game's start-up does.

#include <gtest/gtest.h>

#include <memory>

#include "ParticleNodeTestSupport.h"
#include "particles/EffectBoundsSource.h"
#include "render/SceneRendererTestFixture.h"

class EffectSceneTest : public SceneRendererTest {
 protected:
  // Call from SetUp: the effects of the bundle, ready to be made.
  void SetUpEffects(HotBuilder& bundle) {
    SceneRendererTest::SetUp();
    ParticleRandom::SetState({12345u, 678u});
    ParticleClock::Install(&clock_);
    EffectBoundsSource::Install();
    cache_ = std::make_unique<ParticleEffectCache>();
    particles_.manager.SetEffectCache(cache_.get());
    cache_->AddBundle(MakeBundle(bundle), false);
  }

  void TearDown() override {
    SceneRendererTest::TearDown();  // deletes the nodes
    cache_.reset();
    ParticleClock::Install(nullptr);
    SetParticleBoundsSource(nullptr);
  }

  ScopedBundleArena arena_{4};
  ScopedMemoryCounter memory_;
  FakeParticleClock clock_;
  ScopedParticleManager particles_;
  std::unique_ptr<ParticleEffectCache> cache_;
};
