/*
 * Flies a plane and its camera step by step and checks speed, bank, wall contacts, crashes,
 * respawn and engine sound. The shared fixture sets the global flight values, gives the hero 10
 * health, and attaches the script that moves the plane. Tests then call that script directly, send
 * it messages or let the clock run. A wall contact either costs health from the damage table or
 * crashes and parks the plane. Because the flight values are global, they are put back after each
 * test.
 */
#include "shared/AirplaneMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SwitchTestSupport.h"
#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "foundation/TextData.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundNode.h"
#include "world/CollideTestSupport.h"
#include "world/CollisionTestHelpers.h"

namespace {

constexpr float kAirplanePi = 3.14159265358979f;

// The hero, manager, scene and clock come from the base fixture, so its SetUp runs before anything
// here and its TearDown runs last.
class AirplaneTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    Globals& g = GetGlobals();
    // The order here must match the pointer list in TearDown entry by entry, or a value would be
    // restored into the wrong global.
    saved_ = {g.airplaneAccel,       g.airplaneSpeedMax, g.airplaneSpeedMin,
              g.airplaneRollRate,    g.airplaneBankRate, g.airplaneBankMax,
              g.airplaneYawRate,     g.airplanePitchRate, g.airplaneWallRecoverTurnRate,
              g.airplaneWallRecoverTurnTime, g.airplaneDeathAngle};
    // Expected results below are worked out from these values, so changing one means reworking
    // them: a bank rate of 3, for example, gives the 0.3 reached after 0.1 s.
    g.airplaneAccel = 64.0f;
    g.airplaneSpeedMax = 24.0f;
    g.airplaneSpeedMin = 4.0f;
    g.airplaneRollRate = 3.0f;
    g.airplaneBankRate = 3.0f;
    g.airplaneBankMax = 1.0f;
    g.airplaneYawRate = 1.0f;
    g.airplanePitchRate = 2.0f;
    g.airplaneWallRecoverTurnRate = 4.0f;
    g.airplaneWallRecoverTurnTime = 0.1f;
    g.airplaneDeathAngle = 45.0f;
    hero->health = 10;
    hero->maxHealth = 10;
    // A bump costs 2 of the 10 health, hence the 8 and 6 expected after one and two counted bumps.
    LoadDamage("damage = 2;");
    plane = new Airplane();
    // The hero's vehicle field and the camera's target both refer to the plane by this name.
    plane->SetName("plane");
    plane->SetRadius(0.25f);
    plane->SetHeight(0.5f);
    Scene().AddNode(plane, 0);
    manager.RegisterCritter("plane", plane);
    main = new AirplaneMain(plane);
    plane->AttachScript(main);
  }

  void TearDown() override {
    Globals& g = GetGlobals();
    float* rows[] = {&g.airplaneAccel,       &g.airplaneSpeedMax, &g.airplaneSpeedMin,
                     &g.airplaneRollRate,    &g.airplaneBankRate, &g.airplaneBankMax,
                     &g.airplaneYawRate,     &g.airplanePitchRate, &g.airplaneWallRecoverTurnRate,
                     &g.airplaneWallRecoverTurnTime, &g.airplaneDeathAngle};
    for (size_t i = 0; i < saved_.size(); ++i) *rows[i] = saved_[i];
    SwitchFixture::TearDown();
  }

  // The ("airplane", "bump") record's body; empty for no record.
  void LoadDamage(const std::string& bump) {
    // With no bump given, the airplane record still exists and lacks just its bump entry, so the
    // text loads and the lookup of the bump is what fails.
    const std::string text = bump.empty() ? "[test] { [airplane] { startHealth = 1; } }"
                                          : "[test] { [airplane] { [bump] { " + bump + " } } }";
    const std::unique_ptr<TextData> file = TextData::CreateFromText(text, "damage");
    ASSERT_TRUE(file->IsLoaded());
    // Cleared first so that the bump record loaded by SetUp cannot survive into a test that wants
    // none.
    manager.GetDamageTable().Clear();
    manager.LoadDamageTable(*file, "test");
  }

  // A wall across z = 1 facing -z, with the plane before it moving at it.
  void WallAhead() {
    BspBuilder builder;
    collision_test::AddQuad(builder, {-5, -5, 1}, {-5, 5, 1}, {5, 5, 1}, {5, -5, 1}, 1);
    SetWorld(collision_test::LoadTree(builder));
  }

  Airplane* plane = nullptr;
  AirplaneMain* main = nullptr;

 private:
  std::array<float, 11> saved_{};
};

