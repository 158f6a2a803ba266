#include "world/AnimationClip.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "foundation/File.h"
#include "foundation/LittleEndian.h"
#include "foundation/Strings.h"

namespace {

constexpr uint32_t kClipHeaderSize = 48;
constexpr uint32_t kTrackSize = 128;
constexpr uint32_t kEventTrackSize = 16;
constexpr uint32_t kExtensionSize = 28;
constexpr uint32_t kDrivenHeaderSize = 16;
constexpr uint32_t kTermSize = 16;
constexpr uint32_t kChannelCount = 10;
constexpr uint32_t kDrivenFlag = 124;
constexpr uint32_t kLastComponent = 8;

// Channel c of a track record: 0 extra, 1-3 translation, 4-6 rotation, 7-9 scale.
constexpr uint32_t SegmentCountField(uint32_t c) { return 8 * c; }
constexpr uint32_t ConstantField(uint32_t c) { return 8 * c + 4; }
constexpr uint32_t CurveOffsetField(uint32_t c) { return 80 + 4 * c; }

// Bytes of a curve's data: n + 1 keys and 4n coefficients.
constexpr uint64_t CurveBytes(uint32_t n) { return (uint64_t{n} * 5 + 1) * 4; }

float Coefficient(const uint8_t* curve, uint32_t n, uint32_t segment, uint32_t which) {
  return ReadF32(curve + (uint64_t{n} + 1) * 4 + (uint64_t{segment} * 4 + which) * 4);
}

// The bounds every part of the image is checked against.
class ImageCheck {
 public:
  ImageCheck(const uint8_t* image, uint32_t size) : image_(image), size_(size) {}

  // Whether [offset, offset + bytes) lies inside the image.
  bool Has(uint64_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
  uint32_t U32(uint64_t offset) const { return ReadU32(image_ + offset); }
  float F32(uint64_t offset) const { return ReadF32(image_ + offset); }

  // A curve of n > 0 segments at a nonzero offset: inside the image, with finite key
  // times that never go down (the search and the looping need that).
  bool Curve(uint64_t offset, uint32_t n) const {
    if (offset == 0 || !Has(offset, CurveBytes(n))) return false;
    float previous = -std::numeric_limits<float>::infinity();
    for (uint32_t k = 0; k <= n; ++k) {
      const float key = F32(offset + uint64_t{k} * 4);
      if (!std::isfinite(key) || key < previous) return false;
      previous = key;
    }
    return true;
  }

  // A table of `count` 32-bit words at `offset`; absent (offset 0) only when empty.
  bool Table(uint32_t offset, uint32_t count, uint64_t entryBytes) const {
    if (count == 0) return true;
    return offset != 0 && Has(offset, uint64_t{count} * entryBytes);
  }

  // A string that resolves, empty or not (a failed read has no data pointer at all).
  bool String(uint32_t index) const {
    return AnimationClip::GetImageString(image_, size_, index).data() != nullptr;
  }

 private:
  const uint8_t* image_;
  uint32_t size_;
};

// The curve's segment, found as a binary search over the keys. `hi - lo` shrinks on
// every step, so it ends whatever the keys hold; with ascending keys and a time inside
// them it is the segment whose keys enclose the time.
uint32_t FindSegment(const uint8_t* curve, uint32_t n, float t) {
  uint32_t lo = 0;
  uint32_t hi = n;
  for (;;) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (hi - lo <= 1) return mid;
    if (ReadF32(curve + uint64_t{mid} * 4) > t) {
      hi = mid;
    } else if (t > ReadF32(curve + (uint64_t{mid} + 1) * 4)) {
      lo = mid;
    } else {
      return mid;
    }
  }
}

// The shared-curve values of the calling thread, so sampling is re-entrant; they only
// ever grow.
std::vector<float>& SharedScratch() {
  thread_local std::vector<float> values;
  return values;
}

void SetComponent(TrackSample& sample, uint32_t component, float value) {
  Vector3* parts[3] = {&sample.translation, &sample.rotation, &sample.scale};
  Vector3& part = *parts[component / 3];
  (component % 3 == 0 ? part.x : component % 3 == 1 ? part.y : part.z) = value;
}

}  // namespace

