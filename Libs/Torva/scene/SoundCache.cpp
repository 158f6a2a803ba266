#include "scene/SoundCache.h"

#include <optional>

#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "foundation/bundles/BundleDirectory.h"
#include "foundation/bundles/BundleWrapper.h"

SoundCache::SoundCache() { SetExtension(".wav"); }

// Waves may hold bundle references: drop them while the cache is still whole.
SoundCache::~SoundCache() { Clear(); }

BundleLookup SoundCache::LoadFromBundles(std::string_view fileName, SmartRef<BundleWrapper>& holder) const {
  // A wave's header and samples are each shorter than the entry's size, so neither is
  // held to it here: the lookup says where each starts and how much bundle follows,
  // and the wave checks what it reads.
  for (const LentBundle& lent : GetBundles()) {
    if (lent.bundle == nullptr) continue;
    const BundleDirectory directory(*lent.bundle);
    const std::optional<BundleEntry> entry = directory.Find(fileName);
    if (!entry) continue;
    BundleLookup lookup;
    lookup.data = directory.GetBytesFrom(entry->dataOffset, lookup.dataBytes);
    lookup.primary = directory.GetBytesFrom(entry->HasAlternateData() ? entry->alternateOffset : entry->dataOffset,
                                            lookup.primaryBytes);
    // An entry that starts outside its bundle is no entry.
    if (lookup.data == nullptr || lookup.primary == nullptr) return {};
    lookup.size = entry->size;
    lookup.compressed = entry->IsCompressed();
    holder.Assign(lent.bundle.Get());
    return lookup;
  }
  return {};
}

std::string SoundCache::LocateFile(const std::string& normalisedName) {
  SmartRef<BundleWrapper> holder;
  if (LoadFromBundles(GetFileName(normalisedName), holder).data != nullptr) return {};
  const FileSystem& files = GetFileSystem();
  std::string resolved;
  if (!files.IsSearchEnabled() || files.FindInSearchFolders(normalisedName, &resolved).empty()) return {};
  return resolved;
}

std::unique_ptr<CachedAsset> SoundCache::LoadAsset(const std::string& normalisedName) {
  auto asset = std::make_unique<WaveAsset>(normalisedName, *this);
  // An unloaded wave is not kept, so the next request tries again.
  if (!asset->loaded) return nullptr;
  return asset;
}
