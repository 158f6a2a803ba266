#pragma once

// A cached ".fly" effect: the file's bytes used in place inside the bundle that holds
// them, kept only when the header's magic, version and definition size are right. Each
// particle node reads its own emitters from the image (ReadFlyEffect).

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/SmartRef.h"
#include "foundation/bundles/BundleWrapper.h"

class FireFlyEffectAsset : public CachedAsset {
 public:
  // Finds the name's file part among the cache's lent bundles. Compressed entries and
  // files outside bundles are not used.
  FireFlyEffectAsset(std::string name, const AssetCache& cache);
  ~FireFlyEffectAsset() override;

  bool loaded = false;
  // Into the bundle (not owned), with the entry's size; null when not loaded.
  const std::uint8_t* image = nullptr;
  std::size_t imageSize = 0;

 private:
  // Keeps the bundle, and so the image, alive while the asset is.
  SmartRef<BundleWrapper> bundle_;
};
