/*
 * Holds four floats whose arithmetic treats w like the other three, so the Dot of a plane and a
 * point with w = 1 equals PlaneDistance.
 */
#pragma once

#include "foundation/math/Vector3.h"

// Four floats: planes (normal, d), spheres (centre, radius), RGBA colours, homogeneous points.
struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // Joins a normal to its d; XYZ takes the vector part back and drops w.
  constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  // Negating a plane keeps its points and swaps front and back.
  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr bool operator==(const Vector4&) const = default;

  constexpr float Dot(const Vector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  constexpr Vector3 XYZ() const { return {x, y, z}; }
};
