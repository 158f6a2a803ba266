#include "scene/SceneAnimation.h"

#include "foundation/AssetCache.h"

namespace {

SceneAnimation::Factory& InstalledFactory() {
  static SceneAnimation::Factory factory = nullptr;
  return factory;
}

}  // namespace

void SceneAnimation::SetFactory(Factory factory) { InstalledFactory() = factory; }

SmartRef<SceneAnimation> SceneAnimation::Create(const AssetHandle<CachedAsset>& clip, bool loop, bool reverse) {
  const Factory factory = InstalledFactory();
  if (factory == nullptr || !clip) return {};
  return factory(clip, loop, reverse);
}
