/*
 * Runs an area load as a queue of bundle files and a queue of nested inflations, advancing the
 * front of each by one step per Poll. A finished file goes through Deliver, either straight to a
 * cache or, for the world and models bundles, into new inflation jobs. RunInflate feeds those jobs
 * and FinishJob lends or keeps their targets. CreateWorld belongs after Poll has returned true,
 * since before that the world bundles may not be there yet.
 */
#include "foundation/bundles/AreaLoad.h"

#include <zlib.h>

#include <cmath>
#include <utility>

#include "foundation/AssetCache.h"
#include "foundation/TextData.h"

namespace {

// One row of the fixed load order. In the table, highEnd is set for exactly the kinds that Deliver
// unpacks instead of lending to a cache.
struct FolderFile {
  const char* prefix;
  bool languageVariant;  // prefix + "_" + language + ".hot", else prefix + ".hot"
  int32_t kind;
  bool highEnd;
};

// A language's bundle comes before the general one of its kind, so the caches
// find its assets first.
constexpr FolderFile kFolderFiles[AreaLoad::kFilesPerFolder] = {
    {"world", false, kBundleWorld, true},
    {"ModelsAndAnims", true, kBundleModelsAndAnims, true},
    {"ModelsAndAnims", false, kBundleModelsAndAnims, true},
    {"AnimatedTextures", true, kBundleAnimatedTextures, false},
    {"AnimatedTextures", false, kBundleAnimatedTextures, false},
    {"particles", false, kBundleParticles, false},
    {"rumbles", false, kBundleRumbles, false},
    {"sounds", true, kBundleSounds, false},
    {"sounds", false, kBundleSounds, false},
    {"textures", true, kBundleTextures, false},
    {"textures", false, kBundleTextures, false},
};

}  // namespace

// inflateEnd must run while the stream still exists, as it frees zlib's inner state through it.
// After a failed inflateInit2 there is no state, and it merely returns an error.
void InflationJob::StreamDeleter::operator()(z_stream_s* stream) const {
  inflateEnd(stream);
  delete stream;
}

AreaLoad::AreaLoad(std::string_view path, std::string_view areaName, bool loadCommon, AreaLoadTargets targets)
    : path_(path), areaName_(areaName), loadCommon_(loadCommon), targets_(std::move(targets)) {
  // Queued first, so the common bundles are read and delivered before the area's own.
  if (loadCommon_) AddFolder(path_ + "/Common/", true);
  AddFolder(areaName_.empty() ? path_ + "/" : path_ + "/Area_" + areaName_ + "/", false);
}

AreaLoad::~AreaLoad() = default;

void AreaLoad::AddFolder(const std::string& folder, bool common) {
  // Nothing here checks that a file exists; a missing one shows later in its outcome's found flag.
  // With path "L", area "B" and language "en", the texture rows give "L/Area_B/textures_en.hot"
  // and then "L/Area_B/textures.hot".
  for (const FolderFile& file : kFolderFiles) {
    BundleListEntry entry;
    entry.path = folder + file.prefix;
    if (file.languageVariant) entry.path += "_" + targets_.language;
    entry.path += ".hot";
    entry.loader = SmartRef<BundleBackgroundLoader>(
        new BundleBackgroundLoader(entry.path, file.highEnd, targets_.device));
    entry.kind = file.kind;
    entry.common = common;
    entries_.push_back(std::move(entry));
  }
}

// True comes only from a call that finds both queues already empty, so the call that finishes the
// last piece of work still returns false.
bool AreaLoad::Poll() {
  if (entries_.empty() && inflations_.empty()) return true;
  RunInflate();
  if (entries_.empty()) return false;

  // While nested bundles still inflate, wait for room rather than fail.
  BundleListEntry& first = entries_.front();
  if (!first.loader->Poll(!inflations_.empty())) return false;

  // Moved out before the pop, which destroys the element that first refers to. The local entry
  // then keeps the loader alive until the bundle is delivered.
  const BundleListEntry entry = std::move(first);
  entries_.pop_front();
  const SmartRef<BundleWrapper> bundle = entry.loader->WaitForBundle();
  // Recorded for failures as well, before delivery, so each file polled to its end leaves one
  // outcome.
  outcomes_.push_back({entry.path, entry.kind, entry.common, entry.loader->WasFileFound(), bool(bundle)});
  if (bundle) Deliver(entry, bundle);
  return false;
}

void AreaLoad::Deliver(const BundleListEntry& entry, const SmartRef<BundleWrapper>& bundle) {
  switch (entry.kind) {
    case kBundleTextures:
    case kBundleAnimatedTextures:
      Lend(targets_.textureCache, bundle, entry.common);
      break;
    case kBundleSounds:
      Lend(targets_.soundCache, bundle, entry.common);
      break;
    case kBundleParticles:
      Lend(targets_.particleCache, bundle, entry.common);
      break;
    case kBundleRumbles:
      Lend(targets_.rumbleCache, bundle, entry.common);
      break;
    case kBundleWorld:
      // A name absent from the directory queues nothing. The matching world reference is then not
      // set from this bundle.
      QueueNested(bundle, "verts.hot", kBundleWorldGeometry, entry.common);
      QueueNested(bundle, "data.hot", kBundleWorldData, entry.common);
      break;
    case kBundleModelsAndAnims:
      QueueNested(bundle, "models.hot", kBundleModels, entry.common);
      QueueNested(bundle, "anims.hot", kBundleAnims, entry.common);
      break;
    default:
      break;
  }
}

void AreaLoad::Lend(AssetCache* cache, const SmartRef<BundleWrapper>& bundle, bool keep) {
  if (cache != nullptr) cache->AddBundle(bundle, keep);
}

