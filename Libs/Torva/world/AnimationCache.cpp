#include "world/AnimationCache.h"

AnimationCache::AnimationCache() { SetExtension(".anim"); }

AnimationCache::~AnimationCache() { Clear(); }

std::unique_ptr<CachedAsset> AnimationCache::LoadAsset(const std::string& normalisedName) {
  auto clip = std::make_unique<AnimationClip>(normalisedName, *this);
  // A clip counts as loaded once it holds an image.
  if (!clip->IsLoaded()) return nullptr;
  return clip;
}