AnimationClip::AnimationClip(std::string name, const AssetCache& cache) : CachedAsset(std::move(name)) {
  const std::string fileName = GetFileName(this->name);
  SmartRef<BundleWrapper> holder;
  const BundleLookup lookup = cache.FindInBundles(fileName, holder);
  if (lookup.primary == nullptr) return;
  if (!lookup.compressed) {
    if (Accept(lookup.primary, lookup.size)) bundle_ = std::move(holder);
    return;
  }
  // A compressed entry cannot be used in place: the clip keeps the inflated copy.
  std::unique_ptr<File> file = cache.OpenInBundles(fileName);
  if (file == nullptr) return;
  const int32_t size = file->GetSize();
  std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0));
  const bool read = size > 0 && file->Read(bytes.data(), size) == size;
  file->Close();
  if (read) {
    ownedImage_ = std::move(bytes);
    if (!Accept(ownedImage_.data(), ownedImage_.size())) ownedImage_ = {};
  }
}

AnimationClip::AnimationClip(std::string name, std::vector<uint8_t> image)
    : CachedAsset(std::move(name)), ownedImage_(std::move(image)) {
  if (!Accept(ownedImage_.data(), ownedImage_.size())) ownedImage_ = {};
}

AnimationClip::~AnimationClip() = default;

bool AnimationClip::Accept(const uint8_t* image, size_t size) {
  if (image == nullptr || size < kClipHeaderSize || size > std::numeric_limits<uint32_t>::max()) return false;
  if (std::memcmp(image, "ANIM", 4) != 0 || ReadU32(image + 4) != kVersion) return false;
  const ImageCheck check(image, static_cast<uint32_t>(size));

  const float duration = check.F32(8);
  if (!std::isfinite(duration) || duration < 0.0f) return false;
  const uint32_t trackCount = check.U32(12);
  const uint32_t eventTrackCount = check.U32(16);
  const uint32_t tracks = check.U32(28);
  const uint32_t eventTracks = check.U32(32);
  const uint32_t extension = check.U32(36);

  if (!check.Table(tracks, trackCount, kTrackSize)) return false;
  for (uint32_t t = 0; t < trackCount; ++t) {
    const uint64_t record = tracks + uint64_t{t} * kTrackSize;
    for (uint32_t c = 0; c < kChannelCount; ++c) {
      const uint32_t n = check.U32(record + SegmentCountField(c));
      if (n != 0 && !check.Curve(check.U32(record + CurveOffsetField(c)), n)) return false;
    }
  }

  if (!check.Table(eventTracks, eventTrackCount, kEventTrackSize)) return false;
  for (uint32_t e = 0; e < eventTrackCount; ++e) {
    const uint64_t record = eventTracks + uint64_t{e} * kEventTrackSize;
    const uint32_t keys = check.U32(record);
    // A key list at offset 0 is absent: the track has no keys.
    if (keys != 0 && (!check.Has(keys, 4) || !check.Has(uint64_t{keys} + 4, uint64_t{check.U32(keys)} * 8))) {
      return false;
    }
    if (!check.String(check.U32(record + 4))) return false;
  }

  uint32_t sharedCount = 0;
  uint32_t sharedTable = 0;
  uint32_t drivenCount = 0;
  uint32_t drivenTable = 0;
  uint32_t lightRecord = 0;
  if (extension != 0) {
    if (!check.Has(extension, kExtensionSize)) return false;
    sharedCount = check.U32(extension);
    sharedTable = check.U32(uint64_t{extension} + 4);
    drivenCount = check.U32(uint64_t{extension} + 8);
    drivenTable = check.U32(uint64_t{extension} + 12);
    lightRecord = check.U32(uint64_t{extension} + 24);

    if (!check.Table(sharedTable, sharedCount, 4)) return false;
    for (uint32_t s = 0; s < sharedCount; ++s) {
      const uint32_t curve = check.U32(sharedTable + uint64_t{s} * 4);
      if (curve == 0 || !check.Has(curve, 8)) return false;
      const uint32_t n = check.U32(curve);
      if (n != 0 && !check.Curve(uint64_t{curve} + 8, n)) return false;
    }

    if (!check.Table(drivenTable, drivenCount, 4)) return false;
    for (uint32_t d = 0; d < drivenCount; ++d) {
      const uint32_t record = check.U32(drivenTable + uint64_t{d} * 4);
      if (record == 0 || !check.Has(record, kDrivenHeaderSize)) return false;
      if (check.U32(uint64_t{record} + 4) > kLastComponent) return false;
      const uint32_t terms = check.U32(uint64_t{record} + 12);
      if (!check.Has(uint64_t{record} + kDrivenHeaderSize, uint64_t{terms} * kTermSize)) return false;
      for (uint32_t k = 0; k < terms; ++k) {
        const uint64_t term = uint64_t{record} + kDrivenHeaderSize + uint64_t{k} * kTermSize;
        // Only a term whose two values differ reads its shared curve.
        if (!(check.F32(term) == check.F32(term + 4)) && check.U32(term + 12) >= sharedCount) return false;
      }
    }

    if (lightRecord != 0 && !check.Has(lightRecord, kLightRecordSize)) return false;
  }

  image_ = image;
  imageSize_ = static_cast<uint32_t>(size);
  duration_ = duration;
  trackCount_ = trackCount;
  eventTrackCount_ = eventTrackCount;
  tracks_ = tracks;
  eventTracks_ = eventTracks;
  sharedCount_ = sharedCount;
  sharedTable_ = sharedTable;
  drivenCount_ = drivenCount;
  drivenTable_ = drivenTable;
  lightRecord_ = lightRecord;
  return true;
}