void AreaLoad::QueueNested(const SmartRef<BundleWrapper>& bundle, std::string_view name, int32_t kind,
                           bool common) {
  const std::optional<BundleEntry> entry = BundleDirectory(*bundle).Find(name);
  if (!entry) return;
  // Sized for the inflated data, not the stored bytes. The wrapper may end up without memory,
  // which QueueInflate checks.
  const SmartRef<BundleWrapper> target(new BundleWrapper(entry->size, BundleWrapper::kFlagInflationTarget));
  QueueInflate(bundle, *entry, target, kind, common);
}

void AreaLoad::QueueInflate(const SmartRef<BundleWrapper>& source, const BundleEntry& entry,
                            const SmartRef<BundleWrapper>& target, int32_t kind, bool common) {
  if (!source || !target || target->GetData() == nullptr || target->GetSize() < entry.size) return;
  const uint8_t* input = BundleDirectory(*source).GetStoredData(entry);
  if (input == nullptr) return;

  std::unique_ptr<z_stream_s, InflationJob::StreamDeleter> stream(new z_stream{});
  // 15 window bits is zlib's largest window, 32 KiB, and expects a zlib header rather than raw
  // deflate data.
  if (inflateInit2(stream.get(), 15) != Z_OK) return;
  stream->next_in = const_cast<Bytef*>(input);
  // Starts with no input: RunInflate raises avail_in slice by slice while zlib advances next_in
  // through the stored bytes. The output limit is the entry's full size from the start, so inflate
  // cannot write past the target.
  stream->avail_in = 0;
  stream->next_out = target->GetData();
  stream->avail_out = entry.size;

  InflationJob job;
  // This reference keeps the compressed bytes alive, since Poll drops its own reference to the
  // bundle long before the last slice.
  job.source = source;
  job.entry = entry;
  job.target = target;
  job.stream = std::move(stream);
  job.inputLeft = entry.compressedSize;
  job.kind = kind;
  job.common = common;
  inflations_.push_back(std::move(job));
}

// Aims at an even amount of output per slice by assuming the entry compresses evenly. For
// 1,000,000 compressed and 3,495,253 plain bytes, the output is about ten slices, so each takes
// about 100,000 input bytes.
uint32_t AreaLoad::ComputeSlice(uint32_t compressedSize, uint32_t size, uint32_t inputLeft) {
  // A zero size would divide by zero, and a huge quotient does not fit an int:
  // both simply take what is left.
  uint32_t slice = inputLeft;
  if (size != 0) {
    const float quotient = static_cast<float>(compressedSize) / (static_cast<float>(size) / kSliceOutput);
    if (std::isfinite(quotient) && quotient < static_cast<float>(inputLeft)) {
      slice = static_cast<uint32_t>(quotient);
    }
  }
  // The minimum is applied before the cap, so with 300 bytes left the slice is 300, not 1024, and
  // with none left it is 0.
  if (slice < kMinimumSlice) slice = kMinimumSlice;
  return slice < inputLeft ? slice : inputLeft;
}

void AreaLoad::RunInflate() {
  if (inflations_.empty()) return;
  InflationJob& job = inflations_.front();
  z_stream& stream = *job.stream;

  const uint32_t slice = ComputeSlice(job.entry.compressedSize, job.entry.size, job.inputLeft);
  // Added rather than assigned, so input that zlib has not yet consumed is still counted.
  stream.avail_in += slice;
  job.inputLeft -= slice;

  // Z_BUF_ERROR means only that no progress was possible, so it is fatal just when no input
  // remains. If a truncated stream returns Z_OK on its last slice, a later poll adds 0 bytes, gets
  // Z_BUF_ERROR and ends the job.
  const int result = inflate(&stream, Z_NO_FLUSH);
  if (result == Z_STREAM_END) {
    FinishJob(job);
  } else if ((result != Z_OK && result != Z_BUF_ERROR) || (result == Z_BUF_ERROR && job.inputLeft == 0)) {
    // Corrupt, or stalled with no input left to give: the target is dropped.
    job.target.Release();
    FinishJob(job);
  } else {
    return;  // more slices at the next polls
  }
  // Destroys the element job refers to, so it must come after the last use of job.
  inflations_.pop_front();
}

void AreaLoad::FinishJob(InflationJob& job) {
  // Only a target of exactly its entry's size holding a valid directory is kept.
  if (job.target && (job.stream->total_out != job.entry.size ||
                     !BundleDirectory::Validate(job.target->GetData(), job.entry.size))) {
    job.target.Release();
  }
  // Freed only now, because the size check above reads total_out from the stream.
  job.stream.reset();
  if (!job.target) return;
  switch (job.kind) {
    case kBundleWorldGeometry:
      // Jobs finish in queue order, so when both folders hold a valid world, the area's replaces
      // the common one.
      worldGeometry_ = job.target;
      break;
    case kBundleWorldData:
      worldData_ = job.target;
      break;
    case kBundleModels:
      Lend(targets_.modelCache, job.target, job.common);
      break;
    case kBundleAnims:
      Lend(targets_.animationCache, job.target, job.common);
      break;
    default:
      break;
  }
}

std::unique_ptr<TextData> AreaLoad::CreateWorld() {
  if (!targets_.loadWorld) return nullptr;
  // The data goes before the geometry here, the reverse of the queueing order. Both have the same
  // type, so the compiler would not catch a swap.
  if (worldData_ && worldGeometry_) return targets_.loadWorld(areaName_, worldData_, worldGeometry_);
  return targets_.loadWorld("", SmartRef<BundleWrapper>(), SmartRef<BundleWrapper>());
}
