#pragma once

// The common base of every per-type asset cache. A cache maps a normalised name to
// one shared asset, loads the asset on the first request and hands out counted
// handles. Handles never delete; PurgeUnused deletes the assets nobody holds, between
// levels and areas. The cache also holds the bundles the area load lends it, which
// loaders search before they touch the disk. Main thread only, except that handles
// may be copied and dropped on any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/SmartRef.h"
#include "foundation/bundles/BundleWrapper.h"

class File;

// The head every cached asset begins with.
class CachedAsset {
 public:
  explicit CachedAsset(std::string assetName) : name(std::move(assetName)) {}
  virtual ~CachedAsset() = default;
  CachedAsset(const CachedAsset&) = delete;
  CachedAsset& operator=(const CachedAsset&) = delete;

  // Live handles; changed only by atomic increment and decrement.
  std::atomic<int32_t> refCount{0};
  // The normalised name it was requested under.
  std::string name;
  // The file on disk it was made from, as resolved, when its cache shares such assets
  // between names (a texture of the common folders asked for under each level's
  // folder); empty otherwise.
  std::string file;
  // Kept unheld through a purge, for the next level to find by its file; the purge
  // after that level's load deletes it unless the level took it again.
  bool carried = false;
};

// A counted pointer to a cached asset: copying takes one count, dropping gives it
// back, and nothing more. The asset stays until its cache purges it, so a raw pointer
// from Find or Get() is only good while some handle is held.
template <class T>
class AssetHandle {
 public:
  AssetHandle() = default;
  // Takes one count on the asset.
  explicit AssetHandle(T* asset) : asset_(asset) { Acquire(); }
  AssetHandle(const AssetHandle& other) : asset_(other.asset_) { Acquire(); }
  AssetHandle(AssetHandle&& other) noexcept : asset_(std::exchange(other.asset_, nullptr)) {}
  template <class U>
  AssetHandle(const AssetHandle<U>& other) : asset_(other.Get()) {  // NOLINT: widening, as pointers do
    Acquire();
  }
  ~AssetHandle() { Drop(); }

  AssetHandle& operator=(const AssetHandle& other) {
    if (asset_ != other.asset_) {
      T* previous = asset_;
      asset_ = other.asset_;
      Acquire();
      if (previous != nullptr) previous->refCount.fetch_sub(1, std::memory_order_acq_rel);
    }
    return *this;
  }
  AssetHandle& operator=(AssetHandle&& other) noexcept {
    if (this != &other) {
      Drop();
      asset_ = std::exchange(other.asset_, nullptr);
    }
    return *this;
  }

  void Reset() {
    Drop();
    asset_ = nullptr;
  }

  T* Get() const { return asset_; }
  T* operator->() const { return asset_; }
  T& operator*() const { return *asset_; }
  explicit operator bool() const { return asset_ != nullptr; }
  friend bool operator==(const AssetHandle& a, const AssetHandle& b) { return a.asset_ == b.asset_; }

 private:
  void Acquire() {
    if (asset_ != nullptr) asset_->refCount.fetch_add(1, std::memory_order_acq_rel);
  }
  void Drop() {
    if (asset_ != nullptr) asset_->refCount.fetch_sub(1, std::memory_order_acq_rel);
  }

  T* asset_ = nullptr;
};

// The result of a bundle lookup; all zero when nothing was found.
struct BundleLookup {
  // The entry's alternate data when it has any, else its stored bytes.
  const uint8_t* primary = nullptr;
  // The entry's stored bytes.
  const uint8_t* data = nullptr;
  // The entry's size after inflation.
  uint32_t size = 0;
  // How much of the bundle follows primary and data: a loader that reads less
  // than size at each (a wave's header and samples) checks against these.
  uint32_t primaryBytes = 0;
  uint32_t dataBytes = 0;
  // The stored bytes are a zlib stream, not size bytes of content: a loader that uses
  // the bytes in place must refuse the entry (OpenInBundles inflates it).
  bool compressed = false;
};

// A bundle lent by the area load. Kept bundles (an area's common folder) survive
// ReleaseBundles(false).
struct LentBundle {
  SmartRef<BundleWrapper> bundle;
  bool keep = false;
};

class AssetCache {
 public:
  // Ordered by byte-wise comparison; equal keys keep their insertion order.
  using AssetMap = std::multimap<std::string, std::unique_ptr<CachedAsset>, std::less<>>;

  AssetCache() = default;
  // Clears. A cache whose assets use its own members clears in its own destructor.
  virtual ~AssetCache();
  AssetCache(const AssetCache&) = delete;
  AssetCache& operator=(const AssetCache&) = delete;

  // A path not ending in '/' or '\\' gets a '/'.
  void SetFolder(std::string_view path);
  const std::string& GetFolder() const { return folder_; }
  const std::string& GetExtension() const { return extension_; }

  // The name as Get looks it up: the folder prefixed unless the name holds a ':',
  // the extension added when it has none, lower-cased, '\\' turned into '/'.
  std::string NormaliseName(std::string_view name) const;

