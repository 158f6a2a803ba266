/*
 * Creating the engine's particle effect cache registers its memory counter with CoreSystem and
 * gives the gator effects their particle source; destroying it withdraws the counter. The one test
 * follows that path through the process-wide singletons.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/GameEngineServices.h"
#include "foundation/CoreSystem.h"
#include "particles/ParticleEffectCache.h"
#include "particles/ParticleGatorEffects.h"
#include "render/effects/GatorEffectServices.h"

namespace {

TEST(GameEngineParticlesTest, TheEngineGetsAnEffectCacheAndModelsTheirParticleEffects) {
  // Cleared first, so that a source left by an earlier test cannot satisfy the check below.
  GatorEffectServices::Instance().SetParticleEffects(nullptr);
  GameEngineServices services;
  std::unique_ptr<EngineService> cache = services.CreateParticleEffectCache();
  auto* effects = dynamic_cast<ParticleEffectCache*>(cache.get());
  ASSERT_NE(effects, nullptr);
  EXPECT_EQ(CoreSystem::Instance().GetParticleMemoryCounter(), &effects->GetMemoryCounter());
  EXPECT_EQ(GatorEffectServices::Instance().GetParticleEffects(), &ParticleGatorEffects::Instance());
  cache.reset();
  EXPECT_EQ(CoreSystem::Instance().GetParticleMemoryCounter(), nullptr);
  GatorEffectServices::Instance().SetParticleEffects(nullptr);
}

}  // namespace
