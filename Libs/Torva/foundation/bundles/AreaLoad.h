#pragma once

// One area load: the area's bundle files read one at a time in a fixed order,
// lent to the asset caches, and the nested bundles of the world and the
// models-and-animations bundles inflated in slices between polls. Main thread
// only; every step is bounded, so a load always finishes, whatever the files hold.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SmartRef.h"
#include "foundation/bundles/BundleBackgroundLoader.h"
#include "foundation/bundles/BundleDirectory.h"
#include "foundation/bundles/BundleWrapper.h"

class AssetCache;
class ReadDevice;
class TextData;
struct z_stream_s;

// Where a bundle goes once loaded (1-7), and the nested bundles inflated out of
// the world and models-and-animations bundles (8-11).
enum BundleKind : int32_t {
  kBundleTextures = 1,
  kBundleAnimatedTextures = 2,
  kBundleWorld = 3,
  kBundleModelsAndAnims = 4,
  kBundleSounds = 5,
  kBundleParticles = 6,
  kBundleRumbles = 7,
  kBundleWorldGeometry = 8,  // "verts.hot"
  kBundleWorldData = 9,      // "data.hot"
  kBundleModels = 10,        // "models.hot"
  kBundleAnims = 11,         // "anims.hot"
};

// A bundle still to be loaded.
struct BundleListEntry {
  std::string path;
  SmartRef<BundleBackgroundLoader> loader;
  int32_t kind = 0;
  bool common = false;  // from the level's common folder: lent to be kept
};

// What became of one bundle file of a load, for the loader's caller to tell the player.
struct BundleOutcome {
  std::string path;
  int32_t kind = 0;
  bool common = false;
  bool found = false;   // the file opened
  bool loaded = false;  // and gave a whole bundle
};

// A nested bundle being inflated from its source bundle into its target.
struct InflationJob {
  struct StreamDeleter {
    void operator()(z_stream_s* stream) const;
  };

  SmartRef<BundleWrapper> source;
  BundleEntry entry;
  SmartRef<BundleWrapper> target;
  // On the heap: zlib's state points back at the stream, so it must not move.
  std::unique_ptr<z_stream_s, StreamDeleter> stream;
  uint32_t inputLeft = 0;  // compressed bytes not yet handed to zlib
  int32_t kind = 0;
  bool common = false;
};

// Builds the world from its two nested bundles; called with an empty name and
// no bundles when either is missing. Returns the world's text data or null.
using WorldLoader =
    std::function<std::unique_ptr<TextData>(std::string_view areaName, SmartRef<BundleWrapper> data,
                                            SmartRef<BundleWrapper> geometry)>;

// What a load reads through and hands its bundles to. Missing caches or a
// missing device simply receive nothing.
struct AreaLoadTargets {
  ReadDevice* device = nullptr;  // the read scheduler's "DVD Drive"
  AssetCache* textureCache = nullptr;
  AssetCache* soundCache = nullptr;
  AssetCache* particleCache = nullptr;
  AssetCache* rumbleCache = nullptr;
  AssetCache* modelCache = nullptr;
  AssetCache* animationCache = nullptr;
  std::string language = "en";  // "en", "fr", "de" or "es"
  WorldLoader loadWorld;
};

class AreaLoad {
 public:
  // Output of a nested bundle per inflation slice: about a third of a megabyte.
  static constexpr float kSliceOutput = 349525.34f;
  static constexpr uint32_t kMinimumSlice = 1024;
  static constexpr int kFilesPerFolder = 11;

  // Lists (and opens) the common folder's bundles when loadCommon, then the
  // area's: path + "/Area_" + areaName + "/", or path + "/" with no name.
  AreaLoad(std::string_view path, std::string_view areaName, bool loadCommon, AreaLoadTargets targets);
  ~AreaLoad();
  AreaLoad(const AreaLoad&) = delete;
  AreaLoad& operator=(const AreaLoad&) = delete;

  // One step: a slice of the first inflation, then a poll of the first bundle.
  // True when nothing is left to load or inflate.
  bool Poll();
  // Hands both world bundles to the world loader, or an empty name and none.
  std::unique_ptr<TextData> CreateWorld();
  // Starts inflating a nested entry of source into target. A target without
  // memory, or an entry whose bytes lie outside the source, is dropped.
  void QueueInflate(const SmartRef<BundleWrapper>& source, const BundleEntry& entry,
                    const SmartRef<BundleWrapper>& target, int32_t kind, bool common);
  // Feeds one slice of the first job; at the end of its stream the target goes
  // where its kind says. An error or a stream that runs out ends the job and
  // drops the target.
  void RunInflate();

  // The input bytes one slice hands over: compressed / (size / kSliceOutput)
  // in single precision, at least kMinimumSlice, at most what is left.
  static uint32_t ComputeSlice(uint32_t compressedSize, uint32_t size, uint32_t inputLeft);

  const std::deque<BundleListEntry>& GetEntries() const { return entries_; }
  // The bundle files polled to the end, in the order they were read.
  const std::vector<BundleOutcome>& GetOutcomes() const { return outcomes_; }
  const std::deque<InflationJob>& GetInflations() const { return inflations_; }
  const SmartRef<BundleWrapper>& GetWorldGeometry() const { return worldGeometry_; }
  const SmartRef<BundleWrapper>& GetWorldData() const { return worldData_; }
  const std::string& GetPath() const { return path_; }
  const std::string& GetAreaName() const { return areaName_; }
  bool GetLoadCommon() const { return loadCommon_; }

 private:
  void AddFolder(const std::string& folder, bool common);
  void Deliver(const BundleListEntry& entry, const SmartRef<BundleWrapper>& bundle);
  void QueueNested(const SmartRef<BundleWrapper>& bundle, std::string_view name, int32_t kind, bool common);
  void FinishJob(InflationJob& job);
  void Lend(AssetCache* cache, const SmartRef<BundleWrapper>& bundle, bool keep);

  std::deque<BundleListEntry> entries_;
  std::vector<BundleOutcome> outcomes_;
  std::deque<InflationJob> inflations_;
  SmartRef<BundleWrapper> worldGeometry_;
  SmartRef<BundleWrapper> worldData_;
  std::string path_;
  std::string areaName_;
  bool loadCommon_ = false;
  AreaLoadTargets targets_;
};