  // The first asset under exactly this normalised name, or null. Takes no count:
  // hold a handle to keep it.
  CachedAsset* Find(std::string_view normalisedName) const;
  // Inserts under the asset's own name, after any assets of an equal name.
  CachedAsset* Insert(std::unique_ptr<CachedAsset> asset);
  // Looks the name up and loads the asset on a miss. Null when the load fails; the
  // name is then remembered as absent, so asking again costs no search, until a
  // bundle is lent or released, the folder changes or unused assets are purged
  // (a zone change does all of these), when a later Get tries again.
  AssetHandle<CachedAsset> GetAsset(std::string_view name) { return AssetHandle<CachedAsset>(FindOrLoad(name)); }
  // Deletes every asset whose count is zero.
  void PurgeUnused();
  // The same, except that unheld assets made from a file on disk are carried: a name
  // that finds the same file finds them again instead of reading it anew.
  void PurgeUnusedCarryingFiles();
  // Deletes the carried assets that nothing took again, and stops carrying the rest.
  void PurgeCarried();
  // Shutdown: deletes every asset whatever its count, releases every bundle and
  // empties the folder, the extension and the map.
  void Clear();

  // Appends a bundle (one more reference to it).
  void AddBundle(const SmartRef<BundleWrapper>& bundle, bool keep);
  // all: releases every bundle; otherwise the kept ones stay, in their order.
  void ReleaseBundles(bool all);
  const std::vector<LentBundle>& GetBundles() const { return bundles_; }

  // The entry of the file name in the first lent bundle that holds it. Two names for
  // one lookup; loaders use either.
  BundleLookup FindInBundles(std::string_view fileName) const;
  BundleLookup LocateInBundles(std::string_view fileName) const { return FindInBundles(fileName); }
  // The same; on a hit `holder` becomes a counted reference to the bundle holding
  // the entry, so bytes used in place stay alive as long as the holder.
  BundleLookup FindInBundles(std::string_view fileName, SmartRef<BundleWrapper>& holder) const;
  // The entry opened as a memory file (inflated when compressed); null when no lent
  // bundle holds it or it does not inflate to its size.
  std::unique_ptr<File> OpenInBundles(std::string_view fileName) const;
  // The disk fall-back of the loaders: opens a normalised (lower-cased) name, whose
  // file on disk may be named in any case.
  static std::unique_ptr<File> OpenFromDisk(std::string_view normalisedName);

  size_t GetAssetCount() const { return assets_.size(); }
  const AssetMap& GetAssets() const { return assets_; }

  // Cleared by callers around a lookup whose miss is expected, and restored after:
  // such a miss is left out of the miss record.
  bool reportMissing = true;

  // How often each normalised name was asked for and nothing loaded, so a test can
  // tell which names the game asks for in vain. A miss changes nothing else.
  using MissCounts = std::map<std::string, uint32_t, std::less<>>;
  static constexpr size_t kMaxMissNames = 512;
  const MissCounts& GetMisses() const { return misses_; }
  void ClearMisses() { misses_.clear(); }

 protected:
  // The per-type constructor sets it, with its dot (".anim"); empty for none.
  void SetExtension(std::string_view extension) { extension_ = std::string(extension); }
  // Builds the asset for a normalised name; null when it does not count as loaded.
  virtual std::unique_ptr<CachedAsset> LoadAsset(const std::string& normalisedName) = 0;
  // The file on disk, as resolved, that LoadAsset would read for the name, when the
  // cache shares assets between names of one file; empty when it would read anything
  // else (a lent bundle, an archive) or nothing. An asset already made from that file
  // is handed out under the name instead of loading it again.
  virtual std::string LocateFile(const std::string& /*normalisedName*/) { return {}; }
  // What Get hands out, before the handle takes its count.
  CachedAsset* FindOrLoad(std::string_view name);

 private:
  void DestroyAll();
  void Purge(bool carryFiles);
  // The asset made from the file, moved under the new key.
  CachedAsset* TakeByFile(const std::string& file, const std::string& key);
  void RecordMiss(const std::string& key);
  void ForgetAbsent() { absent_.clear(); }

  AssetMap assets_;
  // The assets made from a file on disk, by that file.
  std::map<std::string, CachedAsset*, std::less<>> byFile_;
  // Names whose load failed since the sources last changed (bounded).
  std::set<std::string, std::less<>> absent_;
  static constexpr size_t kMaxAbsentNames = 4096;
  std::string folder_;
  std::string extension_;
  std::vector<LentBundle> bundles_;
  // Bounded: past kMaxMissNames names only the ones already held are counted.
  MissCounts misses_;
};

// A cache of one asset type: Get and Find typed as that type.
template <class T>
class TypedAssetCache : public AssetCache {
 public:
  AssetHandle<T> Get(std::string_view name) { return AssetHandle<T>(static_cast<T*>(FindOrLoad(name))); }
  T* Find(std::string_view normalisedName) const { return static_cast<T*>(AssetCache::Find(normalisedName)); }
};
