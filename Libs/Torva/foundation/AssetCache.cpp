#include "foundation/AssetCache.h"

#include <algorithm>

#include "foundation/File.h"
#include "foundation/Strings.h"
#include "foundation/bundles/BundleDirectory.h"

AssetCache::~AssetCache() { Clear(); }

void AssetCache::SetFolder(std::string_view path) {
  folder_ = std::string(path);
  ForgetAbsent();
  if (!folder_.empty() && folder_.back() != '/' && folder_.back() != '\\') folder_ += '/';
}

std::string AssetCache::NormaliseName(std::string_view name) const {
  // Every look-up comes here: the key is built in one string, in place.
  const bool inFolder = name.find(':') == std::string_view::npos;
  std::string key;
  key.reserve((inFolder ? folder_.size() : 0) + name.size() + extension_.size() + 1);
  if (inFolder) key += folder_;
  key += name;
  if (!extension_.empty()) {
    // The last '.' is an extension's when no separator follows it; an empty one is replaced.
    size_t dot = key.find_last_of('.');
    if (dot != std::string::npos && key.find_first_of("/\\:", dot + 1) != std::string::npos) dot = std::string::npos;
    if (dot == std::string::npos || dot + 1 >= key.size()) {
      if (dot != std::string::npos) key.resize(dot);
      if (extension_.front() != '.') key += '.';
      key += extension_;
    }
  }
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + ('a' - 'A'));
    } else if (c == '\\') {
      c = '/';
    }
  }
  return key;
}

CachedAsset* AssetCache::Find(std::string_view normalisedName) const {
  // lower_bound, not find: equal keys must give the first inserted.
  auto it = assets_.lower_bound(normalisedName);
  if (it == assets_.end() || it->first != normalisedName) return nullptr;
  return it->second.get();
}

CachedAsset* AssetCache::Insert(std::unique_ptr<CachedAsset> asset) {
  if (asset == nullptr) return nullptr;
  CachedAsset* inserted = asset.get();
  if (!inserted->file.empty()) byFile_.emplace(inserted->file, inserted);
  // A multimap inserts after the entries of an equal key.
  assets_.emplace(inserted->name, std::move(asset));
  return inserted;
}

CachedAsset* AssetCache::FindOrLoad(std::string_view name) {
  const std::string key = NormaliseName(name);
  if (CachedAsset* found = Find(key)) {
    found->carried = false;
    return found;
  }
  const bool knownAbsent = absent_.find(key) != absent_.end();
  std::string file = knownAbsent ? std::string() : LocateFile(key);
  if (!file.empty()) {
    if (CachedAsset* taken = TakeByFile(file, key)) return taken;
  }
  std::unique_ptr<CachedAsset> loaded = knownAbsent ? nullptr : LoadAsset(key);
  if (loaded == nullptr) {
    if (reportMissing) RecordMiss(key);
    if (!knownAbsent && absent_.size() < kMaxAbsentNames) absent_.insert(key);
    return nullptr;
  }
  // The loader may have been handed the key by reference; the asset carries it.
  loaded->name = key;
  // Only the first asset of a file is found by it.
  if (byFile_.find(file) == byFile_.end()) loaded->file = std::move(file);
  return Insert(std::move(loaded));
}

CachedAsset* AssetCache::TakeByFile(const std::string& file, const std::string& key) {
  const auto byFile = byFile_.find(file);
  if (byFile == byFile_.end()) return nullptr;
  CachedAsset* asset = byFile->second;
  // One entry per asset: it moves from the name it was made under to this one.
  for (auto [it, end] = assets_.equal_range(asset->name); it != end; ++it) {
    if (it->second.get() != asset) continue;
    std::unique_ptr<CachedAsset> owned = std::move(it->second);
    assets_.erase(it);
    owned->name = key;
    owned->carried = false;
    assets_.emplace(key, std::move(owned));
    return asset;
  }
  return nullptr;
}

void AssetCache::RecordMiss(const std::string& key) {
  if (auto it = misses_.find(key); it != misses_.end()) {
    if (it->second != UINT32_MAX) ++it->second;
  } else if (misses_.size() < kMaxMissNames) {
    misses_.emplace(key, 1u);
  }
}

void AssetCache::PurgeUnused() { Purge(false); }

void AssetCache::PurgeUnusedCarryingFiles() { Purge(true); }

void AssetCache::Purge(bool carryFiles) {
  ForgetAbsent();
  for (auto it = assets_.begin(); it != assets_.end();) {
    CachedAsset* asset = it->second.get();
    if (asset != nullptr && asset->refCount.load(std::memory_order_acquire) != 0) {
      ++it;
      continue;
    }
    if (carryFiles && asset != nullptr && !asset->file.empty()) {
      asset->carried = true;
      ++it;
      continue;
    }
    // Out of the maps before it goes, so nothing its destruction does finds it.
    if (asset != nullptr && !asset->file.empty()) {
      if (auto byFile = byFile_.find(asset->file); byFile != byFile_.end() && byFile->second == asset) {
        byFile_.erase(byFile);
      }
    }
    std::unique_ptr<CachedAsset> owned = std::move(it->second);
    it = assets_.erase(it);
    owned.reset();
  }
}

