/*
 * Does for three components what the scalar controllers do for one, with the weights of
 * FFlyController and a Map that works on each axis alone. The bounds are kept as pointers, so they
 * must outlive the controller.
 */
#include "particles/FFlyControllerV3.h"

#include "particles/ParticleRandom.h"

void FFlyControllerV3::Bind(const Vector3* minimum, const Vector3* maximum) {
  minimum_ = minimum != nullptr ? minimum : &kZero;
  maximum_ = maximum != nullptr ? maximum : &kZero;
}

Vector3 FFlyControllerV3::Map(const Vector3& weight) const {
  const Vector3& lo = *minimum_;
  const Vector3& hi = *maximum_;
  return {lo.x + (hi.x - lo.x) * weight.x, lo.y + (hi.y - lo.y) * weight.y, lo.z + (hi.z - lo.z) * weight.z};
}

std::unique_ptr<FFlyControllerV3> CreateControllerV3(std::uint32_t kind) {
  switch (kind) {
    case FFlyController::kKindMinMax: return std::make_unique<FFlyMinMaxCtrlV3>();
    case FFlyController::kKindLinear: return std::make_unique<FFlyLinearCurveCtrlV3>();
    case FFlyController::kKindCubic: return std::make_unique<FFlyCubicCurveCtrlV3>();
    default: return nullptr;
  }
}

void FFlyMinMaxCtrlV3::Evaluate(double, Vector3& out) {
  // Compares whole vectors: if one axis differs all three are drawn, so a call makes three draws
  // or none.
  if (*minimum_ == *maximum_) {
    out = *minimum_;
    return;
  }
  Vector3 weight;
  weight.x = ParticleRandom::NextFloat();
  weight.y = ParticleRandom::NextFloat();
  weight.z = ParticleRandom::NextFloat();
  out = Map(weight);
}

void FFlyLinearCurveCtrlV3::Evaluate(double time, Vector3& out) {
  // Each channel has its own key times and, when looping, wraps at its own last key, so the axes
  // can have different periods.
  out = Map({FFlyController::LinearWeight(keys_[0], loop_, time), FFlyController::LinearWeight(keys_[1], loop_, time),
             FFlyController::LinearWeight(keys_[2], loop_, time)});
}

void FFlyLinearCurveCtrlV3::Load(const FFlyControllerKeys& keys) {
  loop_ = keys.loop;
  for (int i = 0; i < 3; ++i) keys_[i] = keys.channels[i];
}

void FFlyCubicCurveCtrlV3::Evaluate(double time, Vector3& out) {
  // Rounds the time as the float key times were: 0.1 then equals a key at 0.1f, where the double
  // lies just below it. The linear curve keeps the double.
  const double t = static_cast<float>(time);
  out = Map({FFlyController::CubicWeight(segments_[0], loop_, t), FFlyController::CubicWeight(segments_[1], loop_, t),
             FFlyController::CubicWeight(segments_[2], loop_, t)});
}

void FFlyCubicCurveCtrlV3::Load(const FFlyControllerKeys& keys) {
  loop_ = keys.loop;
  for (int i = 0; i < 3; ++i) FFlyController::BuildCubicSegments(keys.channels[i], segments_[i]);
}
