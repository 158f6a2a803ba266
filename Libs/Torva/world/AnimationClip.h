#pragma once

// A key-framed animation loaded from an "ANIM" version 11 image: one track per bone with
// translation, rotation, scale and an extra channel, shared curves that drive channels
// through weighted terms, event tracks and an optional light record. The whole image is
// checked when it loads, so sampling reads it in place without further checks; an image
// that fails any check leaves the clip empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/SmartRef.h"
#include "foundation/math/Vector3.h"

// One sampled track.
struct TrackSample {
  Vector3 scale;
  Vector3 rotation;  // Euler angles in radians
  Vector3 translation;
  float extra = 0.0f;
};

// One key of an event track: the track's value from this time on.
struct EventKey {
  float time = 0.0f;
  float value = 0.0f;
};

class AnimationClip : public CachedAsset {
 public:
  static constexpr uint32_t kVersion = 11;
  // Bytes of the light record the extension block may point at.
  static constexpr uint32_t kLightRecordSize = 84;

  // Takes the bytes of the name's file from the cache's lent bundles.
  AnimationClip(std::string name, const AssetCache& cache);
  // Takes an image the clip then owns.
  AnimationClip(std::string name, std::vector<uint8_t> image);
  ~AnimationClip() override;

  bool IsLoaded() const { return image_ != nullptr; }
  float GetDuration() const { return duration_; }
  uint32_t GetTrackCount() const { return trackCount_; }
  uint32_t GetEventTrackCount() const { return eventTrackCount_; }
  const uint8_t* GetImage() const { return image_; }
  uint32_t GetImageSize() const { return imageSize_; }

  // Fills one sample; nothing happens for an empty clip or a track it does not have.
  // Without `withExtra` the extra value is 0.
  void SampleTrack(float time, bool loop, bool withExtra, TrackSample& out, int track) const;
  // Sizes `samples` to the track count when it differs, evaluates the shared curves once
  // and samples tracks 0 .. count - 1 (every track when count is 0 or above the track
  // count). An empty clip leaves `samples` untouched.
  void SampleAllTracks(float time, bool loop, bool withExtra, std::vector<TrackSample>& samples, int count) const;
  // Every shared curve at the time into `values`, which grows to the shared-curve count
  // when it is shorter and never shrinks.
  void EvaluateSharedCurves(float time, bool loop, std::vector<float>& values) const;
  // The value at `time` of a curve of `segmentCount` segments whose data (segmentCount + 1
  // key times, then c3, c2, c1, c0 per segment, little-endian floats) starts at `curve`.
  // Ends in a bounded number of steps whatever the keys hold.
  static float EvaluateCurve(uint32_t segmentCount, const uint8_t* curve, float time, bool loop);

  // Name, bone index and flags of an event track; an empty name and zeros when the clip
  // is empty or has no such track.
  void GetTrackInfo(int eventTrack, std::string_view& name, int32_t& boneIndex, uint32_t& flags) const;
  // The keys of an event track, in file order; 0 for an empty clip or no such track.
  uint32_t GetEventKeyCount(int eventTrack) const;
  EventKey GetEventKey(int eventTrack, uint32_t key) const;

  // The light record (kLightRecordSize bytes), or null when the clip has none.
  const uint8_t* GetLightRecord() const;
  // String `index` of the clip's string table; empty when it has no such string.
  std::string_view GetImageString(uint32_t index) const { return GetImageString(image_, imageSize_, index); }
  // The same read from any clip image; empty when the string table, the index or the
  // text lies outside the image.
  static std::string_view GetImageString(const uint8_t* image, uint32_t size, uint32_t index);

 private:
  // Checks every part of the image and keeps it when all is well.
  bool Accept(const uint8_t* image, size_t size);
  void SampleWith(const float* shared, float time, bool loop, bool withExtra, TrackSample& out, uint32_t track) const;
  uint32_t EventRecord(int eventTrack) const;

  const uint8_t* image_ = nullptr;
  uint32_t imageSize_ = 0;
  // Keeps bundle memory used in place alive.
  SmartRef<BundleWrapper> bundle_;
  // The image when it is not in a bundle (an inflated entry or a given image).
  std::vector<uint8_t> ownedImage_;

  float duration_ = 0.0f;
  uint32_t trackCount_ = 0;
  uint32_t eventTrackCount_ = 0;
  uint32_t tracks_ = 0;
  uint32_t eventTracks_ = 0;
  uint32_t sharedCount_ = 0;
  uint32_t sharedTable_ = 0;
  uint32_t drivenCount_ = 0;
  uint32_t drivenTable_ = 0;
  uint32_t lightRecord_ = 0;
};
