#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

struct Quaternion;

// Row-vector transform: p' = p * M. Rows 0..2 are the images of the X, Y and Z axes,
// row 3 the translation; A * B applies A first. Left-handed, angles in radians,
// projections map depth to 0..1. Default-constructed to the identity.
struct Matrix4 {
  alignas(16) float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                               {0.0f, 1.0f, 0.0f, 0.0f},
                               {0.0f, 0.0f, 1.0f, 0.0f},
                               {0.0f, 0.0f, 0.0f, 1.0f}};

  bool operator==(const Matrix4&) const = default;

  // Sixteen little-endian floats, row by row, from bytes at any alignment (file images).
  // False, and out untouched, when fewer than 64 bytes are given.
  static bool FromBytes(const uint8_t* bytes, size_t size, Matrix4& out);

  static Matrix4 FromTranslation(const Vector3& t);
  static Matrix4 FromQuaternion(const Quaternion& q);
  // Rx(x) * Ry(y) * Rz(z), evaluated in extended precision.
  static Matrix4 FromEulerAngles(float x, float y, float z);
  // FromEulerAngles (pitch, yaw, roll): row 2, the forward axis, gives back
  // yaw = atan2(f.x, f.z) and pitch = -atan2(f.y, horizontal length) when roll is 0.
  static Matrix4 FromYawPitch(float pitch, float yaw, float roll);
  // The same matrix from single-precision sines and cosines.
  static Matrix4 FromEulerAnglesFloat(float x, float y, float z);
  // Rotation about a pivot: T(-point) * FromEulerAngles * T(point).
  static Matrix4 FromEulerAnglesAboutPoint(float x, float y, float z, const Vector3& point);
  // +Z turned onto forward and +Y toward up.
  static Matrix4 FromDirection(const Vector3& forward, const Vector3& up);
  // Reflection in the plane (n, d); n is used as given.
  static Matrix4 FromReflectionPlane(const Vector4& plane);
  static Matrix4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
  // LookAt with the up vector normalised first and a larger nudge for a parallel up.
  static Matrix4 LookToward(const Vector3& eye, const Vector3& target, const Vector3& up);
  // Only the width and height of the rectangle count: no offset.
  static Matrix4 OrthographicFromExtent(float left, float right, float bottom, float top,
                                        float nearZ, float farZ);
  static Matrix4 OrthographicFromBounds(float left, float right, float bottom, float top,
                                        float nearZ, float farZ);

  // out = a * b; out may be a or b.
  static void Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out);
  // Product of two affine matrices; out may be a or b.
  static void MultiplyAffine(const Matrix4& a, const Matrix4& b, Matrix4& out);

  // p.x*row0 + p.y*row1 + p.z*row2 + row3, no division by w.
  Vector3 TransformPoint(const Vector3& p) const {
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
  }
  // d.x*row0 + d.y*row1 + d.z*row2: a direction turned, without the translation.
  Vector3 TransformDirection(const Vector3& d) const {
    return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0], d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
            d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
  }
  // in and out may be the same array.
  void TransformPoints(const Vector3* in, Vector3* out, size_t count) const;
  Vector4 TransformVector4(const Vector4& v) const {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2],
            v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3]};
  }

  // M = Rx(angle) * M, upper 3x3 only.
  void RotateX(float angle);
  // Rows 0..2 scaled by scale.x/y/z, translation added to row 3.
  void ScaleAndTranslate(const Vector3& scale, const Vector3& translation);
  // Inverse of FromEulerAngles for y in -pi/2..pi/2.
  Vector3 ToEulerAngles() const;

  // In place, by cofactors; a singular matrix yields non-finite elements.
  void Invert();
  // Gauss-Jordan with partial pivoting; a singular matrix gives out an unchanged copy.
  void InvertGeneral(Matrix4& out) const;
  // In place, for rotation plus translation.
  void InvertRigid();
};