float AnimationClip::EvaluateCurve(uint32_t n, const uint8_t* curve, float time, bool loop) {
  if (n == 0 || curve == nullptr) return 0.0f;
  const float t0 = ReadF32(curve);
  const float tn = ReadF32(curve + uint64_t{n} * 4);
  float t = time;
  const double period = double{tn} - double{t0};
  // A curve without length (or with broken keys) has nothing to loop over: it clamps.
  if (loop && period > 0.0 && std::isfinite(period)) {
    if (t < t0) {
      t = static_cast<float>(double{tn} - std::fmod(double{t0} - double{t}, period));
    } else if (t > tn) {
      t = static_cast<float>(double{t0} + std::fmod(double{t} - double{tn}, period));
    }
  }
  if (t < t0) return Coefficient(curve, n, 0, 3);
  if (t > tn) {
    return Coefficient(curve, n, n - 1, 0) + Coefficient(curve, n, n - 1, 1) + Coefficient(curve, n, n - 1, 2) +
           Coefficient(curve, n, n - 1, 3);
  }
  const uint32_t segment = FindSegment(curve, n, t);
  const float k0 = ReadF32(curve + uint64_t{segment} * 4);
  const float k1 = ReadF32(curve + (uint64_t{segment} + 1) * 4);
  // Two equal keys make a segment of no length: its value is its start.
  const float span = k1 - k0;
  const float u = span > 0.0f ? (t - k0) / span : 0.0f;
  const float c3 = Coefficient(curve, n, segment, 0);
  const float c2 = Coefficient(curve, n, segment, 1);
  const float c1 = Coefficient(curve, n, segment, 2);
  const float c0 = Coefficient(curve, n, segment, 3);
  return ((c3 * u + c2) * u + c1) * u + c0;
}

void AnimationClip::EvaluateSharedCurves(float time, bool loop, std::vector<float>& values) const {
  if (image_ == nullptr) return;
  if (values.size() < sharedCount_) values.resize(sharedCount_);
  for (uint32_t s = 0; s < sharedCount_; ++s) {
    const uint8_t* curve = image_ + ReadU32(image_ + sharedTable_ + uint64_t{s} * 4);
    const uint32_t n = ReadU32(curve);
    values[s] = n != 0 ? EvaluateCurve(n, curve + 8, time, loop) : ReadF32(curve + 4);
  }
}

void AnimationClip::SampleTrack(float time, bool loop, bool withExtra, TrackSample& out, int track) const {
  if (image_ == nullptr || track < 0 || static_cast<uint32_t>(track) >= trackCount_) return;
  std::vector<float>& shared = SharedScratch();
  const bool driven = image_[tracks_ + uint64_t(track) * kTrackSize + kDrivenFlag] != 0;
  if (driven) EvaluateSharedCurves(time, loop, shared);
  SampleWith(shared.data(), time, loop, withExtra, out, static_cast<uint32_t>(track));
}

void AnimationClip::SampleAllTracks(float time, bool loop, bool withExtra, std::vector<TrackSample>& samples,
                                    int count) const {
  if (image_ == nullptr) return;
  if (samples.size() != trackCount_) samples.resize(trackCount_);
  std::vector<float>& shared = SharedScratch();
  EvaluateSharedCurves(time, loop, shared);
  const uint32_t limit =
      count <= 0 || static_cast<uint32_t>(count) > trackCount_ ? trackCount_ : static_cast<uint32_t>(count);
  for (uint32_t t = 0; t < limit; ++t) SampleWith(shared.data(), time, loop, withExtra, samples[t], t);
}

