/*
 * Gives each test a fresh boat with fixed tuning and hands the global tuning back afterwards.
 * SetUp saves the globals that Rows() lists, overwrites them and puts the boat with its counting
 * script into the scene; TearDown writes the saved values back in the same order. A test can then
 * set the boat going with StartDriving, run the script itself and read its fields and counters.
 */
#pragma once

// The fan boat in a small scene: the shared switch fixture's engine, clock, critter
// manager and hero, the driving tuning at its shipped values, and a boat "fanboat" whose
// script counts its splashes and bumps instead of playing them.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "shared/SwitchTestSupport.h"
#include "world/CollisionTestHelpers.h"

namespace fanboat_test {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kBoatRadius = 0.5f;

// The counters run on until a test clears them, so one that sets up a second situation must zero
// them itself.
class CountingBoatMain : public FanBoatMain {
 public:
  explicit CountingBoatMain(TorvaSceneNode* node) : FanBoatMain(node) {}
  void Splash(const Vector3& /*at*/, float volume) override {
    ++splashes;
    lastSplashVolume = volume;
  }
  void PlayBump(int32_t /*flags*/) override { ++bumpSounds; }
  int splashes = 0;
  float lastSplashVolume = 0.0f;
  int bumpSounds = 0;
};

class BoatFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    Globals& g = GetGlobals();
    // The old values have to be taken before the first assignment below. The fixture is new for
    // each test, so saved_ starts out empty.
    for (float* row : Rows()) saved_.push_back(*row);
    g.systemGravity = 9.8f;
    g.fanboatTopSpeed = 8.5f;
    g.fanboatAcceleration = 6.0f;
    g.fanboatTurnRate = 3.0f;
    g.fanboatTurnRateInAir = 6.0f;
    g.fanboatBuoyancy = 20.0f;
    // On water a frame keeps 1 - dt / (sqrt(speed) x 0.5) of the speed: at speed 4 that is 1 -
    // (1/60) / 1 = 0.983.
    g.fanboatDragMultiplier = 0.5f;
    g.fanboatDragMultiplierOnGround = 0.25f;
    g.fanboatDragMultiplierOnStick = 0.83f;
    g.fanboatMaxFloatVelocity = 0.3f;
    g.fanboatJumpVelocity = 2.0f;
    g.fanboatBankFactor = 0.2f;
    g.fanboatBankRate = 0.5f;
    g.fanboatGravityMultiplier = 1.0f;
    g.fanboatMaxRampAngle = 40.0f;
    g.fanboatTiltAdjustTime = 0.2f;
    g.fanboatWallRecoverTime = 0.25f;
    g.fanboatWallRecoverRate = 7.0f;
    g.fanboatWallBounceCoeff = 0.4f;
    g.fanboatMomentumKeep = 0.95f;
    g.fanboatBoostFactor = 1.5f;
    g.fanboatBoostTime = 3.0f;
    g.fanboatNormalFov = 1.7f;
    g.fanboatBoostFov = 2.0f;
    g.fanboatWakeSegmentLife = 1.0f;
    g.fanboatWakeWidthStart = 0.18f;
    g.fanboatWakeWidthEnd = 2.4f;
    boat = new FanBoat();
    boat->SetName("fanboat");
    boat->SetRadius(kBoatRadius);
    boat->SetHeight(0.5f);
    Scene().AddNode(boat, 0);
    manager.RegisterCritter("fanboat", boat);
    main = new CountingBoatMain(boat);
    boat->AttachScript(main);
  }

  void TearDown() override {
    size_t i = 0;
    for (float* row : Rows()) *row = saved_[i++];
    SwitchFixture::TearDown();
  }

  // The boat driving (state 3) at the point, facing along +z turned by yaw, moving at v.
  void StartDriving(const Vector3& at, const Vector3& v, float yaw = 0.0f) {
    boat->SetWorldPosition(at);
    const Quaternion q = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), yaw);
    boat->SetRotation(q);
    main->boatHeading = q;
    boat->velocity = v;
    // Throttle, spin, tilt and ground time are left as they were, so a test that depends on them
    // sets them itself.
    main->state = FanBoatMain::kStateIdle;
  }

  // A wall across z = 1 facing -z.
  void WallAhead() {
    BspBuilder builder;
    // The corner order decides the side: the first two edges, +y then +x, have a cross product
    // toward -z. A boat of radius 0.5 touches the wall with its centre at z = 0.5.
    collision_test::AddQuad(builder, {-5, -5, 1}, {-5, 5, 1}, {5, 5, 1}, {5, -5, 1}, 1);
    SetWorld(collision_test::LoadTree(builder));
  }

  static float Horizontal(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

  FanBoat* boat = nullptr;
  CountingBoatMain* main = nullptr;

 private:
  // SetUp and TearDown match values by position, so the order must stay fixed between the two
  // calls. A global set in SetUp but absent here would carry its test value into later tests.
  static std::vector<float*> Rows() {
    Globals& g = GetGlobals();
    return {&g.systemGravity, &g.fanboatTopSpeed, &g.fanboatAcceleration, &g.fanboatTurnRate, &g.fanboatTurnRateInAir, &g.fanboatBuoyancy, &g.fanboatDragMultiplier, &g.fanboatDragMultiplierOnGround, &g.fanboatDragMultiplierOnStick, &g.fanboatMaxFloatVelocity, &g.fanboatJumpVelocity, &g.fanboatBankFactor, &g.fanboatBankRate, &g.fanboatGravityMultiplier, &g.fanboatMaxRampAngle, &g.fanboatTiltAdjustTime, &g.fanboatWallRecoverTime, &g.fanboatWallRecoverRate, &g.fanboatWallBounceCoeff, &g.fanboatMomentumKeep, &g.fanboatBoostFactor, &g.fanboatBoostTime, &g.fanboatNormalFov, &g.fanboatBoostFov, &g.fanboatWakeSegmentLife, &g.fanboatWakeWidthStart, &g.fanboatWakeWidthEnd};
  }
  std::vector<float> saved_;
};

}  // namespace fanboat_test
