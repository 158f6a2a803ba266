/*
 * Ties the particle memory counter to the cache's lifetime, taking the core system's slot in the
 * constructor and giving it back in the destructor, and loads effects by name on request.
 */
#include "particles/ParticleEffectCache.h"

#include "foundation/CoreSystem.h"
#include "particles/TorvaParticleManager.h"

ParticleEffectCache::ParticleEffectCache() {
  SetExtension(".fly");
  CoreSystem::Instance().SetParticleMemoryCounter(&counter_);
}

ParticleEffectCache::~ParticleEffectCache() {
  CoreSystem& core = CoreSystem::Instance();
  // If another counter holds the slot by now, it stays there and the manager is not shut down.
  if (core.GetParticleMemoryCounter() == &counter_) {
    // The live effects give their pages back while the counter is still here.
    if (TorvaParticleManager* manager = TorvaParticleManager::Get()) manager->Shutdown();
    core.ResetParticleMemoryCounter();
  }
  Clear();
}

std::unique_ptr<CachedAsset> ParticleEffectCache::LoadAsset(const std::string& normalisedName) {
  auto asset = std::make_unique<FireFlyEffectAsset>(normalisedName, *this);
  if (!asset->loaded) return nullptr;
  return asset;
}
