/*
 * Sets up a cached effect that points at its bytes inside a bundle; a failed check returns early
 * with loaded false and image null.
 */
#include "particles/FireFlyEffectAsset.h"

#include <algorithm>
#include <utility>

#include "foundation/Strings.h"
#include "particles/FFlyEffect.h"

FireFlyEffectAsset::FireFlyEffectAsset(std::string name, const AssetCache& cache) : CachedAsset(std::move(name)) {
  SmartRef<BundleWrapper> holder;
  // Reads this->name because the parameter of that name has been moved from.
  const BundleLookup lookup = cache.FindInBundles(GetFileName(this->name), holder);
  if (lookup.data == nullptr || lookup.compressed) return;
  const std::size_t size = std::min(lookup.size, lookup.dataBytes);
  if (!FlyFormat::HasValidHeader(lookup.data, size)) return;
  image = lookup.data;
  imageSize = size;
  bundle_ = std::move(holder);
  loaded = true;
}

FireFlyEffectAsset::~FireFlyEffectAsset() = default;
