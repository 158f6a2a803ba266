/*
 * Checks the boxes, planes, view volumes and overlap tests of the math code against hand-computed
 * cases. A plane is a Vector4 with a unit normal in x, y, z and an offset in w, so PlaneDistance
 * is positive in front of it. The frustum tests build on that with planes that face inward.
 * Touching counts as outside for the frustum and as a miss for a grazing ray, but as an overlap
 * for cylinders.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "MathTestHelpers.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Frustum.h"
#include "foundation/math/Intersection.h"
#include "foundation/math/MathFunctions.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"

namespace {

TEST(BoundingBox, EmptyBoxBecomesTheFirstPoint) {
  // The corners start inverted, so the first point wins each comparison and becomes both corners.
  BoundingBox box;
  EXPECT_EQ(box.min, Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
  EXPECT_EQ(box.max, Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
  box.AddPoint({1.0f, -2.0f, 3.0f});
  EXPECT_EQ(box.min, Vector3(1.0f, -2.0f, 3.0f));
  EXPECT_EQ(box.max, Vector3(1.0f, -2.0f, 3.0f));
  box.AddPoint({-1.0f, 5.0f, 3.5f});
  EXPECT_EQ(box.min, Vector3(-1.0f, -2.0f, 3.0f));
  EXPECT_EQ(box.max, Vector3(1.0f, 5.0f, 3.5f));
}

TEST(BoundingBox, MergeTakesBothCornersOfTheOther) {
  BoundingBox box({0, 0, 0}, {1, 1, 1});
  box.Merge(BoundingBox({-1, 0.5f, 0.2f}, {0.5f, 3, 0.4f}));
  EXPECT_EQ(box.min, Vector3(-1, 0, 0));
  EXPECT_EQ(box.max, Vector3(1, 3, 1));

  // Merging an empty box takes its inverted corners as points: the result is unbounded.
  BoundingBox grown({0, 0, 0}, {1, 1, 1});
  grown.Merge(BoundingBox());
  EXPECT_EQ(grown.min, Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
  EXPECT_EQ(grown.max, Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
}

TEST(BoundingBox, CornersRunFromMaxToMin) {
  const BoundingBox box({0, 0, 0}, {1, 2, 3});
  Vector3 corners[8];
  box.GetCorners(corners);
  // The index bits choose the corner: bit 0 takes min x, bit 1 min y, bit 2 min z. Corner 5, with
  // bits 0 and 2 set, is {0, 2, 0}.
  const Vector3 expected[8] = {{1, 2, 3}, {0, 2, 3}, {1, 0, 3}, {0, 0, 3},
                               {1, 2, 0}, {0, 2, 0}, {1, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], expected[i]) << i;
}

TEST(Plane, FromPointNormal) {
  // The normal need not have unit length: {0, 0, 2} is normalised, and w is minus its dot product
  // with the point, -3. A point at z = 4 is then 4 - 3 = 1 in front.
  const Vector4 plane = PlaneFromPointNormal({1, 2, 3}, {0, 0, 2});
  EXPECT_TRUE(Near(plane, {0, 0, 1, -3}));
  EXPECT_NEAR(PlaneDistance(plane, {5, 5, 4}), 1.0f, kTolerance);

  const Vector4 tilted = PlaneFromPointNormal({1, 1, 0}, {1, 1, 0});
  EXPECT_TRUE(Near(tilted, {0.70710678f, 0.70710678f, 0, -1.41421356f}));
}

TEST(Plane, TransformPlaneFollowsTheMatrix) {
  struct Case {
    Vector4 plane;
    Matrix4 matrix;
    Vector4 expected;
  };
  // A shift by z = 2 moves w from -3 to -5, while its x and y parts slide along the plane. A
  // quarter turn about y carries +Z to +X. The half turn about y = 1 takes the plane y = 0 facing
  // down to y = 2 facing up.
  const Case cases[] = {
      {{0, 0, 1, -3}, Matrix4::FromTranslation({5, 6, 2}), {0, 0, 1, -5}},
      {{0, 0, 1, -3}, Matrix4::FromEulerAngles(0, kPi / 2, 0), {1, 0, 0, -3}},
      {{0, -1, 0, 0}, Matrix4::FromEulerAnglesAboutPoint(kPi, 0, 0, {0, 1, 0}), {0, 1, 0, -2}},
  };
  for (const Case& c : cases) EXPECT_TRUE(Near(TransformPlane(c.plane, c.matrix), c.expected)) << c.plane;

  // Points on the plane stay on it, points in front stay in front.
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  for (int i = 0; i < 20; ++i) {
    // A rotation with a translation in row 3 and no scale keeps distances, so a point 1.5 in front
    // before the move must be 1.5 in front after it.
    Matrix4 m = Matrix4::FromEulerAngles(u(rng), u(rng), u(rng));
    m.m[3][0] = u(rng);
    m.m[3][1] = u(rng);
    m.m[3][2] = u(rng);
    const Vector3 onPlane(u(rng), u(rng), 0.0f);
    const Vector4 plane = PlaneFromPointNormal(onPlane, {0, 0, 1});
    const Vector4 moved = TransformPlane(plane, m);
    EXPECT_NEAR(PlaneDistance(moved, m.TransformPoint({u(rng), u(rng), 0})), 0.0f, 1e-5f);
    EXPECT_NEAR(PlaneDistance(moved, m.TransformPoint({u(rng), u(rng), 1.5f})), 1.5f, 1e-5f);
  }
}

// Four planes through the eye around +Z (eye-relative), and eight points.
struct ExpandFixture {
  Vector3 eye{1.0f, 2.0f, -3.0f};
  Vector4 reference[4];
  Vector4 planes[4];
  Vector3 points[8];

  static Vector4 Through(const Vector3& eye, Vector3 normal) {
    normal.NormalizeFast();
    return {normal, -normal.Dot(eye)};
  }
  ExpandFixture() {
    // Reference: 45 degrees either side. Start planes: about 27 degrees.
    const Vector3 wide[4] = {{1, 0, 1}, {0, 1, 1}, {-1, 0, 1}, {0, -1, 1}};
    const Vector3 narrow[4] = {{1, 0, 0.5f}, {0, 1, 0.5f}, {-1, 0, 0.5f}, {0, -1, 0.5f}};
    for (int i = 0; i < 4; ++i) {
      reference[i] = Through(eye, wide[i]);
      planes[i] = Through(eye, narrow[i]);
    }
    // All points start straight ahead, in front of every plane, so only the points a test replaces
    // can move one.
    for (Vector3& p : points) p = eye + Vector3(0, 0, 5);
  }
};

TEST(Plane, ExpandTurnsAPlaneAboutTheEyeOntoAnOutsidePoint) {
  ExpandFixture f;
  const Vector3 outside = f.eye + Vector3(-3.0f, 0.0f, 4.0f);  // inside reference 0, outside plane 0
  // Relative to the eye, the point gives (-3 + 4) / sqrt(2) = 0.71 for the reference and (-3 + 2)
  // / sqrt(1.25) = -0.89 for the start plane, so the plane must be turned, not reset.
  ASSERT_GT(PlaneDistance(f.reference[0], outside), 0.0f);
  ASSERT_LT(PlaneDistance(f.planes[0], outside), -1e-5f);
  f.points[3] = outside;
  const Vector4 before[4] = {f.planes[0], f.planes[1], f.planes[2], f.planes[3]};

  ExpandPlanesToPoints(f.planes, f.reference, f.eye, f.points);
  // A plane through the eye with normal (0.8, 0, 0.6) meets these checks: the dot product with
  // (-3, 0, 4) is 0, and with (0, 0, 5) it is 3.
  EXPECT_NEAR(PlaneDistance(f.planes[0], outside), 0.0f, 1e-5f);
  EXPECT_NEAR(PlaneDistance(f.planes[0], f.eye), 0.0f, 1e-5f);
  EXPECT_NEAR(f.planes[0].XYZ().LengthSquared(), 1.0f, 1e-5f);
  EXPECT_GT(PlaneDistance(f.planes[0], f.eye + Vector3(0, 0, 5)), 0.0f);  // still faces inward
  for (int i = 1; i < 4; ++i) EXPECT_EQ(f.planes[i], before[i]) << i;
}

TEST(Plane, ExpandResetsToTheReferenceForPointsBehindIt) {
  ExpandFixture f;
  f.points[2] = f.eye + Vector3(-3.0f, 0.0f, 4.0f);   // turns plane 0
  f.points[5] = f.eye + Vector3(-6.0f, 0.0f, 4.0f);   // behind reference 0: resets it
  f.points[6] = f.eye + Vector3(0.0f, 0.0f, 9.0f);    // inside everything: no change
  ExpandPlanesToPoints(f.planes, f.reference, f.eye, f.points);
  // The comparison is exact, since the reset must discard the earlier turn. Point 5 gives (-6 + 4)
  // / sqrt(2) = -1.41, behind the reference.
  EXPECT_EQ(f.planes[0], f.reference[0]);

  // Reset first: the reference plane already holds the later point, so nothing turns it.
  ExpandFixture g;
  g.points[2] = g.eye + Vector3(-6.0f, 0.0f, 4.0f);
  g.points[5] = g.eye + Vector3(-3.0f, 0.0f, 4.0f);
  ExpandPlanesToPoints(g.planes, g.reference, g.eye, g.points);
  EXPECT_EQ(g.planes[0], g.reference[0]);
}

// An axis-aligned "frustum": |x| <= 10, |y| <= 10, z >= 0 in front.
Frustum BoxFrustum() {
  // Normals point inward, so {-1, 0, 0, 10} gives 10 - x, which is positive below x = 10. The
  // fifth plane's value is the depth z, which the far limit is compared with.
  Frustum f;
  f.planes[0] = {1, 0, 0, 10};
  f.planes[1] = {0, 1, 0, 10};
  f.planes[2] = {-1, 0, 0, 10};
  f.planes[3] = {0, -1, 0, 10};
  f.planes[4] = {0, 0, 1, 0};
  return f;
}

TEST(Frustum, TestSphere) {
  const Frustum f = BoxFrustum();
  struct Case {
    Vector3 centre;
    float radius, farLimit;
    bool visible;
  };
  // A sphere is culled when a plane value is at or below minus its radius: at x = -11 the value is
  // -1 against radius 1. A far limit of 0 switches the far check off.
  const Case cases[] = {
      {{0, 0, 5}, 1, 0, true},
      {{-11, 0, 5}, 1, 0, false},       // exactly touching from outside
      {{-10.999f, 0, 5}, 1, 0, true},   // a hair inside
      {{0, 11, 5}, 1, 0, false},
      {{0, 10.5f, 5}, 1, 0, true},
      {{0, 0, -1}, 1, 0, false},        // behind the fifth plane, touching
      {{0, 0, -0.5f}, 1, 0, true},
      {{0, 0, 1000}, 1, 0, true},       // no far limit
      {{0, 0, 101}, 1, 100, false},     // fifth-plane value == radius + far
      {{0, 0, 100.99f}, 1, 100, true},
      {{0, 0, 50}, 1, 100, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.TestSphere(c.centre, c.radius, c.farLimit), c.visible) << c.centre << " far " << c.farLimit;
  }
}

TEST(Frustum, TestBoxSphereUsesTheBoundingSphere) {
  const Frustum f = BoxFrustum();
  EXPECT_TRUE(f.TestBoxSphere(BoundingBox({-1, -1, 4}, {1, 1, 6}), 0));
  EXPECT_FALSE(f.TestBoxSphere(BoundingBox({20, -1, 4}, {22, 1, 6}), 0));
  // Wholly outside plane 0, but its bounding sphere reaches in.
  EXPECT_TRUE(f.TestBoxSphere(BoundingBox({-12, -1, 4}, {-10.5f, 1, 6}), 0));
  // A point box has radius 0.
  EXPECT_TRUE(f.TestBoxSphere(BoundingBox({3, 3, 3}, {3, 3, 3}), 0));
  EXPECT_FALSE(f.TestBoxSphere(BoundingBox({3, 3, 30}, {3, 3, 30}), 20));

  // The radius is the half diagonal to within the estimate's error.
  const float halfDiagonal = std::sqrt(3.0f);
  for (float scale : {0.999f, 1.001f}) {
    // Puts the centre sqrt(3) times the scale behind plane 0, so 0.999 must still be visible and
    // 1.001 must not. This holds the radius to within about 0.1 percent.
    const float x = -10.0f - halfDiagonal * scale;
    const BoundingBox box({x - 1, -1, 4}, {x + 1, 1, 6});
    EXPECT_EQ(f.TestBoxSphere(box, 0), scale < 1.0f) << scale;
  }
}

TEST(Frustum, TestCorners) {
  const Frustum f = BoxFrustum();
  struct Case {
    BoundingBox box;
    float farLimit;
    bool visible;
  };
  // In the culled rows, either one plane has no corner in front of it or no corner is nearer than
  // the far limit. With a limit of 50.5 the corners at z = 50 are enough to keep the box.
  const Case cases[] = {
      {{{-1, -1, 4}, {1, 1, 6}}, 0, true},
      {{{10.5f, -1, 4}, {12, 1, 6}}, 0, false},
      {{{9, -1, 4}, {12, 1, 6}}, 0, true},       // straddles plane 2
      {{{-1, -1, -5}, {1, 1, 0}}, 0, false},     // corners exactly on plane 4 count as outside
      {{{-1, -1, -5}, {1, 1, 0.01f}}, 0, true},
      {{{-1, -1, 50}, {1, 1, 60}}, 50, false},   // no corner below the far limit
      {{{-1, -1, 50}, {1, 1, 60}}, 50.5f, true},
      {{{-1, -1, 50}, {1, 1, 60}}, 0, true},
  };
  for (const Case& c : cases) {
    Vector3 corners[8];
    c.box.GetCorners(corners);
    EXPECT_EQ(f.TestCorners(corners, c.farLimit), c.visible) << c.box.min << c.box.max << " far " << c.farLimit;
  }
}

TEST(Frustum, CopyFlippedSwapsAndNegatesTheSides) {
  Frustum f;
  // Each component gets its own number, so a wrong source or a missed sign shows: side 0 must
  // become {-2, -12, -22, -32}.
  for (int i = 0; i < 5; ++i) f.planes[i] = {float(i), float(10 + i), float(20 + i), float(30 + i)};
  const Frustum flipped = Frustum::CopyFlipped(f);
  const int source[4] = {2, 3, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(flipped.planes[i], -f.planes[source[i]]) << i;
  EXPECT_EQ(flipped.planes[4], f.planes[4]);
}

TEST(Intersection, RaySphere) {
  const Vector4 sphere(0, 0, 10, 2);
  struct Case {
    Vector3 origin, direction;
    bool hit;
    float nearDistance, farDistance;
  };
  const float root3 = std::sqrt(3.0f);
  // The second ray passes 1 beside the centre, so its half chord is sqrt(4 - 1) and the hits lie
  // root3 either side of 10. The rows that start inside or on the sphere expect 0 for both
  // distances.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, true, 8, 12},
      {{1, 0, 0}, {0, 0, 1}, true, 10 - root3, 10 + root3},
      {{3, 0, 0}, {0, 0, 1}, false, 0, 0},     // misses
      {{2, 0, 0}, {0, 0, 1}, false, 0, 0},     // grazes: disc = 0
      {{0, 0, 9}, {1, 0, 0}, true, 0, 0},      // from inside
      {{0, 0, 8}, {0, 0, -1}, true, 0, 0},     // from the surface
      {{0, 0, 0}, {0, 0, -1}, false, 0, 0},    // pointing away
      {{0, 0, 13}, {0, 0, 1}, false, 0, 0},    // sphere behind the origin
      {{0, 0, 13}, {0, 0, -1}, true, 1, 5},
  };
  for (const Case& c : cases) {
    // The -7 marks the outputs, so a miss that writes to them is caught.
    float nearDistance = -7.0f, farDistance = -7.0f;
    EXPECT_EQ(IntersectRaySphere(sphere, c.origin, c.direction, nearDistance, farDistance), c.hit) << c.origin;
    if (c.hit) {
      EXPECT_NEAR(nearDistance, c.nearDistance, kTolerance) << c.origin;
      EXPECT_NEAR(farDistance, c.farDistance, kTolerance) << c.origin;
    } else {
      EXPECT_EQ(nearDistance, -7.0f);
      EXPECT_EQ(farDistance, -7.0f);
    }
  }
}

TEST(Intersection, CylinderOverlapCountsTouching) {
  const UprightCylinder a{0, 0, 0, 1, 1};
  struct Case {
    UprightCylinder b;
    bool overlap;
  };
  // After the centre come the radius and the half height: in the first row the horizontal distance
  // is sqrt(9 + 16) = 5 = 1 + 4, and the vertical one is 2 = 1 + 1.
  const Case cases[] = {
      {{3, 2, 4, 4, 1}, true},      // spans touch and radii sum to the distance exactly
      {{3, -2, 4, 4, 1}, true},
      {{3, 2.5f, 4, 4, 1}, false},  // vertical gap
      {{3, 0, 4.5f, 4, 1}, false},  // horizontal gap
      {{0.5f, 1.5f, 0, 0.1f, 0.5f}, true},
      {{0, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestCylinderOverlap(a, c.b), c.overlap) << c.b.x << "," << c.b.y << "," << c.b.z;
    EXPECT_EQ(TestCylinderOverlap(c.b, a), c.overlap);
  }
}

}  // namespace
