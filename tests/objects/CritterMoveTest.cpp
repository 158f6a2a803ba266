#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CritterTestSupport.h"
#include "objects/Critter.h"
#include "world/CollideTestSupport.h"

namespace {

// A critter 2 high with radius 0.5 at the origin of a synthetic world, stepped at 1/30 s.
class CritterMove : public collide_test::CollideFixture {
 protected:
  void SetUp() override {
    CollideFixture::SetUp();
    clock.step = 1.0f / 30.0f;
    GatorNode::SetClock(&clock);
    critter = Add(new Critter(), "crab", Vector3(0.0f, 0.0f, 0.0f));
    critter->SetHeight(2.0f);
    critter->SetRadius(0.5f);
  }
  void TearDown() override {
    GatorNode::SetClock(nullptr);
    CollideFixture::TearDown();
  }

  critter_test::TestNodeClock clock;
  Critter* critter = nullptr;
};

TEST_F(CritterMove, StandingOnFlatGroundKeepsTheVerticalSpeedAtZero) {
  SetWorld(collide_test::MakeFloor(0.0f, 10.0f, 1));
  for (int frame = 0; frame < 5; ++frame) {
    const MoveResult result = critter->MoveWithCollision(10.0f, 0);
    EXPECT_TRUE(result.floor->IsHit());
    EXPECT_TRUE(critter->onGround);
    EXPECT_EQ(critter->velocity.y, 0.0f);
  }
  EXPECT_NEAR(critter->GetWorldPosition().y, 0.0f, 1e-3f);
}

TEST_F(CritterMove, WithoutGroundItFallsUnderGravity) {
  critter->MoveWithCollision(10.0f, 0);
  EXPECT_FALSE(critter->onGround);
  EXPECT_NEAR(critter->velocity.y, -10.0f / 30.0f, 1e-5f);
  EXPECT_NEAR(critter->GetWorldPosition().y, -10.0f / 900.0f, 1e-5f);
}

// A wall at x = 1 met at an angle.
TEST_F(CritterMove, AWallHitAtAnAngleKeepsTheSpeedAlongItUnlessSlidingIsOff) {
  BspBuilder builder;
  collide_test::AddWall(builder, 1.0f, -10.0f, 10.0f, 1);
  collision_test::AddFloor(builder, 1);
  SetWorld(collision_test::LoadTree(builder));
  critter->SetPosition(Vector3(0.0f, 0.0f, -2.0f));
  critter->velocity = Vector3(30.0f, 0.0f, 30.0f);
  critter->MoveWithCollision(10.0f, 0);
  EXPECT_NEAR(critter->velocity.x, 0.0f, 1e-4f);
  EXPECT_NEAR(critter->velocity.z, 30.0f, 1e-4f);
  EXPECT_NEAR(critter->speedAfterSlide, 30.0f, 1e-3f);
  const Vector3 slid = critter->GetWorldPosition();
  EXPECT_LT(slid.x, 0.5f);
  EXPECT_NEAR(slid.z, -1.0f, 1e-2f) << "the whole move along the wall";

  critter->SetPosition(Vector3(0.0f, 0.0f, -2.0f));
  critter->velocity = Vector3(30.0f, 0.0f, 30.0f);
  critter->MoveWithCollision(10.0f, Critter::kMoveNoWallSlide);
  const Vector3 stopped = critter->GetWorldPosition();
  EXPECT_LT(stopped.x, 0.5f + 1e-3f);
  EXPECT_NEAR(stopped.z + 2.0f, stopped.x, 1e-3f) << "stopped where it met the wall";
  EXPECT_EQ(critter->velocity.x, 30.0f) << "nothing slid";
}

TEST_F(CritterMove, JumpingIntoACeilingStopsUnderIt) {
  BspBuilder builder;
  collision_test::AddFloor(builder, 1);
  // Facing down at y = 3.
  collision_test::AddQuad(builder, {-5, 3, -5}, {5, 3, -5}, {5, 3, 5}, {-5, 3, 5}, 2);
  SetWorld(collision_test::LoadTree(builder));
  critter->SetPosition(Vector3(0.0f, 0.5f, 0.0f));
  critter->velocity = Vector3(0.0f, 60.0f, 0.0f);
  critter->MoveWithCollision(10.0f, 0);
  EXPECT_EQ(critter->velocity.y, 0.0f);
  EXPECT_FALSE(critter->onGround);
  EXPECT_LE(critter->GetWorldPosition().y + 2.0f, 3.0f + 1e-3f);
}

// A limit at or past the vertical sends the step height out of range: the lifted capsule
// must still meet a wall lower than the critter.
TEST_F(CritterMove, ASlopeLimitAtTheVerticalStillMeetsALowWall) {
  BspBuilder builder;
  collide_test::AddWall(builder, 1.0f, -10.0f, 1.5f, 1);
  collision_test::AddFloor(builder, 1);
  SetWorld(collision_test::LoadTree(builder));
  critter->SetRadius(0.1f);
  for (float limit : {std::numbers::pi_v<float> / 2.0f, 2.0f}) {
    SCOPED_TRACE(limit);
    critter->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
    critter->velocity = Vector3(60.0f, 0.0f, 0.0f);
    critter->slopeLimit = limit;
    critter->MoveWithCollision(10.0f, 0);
    const Vector3 p = critter->GetWorldPosition();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(p.x, 1.0f);
  }
}

// Without a radius a slide would end touching the wall and every later sweep start in it.
TEST_F(CritterMove, AZeroRadiusKeepsSlidingAlongAWall) {
  BspBuilder builder;
  collide_test::AddWall(builder, 1.0f, -10.0f, 10.0f, 1);
  collision_test::AddFloor(builder, 1);
  SetWorld(collision_test::LoadTree(builder));
  critter->SetRadius(0.0f);
  critter->SetPosition(Vector3(0.5f, 0.0f, -4.0f));
  float z = -4.0f;
  for (int frame = 0; frame < 10; ++frame) {
    critter->velocity = Vector3(15.0f, critter->velocity.y, 6.0f);
    critter->MoveWithCollision(10.0f, 0);
    const Vector3 p = critter->GetWorldPosition();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(p.x, 1.0f) << frame;
    EXPECT_GT(p.z, z + 0.1f) << frame;
    z = p.z;
  }
}

}  // namespace
