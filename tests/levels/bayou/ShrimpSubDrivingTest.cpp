/*
 * Drives the sub frame by frame and checks its speed, steering, collisions, surfacing and input.
 * Most tests put the hero aboard with StartDriving and then call Step with a sideways value, a
 * forward value and a throttle; the wall and splash tests set the node's velocity and call Move
 * directly, which leaves steering out. Speed, bank and the recovery timer, rate and axis carry
 * over from one call to the next, so tests that run several cases on one sub must reset them or
 * count on what the last case left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ShrimpSubTestSupport.h"
#include "core/TaddoGameOptions.h"
#include "render/effects/HeatShimmer.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"

namespace {

using shrimpsub_test::kSubFrame;
using shrimpsub_test::SubFinite;
using shrimpsub_test::SubNear;

// Radians in one degree, so 60 * kSubDeg is about 1.047.
constexpr float kSubDeg = std::numbers::pi_v<float> / 180.0f;

// A region script that records who entered.
class SubEnteredRegion : public TorvaScript {
 public:
  explicit SubEnteredRegion(TorvaSceneNode* node) : TorvaScript(node) {}
  // Entries are kept in the order they arrive, which the region test relies on. A null node is
  // recorded as "-" so that it still counts as an entry.
  void OnEnter(TorvaSceneNode* node) override { entered.push_back(node != nullptr ? node->GetName() : "-"); }
  std::vector<std::string> entered;
};

class ShrimpSubDrivingTest : public shrimpsub_test::SubFixture {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because main is used right after it.
    SubFixture::SetUp();
    // Deep water: the surface is far above.
    main->waterLevel = 10.0f;
  }
};

TEST_F(ShrimpSubDrivingTest, WithoutThrottleTheSubDriftsToAStopAndStaysWithTheHeroAboard) {
  StartDriving(Vector3(0, 0, 0), 3.0f);
  float previous = 3.0f;
  for (int i = 0; i < 40; ++i) {
    main->Step({}, kSubFrame);
    // Without throttle the speed falls by 4 a second and is held at 0. The first frame takes 3.0
    // to 3 - 4/60, about 2.933.
    EXPECT_NEAR(main->speed, std::max(0.0f, previous - 4.0f * kSubFrame), 1e-5f) << "frame " << i;
    previous = main->speed;
    EXPECT_TRUE(SubNear(hero->GetWorldPosition(), sub->GetWorldPosition())) << "he rides along";
  }
  // 3 / 4 = 0.75 s: stopped after 45 frames, then it stays where it is.
  for (int i = 0; i < 10; ++i) main->Step({}, kSubFrame);
  EXPECT_EQ(main->speed, 0.0f);
  const Vector3 stopped = sub->GetWorldPosition();
  // Slowing evenly from 3 to 0 in 0.75 s covers about 1.5 * 0.75 = 1.1 units, so the sub must have
  // coasted rather than stopped at once.
  EXPECT_GT(stopped.z, 1.0f);
  for (int i = 0; i < 30; ++i) main->Step({}, kSubFrame);
  EXPECT_TRUE(SubNear(sub->GetWorldPosition(), stopped, 1e-6f));

  // Full throttle gains SHRIMPSUB_ACCEL a second up to SHRIMPSUB_SPEED_MAX; without
  // control the controls count for nothing.
  main->Step({0.0f, 0.0f, 1.0f}, kSubFrame);
  EXPECT_NEAR(main->speed, 32.0f * kSubFrame, 1e-5f);
  // At 32 a second the top speed of 10 is reached in about 0.31 s, or 19 frames. The remaining
  // frames prove that the speed is capped there.
  for (int i = 0; i < 60; ++i) main->Step({0.0f, 0.0f, 1.0f}, kSubFrame);
  EXPECT_FLOAT_EQ(main->speed, 10.0f);
  // Starting again from 0 makes a throttle that still worked show up as a gain in speed.
  main->speed = 0.0f;
  hero->controlEnabled = false;
  main->Step({1.0f, 1.0f, 1.0f}, kSubFrame);
  EXPECT_EQ(main->speed, 0.0f);
  EXPECT_EQ(main->bank, 0.0f);
}

TEST_F(ShrimpSubDrivingTest, RegionsSeeTheSubAndTheHeroItCarriesComeIn) {
  RegionManager* regions = engine->GetRegionManager();
  ASSERT_NE(regions, nullptr);
  RegionTrigger* region = regions->CreateRegion("dockprompt", "dockprompt", nullptr);
  ASSERT_NE(region, nullptr);
  region->SetAxisAlignedBox(Vector3(0, 0, 2), Vector3(2, 2, 1));
  region->SetEnabled(true);
  auto* recorder = new SubEnteredRegion(region);
  region->AttachScript(recorder);
  StartDriving(Vector3(0, 0, 0), 10.0f);
  // The loop ends as soon as both have entered. At speed 10, twenty frames carry the sub about 3.3
  // units, which bounds the wait if an entry never comes.
  for (int i = 0; i < 20 && recorder->entered.size() < 2; ++i) main->Step({0.0f, 0.0f, 1.0f}, kSubFrame);
  ASSERT_EQ(recorder->entered.size(), 2u);
  // The order matters: the sub's own move is seen by the regions before that of the hero it
  // carries.
  EXPECT_EQ(recorder->entered[0], "shrimpsub");
  EXPECT_EQ(recorder->entered[1], "taddo");
}

TEST_F(ShrimpSubDrivingTest, DrivingHeadOnIntoAWallHoldsTheSubThereWithoutTurningOrSlowing) {
  WallAhead();
  StartDriving(Vector3(0, 0, 0), 5.0f);
  for (int i = 0; i < 60; ++i) {
    // Half throttle keeps the target speed at 5.
    main->Step({0.0f, 0.0f, 0.5f}, kSubFrame);
    const Vector3 at = sub->GetWorldPosition();
    // The wall stops the sub's position at z = 0.5. Checking each frame also catches a sub that
    // slips through for a moment and is pushed back.
    EXPECT_LE(at.z, 0.5f + 1e-3f) << "frame " << i;
    EXPECT_FLOAT_EQ(main->speed, 5.0f) << "frame " << i;
    EXPECT_EQ(main->recoverTimer, 0.0f) << "frame " << i;
  }
  const Vector3 f = sub->GetForwardVector();
  EXPECT_NEAR(f.x, 0.0f, 1e-5f);
  EXPECT_NEAR(f.z, 1.0f, 1e-5f);
  // Together with the upper limit in the loop, this shows that the sub reached the wall and was
  // not stopped early or thrown back.
  EXPECT_GT(sub->GetWorldPosition().z, 0.45f) << "held at the wall";
}

TEST_F(ShrimpSubDrivingTest, AGlancingHitTurnsTheSubAwayForATimeInProportionToItsSpeed) {
  WallAhead();
  struct Case {
    float angle;
    float speed;
    bool turns;
  };
  // Facing +z turned by angle: w = cos(angle) against the wall's normal.
  const Case cases[] = {{60.0f, 10.0f, true}, {60.0f, 4.0f, true}, {45.0f, 8.0f, false},
                        {30.0f, 10.0f, false}, {89.99f, 10.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " deg at " << c.speed);
    const float a = c.angle * kSubDeg;
    // The start is 0.05 short of where the wall stops the sub. Even the slow 60 degree case moves
    // 4 * 0.5 * 0.1 = 0.2 toward it and so makes contact.
    sub->SetWorldPosition(Vector3(0, 0, 0.45f));
    sub->velocity = Vector3(std::sin(a), 0.0f, std::cos(a)) * c.speed;
    main->speed = c.speed;
    // The same main serves every case, so a turn left from the case before would hide whether this
    // hit started one.
    main->recoverTimer = 0.0f;
    main->recoverRate = 0.0f;
    main->Move(0.1f);
    if (!c.turns) {
      EXPECT_EQ(main->recoverTimer, 0.0f);
      EXPECT_FLOAT_EQ(main->speed, c.speed) << "a head-on hit keeps the speed";
      continue;
    }
    // The bounced velocity: the part into the wall reversed by a fifth.
    const float left = c.speed * std::sqrt(std::sin(a) * std::sin(a) + 0.04f * std::cos(a) * std::cos(a));
    EXPECT_NEAR(main->speed, left, 1e-3f);
    // Timer and rate scale with the speed left over against the top speed of 10. With 8.72 left,
    // the turn lasts about 0.087 s at about 3.49 radians a second.
    EXPECT_NEAR(main->recoverTimer, 0.1f * left / 10.0f, 1e-5f);
    EXPECT_NEAR(main->recoverRate, 4.0f * left / 10.0f, 1e-4f);
    // The axis must have unit length for the rate to be a true angle per second.
    EXPECT_NEAR(std::sqrt(main->recoverAxis.LengthSquared()), 1.0f, 1e-4f);
  }

  // The turn runs while the timer lasts, and the heading comes round with it.
  StartDriving(Vector3(0, 0, 0), 8.0f);
  main->recoverTimer = 0.05f;
  main->recoverRate = 2.0f;
  main->recoverAxis = Vector3(0, 1, 0);
  // A throttle of 0.8 asks for 0.8 * 10 = 8, the speed the sub already has, so only the turn
  // changes anything.
  main->Step({0.0f, 0.0f, 0.8f}, kSubFrame);
  const Vector3 f = sub->GetForwardVector();
  // The heading is measured from +z toward +x. One frame at 2 radians a second about +y gives
  // 2/60, about 0.033.
  EXPECT_NEAR(std::atan2(f.x, f.z), 2.0f * kSubFrame, 1e-4f);
  EXPECT_NEAR(main->recoverTimer, 0.05f - kSubFrame, 1e-6f);
}

TEST_F(ShrimpSubDrivingTest, ASlopeThatBouncesTheSubAlongItsOwnNormalStartsNoTurn) {
  // A slope facing -x and up (normal (-0.6, 0.8, 0)) met moving so that the bounced
  // velocity runs along the slope's horizontal normal: the turn axis vanishes.
  BspBuilder builder;
  const Vector3 p(1.0f, 0.0f, 0.0f);
  const Vector3 along(0.8f, 0.6f, 0.0f);
  const Vector3 across(0.0f, 0.0f, 1.0f);
  // With the corners in this order, the first edge crossed with the second points along (-0.6,
  // 0.8, 0), the side the sub comes from.
  collision_test::AddQuad(builder, p - along * 5.0f - across * 5.0f, p - along * 5.0f + across * 5.0f,
                          p + along * 5.0f + across * 5.0f, p + along * 5.0f - across * 5.0f, 1);
  SetWorld(collision_test::LoadTree(builder));
  sub->SetWorldPosition(Vector3());
  // The vertical speed is chosen so that the bounce cancels it. The speed into the slope is about
  // 2.586; adding 1.2 times that along the normal gives x = 1 - 1.862 = -0.862 and y = -2.483 +
  // 2.483 = 0.
  sub->velocity = Vector3(1.0f, -0.576f / 0.232f, 0.0f);
  // The slope is 0.6 away along its normal and half a second covers about 1.29, so the hit does
  // happen.
  main->Move(0.5f);
  EXPECT_EQ(main->recoverTimer, 0.0f);
  // Scaling a zero-length axis to unit length would divide by zero, and the bad values would then
  // reach the rotation.
  EXPECT_TRUE(std::isfinite(main->recoverAxis.x) && std::isfinite(main->recoverAxis.y) &&
              std::isfinite(main->recoverAxis.z));
  EXPECT_TRUE(std::isfinite(sub->GetWorldPosition().x));
}

TEST_F(ShrimpSubDrivingTest, ATopSpeedOfZeroAndABentRotationLeaveEverythingFinite) {
  WallAhead();
  GetGlobals().shrimpsubSpeedMax = 0.0f;
  sub->SetWorldPosition(Vector3(0, 0, 0.45f));
  sub->velocity = Vector3(std::sin(60.0f * kSubDeg), 0.0f, std::cos(60.0f * kSubDeg)) * 10.0f;
  // The same hit starts a turn when the top speed is 10. Here a speed taken as a share of the top
  // speed would divide by zero.
  main->Move(0.1f);
  EXPECT_EQ(main->recoverTimer, 0.0f);
  EXPECT_EQ(main->recoverRate, 0.0f);
  StartDriving(Vector3(), 5.0f);
  main->Step({}, kSubFrame);
  ASSERT_NE(main->shimmer, nullptr);
  // With no top speed to measure against, the shimmer keeps a small finite size.
  EXPECT_TRUE(SubNear(main->shimmer->GetExtent(), Vector3(0.01f, 0.01f, 0.01f)));
  EXPECT_TRUE(SubFinite(*sub->GetRotation()));

  // A rotation a hair over unit length facing straight up: f.y just above 1.
  GetGlobals().shrimpsubSpeedMax = 10.0f;
  Quaternion up = Quaternion::FromAxisAngle(Vector3(1, 0, 0), -std::numbers::pi_v<float> * 0.5f);
  up = Quaternion(up.x * 1.01f, up.y * 1.01f, up.z * 1.01f, up.w * 1.01f);
  StartDriving(Vector3(0, -5, 0), 5.0f);
  // Set after StartDriving, so that nothing done there can replace the bent rotation. The arcsine
  // of a value above 1 is not a number, and a pitch read that way would spoil rotation and
  // position.
  sub->SetRotation(up);
  main->Step({0.0f, 0.5f, 0.5f}, kSubFrame);
  EXPECT_TRUE(SubFinite(*sub->GetRotation()));
  EXPECT_TRUE(std::isfinite(sub->GetWorldPosition().y));
}

TEST_F(ShrimpSubDrivingTest, TheSubNeverRisesAboveTheSurfaceAndSplashesOncePerDive) {
  main->waterLevel = 0.0f;
  sub->SetWorldPosition(Vector3(0, -1, 0));
  struct Move {
    float vy;
    float y;
    int splashes;
  };
  // The first move under water after the load splashes too: the flag starts clear.
  const Move moves[] = {{5.0f, -0.5f, 1}, {5.0f, 0.0f, 1}, {5.0f, 0.0f, 1}, {-5.0f, -0.5f, 2},
                        {-5.0f, -1.0f, 2}, {20.0f, 0.0f, 2}, {-1.0f, -0.1f, 3}};
  // Position and splash count carry on from row to row. From -1, a speed of 5 for 0.1 s gives
  // -0.5; later, 20 would lift the sub from -1 to +1, but it is held at 0. Only a move that goes
  // under from the surface adds a splash.
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << "vy " << m.vy << " to " << m.y);
    sub->velocity = Vector3(0, m.vy, 0);
    main->Move(0.1f);
    EXPECT_NEAR(sub->GetWorldPosition().y, m.y, 1e-5f);
    EXPECT_EQ(main->splashes, m.splashes);
  }
}

TEST_F(ShrimpSubDrivingTest, TheLeftAndForwardKeysWinAndTheHoverKeyOpensTheThrottle) {
  InputManager* input = engine->GetInputManager();
  ASSERT_NE(input, nullptr);
  InputDevice* keyboard = input->GetDevice(InputDevice::kKeyboardMouseIndex);
  ASSERT_NE(keyboard, nullptr);
  // ReadInput chooses between keys and pad by the active device, so the keyboard has to be active
  // before the key cases run.
  input->SetActiveDevice(keyboard);
  const TaddoGameOptions& keys = GetGameOptions();
  struct Case {
    std::vector<int32_t> held;
    float x;
    float y;
    float throttle;
  };
  const Case cases[] = {
      {{}, 0.0f, 0.0f, 0.0f},
      {{keys.keyLeft, keys.keyRight}, -1.0f, 0.0f, 0.0f},
      {{keys.keyRight}, 1.0f, 0.0f, 0.0f},
      {{keys.keyForward, keys.keyBackward}, 0.0f, 1.0f, 0.0f},
      {{keys.keyBackward}, 0.0f, -1.0f, 0.0f},
      {{keys.keyHover, keys.keyRight, keys.keyBackward}, 1.0f, -1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    // Keys held for the case before would otherwise still count.
    input->keyHeld = {};
    for (int32_t key : c.held) input->keyHeld[static_cast<size_t>(key)] = true;
    const SubInput in = ShrimpSubMain::ReadInput(input);
    EXPECT_EQ(in.x, c.x);
    EXPECT_EQ(in.y, c.y);
    EXPECT_EQ(in.throttle, c.throttle);
  }
  // On the pad the trigger gives the throttle and the keys count for nothing.
  InputDevice* pad = input->GetDevice(1);
  ASSERT_NE(pad, nullptr);
  input->SetActiveDevice(pad);
  // The trigger reads 0 to 255, so 51 gives 51/255 = 0.2.
  pad->current.rightTrigger = 51;
  EXPECT_FLOAT_EQ(ShrimpSubMain::ReadInput(input).throttle, 0.2f);
  EXPECT_EQ(ShrimpSubMain::ReadInput(input).x, 0.0f);
  // Held keys and the active device belong to the input manager, not the sub, so they are cleared
  // here.
  input->keyHeld = {};
  input->SetActiveDevice(nullptr);
}

TEST_F(ShrimpSubDrivingTest, PitchAndBankEaseTowardTheStickAndTheNoseLiftsLessNearTheSurface) {
  StartDriving(Vector3(0, -5, 0), 0.0f);
  // Far from the target the full rate, 3 rad/s.
  main->Step({1.0f, 1.0f, 0.0f}, kSubFrame);
  // Stick right banks toward the negative side, by 3/60 = 0.05 in the first frame.
  EXPECT_NEAR(main->bank, -3.0f * kSubFrame, 1e-5f);
  const Vector3 f = sub->GetForwardVector();
  EXPECT_NEAR(-std::asin(f.y), 3.0f * kSubFrame, 1e-3f) << "stick forward dives";
  // Near the target slower, but never below 1 % of the rate.
  main->bank = -0.999f;
  main->Step({1.0f, 0.0f, 0.0f}, kSubFrame);
  // The bank is 0.001 from its target, so the smallest rate applies and the step is 0.01 * 3/60 =
  // 0.0005. A step that only shrank with the distance would never quite arrive.
  EXPECT_NEAR(main->bank, -0.999f - 0.01f * 3.0f * kSubFrame, 1e-6f);

  // Nose up right under the surface climbs at half the pitch.
  main->waterLevel = 0.0f;
  StartDriving(Vector3(0, -0.05f, 0), 0.0f);
  // Positive pitch points the nose down, so -0.4 is nose up. It is set after StartDriving, so that
  // call cannot overwrite it.
  sub->SetRotation(Quaternion::FromEulerAngles(-0.4f, 0.0f, 0.0f));
  main->recoverTimer = 0.02f;  // holds the pitch as it is this frame
  main->Step({}, kSubFrame);
  EXPECT_NEAR(-std::asin(sub->GetForwardVector().y), -0.2f, 1e-3f);
}

}  // namespace
