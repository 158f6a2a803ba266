#pragma once

// Clips for tests: fixtures built with the clip writer and loaded as owned images.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/animbuild/AnimBuilder.h"
#include "world/AnimationClip.h"

namespace anim_test {

using Channel = AnimBuilder::Channel;
using Segment = std::array<float, 4>;  // c3, c2, c1, c0

inline std::unique_ptr<AnimationClip> Load(const std::vector<uint8_t>& image) {
  return std::make_unique<AnimationClip>("test.anim", image);
}

inline std::unique_ptr<AnimationClip> Load(const AnimBuilder& builder) { return Load(builder.Build()); }

// The curve's value at normalised time u, as the clip computes it.
inline float Cubic(const Segment& c, float u) { return ((c[0] * u + c[1]) * u + c[2]) * u + c[3]; }

inline float Sum(const Segment& c) { return c[0] + c[1] + c[2] + c[3]; }

// A clip with one track whose translation x is the channel.
inline AnimBuilder OneChannel(const Channel& channel) {
  AnimBuilder builder;
  builder.duration = 2.0f;
  builder.tracks.resize(1);
  builder.tracks[0].translation[0] = channel;
  return builder;
}

// A clip that uses every part of the format: two tracks with curves, two shared curves,
// driven records on track 1, two event tracks, a light record and a spare string.
inline AnimBuilder EveryPart() {
  AnimBuilder builder;
  builder.duration = 4.0f;
  builder.tracks.resize(2);
  builder.tracks[0].translation[0] = Channel::Curve({0, 1, 3}, {Segment{0, 0, 1, 0}, Segment{0, 1, 0, 1}});
  builder.tracks[0].scale = {Channel::Constant(1), Channel::Constant(1), Channel::Constant(1)};
  builder.tracks[0].extra = Channel::Curve({0, 4}, {Segment{0, 0, 2, 0}});
  builder.tracks[1].rotation[1] = Channel::Curve({1, 2}, {Segment{1, 0, 0, 0}});
  builder.sharedCurves.push_back(Channel::Curve({0, 4}, {Segment{0, 0, 1, 0}}));
  builder.sharedCurves.push_back(Channel::Constant(0.5f));
  builder.driven.push_back({1, 4, 2.0f, {{0.0f, 10.0f, 0.5f, 0}, {3.0f, 3.0f, 1.0f, 7}}});
  builder.driven.push_back({1, 8, 1.0f, {{1.0f, 3.0f, 1.0f, 1}}});
  builder.events.push_back({"sound_splash", -1, 0x6, {{0.0f, 0.0f}, {1.5f, 1.0f}}});
  builder.events.push_back({"visibility", 3, 0, {}});
  const uint32_t lightName = builder.AddString("lamp");
  builder.lightRecord.assign(AnimImage::kLightRecordSize, 0);
  builder.lightRecord[0] = static_cast<uint8_t>(lightName);
  return builder;
}

}  // namespace anim_test
