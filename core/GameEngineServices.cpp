/*
 * Adds the game core's fonts, music streamers and particle cache to the renderer's engine
 * services; the renderer's fonts are unloaded first, an absent music manager is skipped, and both
 * particle hooks are installed before the cache is made.
 */
#include "core/GameEngineServices.h"

#include "core/FontManager.h"
#include "core/MusicManager.h"
#include "particles/EffectBoundsSource.h"
#include "particles/ParticleEffectCache.h"
#include "particles/ParticleGatorEffects.h"

void GameEngineServices::UnloadAllFonts() {
  RenderEngineServices::UnloadAllFonts();
  FontManager::UnloadAll();
}

void GameEngineServices::FreeMusicStreamers() {
  if (MusicManager* music = MusicManager::Get()) music->FreeStreamers();
}

std::unique_ptr<EngineService> GameEngineServices::CreateParticleEffectCache() {
  ParticleGatorEffects::Install();
  EffectBoundsSource::Install();
  return std::make_unique<ParticleEffectCache>();
}