// Nose turned about Y from straight at the wall; the wall's normal is -z.
TEST_F(AirplaneTest, OnlyAWallMetBeyondTheDeathAngleCrashesThePlane) {
  // The velocity is straight at the wall in each case and only the nose turns, so the outcome
  // depends on the plane's rotation. A nose less than the death angle away from head-on crashes:
  // 44.9 against 45 does, while exactly 45 only bumps.
  WallAhead();
  struct Case {
    float deathAngle;
    float degrees;
    bool crash;
  };
  const Case cases[] = {{45.0f, 0.0f, true},   {45.0f, 30.0f, true},  {45.0f, 44.9f, true}, {45.0f, 45.0f, false},
                        {45.0f, 60.0f, false}, {45.0f, 89.0f, false},
                        // A death angle of 0 puts the limit exactly on a head-on hit: it only bumps.
                        {0.0f, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees against " << c.deathAngle);
    GetGlobals().airplaneDeathAngle = c.deathAngle;
    hero->health = 10;
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // Forgets the previous case's bump, which would otherwise fall within the one-second limit and
    // keep this one from costing health.
    main->lastBumpTime = -1.0f;
    main->state = AirplaneMain::kStateFlying;
    plane->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    plane->SetWorldPosition(Vector3());
    plane->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), c.degrees * kAirplanePi / 180.0f));
    plane->velocity = Vector3(0.0f, 0.0f, 4.0f);
    // The move asks for 4 x 0.5 = 2 units towards a wall 1 unit away, so it must meet the wall,
    // and the returned count of contacts is 1.
    EXPECT_EQ(main->Move(0.5f), 1);
    // A bump takes the table's 2 from 10, while a crash takes everything.
    EXPECT_EQ(hero->health, c.crash ? 0 : 8);
    EXPECT_EQ(main->state, c.crash ? AirplaneMain::kStateParked : AirplaneMain::kStateFlying);
    EXPECT_EQ(plane->TestFlags(TorvaSceneNode::kFlagHidden), c.crash);
    // Knocked back off the wall either way.
    EXPECT_LT(plane->velocity.z, 0.0f);
    // The centre has to stay a radius of 0.25 short of the wall at z = 1, with 0.01 allowed for
    // the gap the collision leaves.
    EXPECT_LT(plane->GetWorldPosition().z, 1.0f - 0.25f + 0.01f);
  }
}

TEST_F(AirplaneTest, WallBumpsCostHealthAtMostOnceASecond) {
  main->HandleMessage(nullptr, AirplaneMain::kMessageBump, 0);
  EXPECT_EQ(hero->health, 8);
  Run(0.5f, {});
  main->HandleMessage(nullptr, AirplaneMain::kMessageBump, 0);
  EXPECT_EQ(hero->health, 8);
  Run(0.5f, {});
  // This is a full second after the first bump but half a second after the ignored one, so the
  // limit must count from the last bump that cost health.
  main->HandleMessage(nullptr, AirplaneMain::kMessageBump, 0);
  EXPECT_EQ(hero->health, 6);
  // Harmless walls while crashes are off.
  main->crashEnabled = false;
  // Waits longer than the one-second limit, so that only the disabled crashes can explain the
  // unchanged health.
  Run(1.5f, {});
  main->HandleMessage(nullptr, AirplaneMain::kMessageBump, 0);
  EXPECT_EQ(hero->health, 6);
}

