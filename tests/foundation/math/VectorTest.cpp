/*
 * Checks the fast reciprocal functions over a wide range and at their floor, then the Vector3
 * operations, of which NormalizeFast shows the same floor for a zero vector. Accuracy is mostly
 * judged on a ratio to the true value, because the results span many orders of magnitude.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "MathTestHelpers.h"
#include "foundation/math/MathFunctions.h"
#include "foundation/math/Vector3.h"

namespace {

TEST(ReciprocalSqrt, RefinedResultIsAccurateToSinglePrecision) {
  for (float x : {1e-30f, 1e-6f, 0.25f, 1.0f, 2.0f, 3.0f, 10.0f, 12345.0f, 1e6f, 1e30f}) {
    const double exact = 1.0 / std::sqrt(static_cast<double>(x));
    EXPECT_NEAR(ReciprocalSqrtFast(x) / exact, 1.0, 1e-6) << "x = " << x;
  }
}

TEST(ReciprocalSqrt, FloorsAtSmallestNormalFloat) {
  // 1/sqrt(FLT_MIN) = 2^63.
  const double floorValue = 9.223372036854775808e18;
  // Zero, negative and denormal inputs are all raised to FLT_MIN, 2^-126, so the result is a large
  // finite number and never infinity or NaN.
  for (float x : {0.0f, -0.0f, -4.0f, FLT_MIN, FLT_MIN / 8.0f}) {
    EXPECT_NEAR(ReciprocalSqrtFast(x) / floorValue, 1.0, 1e-6) << "x = " << x;
  }
}

TEST(ReciprocalSqrt, EstimatesStayWithinTheirDocumentedError) {
  // The bound the processors' own estimate instructions guarantee, 1.5 * 2^-12.
  const double bound = 1.5 / 4096.0;
  // Steps by a factor rather than a sum, so small and large values are sampled evenly in scale.
  for (float x = 0.01f; x < 1000.0f; x *= 1.37f) {
    EXPECT_NEAR(ReciprocalSqrtEstimate(x) * std::sqrt(static_cast<double>(x)), 1.0, bound) << x;
    EXPECT_NEAR(ReciprocalEstimate(x) * static_cast<double>(x), 1.0, bound) << x;
  }
}

// A heading along an axis normalises to exactly one, so its arc cosine against itself is
// zero and a critter facing its target does not turn: the processor's estimate left it a few
// ulps short on some machines and the walker turned by a third of a milliradian.
TEST(ReciprocalSqrt, IsTheSameExactValueOnEveryProcessor) {
  for (float x : {1.0f, 4.0f, 0.25f, 9.0f, 25.0f, 1024.0f}) {
    EXPECT_EQ(ReciprocalSqrtFast(x), 1.0f / std::sqrt(x)) << x;
    EXPECT_EQ(ReciprocalSqrtEstimate(x), 1.0f / std::sqrt(x)) << x;
    EXPECT_EQ(ReciprocalEstimate(x), 1.0f / x) << x;
  }
  Vector3 heading(0.0f, 0.0f, 5.0f);
  heading.NormalizeFast();
  EXPECT_EQ(heading.Dot(Vector3(0.0f, 0.0f, 1.0f)), 1.0f);
  // The arc cosine is very steep near 1: a dot product just 6e-8 short already gives about sqrt(2
  // * 6e-8) = 3.5e-4 radians.
  EXPECT_EQ(std::acos(heading.Dot(Vector3(0.0f, 0.0f, 1.0f))), 0.0f);
}

TEST(Vector3, NormalizeFastScalesInPlaceAndReturnsTheFactor) {
  struct Case {
    Vector3 in;
    Vector3 unit;
    float factor;
  };
  const Case cases[] = {
      {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}, 0.2f},
      {{0.0f, -2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.5f},
      {{1.0f, 1.0f, 1.0f}, {0.57735027f, 0.57735027f, 0.57735027f}, 0.57735027f},
      {{0.0f, 0.0f, 1e-3f}, {0.0f, 0.0f, 1.0f}, 1000.0f},
  };
  for (const Case& c : cases) {
    Vector3 v = c.in;
    // The factor is one over the old length: (3, 4, 0) has length 5 and returns 0.2. Normalized,
    // checked below, leaves its source unchanged.
    const float factor = v.NormalizeFast();
    EXPECT_NEAR(factor / c.factor, 1.0f, 1e-6f) << c.in;
    EXPECT_TRUE(Near(v, c.unit)) << c.in;
    EXPECT_TRUE(Near(c.in.Normalized(), c.unit)) << c.in;
  }
}

TEST(Vector3, NormalizeFastOfZeroStaysZero) {
  Vector3 v;
  const float factor = v.NormalizeFast();
  // The floored factor, 2^63, times zero is still zero, so no NaN appears. A caller can't assume
  // the result has unit length.
  EXPECT_NEAR(factor, 9.2233720e18f, 1e13f);
  EXPECT_EQ(v, Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(Vector3().Normalized(), Vector3(0.0f, 0.0f, 0.0f));
}

TEST(Vector3, RotateYTurnsXTowardZ) {
  struct Case {
    Vector3 in;
    float angle;
    Vector3 out;
  };
  // The turn is x' = x * cos - z * sin, z' = x * sin + z * cos, with y untouched. It runs opposite
  // to the Y turn of Matrix4 and Quaternion, which takes +Z to +X, so the same angle can't be
  // passed to both without changing its sign.
  const Case cases[] = {
      {{1.0f, 0.0f, 0.0f}, kPi / 2, {0.0f, 0.0f, 1.0f}},
      {{0.0f, 5.0f, 1.0f}, kPi / 2, {-1.0f, 5.0f, 0.0f}},
      {{1.0f, 2.0f, 3.0f}, kPi, {-1.0f, 2.0f, -3.0f}},
      {{1.0f, 0.0f, 0.0f}, kPi / 4, {0.70710678f, 0.0f, 0.70710678f}},
  };
  for (const Case& c : cases) EXPECT_TRUE(Near(c.in.RotateY(c.angle), c.out)) << c.in;
}

}  // namespace
