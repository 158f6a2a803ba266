#include <gtest/gtest.h>

#include <cmath>

#include "FanBoatTestSupport.h"
#include "levels/bayou/fanboat/FanBoatWake.h"
#include "world/CollidableNode.h"
#include "world/CollideTestSupport.h"

namespace {

using fanboat_test::kFrame;

class FanBoatDrivingTest : public fanboat_test::BoatFixture {
 protected:
  // The heading's yaw: the angle of its forward vector from +z toward +x.
  float Yaw() const {
    const Vector3 f = main->boatHeading.Rotate(Vector3(0, 0, 1));
    return std::atan2(f.x, f.z);
  }
};

TEST_F(FanBoatDrivingTest, DragOnWaterTakesItsShareEachFrameAndStopsASlowBoat) {
  struct Case {
    float speed;
    float expected;
  };
  const float m = 0.5f;
  const Case cases[] = {
      {8.5f, 8.5f * (1.0f - kFrame / (std::sqrt(8.5f) * m))},
      {1.0f, 1.0f * (1.0f - kFrame / (1.0f * m))},
      // dt is above sqrt(speed) x 0.5 below a speed of (2 dt)^2: it stops.
      {0.001f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    StartDriving(Vector3(), Vector3(0, 0, c.speed));
    main->Drive({}, kFrame);
    EXPECT_NEAR(Horizontal(boat->velocity), c.expected, 1e-4f);
    EXPECT_NEAR(boat->GetWorldPosition().y, 0.0f, 1e-5f) << "floating cancels the frame's gravity";
  }
  // A boat sliding sideways keeps 95 % of its direction and turns the rest to its facing.
  StartDriving(Vector3(), Vector3(4, 0, 0));
  main->Drive({}, kFrame);
  const float k = 1.0f - kFrame / (std::sqrt(4.0f) * m);
  EXPECT_NEAR(boat->velocity.x, k * 0.95f * 4.0f, 1e-4f);
  EXPECT_NEAR(boat->velocity.z, 0.05f * k * 4.0f, 1e-4f);
}

TEST_F(FanBoatDrivingTest, TurningNeedsMotionAndRunsTwiceAsFastInTheAir) {
  struct Case {
    const char* what;
    Vector3 at;
    Vector3 velocity;
    float yawPerSecond;
  };
  const Case cases[] = {
      {"at rest on the water", Vector3(), Vector3(), 0.0f},
      {"moving on the water", Vector3(), Vector3(0, 0, 4), 3.0f * 0.99f},
      {"in the air", Vector3(0, 5, 0), Vector3(0, 0, 4), 6.0f * 0.99f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartDriving(c.at, c.velocity);
    main->groundTime = 0.0f;
    main->Drive({1.0f, 0.0f}, kFrame);
    EXPECT_NEAR(Yaw(), c.yawPerSecond * kFrame, 1e-5f);
  }
}

TEST_F(FanBoatDrivingTest, InTheAirTheFanRacesButGivesNoThrust) {
  StartDriving(Vector3(0, 5, 0), Vector3(0, 0, 2));
  for (int i = 0; i < 60; ++i) main->Drive({0.0f, 1.0f}, kFrame);
  EXPECT_NEAR(main->throttle, 2.0f, 1e-5f) << "double the trigger";
  EXPECT_EQ(main->state, FanBoatMain::kStateThrottle);
  EXPECT_NEAR(boat->velocity.z, 2.0f, 1e-5f) << "no thrust and no drag in the air";
  // On the water the same trigger drives it forward.
  StartDriving(Vector3(), Vector3(0, 0, 2));
  main->throttle = 0.0f;
  for (int i = 0; i < 60; ++i) main->Drive({0.0f, 1.0f}, kFrame);
  EXPECT_NEAR(main->throttle, 1.0f, 1e-5f);
  EXPECT_GT(boat->velocity.z, 3.0f);
}

TEST_F(FanBoatDrivingTest, BuoyancyRaisesTheBoatAtMostToTheSurface) {
  struct Case {
    float depth;
    float vy;
  };
  const Case cases[] = {{0.5f, 0.0f}, {0.01f, 0.0f}, {0.01f, 50.0f}, {0.2f, -10.0f}, {1e-4f, 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " vy " << c.vy);
    StartDriving(Vector3(0, -c.depth, 0), Vector3(0, c.vy, 0));
    float previous = -c.depth;
    for (int i = 0; i < 120; ++i) {
      main->Drive({}, kFrame);
      const float y = boat->GetWorldPosition().y;
      ASSERT_LE(y, 1e-5f) << "frame " << i;
      if (i > 10) {
        EXPECT_GE(y, previous - 1e-5f) << "frame " << i;
      }
      previous = y;
    }
    EXPECT_NEAR(boat->GetWorldPosition().y, 0.0f, 0.02f);
  }
}

TEST_F(FanBoatDrivingTest, ATiltedBoatInTheWaterLevelsOverTheRootOfItsAngle) {
  const float angle = 0.5f;
  StartDriving(Vector3(0, -0.2f, 0), Vector3());
  main->boatHeading = Quaternion::FromAxisAngle(Vector3(1, 0, 0), angle);
  main->Drive({}, kFrame);
  EXPECT_NEAR(main->tiltTotal, std::sqrt(angle) * 0.2f, 1e-4f);
  // The target is a pure turn about +Y: upright.
  EXPECT_NEAR(main->tiltTo.Rotate(Vector3(0, 1, 0)).y, 1.0f, 1e-5f);

  // Up exactly opposite the ground normal still finds an axis: nothing turns to NaN.
  StartDriving(Vector3(0, -0.2f, 0), Vector3());
  main->boatHeading = Quaternion::FromAxisAngle(Vector3(1, 0, 0), 3.14159265f);
  main->Drive({}, kFrame);
  for (float q : {main->tiltTo.x, main->tiltTo.y, main->tiltTo.z, main->tiltTo.w}) EXPECT_FALSE(std::isnan(q));
  const Quaternion r = *boat->GetRotation();
  for (float q : {r.x, r.y, r.z, r.w}) EXPECT_FALSE(std::isnan(q));
}

TEST_F(FanBoatDrivingTest, AWallKicksTheBoatAwayAndHeadOnKeepsTheThrottleWhileGrazingAlmostStopsIt) {
  WallAhead();
  constexpr float kDeg = 3.14159265f / 180.0f;
  struct Case {
    const char* what;
    float yaw;
    float keptThrottle;
  };
  // The wall's normal is -z; facing +z turned by yaw gives facing . n = -cos(yaw).
  const Case cases[] = {
      {"head-on", 0.0f, 1.0f},
      {"grazing from the left", 80.0f * kDeg, std::cos(80.0f * kDeg)},
      {"grazing from the right", -80.0f * kDeg, std::cos(80.0f * kDeg)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vector3 dir(std::sin(c.yaw), 0.0f, std::cos(c.yaw));
    // Close enough that this frame's move reaches the wall.
    StartDriving(Vector3(0, 0, 1.0f - fanboat_test::kBoatRadius - 0.01f), dir * 6.0f, c.yaw);
    main->throttle = 1.0f;
    main->spinTime = 0.0f;
    main->Drive({0.0f, 1.0f}, kFrame);
    EXPECT_NEAR(main->throttle, c.keptThrottle, 1e-3f);
    EXPECT_NEAR(std::fabs(main->spinTime), 0.25f, 1e-6f) << "full strength at speed 4 and more";
    EXPECT_FLOAT_EQ(main->spinTotal, 0.25f);
    EXPECT_FLOAT_EQ(main->spinRate, 7.0f);
    EXPECT_LT(boat->velocity.z, 0.0f) << "bounced off";
    if (c.yaw == 0.0f) {
      // Restitution 0.4, and 0.99 kept per sweep.
      const float afterDrag = 6.0f * (1.0f - kFrame / (std::sqrt(6.0f) * 0.5f));
      EXPECT_NEAR(boat->velocity.z, -0.4f * 0.99f * afterDrag, 0.05f);
    }
    EXPECT_LE(boat->GetWorldPosition().z, 1.0f - fanboat_test::kBoatRadius + 1e-3f);
    if (c.yaw != 0.0f) {
      // The kick turns the nose away from the wall: toward the side it was heading.
      const float before = Yaw();
      main->Drive({}, kFrame);
      EXPECT_GT((Yaw() - before) * c.yaw, 0.0f);
    }
  }
  // The kick lasts a quarter second.
  StartDriving(Vector3(0, 0, 0.49f), Vector3(0, 0, 6.0f), 0.3f);
  main->Drive({}, kFrame);
  ASSERT_NE(main->spinTime, 0.0f);
  StartDriving(Vector3(0, 0, -3.0f), Vector3(0, 0, -1.0f), 0.3f);
  int frames = 0;
  while (main->spinTime != 0.0f && frames < 100) {
    main->Drive({}, kFrame);
    ++frames;
  }
  EXPECT_NEAR(frames, 15, 1);
}

TEST_F(FanBoatDrivingTest, TopSpeedLimitsOnlyTheHorizontalAndABoostRaisesItByHalf) {
  struct Case {
    bool boosting;
    float vy;
    float cap;
  };
  const Case cases[] = {{false, 0.0f, 8.5f}, {true, 0.0f, 12.75f}, {true, 30.0f, 12.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "boost " << c.boosting << " vy " << c.vy);
    StartDriving(Vector3(), Vector3(0, c.vy, 20.0f));
    main->boostTime = c.boosting ? 3.0f : 0.0f;
    main->throttle = 1.0f;
    main->Drive({0.0f, 1.0f}, kFrame);
    EXPECT_NEAR(Horizontal(boat->velocity), c.cap, 1e-3f);
    EXPECT_NEAR(boat->velocity.y, c.vy - 9.8f * kFrame, 1e-3f) << "vertical speed is never clamped";
  }
  // A top speed of 0 stops the boat without dividing by it.
  GetGlobals().fanboatTopSpeed = 0.0f;
  StartDriving(Vector3(), Vector3(0, 0, 3.0f));
  main->tiltTime = main->tiltTotal = 0.1f;
  main->Drive({0.0f, 1.0f}, kFrame);
  EXPECT_FLOAT_EQ(Horizontal(boat->velocity), 0.0f);
  EXPECT_FALSE(std::isnan(main->boatHeading.w));
}

TEST_F(FanBoatDrivingTest, AFallIntoTheWaterSplashesOnceAndALandingOnGroundNever) {
  StartDriving(Vector3(0, 1.5f, 0), Vector3(0, -3.0f, 2.0f));
  for (int i = 0; i < 120; ++i) main->Drive({}, kFrame);
  EXPECT_EQ(main->splashes, 1);
  EXPECT_GT(main->lastSplashVolume, 0.0f);
  EXPECT_LE(main->lastSplashVolume, 1.0f);

  // A floor at height 0 over water far below: the boat lands on ground, without a splash.
  BspBuilder builder;
  collision_test::AddQuad(builder, {-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}, 1);
  SetWorld(collision_test::LoadTree(builder));
  main->waterLevel = -10.0f;
  main->splashes = 0;
  main->bumpSounds = 0;
  main->airborne = true;
  main->bumpTime = 1.0f;
  // Last bumped against something else: the world floor counts as a new surface.
  main->lastBumpNode = hero;
  StartDriving(Vector3(0, 1.0f, 0), Vector3(0, -3.0f, 1.0f));
  for (int i = 0; i < 60; ++i) main->Drive({}, kFrame);
  EXPECT_EQ(main->splashes, 0);
  EXPECT_EQ(main->bumpSounds, 1) << "one bump on landing, none while it rests";
  // The sweep sphere rides half a radius and 0.05 above the boat's origin.
  const float r = fanboat_test::kBoatRadius;
  EXPECT_NEAR(boat->GetWorldPosition().y, r - (0.5f * r + 0.05f), 0.02f);
  EXPECT_GT(main->groundTime, 0.0f);
}

TEST_F(FanBoatDrivingTest, AMovingBoatLaysAWakeAndLetsItGoWhenItStops) {
  StartDriving(Vector3(), Vector3(0, 0, 6.0f));
  main->Drive({}, kFrame);
  ASSERT_NE(main->wake, nullptr) << "made on the water";
  FanBoatWake* wake = main->wake;
  for (int i = 0; i < 10; ++i) main->Drive({}, kFrame);
  EXPECT_EQ(wake->segments.size(), 10u);
  EXPECT_FLOAT_EQ(wake->segments.front().position.y, 0.0f);
  // Stopped dead: the wake is let go.
  boat->velocity = Vector3();
  main->Drive({}, kFrame);
  EXPECT_EQ(main->wake, nullptr);
  EXPECT_TRUE(wake->finished);
}

}  // namespace

namespace {

TEST_F(FanBoatDrivingTest, AFloatingBranchSlowsTheBoatTo83PercentAndLetsItThrough) {
  auto* branch = new collide_test::TestCylinder();
  branch->SetName("branchfloating01");
  branch->SetPosition(Vector3(0, -0.5f, 1.2f));
  branch->SetHeight(1.5f);
  branch->SetRadius(0.5f);
  branch->SetBoundingRadius(2.0f);
  branch->SetFlags(CollidableNode::kFlagCollidable, true, false);
  Scene().AddNode(branch, 0);
  // A new frame, so the collision queries see the branch.
  engine->BeginFrame();
  const float speed = 6.0f;
  StartDriving(Vector3(0, 0, 0.15f), Vector3(0, 0, speed));
  main->Drive({}, kFrame);
  const float afterDrag = speed * (1.0f - kFrame / (std::sqrt(speed) * 0.5f));
  EXPECT_NEAR(boat->velocity.z, afterDrag * 0.83f, 1e-3f);
  EXPECT_NEAR(boat->GetWorldPosition().z, 0.15f + afterDrag * kFrame, 1e-3f) << "passes through";
  EXPECT_EQ(main->bumpSounds, 1);
  EXPECT_EQ(main->lastHitNode, branch);
  // Still in it the next frame: slowed again, no second bump.
  main->Drive({}, kFrame);
  EXPECT_LT(boat->velocity.z, afterDrag * 0.83f * 0.83f + 1e-3f);
  EXPECT_EQ(main->bumpSounds, 1);
}

}  // namespace

namespace {

// The racing opponent's hull: a solid cylinder that is under way or still.
class OpponentHull : public collide_test::TestCylinder {
 public:
  bool IsMovingPlatform() const override { return underWay; }
  bool underWay = false;
};

TEST_F(FanBoatDrivingTest, TheRacingOpponentUnderWayBouncesTheBoatAndAStillOneIsAWall) {
  struct Case {
    bool underWay;
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.underWay ? "under way" : "still");
    auto* opponent = new OpponentHull();
    opponent->SetName("racingopponent");
    opponent->SetPosition(Vector3(0, -0.5f, 1.2f));
    opponent->SetHeight(1.5f);
    opponent->SetRadius(0.5f);
    opponent->SetBoundingRadius(2.0f);
    opponent->underWay = c.underWay;
    opponent->SetFlags(CollidableNode::kFlagCollidable, true, false);
    Scene().AddNode(opponent, 0);
    engine->BeginFrame();
    StartDriving(Vector3(0, 0, 0.15f), Vector3(0, 0, 6.0f));
    main->spinTime = 0.0f;
    main->Drive({}, kFrame);
    EXPECT_LT(boat->velocity.z, 0.0f) << "sent back";
    EXPECT_NE(main->spinTime, 0.0f) << "a hit from the front turns the boat away either way";
    // An elastic bounce keeps the speed; a still hull takes it as a wall does (less than half).
    const float afterDrag = 6.0f * (1.0f - kFrame / (std::sqrt(6.0f) * 0.5f));
    if (c.underWay) {
      EXPECT_NEAR(-boat->velocity.z, afterDrag * 0.99f, 0.05f);
    } else {
      EXPECT_LT(-boat->velocity.z, 0.5f * afterDrag);
    }
    opponent->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

}  // namespace
