#pragma once

// The engine's cache of ".fly" particle effects. It owns the particle memory counter and
// lends it through the core system's slot from construction until it goes: emitters
// that free their pages afterwards find the slot empty and count nothing.

#include <memory>
#include <string>

#include "foundation/AssetCache.h"
#include "particles/FireFlyEffectAsset.h"
#include "particles/ParticleMemoryCounter.h"
#include "scene/EngineServices.h"

class ParticleEffectCache : public TypedAssetCache<FireFlyEffectAsset>, public EngineService {
 public:
  ParticleEffectCache();
  ~ParticleEffectCache() override;

  const ParticleMemoryCounter& GetMemoryCounter() const { return counter_; }

 protected:
  // Null (nothing kept) when the file is missing or its header is wrong.
  std::unique_ptr<CachedAsset> LoadAsset(const std::string& normalisedName) override;

 private:
  ParticleMemoryCounter counter_;
};
