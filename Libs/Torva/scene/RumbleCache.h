#pragma once

// The engine's cache of ".rbl" rumble patterns. The level manager points its folder at
// the level's "rumbles" folder; the area load lends it the area's "rumbles.hot".

#include <memory>
#include <string_view>

#include "foundation/AssetCache.h"
#include "scene/RumbleAsset.h"

class TextData;

class RumbleCache : public TypedAssetCache<RumbleAsset> {
 public:
  RumbleCache();
  ~RumbleCache() override;

  // The file's entry in the lent bundles, parsed as text data named after the file;
  // null when no bundle holds it or it does not parse.
  std::unique_ptr<TextData> LoadFromBundles(std::string_view fileName) const;

 protected:
  std::unique_ptr<CachedAsset> LoadAsset(const std::string& normalisedName) override;
};
