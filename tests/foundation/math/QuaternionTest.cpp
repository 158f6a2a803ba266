/*
 * Checks Quaternion through its components, through the vectors it rotates and through its
 * agreement with Matrix4. Components are ordered x, y, z, w, and a product applies its right
 * factor first, the reverse of Matrix4::Multiply. Most checks use Near and so fix the sign of the
 * result as well; only the matrix round trip, where either sign is valid, goes through
 * SameRotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MathTestHelpers.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"

namespace {

constexpr float kHalfSqrt2 = 0.70710678f;

Quaternion Negated(const Quaternion& q) { return {-q.x, -q.y, -q.z, -q.w}; }

// q and -q are the same rotation.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b) {
  if (Near(a, b) || Near(a, Negated(b))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b;
}

TEST(Quaternion, FromDirectionTurnsZOntoTheDirection) {
  struct Case {
    Vector3 direction;
    Quaternion expected;
  };
  // The components hold half-angle values: reaching +X is a quarter turn about Y, so y = sin(pi/4)
  // and w = cos(pi/4). The length of the direction does not matter. For -Z every axis
  // perpendicular to Z would do, and the expected value fixes the choice to Y.
  const Case cases[] = {
      {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
      {{0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
      {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},  // half turn about Y
      {{1.0f, 0.0f, 0.0f}, {0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2}},
      {{0.0f, 1.0f, 0.0f}, {-kHalfSqrt2, 0.0f, 0.0f, kHalfSqrt2}},
  };
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::FromDirection(c.direction);
    EXPECT_TRUE(Near(q, c.expected)) << c.direction;
    EXPECT_TRUE(Near(q.Rotate({0.0f, 0.0f, 1.0f}), c.direction.Normalized())) << c.direction;
  }
}

TEST(Quaternion, FromDirectionOfRandomDirections) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
  for (int i = 0; i < 200; ++i) {
    const Vector3 d(coord(rng), coord(rng), coord(rng));
    // Skips directions shorter than 0.1, where normalising a nearly zero vector would make the
    // comparison meaningless.
    if (d.LengthSquared() < 1e-2f) continue;
    const Quaternion q = Quaternion::FromDirection(d);
    EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
    EXPECT_TRUE(Near(q.Rotate({0.0f, 0.0f, 1.0f}), d.Normalized(), 2e-5f)) << d;
  }
}

TEST(Quaternion, EulerAnglesTurnTheExpectedAxes) {
  struct Case {
    Vector3 angles;
    Vector3 in;
    Vector3 out;
  };
  const Case cases[] = {
      {{kPi / 2, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
      {{0.0f, kPi / 2, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
      {{0.0f, 0.0f, kPi / 2}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
      // X is applied first: +Y -> +Z, then the Y turn takes +Z to +X.
      {{kPi / 2, kPi / 2, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}},
  };
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::FromEulerAngles(c.angles.x, c.angles.y, c.angles.z);
    EXPECT_TRUE(Near(q.Rotate(c.in), c.out)) << c.angles;
  }
}

TEST(Quaternion, EulerAnglesComposeZYXAndMatchTheMatrix) {
  const float x = 0.3f, y = -0.2f, z = 1.1f;
  const Quaternion q = Quaternion::FromEulerAngles(x, y, z);

  // Built as z * y * x, so the x turn acts first on a vector. This is the same rotation as the
  // matrix product Rx * Ry * Rz, with the factors written the other way round.
  Quaternion composed = Quaternion::FromAxisAngle({0.0f, 0.0f, 1.0f}, z);
  composed.Multiply(Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, y));
  composed.Multiply(Quaternion::FromAxisAngle({1.0f, 0.0f, 0.0f}, x));
  EXPECT_TRUE(Near(q, composed));

  EXPECT_TRUE(Near(Matrix4::FromQuaternion(q), Matrix4::FromEulerAngles(x, y, z)));
}

TEST(Quaternion, MultiplyIsTheHamiltonProductAppliedRightToLeft) {
  // The unit products fix the handedness: i * j = k but j * i = -k.
  const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
  Quaternion q = i;
  q.Multiply(j);
  EXPECT_EQ(q, k);
  q = j;
  q.Multiply(i);
  EXPECT_EQ(q, Negated(k));
  // Non-unit integers make each term visible: w = 4 * 8 - 1 * 5 - 2 * 6 - 3 * 7 = -6, and x = 4 *
  // 5 + 1 * 8 + 2 * 7 - 3 * 6 = 24. The product does not normalise.
  q = Quaternion(1, 2, 3, 4);
  q.Multiply(Quaternion(5, 6, 7, 8));
  EXPECT_EQ(q, Quaternion(24, 48, 48, -6));

  // Rotating by a*b applies b first, then a.
  const Quaternion a = Quaternion::FromAxisAngle({1, 0, 0}, kPi / 2);
  const Quaternion b = Quaternion::FromAxisAngle({0, 1, 0}, kPi / 2);
  Quaternion ab = a;
  ab.Multiply(b);
  const Vector3 v(0.2f, -0.7f, 1.3f);
  EXPECT_TRUE(Near(ab.Rotate(v), a.Rotate(b.Rotate(v))));
}

TEST(Quaternion, FromAxisAngleNormalisesTheAxis) {
  // An axis of length 10 used as given would make z ten times too large and the result no longer a
  // unit quaternion.
  const Quaternion q = Quaternion::FromAxisAngle({0.0f, 0.0f, 10.0f}, kPi / 2);
  EXPECT_TRUE(Near(q, {0.0f, 0.0f, kHalfSqrt2, kHalfSqrt2}));
}

TEST(Quaternion, RotateOfANonUnitQuaternionScalesByItsSquaredNorm) {
  // The squared norm is 4, so (1, 2, 3) grows to (4, 8, 12). Callers who want a pure rotation must
  // pass a unit quaternion.
  const Quaternion q(0.0f, 0.0f, 0.0f, 2.0f);
  EXPECT_TRUE(Near(q.Rotate({1.0f, 2.0f, 3.0f}), {4.0f, 8.0f, 12.0f}));
}

TEST(Quaternion, SlerpOfEqualInputsReturnsTheFirst) {
  const Quaternion a = Quaternion::FromEulerAngles(0.4f, -1.0f, 2.0f);
  // The angle between equal inputs is zero, and the usual slerp weights divide by its sine, so
  // this case needs its own path to avoid 0 / 0.
  for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
    EXPECT_TRUE(Near(Quaternion::Slerp(a, a, t), a, 1e-6f)) << t;
  }
}

TEST(Quaternion, SlerpFollowsTheArcTheShortWay) {
  const Quaternion id;
  const Quaternion quarterZ = Quaternion::FromAxisAngle({0, 0, 1}, kPi / 2);
  struct Case {
    Quaternion a, b;
    float t;
    Quaternion expected;
  };
  const Case cases[] = {
      {id, quarterZ, 0.0f, id},
      {id, quarterZ, 1.0f, quarterZ},
      {id, quarterZ, 0.5f, Quaternion::FromAxisAngle({0, 0, 1}, kPi / 4)},
      {id, quarterZ, 0.25f, Quaternion::FromAxisAngle({0, 0, 1}, kPi / 8)},
      // The same end rotation given as -q: the path still takes the short way, toward +q.
      {id, Negated(quarterZ), 0.5f, Quaternion::FromAxisAngle({0, 0, 1}, kPi / 4)},
      {id, Negated(quarterZ), 1.0f, quarterZ},
  };
  // With the negated end the dot product is about -0.71, so the end is flipped before blending. At
  // t = 1 the result is therefore +quarterZ, the same rotation as the input but with opposite
  // signs.
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(Quaternion::Slerp(c.a, c.b, c.t), c.expected)) << c.b << " t=" << c.t;
  }
}

TEST(Quaternion, ToMatrixKeepsTheSquaredNormInTheCorner) {
  const Quaternion unit = Quaternion::FromEulerAngles(0.7f, 0.1f, -0.5f);
  EXPECT_TRUE(Near(unit.ToMatrix(), Matrix4::FromQuaternion(unit)));

  // Doubling the components multiplies the squared norm by 4, so each rotation element and the
  // corner become 4 times as large. ToMatrix does not divide this out; the tolerance is widened by
  // the same factor.
  const Quaternion twice(unit.x * 2, unit.y * 2, unit.z * 2, unit.w * 2);
  const Matrix4 scaled = twice.ToMatrix();
  const Matrix4 rotation = Matrix4::FromQuaternion(unit);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(scaled.m[i][j], 4.0f * rotation.m[i][j], 4e-5f);
  EXPECT_NEAR(scaled.m[3][3], 4.0f, 1e-5f);
}

TEST(Quaternion, FromMatrixRecoversTheRotationOnEveryBranch) {
  // A turn by an angle t has the trace 1 + 2 * cos(t), about -0.98 at 3 radians, so the axis turns
  // go to the largest-diagonal branches. The half turn about (1, 1, 0) has w = 0 and equal x and y
  // diagonals, which tests the tie.
  const Quaternion cases[] = {
      Quaternion::FromEulerAngles(0.3f, -0.2f, 1.1f),  // positive trace
      Quaternion::FromAxisAngle({1, 0, 0}, 3.0f),       // largest diagonal x
      Quaternion::FromAxisAngle({0, 1, 0}, 3.0f),       // largest diagonal y
      Quaternion::FromAxisAngle({0, 0, 1}, 3.0f),       // largest diagonal z
      Quaternion::FromAxisAngle({1, 1, 0}, kPi),
      Quaternion::FromAxisAngle({-1, 2, 3}, 2.5f),
  };
  for (const Quaternion& q : cases) {
    Matrix4 m = Matrix4::FromQuaternion(q);
    EXPECT_TRUE(SameRotation(Quaternion::FromMatrix(m), q)) << q;
    // Scaled rows and a translation do not matter.
    m.ScaleAndTranslate({2.0f, 3.0f, 0.5f}, {10.0f, -4.0f, 8.0f});
    EXPECT_TRUE(SameRotation(Quaternion::FromMatrix(m), q)) << q;
  }
}

}  // namespace
