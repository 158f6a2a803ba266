#include "scene/SoundCache.h"

SoundCache::SoundCache() { SetExtension(".wav"); }

// Waves may hold bundle references: drop them while the cache is still whole.
SoundCache::~SoundCache() { Clear(); }

BundleLookup SoundCache::LoadFromBundles(std::string_view fileName, SmartRef<BundleWrapper>& holder) const {
  return FindInBundles(fileName, holder);
}

std::unique_ptr<CachedAsset> SoundCache::LoadAsset(const std::string& normalisedName) {
  auto asset = std::make_unique<WaveAsset>(normalisedName, *this);
  // An unloaded wave is not kept, so the next request tries again.
  if (!asset->loaded) return nullptr;
  return asset;
}
