/*
 * Checks Matrix4 against hand-computed matrices, against products of single-axis rotations built
 * here, and against its own inverse operations. The expected values fix a row-vector convention:
 * basis axes sit in rows 0 to 2, the translation in row 3, and in a product the left matrix acts
 * first. Results that small integers make exact are compared with EXPECT_EQ, while those that go
 * through trigonometry or roots use Near. The random tests seed their generator with a constant,
 * so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "MathTestHelpers.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"

namespace {

// Relies on the default constructor producing the identity; the inverse tests compare their
// products with it.
const Matrix4 kIdentity;

// Written for row vectors, so the sines have the opposite signs to the column-vector form. Row 1
// is the image of +Y: at a = pi/2 it becomes (0, 0, 1), so +Y turns to +Z.
Matrix4 Rx(float a) {
  return MakeMatrix({{1, 0, 0, 0}, {0, std::cos(a), std::sin(a), 0}, {0, -std::sin(a), std::cos(a), 0}, {0, 0, 0, 1}});
}
// Row 2 is the image of +Z: at b = pi/2 it becomes (1, 0, 0), so +Z turns to +X and +X to -Z.
Matrix4 Ry(float b) {
  return MakeMatrix({{std::cos(b), 0, -std::sin(b), 0}, {0, 1, 0, 0}, {std::sin(b), 0, std::cos(b), 0}, {0, 0, 0, 1}});
}
// Row 0 is the image of +X: at c = pi/2 it becomes (0, 1, 0), so +X turns to +Y.
Matrix4 Rz(float c) {
  return MakeMatrix({{std::cos(c), std::sin(c), 0, 0}, {-std::sin(c), std::cos(c), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

// Returns the product by value so that calls can be nested. Product(Product(a, b), c) applies a,
// then b, then c.
Matrix4 Product(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  Matrix4::Multiply(a, b, r);
  return r;
}

bool AllFinite(const Matrix4& m) {
  for (const auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

// Diagonally dominant, so comfortably invertible.
Matrix4 RandomWellConditioned(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Matrix4 m;
  // Off-diagonal entries stay within 1 in size, so the three in a row sum to at most 3, while the
  // diagonal is 5 or -5 shifted by at most 1 and so at least 4 in size. That margin keeps the
  // determinant away from zero, and the random sign covers negative diagonals too.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = u(rng) + (i == j ? (u(rng) < 0 ? -5.0f : 5.0f) : 0.0f);
  return m;
}

// A rotation followed by a translation and no scale, which is the form InvertRigid needs. Halving
// the middle angle keeps it within 1.5, just short of the gimbal lock at pi/2.
Matrix4 RandomRigid(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-3.0f, 3.0f), offset(-50.0f, 50.0f);
  Matrix4 m = Matrix4::FromEulerAngles(angle(rng), angle(rng) * 0.5f, angle(rng));
  m.m[3][0] = offset(rng);
  m.m[3][1] = offset(rng);
  m.m[3][2] = offset(rng);
  return m;
}

TEST(Matrix4, TranslationAndPointTransforms) {
  // TransformPoint takes w as 1, whereas TransformVector4 multiplies the translation by the w it
  // is given. With w = 0 the vector is unchanged; with w = 2 it moves by (2, -4, 6), from (10, 20,
  // 30) to (12, 16, 36).
  const Matrix4 t = Matrix4::FromTranslation({1.0f, -2.0f, 3.0f});
  EXPECT_EQ(t, MakeMatrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, -2, 3, 1}}));
  EXPECT_EQ(t.TransformPoint({10.0f, 20.0f, 30.0f}), Vector3(11.0f, 18.0f, 33.0f));
  EXPECT_EQ(t.TransformVector4({10.0f, 20.0f, 30.0f, 0.0f}), Vector4(10.0f, 20.0f, 30.0f, 0.0f));
  EXPECT_EQ(t.TransformVector4({10.0f, 20.0f, 30.0f, 2.0f}), Vector4(12.0f, 16.0f, 36.0f, 2.0f));

  // No division by w even when column 3 is not (0, 0, 0, 1).
  Matrix4 projective = t;
  // Column 3 is now (0, 0, 1, 0), so the output w equals the input z, here 4. The xyz result stays
  // (1, 1, 4) + (1, -2, 3) = (2, -1, 7) in both calls; a divide by w would give (0.5, -0.25,
  // 1.75).
  projective.m[2][3] = 1.0f;
  projective.m[3][3] = 0.0f;
  EXPECT_EQ(projective.TransformPoint({1.0f, 1.0f, 4.0f}), Vector3(2.0f, -1.0f, 7.0f));
  EXPECT_EQ(projective.TransformVector4({1.0f, 1.0f, 4.0f, 1.0f}), Vector4(2.0f, -1.0f, 7.0f, 4.0f));
}

TEST(Matrix4, TransformPointsWorksInPlace) {
  const Matrix4 m = Matrix4::FromEulerAnglesAboutPoint(0.3f, 0.9f, -0.4f, {1.0f, 2.0f, 3.0f});
  std::vector<Vector3> points = {{0, 0, 0}, {1, 2, 3}, {-4, 5, 0.5f}, {100, -7, 2}};
  std::vector<Vector3> expected;
  // The expected points must be taken before the in-place call below overwrites the inputs.
  for (const Vector3& p : points) expected.push_back(m.TransformPoint(p));

  std::vector<Vector3> copy(points.size());
  // The call into a separate buffer has to come first, since it needs the original points that the
  // second call replaces.
  m.TransformPoints(points.data(), copy.data(), points.size());
  m.TransformPoints(points.data(), points.data(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_TRUE(Near(copy[i], expected[i], 1e-4f));
    EXPECT_TRUE(Near(points[i], expected[i], 1e-4f));
  }
}

TEST(Matrix4, EulerAnglesAreRxRyRz) {
  const float angles[][3] = {{0.3f, -0.2f, 1.1f}, {-2.0f, 0.7f, 3.0f}, {kPi / 2, 0.0f, 0.0f}};
  for (const auto& a : angles) {
    // The reference product is built from the local single-axis matrices, so both Euler factories
    // are checked against something other than each other.
    const Matrix4 expected = Product(Product(Rx(a[0]), Ry(a[1])), Rz(a[2]));
    EXPECT_TRUE(Near(Matrix4::FromEulerAngles(a[0], a[1], a[2]), expected)) << a[0];
    EXPECT_TRUE(Near(Matrix4::FromEulerAnglesFloat(a[0], a[1], a[2]), expected)) << a[0];
  }
  // X is applied first: +Y -> +Z under the X turn, then +Z -> +X under the Y turn.
  EXPECT_TRUE(Near(Matrix4::FromEulerAngles(kPi / 2, kPi / 2, 0.0f).TransformPoint({0, 1, 0}), {1, 0, 0}));
}

TEST(Matrix4, YawAndPitchReadBackFromTheForwardRow) {
  const float cases[][2] = {{0.0f, 0.0f}, {0.3f, 1.2f}, {-0.8f, -2.5f}, {1.2f, 3.0f}};
  for (const auto& c : cases) {
    // The pitch is the first argument, before the yaw. With no roll, row 2 is (cos p * sin y, -sin
    // p, cos p * cos y), so atan2(x, z) gives the yaw, and the y part against the horizontal
    // length gives the negated pitch. This needs cos p > 0, which is why the pitches stay inside
    // pi/2 while the yaws range wider.
    const float pitch = c[0], yaw = c[1];
    const Matrix4 m = Matrix4::FromYawPitch(pitch, yaw, 0.0f);
    EXPECT_EQ(m, Matrix4::FromEulerAngles(pitch, yaw, 0.0f));
    const Vector3 f(m.m[2][0], m.m[2][1], m.m[2][2]);
    EXPECT_NEAR(std::atan2(f.x, f.z), yaw, 1e-5f);
    EXPECT_NEAR(-std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)), pitch, 1e-5f);
  }
}

TEST(Matrix4, ToEulerAnglesInvertsFromEulerAngles) {
  // The y angles stay inside pi/2 in size. Beyond that the same rotation has another x, y, z
  // triple inside the range, and comparing angles directly would fail although the rotation was
  // right.
  const Vector3 cases[] = {
      {0.3f, -0.2f, 1.1f}, {0.0f, 0.0f, 0.0f}, {-1.2f, 0.7f, -2.5f}, {3.0f, 1.5f, -3.0f}, {-3.1f, -1.4f, 0.2f},
  };
  for (const Vector3& a : cases) {
    EXPECT_TRUE(Near(Matrix4::FromEulerAngles(a.x, a.y, a.z).ToEulerAngles(), a, 2e-5f)) << a;
  }
  // Scaled rows and a translation do not matter.
  Matrix4 m = Matrix4::FromEulerAngles(0.3f, -0.2f, 1.1f);
  // Positive factors change the length of each basis row but not its direction, so the angles must
  // come out the same. A negative factor would flip an axis and change the result.
  m.ScaleAndTranslate({3.0f, 0.5f, 2.0f}, {7.0f, 8.0f, 9.0f});
  EXPECT_TRUE(Near(m.ToEulerAngles(), {0.3f, -0.2f, 1.1f}, 2e-5f));
}

// When y is a quarter turn, the x and z turns share one axis and can't be told apart, so z comes
// back as 0 and x carries the combined turn. At y = +pi/2, inputs x = 0.4 and z = 0.3 return x =
// 0.4 - 0.3 = 0.1.
TEST(Matrix4, ToEulerAnglesFoldsZIntoXAtTheGimbalLock) {
  // At y = +pi/2 only x - z is defined, at y = -pi/2 only x + z.
  EXPECT_TRUE(Near(Matrix4::FromEulerAngles(0.4f, kPi / 2, 0.3f).ToEulerAngles(), {0.1f, kPi / 2, 0.0f}));
  EXPECT_TRUE(Near(Matrix4::FromEulerAngles(0.4f, -kPi / 2, 0.3f).ToEulerAngles(), {-0.7f, -kPi / 2, 0.0f}));
  EXPECT_TRUE(Near(Matrix4::FromEulerAngles(0.0f, kPi / 2, 0.0f).ToEulerAngles(), {0.0f, kPi / 2, 0.0f}));
}

TEST(Matrix4, RotationAboutAPointKeepsThePivot) {
  const Vector3 pivot(4.0f, -2.0f, 7.5f);
  const Matrix4 m = Matrix4::FromEulerAnglesAboutPoint(0.3f, -1.2f, 2.0f, pivot);
  EXPECT_TRUE(Near(m.TransformPoint(pivot), pivot, 2e-5f));

  // Spelled out as three steps: move the pivot to the origin, rotate, move back. The left factor
  // acts first, so the order of the factors is the order of the steps.
  const Matrix4 expected = Product(Product(Matrix4::FromTranslation(-pivot), Matrix4::FromEulerAngles(0.3f, -1.2f, 2.0f)),
                                   Matrix4::FromTranslation(pivot));
  EXPECT_TRUE(Near(m, expected));

  // A quarter turn about Y through (1, 0, 0) takes (1, 0, 1) to (2, 0, 0).
  EXPECT_TRUE(Near(Matrix4::FromEulerAnglesAboutPoint(0, kPi / 2, 0, {1, 0, 0}).TransformPoint({1, 0, 1}), {2, 0, 0}));
}

TEST(Matrix4, FromDirectionBuildsAnOrthonormalBasis) {
  struct Case {
    Vector3 forward, up;
  };
  // Neither input has to be a unit vector, and up need not be perpendicular to forward: (3, -2, 5)
  // is paired with a plain +Y, and the last case has a tilted up of length over 2.
  const Case cases[] = {
      {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{3, -2, 5}, {0, 1, 0}}, {{0, 0, -2}, {0.5f, 2, 0}},
  };
  for (const Case& c : cases) {
    const Matrix4 m = Matrix4::FromDirection(c.forward, c.up);
    const Vector3 x(m.m[0][0], m.m[0][1], m.m[0][2]);
    const Vector3 y(m.m[1][0], m.m[1][1], m.m[1][2]);
    const Vector3 z(m.m[2][0], m.m[2][1], m.m[2][2]);
    EXPECT_TRUE(Near(z, c.forward.Normalized())) << c.forward;
    EXPECT_TRUE(Near(x, y.Cross(z))) << c.forward;  // left-handed: X = Y x Z
    EXPECT_NEAR(y.LengthSquared(), 1.0f, kTolerance);
    EXPECT_NEAR(y.Dot(z), 0.0f, kTolerance);
    // The up vector is only a hint. Row 1 has to be perpendicular to forward, so it can't equal up
    // in general, but it must lie on the same side.
    EXPECT_GT(y.Dot(c.up), 0.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);

    // Through Euler angles back to a quaternion that faces the same way.
    const Vector3 e = m.ToEulerAngles();
    const Quaternion q = Quaternion::FromEulerAngles(e.x, e.y, e.z);
    EXPECT_TRUE(Near(q.Rotate({0, 0, 1}), c.forward.Normalized(), 2e-5f)) << c.forward;
    EXPECT_TRUE(Near(q.Rotate({0, 1, 0}), y, 2e-5f)) << c.forward;
  }
  EXPECT_TRUE(Near(Matrix4::FromDirection({0, 0, 1}, {0, 1, 0}), kIdentity));
}

TEST(Matrix4, ReflectionPlane) {
  struct Case {
    Vector4 plane;
    Vector3 in, out;
  };
  const float h = 0.70710678f;
  // A plane (n, d) holds the points with n . p + d = 0, and a point moves by -2 * (n . p + d) * n.
  // In the first case y = 5 is 3 above the plane, so it goes to 5 - 6 = -1; a point on the plane
  // stays put. In the last case the diagonal is -7 and the translation 2 * (2 * 4) = 16, so y = 1
  // goes to 9.
  const Case cases[] = {
      {{0.0f, 1.0f, 0.0f, -2.0f}, {1.0f, 5.0f, 3.0f}, {1.0f, -1.0f, 3.0f}},  // y = 2
      {{0.0f, 1.0f, 0.0f, -2.0f}, {-4.0f, 2.0f, 0.0f}, {-4.0f, 2.0f, 0.0f}},
      {{h, h, 0.0f, -2.0f * h}, {2.0f, 2.0f, 5.0f}, {0.0f, 0.0f, 5.0f}},     // x + y = 2
      // The normal is used as given: 1 - 2*4 on the diagonal, translation n * (-2 * d * |n|^2).
      {{0.0f, 2.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 9.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    const Matrix4 m = Matrix4::FromReflectionPlane(c.plane);
    EXPECT_TRUE(Near(m.TransformPoint(c.in), c.out)) << c.plane;
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
  }
}

TEST(Matrix4, LookAtBuildsAViewMatrix) {
  // The view matrix moves the world, not the camera: an eye at z = -5 looking along +Z shows up as
  // a translation of +5 in z.
  const Matrix4 view = Matrix4::LookAt({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  EXPECT_TRUE(Near(view, MakeMatrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}})));

  const Vector3 eye(3.0f, 4.0f, -2.0f), target(-1.0f, 0.5f, 6.0f);
  const Matrix4 m = Matrix4::LookAt(eye, target, {0.0f, 1.0f, 0.0f});
  const float distance = std::sqrt((target - eye).LengthSquared());
  // In view space the eye is the origin and the target lies straight ahead on +Z, at its unscaled
  // distance.
  EXPECT_TRUE(Near(m.TransformPoint(eye), {0, 0, 0}));
  EXPECT_TRUE(Near(m.TransformPoint(target), {0, 0, distance}, 2e-5f));
  EXPECT_GT(m.TransformPoint(eye + Vector3(0, 1, 0)).y, 0.0f);  // up stays up
  // Up x forward points to the camera's right, so a step that way from the eye must give a
  // positive x. This catches a mirrored basis, which the eye and target checks alone would miss.
  EXPECT_GT(m.TransformPoint(eye + Vector3(0, 1, 0).Cross(target - eye)).x, 0.0f);

  // LookToward differs only in normalising the up vector first.
  EXPECT_TRUE(Near(Matrix4::LookToward(eye, target, {0.0f, 3.0f, 0.0f}), m));
}

TEST(Matrix4, LookAtDegenerateInputsStayFinite) {
  struct Case {
    Vector3 eye, target, up;
  };
  // With up along the view line, in the same or the opposite sense, their cross product is zero
  // and gives no right axis. Normalising it without a fallback could put NaN into the matrix.
  const Case parallel[] = {
      {{0, 0, 0}, {0, 5, 0}, {0, 1, 0}},
      {{1, 1, 1}, {1, -3, 1}, {0, 1, 0}},
      {{0, 0, 0}, {0, 0, 2}, {0, 0, 1}},
  };
  for (const Case& c : parallel) {
    EXPECT_TRUE(AllFinite(Matrix4::LookAt(c.eye, c.target, c.up))) << c.target;
    EXPECT_TRUE(AllFinite(Matrix4::LookToward(c.eye, c.target, c.up * 4.0f))) << c.target;
  }
  // Along Y the nudge tilts up off the view axis, which gives a full basis again.
  const Matrix4 m = Matrix4::LookAt({0, 0, 0}, {0, 5, 0}, {0, 1, 0});
  EXPECT_TRUE(Near(m.TransformPoint({0, 5, 0}), {0, 0, 5}));
  // The eye is at the origin, so there is no translation, and a unit vector keeps length 1 only if
  // the replaced basis is still orthonormal.
  EXPECT_NEAR(m.TransformPoint({1, 0, 0}).LengthSquared(), 1.0f, kTolerance);

  // An eye equal to its target gives no view direction at all. The result is then an exactly zero
  // 3x3 block with the corner at 1, so a caller gets a finite matrix that collapses all points
  // onto one, not a usable view.
  const Matrix4 same = Matrix4::LookAt({2, 3, 4}, {2, 3, 4}, {0, 1, 0});
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(same.m[i][j], 0.0f) << i << j;
  EXPECT_EQ(same.m[3][3], 1.0f);
}

TEST(Matrix4, OrthographicForms) {
  // Only the size of the rectangle counts for the extent form.
  const Matrix4 a = Matrix4::OrthographicFromExtent(-1, 3, -1, 1, 0, 10);
  const Matrix4 b = Matrix4::OrthographicFromExtent(0, 4, 0, 2, 0, 10);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(Near(a, MakeMatrix({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0, 1}})));
  EXPECT_TRUE(Near(Matrix4::OrthographicFromExtent(-2, 2, -1, 1, 2, 12).TransformPoint({0, 0, 2}), {0, 0, 0}));

  // A centred rectangle gives the same matrix either way.
  EXPECT_TRUE(Near(Matrix4::OrthographicFromBounds(-2, 2, -1, 1, 0, 10), Matrix4::OrthographicFromExtent(-2, 2, -1, 1, 0, 10)));

  // Here the offset does count: the near corner maps to (-1, -1, 0), the far one to (1, 1, 1) and
  // the centre to (0, 0, 0.5). Depth runs from 0 to 1, not from -1 to 1.
  const Matrix4 bounds = Matrix4::OrthographicFromBounds(-1, 3, 2, 6, 1, 5);
  EXPECT_TRUE(Near(bounds.TransformPoint({-1, 2, 1}), {-1, -1, 0}));
  EXPECT_TRUE(Near(bounds.TransformPoint({3, 6, 5}), {1, 1, 1}));
  EXPECT_TRUE(Near(bounds.TransformPoint({1, 4, 3}), {0, 0, 0.5f}));
}

TEST(Matrix4, MultiplyAppliesTheLeftMatrixFirstAndAllowsAliasing) {
  const Matrix4 a = MakeMatrix({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  const Matrix4 b = MakeMatrix({{2, 0, 0, 1}, {0, 3, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 1}});
  const Matrix4 ab = MakeMatrix({{5, 6, 3, 5}, {17, 18, 7, 13}, {29, 30, 11, 21}, {41, 42, 15, 29}});
  EXPECT_EQ(Product(a, b), ab);

  // The output is tried as the left input, the right input and both at once. Writing elements
  // straight into it while still reading would corrupt the later rows or columns.
  Matrix4 out = a;
  Matrix4::Multiply(out, b, out);
  EXPECT_EQ(out, ab);
  out = b;
  Matrix4::Multiply(a, out, out);
  EXPECT_EQ(out, ab);
  out = a;
  Matrix4::Multiply(out, out, out);
  EXPECT_EQ(out, Product(a, a));

  const Matrix4 first = Matrix4::FromEulerAngles(0.2f, 0.4f, -0.9f);
  const Matrix4 second = Matrix4::FromTranslation({1, 2, 3});
  const Vector3 p(0.5f, -1.5f, 2.0f);
  EXPECT_TRUE(Near(Product(first, second).TransformPoint(p), second.TransformPoint(first.TransformPoint(p))));
}

TEST(Matrix4, MultiplyAffineMatchesTheFullProductOnAffineMatrices) {
  std::mt19937 rng(11);
  for (int i = 0; i < 20; ++i) {
    Matrix4 a = RandomRigid(rng), b = RandomRigid(rng);
    // Unequal row scales make a affine but no longer rigid, so the shortcut is tested on more than
    // pure rotations.
    a.ScaleAndTranslate({1.5f, 0.5f, 2.0f}, {0, 0, 0});
    Matrix4 affine;
    Matrix4::MultiplyAffine(a, b, affine);
    EXPECT_TRUE(Near(affine, Product(a, b), 1e-4f));
    Matrix4::MultiplyAffine(a, b, a);
    EXPECT_EQ(a, affine);
  }
  // Column 3 is written as (0, 0, 0, 1) whatever the inputs hold there.
  Matrix4 a = MakeMatrix({{1, 0, 0, 9}, {0, 1, 0, 9}, {0, 0, 1, 9}, {1, 2, 3, 9}});
  // The 9s must be ignored: row 3 becomes (1, 2, 3) + (10, 20, 30). A full product would multiply
  // the translation by them and give 1 + 9 * 10 = 91 as its first element.
  Matrix4::MultiplyAffine(a, Matrix4::FromTranslation({10, 20, 30}), a);
  EXPECT_EQ(a, MakeMatrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {11, 22, 33, 1}}));
}

TEST(Matrix4, RotateXPremultipliesTheUpperBlock) {
  Matrix4 m = MakeMatrix({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  // Computed before the in-place turn, and compared only in the 3x3 block: the full product would
  // also mix the 8 and 12 of column 3, which RotateX has to leave alone.
  const Matrix4 expected = Product(Rx(0.7f), m);
  m.RotateX(0.7f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], expected.m[i][j], 1e-5f) << i << j;
  // Column 3 and row 3 are left alone.
  EXPECT_EQ(m.m[1][3], 8.0f);
  EXPECT_EQ(m.m[2][3], 12.0f);
  EXPECT_EQ(m.m[3][0], 13.0f);
}

TEST(Matrix4, ScaleAndTranslateScalesWholeRows) {
  Matrix4 m = MakeMatrix({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  // The scale covers column 3 too, so row 0 ends in 4 * 2 = 8. The translation is added to row 3,
  // not assigned, and is not scaled: 13 + 100 = 113.
  m.ScaleAndTranslate({2, 3, -1}, {100, 200, 300});
  EXPECT_EQ(m, MakeMatrix({{2, 4, 6, 8}, {15, 18, 21, 24}, {-9, -10, -11, -12}, {113, 214, 315, 16}}));
}

TEST(Matrix4, InversesOfWellConditionedMatrices) {
  std::mt19937 rng(3);
  for (int i = 0; i < 200; ++i) {
    const Matrix4 m = RandomWellConditioned(rng);
    Matrix4 inv = m;
    inv.Invert();
    // Both orders are checked, and the two inversion routines must also agree with each other.
    EXPECT_TRUE(Near(Product(inv, m), kIdentity, 1e-5f)) << m;
    EXPECT_TRUE(Near(Product(m, inv), kIdentity, 1e-5f)) << m;

    Matrix4 general;
    m.InvertGeneral(general);
    EXPECT_TRUE(Near(Product(general, m), kIdentity, 1e-5f)) << m;
    EXPECT_TRUE(Near(general, inv, 1e-5f)) << m;
  }
}

TEST(Matrix4, InvertOfASingularMatrixIsNotFinite) {
  // Row 1 is twice row 0, so the determinant is zero. Invert then leaves infinities or NaN in the
  // matrix, unlike InvertGeneral, so a caller has to rule out singular input or test the result.
  Matrix4 m = MakeMatrix({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 0, 1}});
  m.Invert();
  EXPECT_FALSE(AllFinite(m));
}

TEST(Matrix4, InvertGeneralNeedsPivotingAndReturnsSingularInputsUnchanged) {
  // A zero leading element needs a row swap.
  const Matrix4 swapped = MakeMatrix({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {3, 4, 5, 1}});
  Matrix4 out;
  swapped.InvertGeneral(out);
  EXPECT_TRUE(Near(Product(swapped, out), kIdentity));

  // The cases reach a missing pivot in different ways: a zero row, a zero first or last pivot with
  // nothing to swap in, and a row that is twice another and only becomes zero during elimination.
  const Matrix4 singular[] = {
      MakeMatrix({{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}, {0, 0, 0, 1}}),
      MakeMatrix({{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
      MakeMatrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}),
      MakeMatrix({{1, 2, 0, 0}, {2, 4, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
  };
  for (const Matrix4& m : singular) {
    // Starting from the identity, which is none of the inputs, shows that the input really is
    // copied to the output. An output equal to the input does not by itself mean failure, since
    // the identity is its own inverse.
    Matrix4 result = kIdentity;
    m.InvertGeneral(result);
    EXPECT_EQ(result, m);
  }

  // The output may be the input.
  Matrix4 inPlace = swapped;
  inPlace.InvertGeneral(inPlace);
  EXPECT_EQ(inPlace, out);
}

TEST(Matrix4, InvertRigidUndoesRotationAndTranslation) {
  std::mt19937 rng(5);
  for (int i = 0; i < 50; ++i) {
    const Matrix4 m = RandomRigid(rng);
    Matrix4 inv = m;
    inv.InvertRigid();
    // Translations reach 50, so allow a few ulps of that.
    EXPECT_TRUE(Near(Product(m, inv), kIdentity, 1e-4f)) << m;
    Matrix4 general;
    m.InvertGeneral(general);
    EXPECT_TRUE(Near(inv, general, 1e-4f)) << m;
  }
}

TEST(Matrix4, ReadsLittleEndianFloatsFromUnalignedBytes) {
  const Matrix4 source = MakeMatrix({{1, -2, 3.5f, 0}, {0.25f, 5, 6, 7}, {8, 9, -10, 11}, {1e-3f, 1e6f, 14, 1}});
  // One leading byte puts the matrix at an odd offset, followed by its 64 bytes and 3 spare ones.
  uint8_t image[1 + 64 + 3] = {};
  for (int i = 0; i < 16; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &source.m[i / 4][i % 4], 4);
    // Shifting out the low byte first gives little-endian order on any host: 1.0f, bits
    // 0x3F800000, is stored as 00 00 80 3F.
    for (int b = 0; b < 4; ++b) image[1 + 4 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  Matrix4 loaded;
  ASSERT_TRUE(Matrix4::FromBytes(image + 1, 64, loaded));
  EXPECT_EQ(loaded, source);

  Matrix4 untouched;
  // One byte too few, or no data at all, is refused, and the output keeps the value it had.
  EXPECT_FALSE(Matrix4::FromBytes(image + 1, 63, untouched));
  EXPECT_FALSE(Matrix4::FromBytes(nullptr, 64, untouched));
  EXPECT_EQ(untouched, kIdentity);
}

}  // namespace
