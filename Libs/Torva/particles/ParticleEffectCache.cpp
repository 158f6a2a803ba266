#include "particles/ParticleEffectCache.h"

#include "foundation/CoreSystem.h"

ParticleEffectCache::ParticleEffectCache() {
  SetExtension(".fly");
  CoreSystem::Instance().SetParticleMemoryCounter(&counter_);
}

ParticleEffectCache::~ParticleEffectCache() {
  CoreSystem& core = CoreSystem::Instance();
  if (core.GetParticleMemoryCounter() == &counter_) core.ResetParticleMemoryCounter();
  Clear();
}

std::unique_ptr<CachedAsset> ParticleEffectCache::LoadAsset(const std::string& normalisedName) {
  auto asset = std::make_unique<FireFlyEffectAsset>(normalisedName, *this);
  if (!asset->loaded) return nullptr;
  return asset;
}
