#pragma once

// Scalar value controllers: a property of an emitter or its particles as a function of
// emitter time, always minimum + (maximum - minimum) * w. The minimum and maximum point
// into the owning emitter's copy of its definition. Kinds: 1 random between the two,
// 2 linear curve, 3 cubic (Hermite) curve of keys.
//
// Keys are evaluated in the order given; keys out of time order are not sorted.

#include <cstdint>
#include <memory>
#include <vector>

// One key as the file stores it.
struct FFlyKey {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

// One Hermite piece between two keys, in the parameter s = (t - t0) / (t1 - t0).
struct FFlyCubicSegment {
  float t0 = 0.0f;
  float t1 = 0.0f;
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
};

// What the file reader hands to Load: the loop flag and up to three channels of keys.
struct FFlyControllerKeys {
  std::uint32_t kind = 0;  // not used by any controller
  bool loop = false;
  std::vector<FFlyKey> channels[3];
};

class FFlyController {
 public:
  static constexpr std::uint32_t kKindMinMax = 1;
  static constexpr std::uint32_t kKindLinear = 2;
  static constexpr std::uint32_t kKindCubic = 3;

  virtual ~FFlyController() = default;
  void Bind(const float* minimum, const float* maximum);
  virtual float Evaluate(double time) = 0;
  virtual void Load(const FFlyControllerKeys& keys) { (void)keys; }

  // The weights of the two curve kinds, shared with the vector controllers.
  static float LinearWeight(const std::vector<FFlyKey>& keys, bool loop, double time);
  static float CubicWeight(const std::vector<FFlyCubicSegment>& segments, bool loop, double time);
  static void BuildCubicSegments(const std::vector<FFlyKey>& keys, std::vector<FFlyCubicSegment>& segments);

 protected:
  float Map(float weight) const { return *minimum_ + (*maximum_ - *minimum_) * weight; }

  // Unbound controllers read zeros rather than crash.
  const float* minimum_ = &kZero;
  const float* maximum_ = &kZero;

 private:
  static constexpr float kZero = 0.0f;
};

// Null for kinds other than 1..3.
std::unique_ptr<FFlyController> CreateController(std::uint32_t kind);

class FFlyMinMaxCtrl : public FFlyController {
 public:
  // Equal bounds need no draw; otherwise one draw of the particle generator.
  float Evaluate(double time) override;
};

class FFlyLinearCurveCtrl : public FFlyController {
 public:
  float Evaluate(double time) override { return Map(LinearWeight(keys_, loop_, time)); }
  void Load(const FFlyControllerKeys& keys) override;

 private:
  bool loop_ = false;
  std::vector<FFlyKey> keys_;
};

class FFlyCubicCurveCtrl : public FFlyController {
 public:
  float Evaluate(double time) override { return Map(CubicWeight(segments_, loop_, time)); }
  void Load(const FFlyControllerKeys& keys) override;

 private:
  bool loop_ = false;
  std::vector<FFlyCubicSegment> segments_;
};
