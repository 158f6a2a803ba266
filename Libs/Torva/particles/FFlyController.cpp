/*
 * Turns emitter time into a value mapped from two bounds, which are read through pointers at each
 * Evaluate. A controller comes from CreateController, gets its bounds from Bind and, for the
 * curves, its keys from Load; the weight found for the time then goes through Map. A curve without
 * keys has weight 0 and so returns the minimum.
 */
#include "particles/FFlyController.h"

#include <cmath>

#include "particles/ParticleRandom.h"

namespace {

// Wraps a looping curve's time into one period. A period that is not positive (a last
// key at time 0) would make fmod give NaN: such a curve does not wrap.
double WrapTime(double time, double period) {
  if (!(period > 0.0)) return time;
  double wrapped = std::fmod(time, period);
  // fmod keeps the sign of time: -0.25 in a period of 1 becomes 0.75.
  if (wrapped < 0.0) wrapped += period;
  return wrapped;
}

}  // namespace

void FFlyController::Bind(const float* minimum, const float* maximum) {
  minimum_ = minimum != nullptr ? minimum : &kZero;
  maximum_ = maximum != nullptr ? maximum : &kZero;
}

float FFlyController::LinearWeight(const std::vector<FFlyKey>& keys, bool loop, double time) {
  if (keys.empty()) return 0.0f;
  if (loop) time = WrapTime(time, keys.back().time);
  // Before the first key the curve rises from (0, 0).
  float previousTime = 0.0f;
  float previousValue = 0.0f;
  for (const FFlyKey& key : keys) {
    // Strictly later, so at a time shared by several keys the last of them gives the value.
    if (key.time > time) {
      // Reached only by a first key at time 0 read at a negative time, where the division would be
      // by 0.
      if (key.time == previousTime) return previousValue;
      const double fraction = (time - previousTime) / (key.time - previousTime);
      return static_cast<float>(previousValue + fraction * (key.value - previousValue));
    }
    previousTime = key.time;
    previousValue = key.value;
  }
  return previousValue;
}

float FFlyController::CubicWeight(const std::vector<FFlyCubicSegment>& segments, bool loop, double time) {
  if (segments.empty()) return 0.0f;
  if (loop) {
    time = WrapTime(time, segments.back().t1);
  } else if (time < segments.front().t0) {
    return segments.front().d;
  }
  for (const FFlyCubicSegment& segment : segments) {
    // A time equal to t1 belongs to the earlier segment, at s = 1.
    if (time > segment.t1) continue;
    // Two keys at one time make an empty segment: it holds its start value.
    if (segment.t1 == segment.t0) return segment.d;
    const float s = static_cast<float>((time - segment.t0) / (segment.t1 - segment.t0));
    return ((segment.a * s + segment.b) * s + segment.c) * s + segment.d;
  }
  const FFlyCubicSegment& last = segments.back();
  return last.a + last.b + last.c + last.d;
}

void FFlyController::BuildCubicSegments(const std::vector<FFlyKey>& keys, std::vector<FFlyCubicSegment>& segments) {
  segments.clear();
  // Fewer than two keys make no segment, and CubicWeight then gives 0.
  for (size_t i = 1; i < keys.size(); ++i) {
    const FFlyKey& k0 = keys[i - 1];
    const FFlyKey& k1 = keys[i];
    const float y0 = k0.value;
    const float y1 = k1.value;
    const float m0 = k0.outTangent;
    const float m1 = k1.inTangent;
    FFlyCubicSegment segment;
    segment.t0 = k0.time;
    segment.t1 = k1.time;
    // Tangents are slopes in s, not scaled by t1 - t0. Values 0 and 1 with flat tangents give a =
    // -2, b = 3, c = d = 0, and so 0.5 at s = 0.5.
    segment.a = 2.0f * (y0 - y1) + m0 + m1;
    segment.b = 3.0f * (y1 - y0) - 2.0f * m0 - m1;
    segment.c = m0;
    segment.d = y0;
    segments.push_back(segment);
  }
}

std::unique_ptr<FFlyController> CreateController(std::uint32_t kind) {
  switch (kind) {
    case FFlyController::kKindMinMax: return std::make_unique<FFlyMinMaxCtrl>();
    case FFlyController::kKindLinear: return std::make_unique<FFlyLinearCurveCtrl>();
    case FFlyController::kKindCubic: return std::make_unique<FFlyCubicCurveCtrl>();
    default: return nullptr;
  }
}

float FFlyMinMaxCtrl::Evaluate(double) {
  // Returning here leaves the generator's sequence where it was.
  if (*minimum_ == *maximum_) return *minimum_;
  return Map(ParticleRandom::NextFloat());
}

void FFlyLinearCurveCtrl::Load(const FFlyControllerKeys& keys) {
  loop_ = keys.loop;
  keys_ = keys.channels[0];
}

void FFlyCubicCurveCtrl::Load(const FFlyControllerKeys& keys) {
  loop_ = keys.loop;
  BuildCubicSegments(keys.channels[0], segments_);
}
