#pragma once

// The sound manager's cache of ".wav" waves. Bundles lent to it are searched before
// the disk; a bundle wave keeps its header as the entry's alternate data and its
// samples as the entry's data.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/AssetCache.h"
#include "scene/WaveAsset.h"

class SoundCache : public TypedAssetCache<WaveAsset> {
 public:
  SoundCache();
  ~SoundCache() override;

  // The file's entry in the first lent bundle holding it: primary is the header,
  // data the first sample byte, each bounded only by the bundle (primaryBytes,
  // dataBytes), not by the entry's size. On a hit `holder` references the bundle.
  BundleLookup LoadFromBundles(std::string_view fileName, SmartRef<BundleWrapper>& holder) const;

 protected:
  std::unique_ptr<CachedAsset> LoadAsset(const std::string& normalisedName) override;
  // A wave no lent bundle holds is its file on disk: the load music every level plays
  // is one wave.
  std::string LocateFile(const std::string& normalisedName) override;
};
