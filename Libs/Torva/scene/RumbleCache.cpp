#include "scene/RumbleCache.h"

#include "foundation/File.h"
#include "foundation/TextData.h"

RumbleCache::RumbleCache() { SetExtension(".rbl"); }

RumbleCache::~RumbleCache() { Clear(); }

std::unique_ptr<TextData> RumbleCache::LoadFromBundles(std::string_view fileName) const {
  std::unique_ptr<File> file = OpenInBundles(fileName);
  if (file == nullptr) return nullptr;
  std::unique_ptr<TextData> data = TextData::CreateFromStream(*file, fileName);
  file->Close();
  if (data == nullptr || !data->IsLoaded()) return nullptr;
  return data;
}

std::unique_ptr<CachedAsset> RumbleCache::LoadAsset(const std::string& normalisedName) {
  auto asset = std::make_unique<RumbleAsset>(normalisedName, *this);
  // A pattern counts as loaded once it holds its text data; one that cannot play
  // (wrong version, no duration) is still kept and simply gives no samples.
  if (asset->textData == nullptr) return nullptr;
  return asset;
}
