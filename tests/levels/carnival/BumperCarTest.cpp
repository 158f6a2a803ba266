// The bumper car: its controls, steering, throttle, crashes, the pad and the camera it
// borrows, and the speedometer's needle.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "BumperTestSupport.h"
#include "levels/carnival/bumpoff/BumperCarHud.h"
#include "levels/carnival/bumpoff/BumperTargetMain.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "world/CollidableNode.h"

namespace {

using bumper_test::BumperFixture;
using bumper_test::kCarRadius;

constexpr float kDt = 1.0f / 30.0f;
constexpr float kPi = std::numbers::pi_v<float>;

// Turns +z by the rotation and reads the angle of the result in the ground plane, so 0 is facing
// +z and a positive angle leans toward +x. Any tilt up or down drops out, since y is not used.
float Yaw(const Quaternion& q) {
  const Vector3 f = q.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  return std::atan2(f.x, f.z);
}

// Both helpers are pure functions of the controls, so the tables need no scene, car or hero.
TEST(BumperCarControls, TriggersAndKeysInTheirOrderOfPrecedence) {
  struct Row {
    int32_t left;
    int32_t right;
    bool keyboard;
    bool forward;
    bool backward;
    float expected;
  };
  // A trigger's range of 0 to 255 maps to a throttle of 0 to 1: 51 / 255 = 0.2 and 102 / 255 =
  // 0.4, negated for the left one. A key always counts as full throttle.
  const Row rows[] = {
      {0, 255, false, false, false, 1.0f},
      {0, 51, false, false, false, 0.2f},
      // Both triggers: the left one (reverse) wins.
      {102, 255, false, false, false, -0.4f},
      {255, 0, false, false, false, -1.0f},
      // The keys count only on the keyboard; forward wins over backward; a key overrides the triggers.
      {0, 51, false, true, false, 0.2f},
      {255, 0, true, true, true, 1.0f},
      {0, 255, true, false, true, -1.0f},
      {0, 51, true, false, false, 0.2f},
  };
  for (const Row& row : rows) {
    BumperCarControls c;
    c.leftTrigger = row.left;
    c.rightTrigger = row.right;
    c.keyboard = row.keyboard;
    c.keyForward = row.forward;
    c.keyBackward = row.backward;
    EXPECT_NEAR(BumperCarMain::ThrottleInput(c), row.expected, 1e-6f)
        << row.left << " " << row.right << " " << row.keyboard << row.forward << row.backward;
  }

  struct SteerRow {
    bool keyboard;
    bool left;
    bool right;
    float expected;
  };
  // The stick stays at 0.5 in each row. Off the keyboard the keys change nothing; on it the left
  // key wins when both are down, and with neither down the stick still counts.
  const SteerRow steerRows[] = {
      {false, true, true, 0.5f}, {true, true, true, -1.0f}, {true, false, true, 1.0f}, {true, false, false, 0.5f}};
  for (const SteerRow& row : steerRows) {
    BumperCarControls c;
    c.stickX = 0.5f;
    c.keyboard = row.keyboard;
    c.keyLeft = row.left;
    c.keyRight = row.right;
    // An exact comparison holds here because the result is either the stick's own value or a full
    // -1 or 1, with no arithmetic in between.
    EXPECT_EQ(BumperCarMain::SteerInput(c), row.expected) << row.keyboard << row.left << row.right;
  }
}

TEST(BumperCarHudNeedle, TurnsWithTheSpeedAndStopsAtFullScale) {
  struct Row {
    float speed;
    float full;
    float expected;
  };
  // The needle sweeps 1.1 pi from its rest at -0.05 pi. Half of full scale gives -0.05 pi + 0.55
  // pi = 0.5 pi, and a speed of 20 stops at the same 1.05 pi as 8.5. A full scale of zero leaves
  // the needle at rest instead of dividing by it.
  const Row rows[] = {
      {0.0f, 8.5f, -0.05f * kPi}, {4.25f, 8.5f, 0.5f * kPi}, {8.5f, 8.5f, 1.05f * kPi},
      {20.0f, 8.5f, 1.05f * kPi}, {3.0f, 0.0f, -0.05f * kPi},
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(BumperCarHud::NeedleAngle(row.speed, row.full), row.expected, 1e-5f) << row.speed << " / " << row.full;
  }
  // The HUD works without a scene here: LateUpdate alone must carry the speed into the needle's
  // rotation and place the dial.
  BumperCarHud hud;
  hud.fullScaleSpeed = 8.5f;
  hud.speed = 30.0f;
  hud.LateUpdate();
  EXPECT_NEAR(hud.needleSprite.rotation, 1.05f * kPi, 1e-5f);
  EXPECT_EQ(hud.dialSprite.x, 1500);
  EXPECT_EQ(hud.dialSprite.y, 843);
  EXPECT_TRUE(hud.needleSprite.centred);
}

class BumperCar : public BumperFixture {};

TEST_F(BumperCar, BoardingSeatsTheHeroAndLeavingPutsHimAtThePad) {
  MakeCar(Vector3(1.0f, 0.0f, 2.0f));
  Critter* pad = MakePad();
  // A value unlike the 5.0 that boarding sets, so the check after leaving shows that the camera's
  // earlier setting came back and not some fixed default.
  heroCamera->speedScale = 1.5f;
  EXPECT_TRUE(carMain->IsActivatable());
  EXPECT_NEAR(car->GetRadius(), kCarRadius, 1e-6f) << "the radius is halved only on entering state 0";
  // Boards through the activation path, where the other tests send the board message through
  // Board().
  carMain->Activate();
  EXPECT_EQ(carMain->state, BumperCarMain::kStateIdle);
  EXPECT_FALSE(carMain->IsActivatable());
  EXPECT_EQ(hero->fields.vehicle, "bumpercar");
  EXPECT_FALSE(hero->TestFlags(CollidableNode::kFlagCollidable));
  EXPECT_TRUE(pad->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_NE(carMain->GetHud(), nullptr);
  // Full scale is the tuned top speed, which the fixture sets to 8.5, so the needle reaches its
  // stop just as the car reaches its cap.
  EXPECT_NEAR(carMain->GetHud()->fullScaleSpeed, 8.5f, 1e-6f);
  EXPECT_EQ(heroCamera->speedScale, 5.0f);
  EXPECT_FALSE(heroCamera->recentreAllowed);
  EXPECT_NEAR(heroCamera->orbitRadius, 6.0f, 1e-4f) << "eased in over 3 s: the target";

  // Leaving has to undo each thing boarding changed: the vehicle name, the collision flag, the
  // HUD, the camera settings and the hidden pad.
  carMain->LeaveCar();
  EXPECT_EQ(carMain->state, BumperCarMain::kStateEmpty);
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_TRUE(hero->TestFlags(CollidableNode::kFlagCollidable)) << "on foot he collides again";
  EXPECT_EQ(carMain->GetHud(), nullptr);
  EXPECT_EQ(heroCamera->speedScale, 1.5f);
  EXPECT_TRUE(heroCamera->recentreAllowed);
  EXPECT_FALSE(pad->TestFlags(TorvaSceneNode::kFlagHidden));
  // The empty car is half as wide, 0.25, yet the pad's distance below is still measured with the
  // full radius: 1.5 * 0.5 = 0.75.
  EXPECT_NEAR(car->GetRadius(), kCarRadius * 0.5f, 1e-6f);
  // Nothing in the way: the pad stands 45 degrees off the car's facing, 1.5 radii out.
  const Vector3 d = pad->GetWorldPosition() - car->GetWorldPosition();
  EXPECT_NEAR(std::hypot(d.x, d.z), 1.5f * kCarRadius, 1e-3f);
  // The car faces +z, so the world angle of the offset is also its angle off the car's facing.
  EXPECT_NEAR(std::atan2(d.x, d.z), kPi * 0.25f, 1e-3f);
  // The hero is set down on the pad itself, so the two positions must agree to within a thousandth
  // of a unit.
  const Vector3 h = hero->GetWorldPosition() - pad->GetWorldPosition();
  EXPECT_LT(h.LengthSquared(), 1e-6f);
}

TEST_F(BumperCar, WithoutItsPadOrTheHeroCameraTheCarStillBoardsAndLeavesHimBesideIt) {
  MakeCar(Vector3(1.0f, 0.0f, 2.0f));
  // This also nulls the fixture's heroCamera pointer, so nothing below may read through it.
  RemoveHeroCamera();
  Board();
  EXPECT_EQ(carMain->state, BumperCarMain::kStateIdle);
  EXPECT_EQ(hero->fields.vehicle, "bumpercar");
  carMain->LeaveCar();
  EXPECT_EQ(carMain->state, BumperCarMain::kStateEmpty);
  const Vector3 d = hero->GetWorldPosition() - car->GetWorldPosition();
  EXPECT_NEAR(std::hypot(d.x, d.z), 1.5f * kCarRadius, 1e-3f) << "beside the car, where a pad would go";
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  // A pad name that finds no critter is as good as none.
  carMain->activatorName = "nosuchpad";
  Board();
  carMain->LeaveCar();
  EXPECT_EQ(carMain->state, BumperCarMain::kStateEmpty);
}

TEST_F(BumperCar, ThePadGoesToTheFirstFreeDirectionRoundTheCar) {
  // A wall at x = 0.5 beside the car's front-right blocks the first two tries (45 and 90
  // degrees off the facing); the third (135 degrees) is free.
  BspBuilder builder;
  // With the pad 0.75 out, the tries land at (0.53, 0.53), (0.75, 0) and (0.53, -0.53) in x and z.
  // The wall spans z from -0.2 to 3, so the first two lie beyond it while the third passes its end
  // about 0.3 away.
  collision_test::AddQuad(builder, {0.5f, -1.0f, -0.2f}, {0.5f, -1.0f, 3.0f}, {0.5f, 2.0f, 3.0f}, {0.5f, 2.0f, -0.2f}, 1);
  SetWorld(collision_test::LoadTree(builder));
  // The probes are spheres of the hero's radius.
  hero->SetRadius(0.1f);
  MakeCar();
  Critter* pad = MakePad();
  // Called directly, without a ride, so the pad's move from its start at (5, 0, 5) comes from the
  // placement alone.
  carMain->PlaceActivator();
  const Vector3 d = pad->GetWorldPosition() - car->GetWorldPosition();
  EXPECT_NEAR(std::atan2(d.x, d.z), kPi * 0.75f, 1e-3f);
  EXPECT_NEAR(std::hypot(d.x, d.z), 1.5f * kCarRadius, 1e-3f);
  EXPECT_FALSE(pad->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(BumperCar, OnlyTheFirstRideShowsTheInstructions) {
  MakeCar();
  Board();
  carMain->LeaveCar();
  Board();
  // The interface records each line the game shows, so a second showing on the second ride would
  // make this two.
  ASSERT_EQ(ui.lines.size(), 1u);
  EXPECT_EQ(ui.lines[0], "bcboinstructions");
}

TEST_F(BumperCar, SteeringIsNilAtRestThenGrowsWithTheSpeedUpToOneUnitASecond) {
  MakeCar();
  Board();
  for (float speed : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 8.0f}) {
    // Heading, state and position start afresh for each speed, so the yaw read below is the turn
    // of a single step.
    carMain->heading = Quaternion();
    carMain->state = BumperCarMain::kStateIdle;
    car->SetWorldPosition(Vector3());
    car->velocity = Vector3(0.0f, 0.0f, speed);
    BumperCarControls c;
    c.stickX = 1.0f;
    carMain->Drive(c, kDt);
    // The factor is the speed held to at most 1, and 3.0 is the fixture's turn rate. At 0.5 one
    // step turns 0.5 * 0.99 * 3 / 30 = 0.0495 radians; at 2 and at 8 it turns the same 0.099.
    const float expected = std::min(1.0f, speed) * 0.99f * 3.0f * kDt;
    // Only the size of the turn is checked; which way the stick turns the car is not pinned down
    // here.
    EXPECT_NEAR(std::fabs(Yaw(carMain->heading)), expected, 1e-5f) << "at " << speed;
    EXPECT_EQ(carMain->state, BumperCarMain::kStateIdle) << "steering alone is no input";
  }
}

TEST_F(BumperCar, ReleasedThrottleFallsAtTwoAndAHalfAndIdlesOnlyAtExactlyZero) {
  // The fixture turns gravity off. This test needs it, together with the floor, because drag acts
  // only on a car that stands on the ground. TearDown puts the old value back.
  GetGlobals().systemGravity = 9.8f;
  MakeCar();
  Floor();
  Board();
  BumperCarControls go;
  go.rightTrigger = 255;
  // Thirty steps make one second of full throttle, enough to build up speed for the coasting part.
  for (int i = 0; i < 30; ++i) carMain->Drive(go, kDt);
  EXPECT_EQ(carMain->state, BumperCarMain::kStateDriving);
  EXPECT_EQ(carMain->throttle, 1.0f);
  const float moving = car->velocity.z;
  EXPECT_GT(moving, 1.0f);
  const BumperCarControls none;
  int frames = 0;
  // The limit of 100 frames makes a throttle that fails to reach zero a failed check instead of an
  // endless loop.
  while (carMain->state == BumperCarMain::kStateDriving && frames < 100) {
    const float before = carMain->throttle;
    carMain->Drive(none, kDt);
    ++frames;
    // The step that reaches zero is left out, because the throttle stops at 0 and that last drop
    // may be shorter than 2.5 / 30 = 0.083.
    if (carMain->state == BumperCarMain::kStateDriving) {
      EXPECT_NEAR(before - carMain->throttle, 2.5f * kDt, 1e-5f);
      EXPECT_GT(carMain->throttle, 0.0f);
    }
  }
  EXPECT_EQ(carMain->throttle, 0.0f);
  EXPECT_EQ(carMain->state, BumperCarMain::kStateIdle);
  EXPECT_GE(frames, 12);
  EXPECT_LE(frames, 13) << "1 / (2.5 / 30), give or take the rounding of the steps";
  // Rolling on under drag: 2 units a second less each second.
  EXPECT_GT(car->velocity.z, 0.0f);
  // Twelve frames are 0.4 s, so drag takes about 0.8 off the speed.
  EXPECT_NEAR(car->velocity.z, moving - 2.0f * frames * kDt, 0.05f);
}

TEST_F(BumperCar, TheSpeedCapHoldsOnlyWithInput) {
  MakeCar();
  Board();
  // Well above the cap of 8.5, as after a push. The first step has no input and must leave it
  // alone; the second, with throttle, must cut it to the cap at once.
  car->velocity = Vector3(0.0f, 0.0f, 12.0f);
  carMain->Drive(BumperCarControls(), kDt);
  EXPECT_NEAR(car->velocity.z, 12.0f, 1e-4f) << "pushed faster, it keeps its speed (no drag in the air)";
  BumperCarControls go;
  go.rightTrigger = 255;
  carMain->Drive(go, kDt);
  EXPECT_NEAR(std::hypot(car->velocity.x, car->velocity.z), 8.5f, 1e-3f);
}

TEST_F(BumperCar, ARamThrowsTheHeroOutOnlyWithThrottleAboveZero) {
  struct Row {
    float throttle;
    int32_t crash;
  };
  // The row at exactly 0 fixes the boundary: a standing throttle counts as a crash backwards, the
  // same as reversing.
  for (const Row row : {Row{0.5f, BumperCarMain::kStateCrashForward}, Row{0.0f, BumperCarMain::kStateCrashBack},
                        Row{-0.5f, BumperCarMain::kStateCrashBack}}) {
    SCOPED_TRACE(row.throttle);
    // Each pass builds its own car and target, since a crash changes the car's flags, facing and
    // rider.
    MakeCar(Vector3(0.0f, 0.0f, 0.0f));
    auto* target = Make<BumperTargetMain>("target01", Vector3(0.0f, 0.0f, 8.0f));
    Board();
    carMain->throttle = row.throttle;
    carMain->HandleMessage(nullptr, BumperCarMain::kMessageBumped, 0);
    EXPECT_EQ(carMain->state, row.crash);
    if (row.crash == BumperCarMain::kStateCrashForward) {
      EXPECT_TRUE(hero->fields.vehicle.empty());
      EXPECT_TRUE(car->TestFlags(TorvaSceneNode::kFlagHidden));
      EXPECT_FALSE(car->TestFlags(CollidableNode::kFlagCollidable));
      EXPECT_NE(dynamic_cast<TaddoThrownFromCar*>(hero->GetScript()), nullptr);
      // The car stands at the origin facing +z, so the velocity and position below read directly
      // as forward and up: thrown at 3 forward and 1.75 up, from 1 ahead of the car and 0.6 above
      // it.
      EXPECT_NEAR(hero->velocity.x, 0.0f, 1e-5f);
      EXPECT_NEAR(hero->velocity.y, 1.75f, 1e-5f);
      EXPECT_NEAR(hero->velocity.z, 3.0f, 1e-5f);
      EXPECT_NEAR(hero->GetWorldPosition().z, 1.0f, 1e-5f);
      EXPECT_NEAR(hero->GetWorldPosition().y, 0.6f, 1e-5f);
      EXPECT_TRUE(target->armed) << "the flight arms the targets";
      // At the clip's end the car, turned around, stands empty.
      Run(1.0f, {carMain});
      EXPECT_EQ(carMain->state, BumperCarMain::kStateEmpty);
      EXPECT_FALSE(car->TestFlags(TorvaSceneNode::kFlagHidden));
      EXPECT_TRUE(car->TestFlags(CollidableNode::kFlagCollidable));
      EXPECT_NEAR(car->GetForwardVector().z, -1.0f, 1e-4f);
      hero->GetScript()->Kill();
      EXPECT_FALSE(target->armed) << "the flight's end disarms them";
    } else {
      EXPECT_EQ(hero->fields.vehicle, "bumpercar");
      EXPECT_FALSE(target->armed);
      Run(1.0f, {carMain});
      EXPECT_EQ(carMain->state, BumperCarMain::kStateIdle) << "back to idle with the hero still in";
    }
    // After a backward crash the hero is still in the car, so his scripts and vehicle name are
    // cleared before the car goes. The names leave the manager before the nodes are destroyed, and
    // the next pass registers them again.
    hero->PopScriptsToBase();
    hero->SetVehicleName("");
    manager.RemoveCrittersByPrefix("target01");
    manager.RemoveCrittersByPrefix("bumpercar");
    car->Destroy();
    target->GetNode()->Destroy();
  }
}

TEST_F(BumperCar, AKillSurfaceResetsTheCarOnlyWhileDriving) {
  MakeCar(Vector3(1.0f, 0.0f, 1.0f));
  Board();
  RefHandle<CollisionHit> hit = MakeEmptyHit();
  hit->flags = BumperCarMain::kKillSurface;
  // The plane is level, like any flat floor, so it is the surface flag and not the slope that
  // sends the car home.
  hit->plane = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
  car->SetWorldPosition(Vector3(4.0f, 0.0f, 4.0f));
  carMain->OnCollision(0, nullptr, hit.Get());
  EXPECT_EQ(carMain->state, BumperCarMain::kStateIdle) << "idle: nothing";
  EXPECT_EQ(hero->fields.vehicle, "bumpercar");
  // The state is set by hand so that the same hit at the same place is reported twice with nothing
  // else changed.
  carMain->state = BumperCarMain::kStateDriving;
  carMain->OnCollision(0, nullptr, hit.Get());
  EXPECT_EQ(carMain->state, BumperCarMain::kStateEmpty);
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_NEAR(car->GetWorldPosition().x, 1.0f, 1e-5f) << "back home";
}

TEST_F(BumperCar, FloorsTakeTheVelocityIntoThemAndWallsBumpAtMostEveryThirdOfASecond) {
  MakeCar();
  Board();
  RefHandle<CollisionHit> hit = MakeEmptyHit();
  hit->flags = 1;
  // A slope of 30 degrees is floor under the 40-degree limit.
  const float s = std::sin(kPi / 6.0f);
  const float c = std::cos(kPi / 6.0f);
  hit->plane = Vector4(0.0f, c, -s, 0.0f);
  car->velocity = Vector3(0.0f, -1.0f, 2.0f);
  carMain->OnCollision(0, nullptr, hit.Get());
  // The velocity ran into the slope, with -0.87 - 1.0 = -1.87 along the normal. That part must be
  // gone, leaving the car moving along the surface.
  EXPECT_NEAR(car->velocity.Dot(Vector3(0.0f, c, -s)), 0.0f, 1e-5f);
  // A report that names another node is not the car's own move.
  const Vector3 kept = car->velocity;
  // The timer counts up from the last bump, and a bump sets it to 0. At 1.0 a new bump is due, so
  // an unchanged timer shows that the report was ignored.
  carMain->bumpSoundTimer = 1.0f;
  hit->plane = Vector4(0.0f, 0.0f, -1.0f, 0.0f);
  carMain->OnCollision(0, hero, hit.Get());
  EXPECT_EQ(carMain->bumpSoundTimer, 1.0f);
  // 50 degrees is a wall: the bump, then none until 0.3 s have passed.
  hit->plane = Vector4(0.0f, std::cos(kPi * 50.0f / 180.0f), -std::sin(kPi * 50.0f / 180.0f), 0.0f);
  carMain->OnCollision(0, nullptr, hit.Get());
  EXPECT_EQ(carMain->bumpSoundTimer, 0.0f);
  EXPECT_NEAR(car->velocity.z, kept.z, 1e-6f) << "a wall leaves the velocity to the move";
  // Exactly 0.3 is still too early: the timer has to be past it, and a refused bump does not
  // restart the wait.
  carMain->bumpSoundTimer = 0.3f;
  carMain->OnCollision(0, nullptr, hit.Get());
  EXPECT_EQ(carMain->bumpSoundTimer, 0.3f);
}

TEST_F(BumperCar, LiftedAboveItsHomeItDropsBackAndTheHeroRidesAlong) {
  MakeCar(Vector3(0.0f, 1.0f, 0.0f));
  Board();
  car->SetWorldPosition(Vector3(2.0f, 1.6f, 0.0f));
  car->velocity = Vector3(1.0f, 0.0f, 0.0f);
  // There is neither gravity nor a floor here, so the drop from 1.6 to the home height of 1.0 is
  // made by Drive itself, within one step.
  carMain->Drive(BumperCarControls(), kDt);
  EXPECT_NEAR(car->GetWorldPosition().y, 1.0f, 1e-5f);
  // The hero sits at the car's own position, so he must have been moved after the height was
  // corrected.
  const Vector3 d = hero->GetWorldPosition() - car->GetWorldPosition();
  EXPECT_LT(d.LengthSquared(), 1e-8f);
}

TEST_F(BumperCar, ThePickUpButtonTakesTheHeroOutAndTheLegsKillHimInTheCar) {
  MakeCar();
  Board();
  BumperCarControls leave;
  leave.leavePressed = true;
  carMain->Drive(leave, kDt);
  EXPECT_EQ(carMain->state, BumperCarMain::kStateEmpty);
  EXPECT_TRUE(hero->fields.vehicle.empty());

  // Leaving emptied the car, so the hero has to board again before the hit can find him in it.
  Board();
  hero->maxHealth = 3;
  hero->health = 3;
  hero->invincibilityTime = 1.0f;
  carMain->HandleMessage(nullptr, BumperCarMain::kMessageHit, 0);
  EXPECT_EQ(hero->health, 3) << "still invulnerable from an earlier hit";
  hero->invincibilityTime = 0.0f;
  carMain->HandleMessage(nullptr, BumperCarMain::kMessageHit, 0);
  // One hit takes all three points of health, and it also empties the car.
  EXPECT_EQ(hero->health, 0);
  EXPECT_EQ(carMain->state, BumperCarMain::kStateEmpty);
  EXPECT_TRUE(hero->fields.vehicle.empty());
}

}  // namespace