TEST_F(AirplaneTest, ABumpWithoutADamageRecordTakesAllHealthAndCrashes) {
  LoadDamage("");
  // Set to flying so that ending up parked shows the crash really ran.
  main->state = AirplaneMain::kStateFlying;
  main->HandleMessage(nullptr, AirplaneMain::kMessageBump, 0);
  EXPECT_EQ(hero->health, 0) << "a missing record never heals";
  EXPECT_EQ(main->state, AirplaneMain::kStateParked);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(AirplaneTest, TheCrashTimerEndsTheFlightAndRespawnsTheHero) {
  // A home away from the origin makes the plane's return at the end visible.
  plane->homePosition = Vector3(5.0f, 0.0f, 5.0f);
  main->HandleMessage(nullptr, AirplaneMain::kMessageTakeOff, 0);
  EXPECT_EQ(main->state, AirplaneMain::kStateStarting);
  EXPECT_EQ(hero->fields.vehicle, "plane");
  EXPECT_FALSE(main->IsActivatable());
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  // The start ends when its sound does, so the test reports the sound as finished instead of
  // waiting for it.
  main->OnSoundFinished("planestart");
  EXPECT_EQ(main->state, AirplaneMain::kStateFlying);
  main->Crash();
  // The two runs bracket the crash timer: nothing has ended after 0.9 s, and everything has after
  // 1.1 s in total.
  Run(0.9f, {});
  EXPECT_EQ(hero->fields.vehicle, "plane");
  Run(0.2f, {});
  EXPECT_EQ(hero->fields.vehicle, "");
  EXPECT_TRUE(main->IsActivatable());
  EXPECT_TRUE(hero->fields.respawnPending);
  EXPECT_TRUE(hero->fields.respawnAllowed);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(plane->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(plane->GetWorldPosition(), Vector3(5.0f, 0.0f, 5.0f));
}

TEST_F(AirplaneTest, ThrottleSetsTheSpeedBetweenItsLimitsAtItsAcceleration) {
  // At an acceleration of 64, one step of 1/64 s changes the speed by exactly 1, and both numbers
  // are powers of two, so the sums carry no rounding error.
  const float dt = 1.0f / 64.0f;
  FlightInput idle;
  main->Fly(idle, dt);
  EXPECT_FLOAT_EQ(main->speed, 1.0f);
  // From 1, three of these steps reach the least speed of 4 and the other seven must hold it.
  for (int i = 0; i < 10; ++i) main->Fly(idle, dt);
  EXPECT_FLOAT_EQ(main->speed, 4.0f) << "released, it slows to its least speed, never to a stop";
  FlightInput full;
  full.throttle = 1.0f;
  // Nineteen steps lead from 4 to 23, so the twentieth is the one that reaches the limit.
  for (int i = 0; i < 19; ++i) main->Fly(full, dt);
  EXPECT_LT(main->speed, 24.0f);
  main->Fly(full, dt);
  EXPECT_FLOAT_EQ(main->speed, 24.0f) << "(24 - 4) / 64 s";
  main->Fly(full, dt);
  EXPECT_FLOAT_EQ(main->speed, 24.0f);
  // It flew straight along its flight orientation, and the hero rode along.
  EXPECT_GT(plane->GetWorldPosition().z, 0.0f);
  EXPECT_EQ(hero->GetWorldPosition(), plane->GetWorldPosition());
}

TEST_F(AirplaneTest, TheBankEasesInNearItsTargetAndMovesFastFarFromIt) {
  FlightInput left;
  left.lx = -1.0f;
  // Far from the target (1): the full rate, 3 a second.
  main->Fly(left, 0.1f);
  // The gap of 1 would give 32 x 1, which is capped at a factor of 1, so the bank moves 3 x 0.1 =
  // 0.3. Steering left banks in the positive direction.
  EXPECT_NEAR(main->bank, 0.3f, 1e-5f);
  // Near it: k = 32 x 0.05^2 = 0.08.
  main->bank = 0.95f;
  main->Fly(left, 0.1f);
  // The full step of 0.3 shrinks by the factor to 0.024, which gives 0.974.
  EXPECT_NEAR(main->bank, 0.95f + 0.08f * 0.3f, 1e-5f);
  // The least rate, 0.01, still arrives and stops at the target.
  main->bank = 0.999f;
  main->Fly(left, 1.0f);
  // With 0.001 left, 32 x 0.001^2 is far under the least factor of 0.01. The step is then 0.01 x 3
  // x 1 s = 0.03, more than the gap, so the bank must be clamped to its target instead of passing
  // it.
  EXPECT_FLOAT_EQ(main->bank, 1.0f);
}

TEST_F(AirplaneTest, AFrameOfManyContactsStopsAfterTheEighth) {
  // A box just larger than the plane, its faces looking in.
  BspBuilder builder;
  // Half the box's edge, only 0.05 more than the plane's radius of 0.25, so the plane meets a wall
  // almost at once whichever way it goes.
  const float h = 0.3f;
  const Vector3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h},
                        {-h, -h, h},  {h, -h, h},  {-h, h, h},  {h, h, h}};
  collision_test::AddQuad(builder, p[0], p[2], p[6], p[4], 1);
  collision_test::AddQuad(builder, p[1], p[5], p[7], p[3], 1);
  collision_test::AddQuad(builder, p[0], p[4], p[5], p[1], 1);
  collision_test::AddQuad(builder, p[2], p[3], p[7], p[6], 1);
  collision_test::AddQuad(builder, p[0], p[1], p[3], p[2], 1);
  collision_test::AddQuad(builder, p[4], p[6], p[7], p[5], 1);
  SetWorld(collision_test::LoadTree(builder));
  // A crash would end the flight on a wall hit, and this test needs the contacts to go on.
  main->crashEnabled = false;
  // One second at this speed covers many times the box's size, so the motion is never used up and
  // the pass limit alone ends the loop.
  plane->velocity = Vector3(40.0f, 31.0f, 57.0f);
  EXPECT_EQ(main->Move(1.0f), AirplaneMain::kMaxMovePasses);
  const Vector3 at = plane->GetWorldPosition();
  for (float c : {at.x, at.y, at.z}) {
    EXPECT_TRUE(std::isfinite(c));
    // Stopping early must not leave the plane outside the box, even though much of its motion was
    // still to come.
    EXPECT_LE(std::fabs(c), h);
  }
}

