#pragma once

#include "foundation/math/Vector3.h"

struct Matrix4;

// A rotation as (x, y, z, w), vector part first. Hamilton product; operations do not
// renormalise unless they say so.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quaternion&) const = default;

  constexpr float Dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

  static Quaternion FromAxisAngle(const Vector3& axis, float angle);
  // Rotation about X by x, then Y by y, then Z by z (= qz * qy * qx).
  static Quaternion FromEulerAngles(float x, float y, float z);
  // Shortest arc turning +Z onto the direction.
  static Quaternion FromDirection(const Vector3& direction);
  // Rotation of the upper 3x3 part; rows are normalised first.
  static Quaternion FromMatrix(const Matrix4& matrix);
  // The shorter way round; no renormalisation.
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

  // q * v * conj(q).
  Vector3 Rotate(const Vector3& v) const;
  // this = this * other: rotating by the result applies other first.
  void Multiply(const Quaternion& other);
  // Non-unit form: the corner holds the squared norm.
  Matrix4 ToMatrix() const;
};
