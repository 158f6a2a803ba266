// Loads arbitrary bytes as an animation clip and, when it loads, samples every track at
// times before, inside and after its keys, reads its event tracks and its strings.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "world/AnimationClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const AnimationClip clip("fuzz.anim", std::vector<uint8_t>(data, data + size));
  if (!clip.IsLoaded()) {
    if (clip.GetDuration() != 0.0f || clip.GetTrackCount() != 0) std::abort();
    return 0;
  }
  static const float kTimes[] = {-1e9f, -3.5f, 0.0f, 0.25f, 1.0f, 2.75f, 1e9f, INFINITY, NAN};
  std::vector<TrackSample> samples;
  for (float time : kTimes) {
    for (bool loop : {false, true}) {
      clip.SampleAllTracks(time, loop, true, samples, 0);
      if (samples.size() != clip.GetTrackCount()) std::abort();
      TrackSample one;
      clip.SampleTrack(time, loop, false, one, static_cast<int>(clip.GetTrackCount()) - 1);
    }
  }
  for (uint32_t e = 0; e < clip.GetEventTrackCount() && e < 64; ++e) {
    std::string_view name;
    int32_t bone = 0;
    uint32_t flags = 0;
    clip.GetTrackInfo(static_cast<int>(e), name, bone, flags);
    const uint32_t keys = clip.GetEventKeyCount(static_cast<int>(e));
    for (uint32_t k = 0; k < keys && k < 64; ++k) clip.GetEventKey(static_cast<int>(e), k);
  }
  if (const uint8_t* light = clip.GetLightRecord()) clip.GetImageString(uint32_t{light[0]} | uint32_t{light[1]} << 8);
  for (uint32_t i = 0; i < 8; ++i) clip.GetImageString(i);
  return 0;
}