TEST_F(AirplaneTest, AHeadOnHitLeavesNoRecoveryTurn) {
  WallAhead();
  main->crashEnabled = false;
  plane->velocity = Vector3(0.0f, 0.0f, 4.0f);
  EXPECT_EQ(main->Move(0.5f), 1);
  // The velocity is parallel to the wall's normal, so their cross product is zero and cannot be
  // normalised into a turning axis.
  EXPECT_EQ(main->recoveryTime, 0.0f) << "v x n has no direction";
  FlightInput idle;
  main->Fly(idle, 1.0f / 30.0f);
  const Quaternion r = *plane->GetRotation();
  // A zero axis normalised by mistake would reach the rotation as NaN, which this catches one
  // flight step later.
  for (float c : {r.x, r.y, r.z, r.w}) EXPECT_TRUE(std::isfinite(c));

  // A glancing hit turns the plane away for the recovery time.
  plane->SetWorldPosition(Vector3());
  plane->velocity = Vector3(1.0f, 0.0f, 4.0f);
  EXPECT_EQ(main->Move(0.5f), 1);
  EXPECT_FLOAT_EQ(main->recoveryTime, 0.1f);
  // Velocity (1, 0, 4) crossed with the normal (0, 0, -1) is (0, 1, 0), so this hit does have an
  // axis: the plane turns about the vertical.
  EXPECT_NEAR(std::sqrt(main->recoveryAxis.LengthSquared()), 1.0f, 1e-5f);
}

TEST_F(AirplaneTest, ControlsKeepTheGamesInputCodes) {
  InputManager* input = engine->GetInputManager();
  ASSERT_NE(input, nullptr);
  InputDevice* pad = input->GetDevice(1);
  ASSERT_NE(pad, nullptr);
  input->SetActiveDevice(pad);
  // The trigger is a byte scaled by 255, so 51 reads as 51 / 255 = 0.2.
  pad->current.rightTrigger = 51;
  EXPECT_FLOAT_EQ(AirplaneMain::ReadInput(input).throttle, 0.2f);
  pad->current.rightTrigger = 255;
  EXPECT_FLOAT_EQ(AirplaneMain::ReadInput(input).throttle, 1.0f);

  InputDevice* keyboard = input->GetDevice(InputDevice::kKeyboardMouseIndex);
  ASSERT_NE(keyboard, nullptr);
  input->SetActiveDevice(keyboard);
  const TaddoGameOptions& keys = GetGameOptions();
  // The pad's trigger is still at 255 here, so a zero shows that the inactive device is not read.
  EXPECT_EQ(AirplaneMain::ReadInput(input).throttle, 0.0f);
  input->keyHeld[static_cast<size_t>(keys.keyHover)] = true;
  input->keyHeld[InputManager::kMouseLeftKey] = true;
  input->keyHeld[static_cast<size_t>(keys.keyForward)] = true;
  FlightInput in = AirplaneMain::ReadInput(input);
  EXPECT_EQ(in.throttle, 1.0f);
  EXPECT_EQ(in.rx, -1.0f);
  EXPECT_EQ(in.ly, 1.0f);
  input->keyHeld[InputManager::kMouseLeftKey] = false;
  input->keyHeld[InputManager::kMouseRightKey] = true;
  EXPECT_EQ(AirplaneMain::ReadInput(input).rx, 1.0f);
  input->keyHeld = {};
  input->SetActiveDevice(nullptr);
}

