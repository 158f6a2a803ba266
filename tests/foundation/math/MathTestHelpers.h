/*
 * Gives the math tests printable values and tolerant comparisons. The stream operators put
 * components into failure messages, and the Near overloads build on them to return an assertion
 * result that shows both sides, so a test can wrap the call in EXPECT_TRUE and append its own
 * context. Everything here is inline because several test sources include it.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

// Results go through the fast reciprocal square root (a processor estimate plus one Newton
// step), so they match true values to a few ulps only; the estimate differs between CPUs.
inline constexpr float kTolerance = 1e-5f;
inline constexpr float kPi = 3.14159265358979f;

inline std::ostream& operator<<(std::ostream& os, const Vector3& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Vector4& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
  return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Matrix4& m) {
  for (const auto& row : m.m) os << "[" << row[0] << " " << row[1] << " " << row[2] << " " << row[3] << "]";
  return os;
}

// The bound is absolute and applies per component, so results with large coordinates need a wider
// tol than the default. A NaN on either side makes its comparison false, which ends in a failure.
inline ::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = kTolerance) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b;
}
inline ::testing::AssertionResult Near(const Vector4& a, const Vector4& b, float tol = kTolerance) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
      std::fabs(a.w - b.w) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b;
}
// Compares components, not rotations: q and -q turn vectors alike, yet they fail here unless both
// are near zero.
inline ::testing::AssertionResult Near(const Quaternion& a, const Quaternion& b,
                                       float tol = kTolerance) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
      std::fabs(a.w - b.w) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b;
}
inline ::testing::AssertionResult Near(const Matrix4& a, const Matrix4& b, float tol = kTolerance) {
  // Stops at the first element outside the tolerance, in row order. The condition is a negated <=
  // so that a NaN difference counts as a mismatch; a plain > would let it pass.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= tol))
        return ::testing::AssertionFailure()
               << "element [" << i << "][" << j << "]: " << a << " vs " << b;
  return ::testing::AssertionSuccess();
}

inline Matrix4 MakeMatrix(const float (&rows)[4][4]) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = rows[i][j];
  return r;
}
