/*
 * Sweeps capsules through BSP worlds and checks which surface stops them and after what fraction
 * of the travel. The world is set on the fixture before the query, which fills the handle passed
 * in.
 */
#include <gtest/gtest.h>

#include "CollideTestSupport.h"

namespace {

using collide_test::AddWall;
using collide_test::CollideFixture;
using collide_test::MakeFloor;

using CollideCapsuleQuery = CollideFixture;

// Sweeps along +X from x = -5 by 10 towards walls at x = 0.
TEST_F(CollideCapsuleQuery, ShortCapsulesAreOneSphereAndTallOnesTwo) {
  struct Case {
    const char* what;
    float height, radius;
    float lowerWallX;  // wall below y = 2; the wall above stands at x = 0
    float fraction;
    uint32_t flags;
  };
  // A sphere stops one radius short of its wall: 4.5 of 10 gives 0.45, and a wall at x = -1 gives
  // 0.35. At height 4 the centres are at y = 0.5 and 3.5, so each sphere meets its own wall.
  const Case cases[] = {
      {"height below two radii: one sphere of half the height", 1.0f, 2.0f, 0.0f, 0.45f, 1},
      {"height of two radii", 1.0f, 0.5f, 0.0f, 0.45f, 1},
      {"tall, equal fractions: the lower sphere", 4.0f, 0.5f, 0.0f, 0.45f, 1},
      {"tall, upper wall nearer", 4.0f, 0.5f, 1.0f, 0.45f, 2},
      {"tall, lower wall nearer", 4.0f, 0.5f, -1.0f, 0.35f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BspBuilder builder;
    // The last argument comes back as the hit's flags and tells the two walls apart.
    AddWall(builder, c.lowerWallX, -10.0f, 2.0f, 1);
    AddWall(builder, 0.0f, 2.0f, 10.0f, 2);
    SetWorld(collision_test::LoadTree(builder));
    RefHandle<CollisionHit> hit;
    CollideCapsule(hit, {-5, 0, 0}, c.height, c.radius, {10, 0, 0}, nullptr, 0);
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f);
    EXPECT_EQ(hit->flags, c.flags);
  }
}

TEST_F(CollideCapsuleQuery, StandingStillWithoutAMoverMeetsNothing) {
  SetWorld(MakeFloor(0.0f, 10.0f, 1));
  RefHandle<CollisionHit> hit;
  // The lower sphere's centre is at y = 0.3, within its radius of the floor, yet overlap alone is
  // no hit here.
  EXPECT_FALSE(CollideCapsule(hit, {0, -0.2f, 0}, 2.0f, 0.5f, {0, 0, 0}, nullptr, 0)->IsHit());
  EXPECT_FALSE(CollideCapsuleVertical(hit, {0, 0.1f, 0}, 2.0f, 0.0f, 0.5f, nullptr, 0)->IsHit());
}

// Height 2, radius 0.5 against a floor at y = 0 and a ceiling at y = 10.
TEST_F(CollideCapsuleQuery, VerticalFractionMeasuresTheRequestedTravel) {
  struct Case {
    const char* what;
    float baseY, distance;
    bool hit;
    float fraction;
  };
  // The gap ahead of the leading end over the distance asked: 3 / 4 down, (10 - 2) / 10 up.
  // Starting 0.5 under the floor gives -0.5 / 4, so fractions may be negative.
  const Case cases[] = {
      {"down onto the floor", 3.0f, -4.0f, true, 0.75f},
      {"down, starting sunk below the floor", -0.5f, -4.0f, true, -0.125f},
      {"down, stopping short", 3.0f, -1.0f, false, 1.0f},
      {"up to the ceiling", 0.0f, 10.0f, true, 0.8f},
  };
  BspBuilder builder;
  collision_test::AddQuad(builder, {-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}, 1);
  // Wound opposite to the floor, so that it faces down.
  collision_test::AddQuad(builder, {-10, 10, -10}, {10, 10, -10}, {10, 10, 10}, {-10, 10, 10}, 2);
  SetWorld(collision_test::LoadTree(builder));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefHandle<CollisionHit> hit;
    CollideCapsuleVertical(hit, {0, c.baseY, 0}, 2.0f, c.distance, 0.5f, nullptr, 0);
    EXPECT_EQ(hit->IsHit(), c.hit);
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f);
  }
}

}  // namespace