TEST_F(AirplaneTest, TheCameraSitsBehindAndAboveThePlaneAndIgnoresAMissingOne) {
  plane->SetWorldPosition(Vector3(1.0f, 2.0f, 3.0f));
  main->flightOrientation = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), kAirplanePi / 2.0f);
  auto* camera = new AirplaneCam();
  Scene().AddNode(camera, 0);
  camera->SetTargetPlane("plane");
  EXPECT_EQ(camera->targetName, "plane");
  const Vector3 at = camera->GetWorldPosition();
  // The quarter turn about Y points the nose along +x, so 2 units behind the plane is x = 1 - 2 =
  // -1, and the camera sits 0.75 above its height of 2.
  EXPECT_NEAR(at.x, 1.0f - 2.0f, 1e-5f);
  EXPECT_NEAR(at.y, 2.75f, 1e-5f);
  EXPECT_NEAR(at.z, 3.0f, 1e-5f);
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is compared.
  EXPECT_NEAR(std::fabs(camera->GetRotation()->Dot(main->flightOrientation)), 1.0f, 1e-6f);

  // Another name that finds no plane changes nothing; nor does a frame once the plane is gone.
  camera->SetTargetPlane("nothing");
  EXPECT_EQ(camera->targetName, "plane");
  plane->Destroy();
  // Destroyed nodes go away with the flush, so without it Follow could still find the plane.
  scene_delete_test::FlushSceneDeletes();
  camera->Follow(0.1f);
  EXPECT_EQ(camera->GetWorldPosition(), at);
}

}  // namespace

