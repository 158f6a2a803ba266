#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CollideTestSupport.h"

namespace {

using collide_test::TestCylinder;

// A cylinder of height 2 and radius 1 standing on the origin.
std::unique_ptr<TestCylinder> MakeCylinder() {
  auto node = std::make_unique<TestCylinder>();
  node->SetHeight(2.0f);
  node->SetRadius(1.0f);
  return node;
}

TEST(CollidableCylinder, StartsEnabledAndMarkedAndKeepsItsBoundingRadius) {
  TestCylinder node;
  EXPECT_TRUE(node.TestFlags(CollidableNode::kFlagCollidable));
  EXPECT_TRUE(node.IsCollisionEnabled());
  EXPECT_EQ(node.GetBoundingRadius(), 0.0f);
  node.SetHeight(8.0f);
  EXPECT_FLOAT_EQ(node.GetBoundingRadius(), 4.0f);
  node.SetRadius(3.0f);
  EXPECT_FLOAT_EQ(node.GetBoundingRadius(), 5.0f);
  EXPECT_EQ(node.GetRadius(), 3.0f);
  EXPECT_EQ(node.GetHeight(), 8.0f);
}

// Level sweeps along +X from x = -5 to 5 with radius 0.5 at various heights: near the
// caps the sphere reaches the wall only with the circle it cuts at the cap's height.
TEST(CollidableCylinder, LevelSweepsUseTheCircleCutAtTheirHeight) {
  struct Case {
    float y;
    bool hit;
    float fraction;  // contact at x = -(1 + u)
  };
  const Case cases[] = {
      {1.0f, true, 0.35f},    // beside the wall: u = r
      {-0.3f, true, 0.36f},   // 0.3 below the base: u = 0.4
      {2.4f, true, 0.37f},    // 0.4 above the top: u = 0.3
      {-0.5f, false, 1.0f},   // exactly r below the base
      {-0.6f, false, 1.0f},
      {2.5f, false, 1.0f},    // exactly r above the top
      {3.0f, false, 1.0f},
  };
  auto node = MakeCylinder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    RefHandle<CollisionHit> hit;
    node->Intersect(hit, {-5.0f, c.y, 0.0f}, {5.0f, c.y, 0.0f}, 0.5f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->IsHit(), c.hit);
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f);
    if (c.hit) {
      EXPECT_EQ(hit->node, node.get());
      // The plane touches the wall, facing the mover.
      EXPECT_NEAR(hit->plane.x, -1.0f, 1e-5f);
      EXPECT_NEAR(hit->plane.y, 0.0f, 1e-5f);
      EXPECT_NEAR(hit->plane.w, -1.0f, 1e-5f);
    }
  }
}

// Straight down from y = 5 to -5, radius 0.5, at various distances from the axis: the
// top is met as a sphere of half the height about the mid-height above the mover.
TEST(CollidableCylinder, VerticalSweepsMeetTheTop) {
  struct Case {
    float x;
    bool hit;
    float fraction;
  };
  const Case cases[] = {
      {0.5f, true, 0.25f},   // inside the rim: u = r, contact at y = 1 + 1.5
      {1.3f, true, 0.26f},   // 0.3 outside the rim: u = 0.4
      {1.5f, false, 1.0f},   // r outside the rim
  };
  auto node = MakeCylinder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    RefHandle<CollisionHit> hit;
    node->Intersect(hit, {c.x, 5.0f, 0.0f}, {c.x, -5.0f, 0.0f}, 0.5f);
    EXPECT_EQ(hit->IsHit(), c.hit);
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f);
    if (c.hit) {
      EXPECT_NEAR(hit->plane.y, 1.0f, 1e-5f);
    }
  }
}

TEST(CollidableCylinder, DiagonalSweepMeetsTheBoundingSphereAboutTheNodePosition) {
  auto node = MakeCylinder();  // bounding radius sqrt(2)
  RefHandle<CollisionHit> hit;
  // Through the origin, not the mid-height: enters at distance 3 sqrt 2 - sqrt 2 of 6 sqrt 2.
  node->Intersect(hit, {-3.0f, -3.0f, 0.0f}, {3.0f, 3.0f, 0.0f}, 0.0f);
  ASSERT_TRUE(hit->IsHit());
  EXPECT_NEAR(hit->fraction, 1.0f / 3.0f, 1e-5f);
  const float s = std::sqrt(0.5f);
  EXPECT_NEAR(hit->plane.x, -s, 1e-5f);
  EXPECT_NEAR(hit->plane.y, -s, 1e-5f);
  EXPECT_NEAR(hit->plane.w, -std::sqrt(2.0f), 1e-5f);
}

TEST(CollidableCylinder, SphereSweepOnlyMeetsWhatLiesAhead) {
  TestCylinder node;
  node.SetPosition({0.0f, 0.0f, 0.0f});
  struct Case {
    Vector3 a, b;
    bool hit;
    float fraction;
  };
  const Case cases[] = {
      {{-5, 0, 0}, {5, 0, 0}, true, 0.3f},     // radius 1 + 1
      {{-5, 0, 0}, {-4, 0, 0}, false, 1.0f},   // stops short
      {{0.5f, 0, 0}, {5, 0, 0}, false, 1.0f},  // inside, moving away
      {{-0.5f, 0, 0}, {5, 0, 0}, true, 0.0f},  // inside, moving towards the centre
      {{-5, 0, 0}, {-5, 0, 0}, false, 1.0f},   // no motion
      {{-5, 3, 0}, {5, 3, 0}, false, 1.0f},    // passes above
  };
  for (const Case& c : cases) {
    RefHandle<CollisionHit> hit;
    node.SweepAgainstSphere(hit, c.a, c.b, 1.0f, {0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(hit->IsHit(), c.hit) << c.a.x;
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f) << c.a.x;
  }
  // A point swept through a point: the contact has no direction from the centre, so the
  // plane faces back along the motion rather than being made of NaNs.
  RefHandle<CollisionHit> hit;
  node.SweepAgainstSphere(hit, {-1, 0, 0}, {1, 0, 0}, 0.0f, {0, 0, 0}, 0.0f);
  if (hit->IsHit()) {
    EXPECT_NEAR(hit->plane.x, -1.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(hit->plane.w));
  }
}

}  // namespace
