#pragma once

// Vector value controllers (emitter offset and angles, colour, end colour): the scalar
// controllers' rules applied per component x, y, z, each curve component with its own
// keys from channels 0, 1 and 2.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/Vector3.h"
#include "particles/FFlyController.h"

class FFlyControllerV3 {
 public:
  virtual ~FFlyControllerV3() = default;
  void Bind(const Vector3* minimum, const Vector3* maximum);
  virtual void Evaluate(double time, Vector3& out) = 0;
  virtual void Load(const FFlyControllerKeys& keys) { (void)keys; }

 protected:
  Vector3 Map(const Vector3& weight) const;

  const Vector3* minimum_ = &kZero;
  const Vector3* maximum_ = &kZero;

 private:
  static constexpr Vector3 kZero{};
};

// Null for kinds other than 1..3.
std::unique_ptr<FFlyControllerV3> CreateControllerV3(std::uint32_t kind);

class FFlyMinMaxCtrlV3 : public FFlyControllerV3 {
 public:
  // Equal bounds in all three components need no draw; otherwise draws for x, y, z.
  void Evaluate(double time, Vector3& out) override;
};

class FFlyLinearCurveCtrlV3 : public FFlyControllerV3 {
 public:
  void Evaluate(double time, Vector3& out) override;
  void Load(const FFlyControllerKeys& keys) override;

 private:
  bool loop_ = false;
  std::vector<FFlyKey> keys_[3];
};

class FFlyCubicCurveCtrlV3 : public FFlyControllerV3 {
 public:
  // In single precision; looping wraps each component over its own last key.
  void Evaluate(double time, Vector3& out) override;
  void Load(const FFlyControllerKeys& keys) override;

 private:
  bool loop_ = false;
  std::vector<FFlyCubicSegment> segments_[3];
};
