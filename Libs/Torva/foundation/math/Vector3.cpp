#include "foundation/math/Vector3.h"

#include <cmath>

#include "foundation/math/MathFunctions.h"

// Scales in place; Normalized runs this on a copy.
float Vector3::NormalizeFast() {
  const float factor = ReciprocalSqrtFast(LengthSquared());
  *this *= factor;
  return factor;
}

Vector3 Vector3::Normalized() const {
  Vector3 copy = *this;
  copy.NormalizeFast();
  return copy;
}

// A positive angle takes +X toward +Z, the opposite sense to Quaternion::FromAxisAngle about +Y.
Vector3 Vector3::RotateY(float angle) const {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return {x * c - z * s, y, z * c + x * s};
}