namespace {

// A solid cylinder of that name standing at the point.
class AirplaneCamTest : public AirplaneTest {
 protected:
  TorvaSceneNode* Obstacle(const std::string& name, const Vector3& at, float height, float radius) {
    auto* cylinder = new collide_test::TestCylinder();
    cylinder->SetName(name);
    cylinder->SetPosition(at);
    cylinder->SetHeight(height);
    cylinder->SetRadius(radius);
    // Height plus radius reaches at least as far as the cylinder's furthest point, so a check on
    // the bounding sphere cannot skip a real hit.
    cylinder->SetBoundingRadius(height + radius);
    cylinder->SetFlags(CollidableNode::kFlagCollidable, true, false);
    Scene().AddNode(cylinder, 0);
    return cylinder;
  }
  // The camera's height after one step with the plane at the origin facing +z.
  float CameraHeight() {
    // A new camera for each measurement keeps an earlier case's pulled-in position from affecting
    // the next one.
    auto* camera = new AirplaneCam();
    Scene().AddNode(camera, 0);
    camera->SetTargetPlane("plane");
    // A new frame, so the collision queries see the obstacles placed since the last.
    engine->BeginFrame();
    camera->Follow(1.0f / 30.0f);
    const float y = camera->GetWorldPosition().y;
    camera->Destroy();
    scene_delete_test::FlushSceneDeletes();
    return y;
  }
};

TEST_F(AirplaneCamTest, ClownMissilesNeverPushTheCameraDownAndOnlyTheRobotHeadPullsItIn) {
  EXPECT_NEAR(CameraHeight(), 0.75f, 1e-4f);
  struct Case {
    const char* name;
    Vector3 at;
    bool moves;
  };
  // With the plane at the origin, the unobstructed camera is at (0, 0.75, -2). A straight line
  // between them is at y = 0.56 where z = -1.5, close to the second pair of obstacles.
  const Case cases[] = {
      // Under the camera's place: anything but a clown missile pushes it down.
      {"ceiling", Vector3(0.0f, 0.0f, -2.0f), true},
      {"ClownMissile07", Vector3(0.0f, 0.0f, -2.0f), false},
      // Between the plane and the camera: only the robot's head pulls it in.
      {"VexmoBotHead", Vector3(0.0f, 0.45f, -1.5f), true},
      {"crate", Vector3(0.0f, 0.45f, -1.5f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TorvaSceneNode* obstacle = Obstacle(c.name, c.at, 0.1f, 0.15f);
    const float y = CameraHeight();
    if (c.moves) {
      EXPECT_LT(y, 0.7f);
    } else {
      EXPECT_NEAR(y, 0.75f, 1e-4f);
    }
    obstacle->Destroy();
    // Removed completely before the next case, or its measurement would include this obstacle too.
    scene_delete_test::FlushSceneDeletes();
  }
}

}  // namespace

namespace {

TEST_F(AirplaneTest, TheZoneLoadParksThePlaneBesideItsEmptyModel) {
  plane->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.0f));
  // Speed and state start out as in flight, so the checks below show that loading the zone resets
  // both.
  main->speed = 9.0f;
  main->state = AirplaneMain::kStateFlying;
  main->HandleMessage(nullptr, AirplaneMain::kMessageZoneLoaded, 0);
  ASSERT_NE(main->emptyPlane, nullptr);
  EXPECT_EQ(main->emptyPlane->GetParent(), plane);
  EXPECT_EQ(main->emptyPlane->GetName(), "emptyplane");
  EXPECT_TRUE(plane->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(plane->TestFlags(CollidableNode::kFlagCollidable));
  EXPECT_EQ(main->state, AirplaneMain::kStateParked);
  EXPECT_EQ(main->speed, 0.0f);
  // The answer is written through the message's pointer; the values of 9 could not pass for it if
  // nothing were written.
  Quaternion asked(9.0f, 9.0f, 9.0f, 9.0f);
  main->HandleMessage(nullptr, AirplaneMain::kMessageFlightOrientation, &asked);
  // The flight orientation is taken from the plane's own rotation, here one radian about Y, so a
  // take-off starts the way the parked plane faces.
  EXPECT_EQ(asked, *plane->GetRotation());

  // Boarding hides the empty model; the hero's respawn in the plane stops it.
  main->HandleMessage(nullptr, AirplaneMain::kMessageTakeOff, 0);
  EXPECT_FALSE(plane->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(main->emptyPlane->TestFlags(TorvaSceneNode::kFlagHidden));
  main->speed = 12.0f;
  main->HandleMessage(nullptr, AirplaneMain::kMessageHeroRespawned, 0);
  EXPECT_EQ(main->speed, 0.0f);
}

TEST_F(AirplaneTest, NothingFliesWhileTheHeroHasNoControl) {
  main->EnableUpdate();
  // Update is called directly here, so the test gives the clock its step itself.
  clock.step = switch_test::kStep;
  hero->controlEnabled = false;
  main->Update();
  EXPECT_EQ(main->speed, 0.0f);
  hero->controlEnabled = true;
  main->Update();
  // Flight builds up to its least speed even without throttle, so a single update with control is
  // enough to show it.
  EXPECT_GT(main->speed, 0.0f);
}

}  // namespace

namespace {

TEST_F(AirplaneTest, TheEngineLoopsFollowTheRightTrigger) {
  InputManager* input = engine->GetInputManager();
  InputDevice* pad = input->GetDevice(1);
  ASSERT_NE(pad, nullptr);
  input->SetActiveDevice(pad);
  // The sounds have no wave, which is enough here because only their volumes are checked.
  plane->engineLoop = new SoundNode(AssetHandle<WaveAsset>(), 0, 0.0f, 0.0f);
  plane->fastLoop = new SoundNode(AssetHandle<WaveAsset>(), 0, 0.0f, 0.0f);
  plane->AddChild(plane->engineLoop);
  plane->AddChild(plane->fastLoop);
  struct Case {
    uint8_t trigger;
    float fast;
    float engineVolume;
  };
  // The fast loop's volume is the trigger's share of 255, as in 153 / 255 = 0.6. The engine loop
  // is still at full volume there and is down to 0.75 at full throttle.
  const Case cases[] = {{0, 0.0f, 1.0f}, {153, 0.6f, 1.0f}, {255, 1.0f, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.trigger));
    pad->current.rightTrigger = c.trigger;
    plane->LateUpdate();
    EXPECT_NEAR(plane->fastLoop->GetVolume(), c.fast, 1e-5f);
    EXPECT_NEAR(plane->engineLoop->GetVolume(), c.engineVolume, 1e-5f);
  }
  // Destroyed sounds are forgotten.
  plane->fastLoop->Destroy();
  // The pointer is cleared by Destroy itself, with no flush in between, so a later update cannot
  // reach a sound that is going away.
  EXPECT_EQ(plane->fastLoop, nullptr);
  input->SetActiveDevice(nullptr);
}

}  // namespace