void AnimationClip::SampleWith(const float* shared, float time, bool loop, bool withExtra, TrackSample& out,
                               uint32_t track) const {
  const uint8_t* record = image_ + tracks_ + uint64_t{track} * kTrackSize;
  auto channel = [&](uint32_t c) {
    const uint32_t n = ReadU32(record + SegmentCountField(c));
    if (n == 0) return ReadF32(record + ConstantField(c));
    return EvaluateCurve(n, image_ + ReadU32(record + CurveOffsetField(c)), time, loop);
  };
  out.translation = Vector3(channel(1), channel(2), channel(3));
  out.rotation = Vector3(channel(4), channel(5), channel(6));
  out.scale = Vector3(channel(7), channel(8), channel(9));
  out.extra = withExtra ? channel(0) : 0.0f;
  if (record[kDrivenFlag] == 0) return;

  // Driven records are sorted by track: skip the earlier tracks, stop after this one.
  for (uint32_t d = 0; d < drivenCount_; ++d) {
    const uint8_t* driven = image_ + ReadU32(image_ + drivenTable_ + uint64_t{d} * 4);
    const uint32_t owner = ReadU32(driven);
    if (owner < track) continue;
    if (owner > track) break;
    const uint32_t terms = ReadU32(driven + 12);
    float sum = 0.0f;
    for (uint32_t k = 0; k < terms; ++k) {
      const uint8_t* term = driven + kDrivenHeaderSize + uint64_t{k} * kTermSize;
      const float from = ReadF32(term);
      const float to = ReadF32(term + 4);
      const float weight = ReadF32(term + 8);
      if (from == to) {
        sum += weight * from;
      } else {
        sum += (from + (to - from) * shared[ReadU32(term + 12)]) * weight;
      }
    }
    SetComponent(out, ReadU32(driven + 4), ReadF32(driven + 8) * sum);
  }
}

uint32_t AnimationClip::EventRecord(int eventTrack) const {
  if (image_ == nullptr || eventTrack < 0 || static_cast<uint32_t>(eventTrack) >= eventTrackCount_) return 0;
  return eventTracks_ + static_cast<uint32_t>(eventTrack) * kEventTrackSize;
}

void AnimationClip::GetTrackInfo(int eventTrack, std::string_view& name, int32_t& boneIndex, uint32_t& flags) const {
  name = {};
  boneIndex = 0;
  flags = 0;
  const uint32_t record = EventRecord(eventTrack);
  if (record == 0) return;
  name = GetImageString(ReadU32(image_ + record + 4));
  boneIndex = static_cast<int32_t>(ReadU32(image_ + record + 8));
  flags = ReadU32(image_ + record + 12);
}

uint32_t AnimationClip::GetEventKeyCount(int eventTrack) const {
  const uint32_t record = EventRecord(eventTrack);
  if (record == 0) return 0;
  const uint32_t keys = ReadU32(image_ + record);
  return keys != 0 ? ReadU32(image_ + keys) : 0;
}

EventKey AnimationClip::GetEventKey(int eventTrack, uint32_t key) const {
  if (key >= GetEventKeyCount(eventTrack)) return {};
  const uint8_t* at = image_ + ReadU32(image_ + EventRecord(eventTrack)) + 4 + uint64_t{key} * 8;
  return {ReadF32(at), ReadF32(at + 4)};
}

const uint8_t* AnimationClip::GetLightRecord() const {
  return image_ != nullptr && lightRecord_ != 0 ? image_ + lightRecord_ : nullptr;
}

std::string_view AnimationClip::GetImageString(const uint8_t* image, uint32_t size, uint32_t index) {
  if (image == nullptr || size < kClipHeaderSize) return {};
  const uint32_t table = ReadU32(image + 40);
  const uint32_t pool = ReadU32(image + 44);
  const uint64_t entry = table + uint64_t{index} * 4;
  if (table == 0 || pool == 0 || entry + 4 > size) return {};
  const uint64_t start = pool + uint64_t{ReadU32(image + entry)};
  if (start >= size) return {};
  const void* end = std::memchr(image + start, 0, size - start);
  if (end == nullptr) return {};
  return std::string_view(reinterpret_cast<const char*>(image + start),
                          static_cast<size_t>(static_cast<const uint8_t*>(end) - (image + start)));
}