void AssetCache::PurgeCarried() {
  for (auto it = assets_.begin(); it != assets_.end();) {
    CachedAsset* asset = it->second.get();
    if (asset == nullptr || !asset->carried) {
      ++it;
      continue;
    }
    asset->carried = false;
    if (asset->refCount.load(std::memory_order_acquire) != 0) {
      ++it;
      continue;
    }
    if (auto byFile = byFile_.find(asset->file); byFile != byFile_.end() && byFile->second == asset) {
      byFile_.erase(byFile);
    }
    std::unique_ptr<CachedAsset> owned = std::move(it->second);
    it = assets_.erase(it);
    owned.reset();
  }
}

void AssetCache::DestroyAll() {
  // Assets may hold handles on others of this cache (an animated texture its frames).
  // Purging until nothing changes lets those holders go before what they hold; what
  // is left is held from outside and goes anyway.
  for (size_t before = assets_.size() + 1; assets_.size() < before;) {
    before = assets_.size();
    PurgeUnused();
  }
  byFile_.clear();
  while (!assets_.empty()) {
    std::unique_ptr<CachedAsset> asset = std::move(assets_.begin()->second);
    assets_.erase(assets_.begin());
    asset.reset();
  }
}

void AssetCache::Clear() {
  DestroyAll();
  ReleaseBundles(true);
  bundles_.shrink_to_fit();
  ForgetAbsent();
  folder_.clear();
  extension_.clear();
}

void AssetCache::AddBundle(const SmartRef<BundleWrapper>& bundle, bool keep) {
  bundles_.push_back(LentBundle{bundle, keep});
  ForgetAbsent();
}

void AssetCache::ReleaseBundles(bool all) {
  ForgetAbsent();
  if (all) {
    bundles_.clear();
    return;
  }
  // Stable: the kept bundles stay in the order they were lent.
  std::erase_if(bundles_, [](const LentBundle& lent) { return !lent.keep; });
}

namespace {

// The first lent bundle holding the file: its directory and entry.
template <class Visit>
bool VisitFirstHolder(const std::vector<LentBundle>& bundles, std::string_view fileName, Visit visit) {
  for (const LentBundle& lent : bundles) {
    if (lent.bundle == nullptr) continue;
    const BundleDirectory directory(*lent.bundle);
    if (std::optional<BundleEntry> entry = directory.Find(fileName)) {
      visit(lent, directory, *entry);
      return true;
    }
  }
  return false;
}

BundleLookup MakeLookup(const BundleDirectory& directory, const BundleEntry& entry) {
  BundleLookup lookup;
  // Both ranges are checked against the image: an entry whose bytes lie outside its
  // bundle is no entry.
  const uint8_t* data = directory.GetStoredData(entry);
  if (data == nullptr) return lookup;
  const uint8_t* primary = data;
  if (entry.HasAlternateData()) {
    uint32_t size = 0;
    primary = directory.GetEntryData(entry, size);
    if (primary == nullptr) return lookup;
  }
  lookup.primary = primary;
  lookup.data = data;
  directory.GetBytesFrom(entry.HasAlternateData() ? entry.alternateOffset : entry.dataOffset, lookup.primaryBytes);
  directory.GetBytesFrom(entry.dataOffset, lookup.dataBytes);
  lookup.size = entry.size;
  lookup.compressed = entry.IsCompressed();
  return lookup;
}

}  // namespace

BundleLookup AssetCache::FindInBundles(std::string_view fileName) const {
  BundleLookup lookup;
  VisitFirstHolder(bundles_, fileName, [&](const LentBundle&, const BundleDirectory& directory,
                                           const BundleEntry& entry) { lookup = MakeLookup(directory, entry); });
  return lookup;
}

BundleLookup AssetCache::FindInBundles(std::string_view fileName, SmartRef<BundleWrapper>& holder) const {
  BundleLookup lookup;
  VisitFirstHolder(bundles_, fileName,
                   [&](const LentBundle& lent, const BundleDirectory& directory, const BundleEntry& entry) {
                     lookup = MakeLookup(directory, entry);
                     if (lookup.data != nullptr) holder.Assign(lent.bundle.Get());
                   });
  return lookup;
}

std::unique_ptr<File> AssetCache::OpenInBundles(std::string_view fileName) const {
  std::unique_ptr<File> file;
  VisitFirstHolder(bundles_, fileName, [&](const LentBundle&, const BundleDirectory& directory,
                                           const BundleEntry& entry) { file = directory.OpenEntry(entry); });
  return file;
}

std::unique_ptr<File> AssetCache::OpenFromDisk(std::string_view normalisedName) {
  // The file system matches each name of the path ignoring case when it does not
  // exist as written, so the lower-cased key reaches mixed-case content.
  auto file = std::make_unique<File>();
  if (!file->OpenRead(normalisedName)) return nullptr;
  return file;
}
