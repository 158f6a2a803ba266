// The hero camera's operations and its per-frame follow, around a hero at the origin
// (0.25 high, radius 0.04) with the tuning orbit 0.71 / 0.58 / 1.75.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "core/TaddoGameOptions.h"
#include "objects/EyeCam.h"
#include "player/TaddoCamTestSupport.h"
#include "player/TaddoMain.h"
#include "scene/ScriptManager.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionTestHelpers.h"

namespace {

using camera_test::HorizontalDistance;
using camera_test::IsFinite;
using camera_test::kElevation;
using camera_test::kFov;
using camera_test::kLookAhead;
using camera_test::kRadius;
using camera_test::kStep;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A wall in the plane x = x over [-10, 10] in y and z, solid from both sides.
CollisionBsp MakeTwoSidedWall(float x, uint32_t flags) {
  // The quad lies in the same plane as the wall that AddWall makes and gives it its second face.
  // The tests below that need a wall which also stops the camera from its far side use this one.
  BspBuilder builder;
  collide_test::AddWall(builder, x, -10.0f, 10.0f, flags);
  collision_test::AddQuad(builder, {x, -10, -10}, {x, 10, -10}, {x, 10, 10}, {x, -10, 10}, flags);
  return collision_test::LoadTree(builder);
}

class TaddoCamTest : public camera_test::HeroCameraFixture {
 protected:
  // The camera is made last, so a test starts with it already at its orbit behind a hero who
  // stands at the origin and faces +z.
  void SetUp() override {
    HeroCameraFixture::SetUp();
    hero->health = 12;
    MakeCamera();
  }
};

// With the hero facing +z, behind him is -z, which puts the camera at (0, kElevation, -kRadius).
// Restoring the default orbit raises the vertical stiffness from 6 to 8, so it does not bring back
// quite the state of a new camera.
TEST_F(TaddoCamTest, ANewCameraTakesTheTuningOrbitBehindTheHeroWithTheSofterVerticalSpring) {
  EXPECT_FLOAT_EQ(camera->orbitRadius, kRadius);
  EXPECT_FLOAT_EQ(camera->elevation, kElevation);
  EXPECT_FLOAT_EQ(camera->lookAhead, kLookAhead);
  EXPECT_FLOAT_EQ(camera->fieldOfView, kFov);
  EXPECT_FLOAT_EQ(camera->verticalStiffness, 6.0f);
  const Vector3 at = Position();
  EXPECT_NEAR(at.x, 0.0f, 1e-5f);
  EXPECT_NEAR(at.y, kElevation, 1e-5f);
  EXPECT_NEAR(at.z, -kRadius, 1e-5f);
  // Looking at him and down, past him along +z.
  EXPECT_GT(Forward().z, 0.5f);
  EXPECT_LT(Forward().y, 0.0f);

  camera->RestoreDefaultOrbit(0.0f);
  EXPECT_FLOAT_EQ(camera->verticalStiffness, 8.0f);
}

TEST_F(TaddoCamTest, TheStepMovesAMillisecondAFrameTowardTheFrameStep) {
  struct Case {
    float start;
    float frameStep;
    int frames;
    float expected;
  };
  // From 0.0167, ten frames add 0.01 and give 0.0267. Forty frames would pass the target at
  // 0.0567, so the value stops at 0.05. The last row does the same downwards, where 0.05 - 0.04
  // would undershoot 1/60.
  const Case cases[] = {
      {0.0167f, 1.0f / 20.0f, 1, 0.0177f},       {0.0167f, 1.0f / 20.0f, 10, 0.0267f},
      {0.0167f, 1.0f / 20.0f, 40, 0.05f},        {0.05f, 1.0f / 60.0f, 1, 0.049f},
      {0.05f, 1.0f / 60.0f, 40, 1.0f / 60.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " then " << c.frames << " frames of " << c.frameStep);
    camera->smoothedStep = c.start;
    Run(c.frameStep * static_cast<float>(c.frames), c.frameStep);
    EXPECT_NEAR(camera->smoothedStep, c.expected, 2e-5f);
  }
}

// The pause stops the game clock: the camera holds its pose, even mid-follow, and takes up
// the follow at its eased step once time runs again.
TEST_F(TaddoCamTest, AFrameWithNoGameTimeLeavesThePoseAndTheEasedStepAsTheyWere) {
  // The hero is moved and the follow given just a tenth of a second, so the camera is still under
  // way when time stops. A camera already at rest would pass the check without proving anything.
  hero->SetPosition(Vector3(1.0f, 0.0f, 1.0f));
  Run(0.1f);
  const Vector3 at = Position();
  const Vector3 facing = Forward();
  const float step = camera->smoothedStep;
  clock.step = 0.0f;
  // LateUpdate is called directly with the clock's step at 0. The exact comparisons allow no drift
  // at all over the thirty frames.
  for (int frame = 0; frame < 30; ++frame) camera->LateUpdate();
  EXPECT_EQ(Position(), at);
  EXPECT_EQ(Forward(), facing);
  EXPECT_EQ(camera->smoothedStep, step);
  Run(kStep);
  EXPECT_GT(HorizontalDistance(Position(), at), 0.01f);
  EXPECT_EQ(camera->smoothedStep, step);
}

TEST_F(TaddoCamTest, ResetPutsTheCameraBehindOrInFrontOfTheHero) {
  struct Case {
    bool behind;
    float side;
  };
  // A place off the origin and a turned hero show that the reset uses both his position and his
  // facing. Behind him the camera stands at x = 1 - kRadius, in front at 1 + kRadius, and z stays
  // at his 2.
  hero->SetPosition(Vector3(1.0f, 0.0f, 2.0f));
  // Facing +x.
  hero->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
  for (const Case c : {Case{true, -1.0f}, Case{false, 1.0f}}) {
    SCOPED_TRACE(c.behind);
    camera->ResetBehindTaddo(c.behind);
    const Vector3 at = Position();
    EXPECT_NEAR(at.x, 1.0f + c.side * kRadius, 1e-5f);
    EXPECT_NEAR(at.y, kElevation, 1e-5f);
    EXPECT_NEAR(at.z, 2.0f, 1e-5f);
    // Looking back at him.
    EXPECT_LT(Forward().x * c.side, -0.5f);
  }
}

// The direction points from the hero to where the camera shall stand. The time is the angle over
// the speed, but at least 0.5: a quarter turn of 1.571 at speed 1 takes 1.571 seconds, while at
// speed 100 it would take 0.016 and is raised to 0.5. A slope's height is dropped first, so {3, 5,
// 0} counts as +x.
TEST_F(TaddoCamTest, FixingADirectionTurnsTheCameraOverAtLeastHalfASecond) {
  struct Case {
    const char* name;
    Vector3 direction;
    float turnSpeed;
    float duration;
    float angle;
  };
  // The camera starts behind him, toward -z.
  const Case cases[] = {
      {"quarter turn at 1 rad/s", {1, 0, 0}, 1.0f, kPi / 2.0f, kPi / 2.0f},
      {"quarter turn, very fast", {1, 0, 0}, 100.0f, 0.5f, kPi / 2.0f},
      {"quarter turn the other way", {-1, 0, 0}, 100.0f, 0.5f, kPi / 2.0f},
      {"a slope counts by its ground direction", {3, 5, 0}, 2.0f, kPi / 4.0f, kPi / 2.0f},
      {"speed 0 takes the shortest turn", {1, 0, 0}, 0.0f, 0.5f, kPi / 2.0f},
      {"a negative speed too", {1, 0, 0}, -3.0f, 0.5f, kPi / 2.0f},
      {"already on it", {0, 0, -1}, 1.0f, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag must be down before the next row, because a direction given while another is held
    // takes over without a turn.
    camera->fixedDirectionActive = false;
    camera->ResetBehindTaddo(true);
    const Vector3 start = Position();
    camera->FixViewDirection(c.direction, c.turnSpeed);
    ASSERT_TRUE(camera->fixedDirectionActive);
    EXPECT_NEAR(camera->turnDuration, c.duration, 1e-4f);
    EXPECT_NEAR(std::fabs(camera->turnAngleLeft), c.angle, 1e-4f);

    Run(c.duration * 0.5f);
    if (c.angle > 0.0f) {
      // Halfway through the eased turn, halfway round.
      const Vector3 d = DirectionFromHero();
      // The camera started toward -z, so -d.z is the cosine of the angle it has covered. The clamp
      // keeps a rounding error just past 1 from making acos return NaN.
      EXPECT_NEAR(std::acos(std::clamp(d.z * -1.0f, -1.0f, 1.0f)), c.angle * 0.5f, 0.03f);
    }
    // The second half runs a tenth of a second longer, so the turn has surely ended before the
    // exact direction is checked.
    Run(c.duration * 0.5f + 0.1f);
    const Vector3 d = DirectionFromHero();
    const Vector3 want = Vector3(c.direction.x, 0.0f, c.direction.z).Normalized();
    EXPECT_NEAR(d.x, want.x, 1e-3f);
    EXPECT_NEAR(d.z, want.z, 1e-3f);
    if (c.angle == 0.0f) {
      EXPECT_NEAR(Position().x, start.x, 1e-4f);
      EXPECT_NEAR(Position().y, start.y, 1e-4f);
      EXPECT_NEAR(Position().z, start.z, 1e-4f);
    }
  }
}

TEST_F(TaddoCamTest, ASecondFixedDirectionReplacesTheFirstWithoutATurn) {
  camera->FixViewDirection(Vector3(1.0f, 0.0f, 0.0f), 100.0f);
  Run(0.6f);
  const float duration = camera->turnDuration;
  camera->FixViewDirection(Vector3(0.0f, 0.0f, 1.0f), 0.1f);
  EXPECT_EQ(camera->turnDuration, duration);
  EXPECT_EQ(camera->turnTimeLeft, 0.0f);
  Run(kStep);
  // On the new direction from the first frame.
  EXPECT_NEAR(DirectionFromHero().z, 1.0f, 1e-4f);
}

TEST_F(TaddoCamTest, DirectionsWithNoGroundPartAreIgnored) {
  // The first three have no length on the ground, and the NaN and the infinity cannot be
  // normalized to a usable direction. Accepting one would spread a bad value into the camera's
  // position.
  const Vector3 directions[] = {
      {0, 1, 0}, {0, -2, 0}, {0, 0, 0}, {kNaN, 0, 1}, {std::numeric_limits<float>::infinity(), 0, 0}};
  for (const Vector3& direction : directions) {
    camera->FixViewDirection(direction, 1.0f);
    EXPECT_FALSE(camera->fixedDirectionActive);
  }
  // Nor does one replace a held direction.
  camera->FixViewDirection(Vector3(1.0f, 0.0f, 0.0f), 1.0f);
  // A refused direction must leave the held one in force, so x is still 1 after the upward vector.
  camera->FixViewDirection(Vector3(0.0f, 1.0f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(camera->fixedDirection.x, 1.0f);
}

TEST_F(TaddoCamTest, AFixedPositionJumpsWithNoTimeAndEasesOverATime) {
  struct Case {
    float moveTime;
    float after;
    float fraction;
  };
  const Vector3 point(2.0f, 1.0f, 3.0f);
  // The move follows a cosine ease: a quarter of the time gives (1 - cos 45 degrees) / 2 = 0.1464
  // of the way, half the time gives half. A time of 0 or less is there at once, and running past
  // the end stays on the point.
  const Case cases[] = {{0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 1.0f}, {1.0f, 0.25f, 0.1464f},
                        {1.0f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f},  {1.0f, 2.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moveTime << " after " << c.after);
    // Each row begins from the orbit again. The start has to be read after this reset, since the
    // expected place is measured along the line from there to the point.
    camera->ResetBehindTaddo(true);
    const Vector3 start = Position();
    camera->SetFixedPosition(point, c.moveTime);
    Run(c.after);
    const Vector3 want = start + (point - start) * c.fraction;
    EXPECT_NEAR(Position().x, want.x, 2e-3f);
    EXPECT_NEAR(Position().y, want.y, 2e-3f);
    EXPECT_NEAR(Position().z, want.z, 2e-3f);
  }
}

// The fixed position takes precedence while it is active but does not overwrite the direction
// beneath it. Lowering its flag is therefore enough to send the camera back to +x, at the distance
// of its orbit.
TEST_F(TaddoCamTest, AFixedPositionOverAFixedDirectionLeavesTheDirectionAlone) {
  camera->FixViewDirection(Vector3(1.0f, 0.0f, 0.0f), 100.0f);
  Run(0.6f);
  camera->SetFixedPosition(Vector3(5.0f, 4.0f, 5.0f), 1.0f);
  Run(1.2f);
  EXPECT_FLOAT_EQ(camera->fixedDirection.x, 1.0f);
  EXPECT_FLOAT_EQ(camera->fixedDirection.z, 0.0f);
  // Released, the camera goes back onto the held direction at its orbit.
  camera->fixedPositionActive = false;
  Run(4.0f);
  EXPECT_NEAR(DirectionFromHero().x, 1.0f, 1e-3f);
  EXPECT_NEAR(HorizontalDistance(Position(), hero->GetWorldPosition()), kRadius, 0.01f);
}

TEST_F(TaddoCamTest, TheDefaultOrbitComesBackEasedOrAtOnce) {
  // At half the blend time the part still to go is 0.5 squared, so a quarter of the old radius 2
  // is left and three quarters of the default has come in. The first row has no blend and is at
  // the default at once.
  struct Case {
    float blend;
    float after;
    float radius;
  };
  // From radius 2: the squared ease leaves a quarter of the way at half time.
  const Case cases[] = {{0.0f, 0.25f, kRadius}, {0.5f, 0.25f, 2.0f * 0.25f + kRadius * 0.75f}, {0.5f, 0.6f, kRadius}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blend << " after " << c.after);
    // The wide orbit is set before the reset, so the camera already stands at radius 2 when the
    // blend begins. After that its distance follows the shrinking radius alone.
    camera->SetOrbit(2.0f, kElevation, kLookAhead, 0.0f);
    camera->ResetBehindTaddo(true);
    camera->RestoreDefaultOrbit(c.blend);
    // A stiff spring, so the camera stands where the orbit wants it.
    camera->horizontalStiffness = 1000.0f;
    camera->horizontalMaxSpeed = 100.0f;
    Run(c.after);
    EXPECT_NEAR(HorizontalDistance(Position(), hero->GetWorldPosition()), c.radius, 0.03f);
  }
}

TEST_F(TaddoCamTest, FallingFastBlendsInTheFallingView) {
  struct Case {
    float vy;
    bool latched;
    float seconds;
    float weight;
  };
  // A fall at 4 gives nothing and one at 8 or more the full view; at 6, halfway between them, the
  // weight is 0.25, the square of a half. The weight rises by 2 a second, so a quarter of a second
  // reaches 0.5. The latch gives the full view with no falling speed at all.
  const Case cases[] = {
      {-4.0f, false, 1.0f, 0.0f},  {-6.0f, false, 1.0f, 0.25f}, {-8.0f, false, 0.25f, 0.5f},
      {-8.0f, false, 0.5f, 1.0f},  {-20.0f, false, 0.5f, 1.0f}, {0.0f, true, 0.25f, 0.5f},
      {0.0f, true, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vy << (c.latched ? " latched" : "") << " for " << c.seconds);
    // The reset also drops the blend left by the row before. Without that the first latched row
    // would start at full weight and could not be at 0.5 after a quarter of a second.
    camera->ResetBehindTaddo(true);
    camera->fallViewLatched = c.latched;
    hero->velocity.y = c.vy;
    Run(c.seconds);
    // The blend itself runs from 0 to 0.5, so it is doubled to compare it with a weight of 0 to 1.
    EXPECT_NEAR(2.0f * camera->fallViewBlend, c.weight, 0.02f);
  }
  // In full the camera settles on the falling orbit: 0.7 R, 1.5 E.
  hero->velocity.y = -20.0f;
  camera->horizontalMaxSpeed = 100.0f;
  camera->verticalMaxSpeed = 100.0f;
  Run(2.0f);
  EXPECT_NEAR(HorizontalDistance(Position(), hero->GetWorldPosition()), 0.7f * kRadius, 0.01f);
  EXPECT_NEAR(Position().y, 1.5f * kElevation, 0.01f);
}

TEST_F(TaddoCamTest, TheHeroFloatingHoldsTheFallingView) {
  // Not attached: the test owns it.
  const std::unique_ptr<TorvaScript> script(ScriptManager::Instance().CreateScript("TaddoMain", hero));
  auto* main = dynamic_cast<TaddoMain*>(script.get());
  ASSERT_NE(main, nullptr);
  // Entering the float state sets the camera's latch and changing to free fall takes it off. The
  // view is thus held by the hero's state, even when he drifts down too slowly for the speed to
  // call for it.
  main->SetState(TaddoMain::kFloat);
  EXPECT_TRUE(camera->fallViewLatched);
  main->SetState(TaddoMain::kFreeFall);
  EXPECT_FALSE(camera->fallViewLatched);
}

TEST_F(TaddoCamTest, TheStickTurnsAndTiltsTheCameraWhileThePlayerHasControl) {
  struct Case {
    const char* name;
    int16_t stickX;
    bool reversed;
    bool control;
    float side;
  };
  // The side is the sign of x where the camera should end up. Reversing the option flips it, and
  // without player control the stick has no effect, so x has to stay at 0.
  const Case cases[] = {
      {"right", 32767, false, true, -1.0f},
      {"left", -32767, false, true, 1.0f},
      {"right, reversed", 32767, true, true, 1.0f},
      {"no control", 32767, false, false, 0.0f},
  };
  // Behind him, looking along +z, the stick to the right swings the camera to his left (-x),
  // so the view turns right.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetGameOptions().hReverseCam = c.reversed ? 1 : 0;
    camera->playerControl = c.control;
    camera->ResetBehindTaddo(true);
    pad->current.thumbRX = c.stickX;
    Run(0.2f);
    const float x = DirectionFromHero().x;
    if (c.side == 0.0f) {
      EXPECT_NEAR(x, 0.0f, 1e-5f);
    } else {
      EXPECT_GT(x * c.side, 0.3f);
    }
  }
  // The options are shared beyond this test, so the reversal is undone. The stick is centred too,
  // so that the tilt is measured without a swing.
  GetGameOptions().hReverseCam = 0;
  pad->current.thumbRX = 0;

  // Pulling the stick back tilts at 1.8 a second up to 1, which brings the camera in to a
  // quarter of its orbit; let go, the tilt returns at the same rate.
  camera->playerControl = true;
  camera->ResetBehindTaddo(true);
  pad->current.thumbRY = -32767;
  Run(0.25f);
  // A quarter of a second at 1.8 gives 0.45. Two more seconds would carry it past 4, so it is held
  // at 1. After the release it loses another 0.45 and stands at 0.55.
  EXPECT_NEAR(camera->tilt, 0.45f, 0.01f);
  Run(2.0f);
  EXPECT_FLOAT_EQ(camera->tilt, 1.0f);
  EXPECT_NEAR(HorizontalDistance(Position(), hero->GetWorldPosition()), 0.25f * kRadius, 0.01f);
  pad->current.thumbRY = 0;
  Run(0.25f);
  EXPECT_NEAR(camera->tilt, 0.55f, 0.01f);
}

TEST_F(TaddoCamTest, TheRecentreButtonSwingsTheCameraBehindTheHero) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    camera->recentreAllowed = allowed;
    camera->ResetBehindTaddo(true);
    // The camera is put a quarter turn away from the place behind him, so a swing to -z and no
    // swing at all end in clearly different directions.
    PlaceOnOrbit(Vector3(1.0f, 0.0f, 0.0f));
    // The previous and current trigger values are written by hand so that one frame sees the press
    // and the following ones a released trigger. The swing has to carry on by itself after that
    // single frame.
    pad->previous.rightTrigger = 0;
    pad->current.rightTrigger = 255;
    Run(kStep);
    pad->previous.rightTrigger = 255;
    pad->current.rightTrigger = 0;
    Run(0.3f);
    const Vector3 d = DirectionFromHero();
    if (allowed) {
      EXPECT_NEAR(d.z, -1.0f, 1e-3f);
      EXPECT_EQ(camera->recentreTimeLeft, 0.0f);
    } else {
      EXPECT_NEAR(d.x, 1.0f, 1e-3f);
    }
  }
}

TEST_F(TaddoCamTest, HoldingTheLookButtonHandsTheViewToTheEyeAndBack) {
  // When the camera is free it moves behind the hero during the look and the view blends back in
  // 0.5 seconds. With a held direction it stays where it was and the return is a cut.
  struct Case {
    const char* name;
    bool fixed;
    bool moves;
    float blendBack;
  };
  // The hero made and registered his eye camera.
  auto* eye = dynamic_cast<EyeCam*>(cameras->FindCamera("EYECAM"));
  ASSERT_NE(eye, nullptr);
  const Case cases[] = {{"following", false, true, 0.5f}, {"a held direction", true, false, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera->fixedDirectionActive = false;
    camera->ResetBehindTaddo(true);
    // This direction is where the camera already stands after the reset, so no turn is under way
    // that could be mistaken for a move caused by the look.
    if (c.fixed) camera->FixViewDirection(Vector3(0.0f, 0.0f, -1.0f), 1.0f);
    const Vector3 before = Position();
    pad->current.buttons = 0x100;
    Run(kStep);
    EXPECT_EQ(cameras->GetCurrentName(), "eyecam");
    // The eye turns to look along +x while the button stays held.
    eye->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
    Run(kStep);
    // The hero turns to the eye's view; this camera waits behind him along it, or stays.
    EXPECT_NEAR(hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).x, 1.0f, 1e-4f);
    if (c.moves) {
      // The hero now faces +x, so behind him is -x. The waiting camera stands just his radius of
      // 0.04 away, at three quarters of his height of 0.25.
      EXPECT_NEAR(Position().x, -0.04f, 1e-4f);
      EXPECT_NEAR(Position().y, 0.75f * 0.25f, 1e-4f);
    } else {
      EXPECT_NEAR(Position().x, before.x, 1e-4f);
      EXPECT_NEAR(Position().z, before.z, 1e-4f);
    }
    pad->current.buttons = 0;
    Run(kStep);
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    EXPECT_FLOAT_EQ(cameras->GetBlendTotal(), c.blendBack);
    // The look has left the hero turned to +x. He is set straight again so that the next row's
    // reset puts the camera on the -z side.
    hero->SetRotation(Quaternion());
  }
}

// The hero faces -x, so the camera starts behind him at +x, beyond a wall at x = 0.4.
class TaddoCamWallTest : public TaddoCamTest {
 protected:
  // Turning the hero does not move the camera by itself, so the second reset is needed to bring it
  // to x = kRadius, on the far side of the walls at 0.4.
  void SetUp() override {
    TaddoCamTest::SetUp();
    hero->SetRotation(Quaternion::FromDirection(Vector3(-1.0f, 0.0f, 0.0f)));
    camera->ResetBehindTaddo(true);
  }

  // Replaces the collision tree with an empty owner, so nothing stands in the camera's way until
  // SetWorld is called again.
  void ClearWorld() { engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr)); }
};

TEST_F(TaddoCamWallTest, AWallBetweenPullsTheCameraInUnlessADirectionIsHeld) {
  struct Case {
    const char* name;
    bool fixed;
    uint32_t flags;
    bool pulledIn;
  };
  // Both kinds of wall pull a free camera in to just before 0.4 within five frames. A held
  // direction ignores even the camera wall and keeps the full radius.
  const Case cases[] = {
      {"free, a plain wall", false, 1, true},
      {"free, a camera wall", false, 0x8001, true},
      {"a held direction after its turn", true, 0x8001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old wall goes before the reset, and the new one is put up after the turn, so placing the
    // camera and turning it happen in an empty world and only the five frames at the end meet the
    // wall.
    ClearWorld();
    camera->fixedDirectionActive = false;
    camera->ResetBehindTaddo(true);
    if (c.fixed) {
      camera->FixViewDirection(Vector3(1.0f, 0.0f, 0.0f), 1.0f);
      Run(0.6f);
    }
    SetWorld(collide_test::MakeWall(0.4f, c.flags));
    Run(5.0f * kStep);
    if (c.pulledIn) {
      EXPECT_LT(Position().x, 0.4f);
      EXPECT_GT(Position().x, 0.3f);
    } else {
      EXPECT_NEAR(Position().x, kRadius, 1e-4f);
    }
  }
}

// Unlike the wall of the test before, this one does not pull the camera in within a few frames:
// the view has to stay blocked for two seconds. At 1.9 the camera has not moved at all, at 2.1 it
// is before the wall and the weight has gone from 0 to 1 with no steps between.
TEST_F(TaddoCamWallTest, ABlockedViewPullsInAfterTwoSeconds) {
  SetWorld(MakeTwoSidedWall(0.4f, 1));
  // No automatic yaw to swing round the wall.
  camera->autoYawMaxSpeed = 0.0f;
  Run(1.9f);
  EXPECT_NEAR(Position().x, kRadius, 1e-4f);
  EXPECT_EQ(camera->pullInWeight, 0.0f);
  Run(0.2f);
  EXPECT_LT(Position().x, 0.4f);
  EXPECT_EQ(camera->pullInWeight, 1.0f);
}

// The rate climbs by 2 a second while the wall pushes, so after a quarter of a second it is 0.5.
// Its sign depends on the way the camera swings, which is why absolute values are compared.
TEST_F(TaddoCamWallTest, PushedIntoAWallTheCameraSwingsRoundItAndTheYawFades) {
  SetWorld(MakeTwoSidedWall(0.4f, 1));
  Run(0.25f);
  // Building at 2 a second, swinging the camera along the wall.
  EXPECT_NEAR(std::fabs(camera->autoYawSpeed), 0.5f, 0.02f);
  EXPECT_GT(std::fabs(DirectionFromHero().z), 0.05f);
  // At the end of the wall it is pulled in, which drops the rate at once.
  bool cleared = false;
  for (int i = 0; i < 120 && !cleared; ++i) {
    // The rate is read before each frame because the frame that pulls the camera in also sets it
    // to 0. The limit of 120 frames ends the loop if that never happens, and the check on cleared
    // then fails.
    const float before = std::fabs(camera->autoYawSpeed);
    Run(kStep);
    if (Position().x < 0.4f) {
      cleared = true;
      EXPECT_GT(before, 1.0f);
      EXPECT_EQ(camera->autoYawSpeed, 0.0f);
      EXPECT_EQ(camera->pullInWeight, 1.0f);
    }
  }
  EXPECT_TRUE(cleared);

  // With nothing pushing it any more, it fades at 4 a second.
  camera->ResetBehindTaddo(true);
  Run(0.4f);
  // After 0.4 seconds of pushing the rate is 0.8. With the wall gone it keeps that value for one
  // frame and then loses 4 a second, so a tenth of a second later it is down by 0.4.
  const float pushed = std::fabs(camera->autoYawSpeed);
  EXPECT_NEAR(pushed, 0.8f, 0.02f);
  ClearWorld();
  // The frame after the last push still holds it.
  Run(kStep);
  EXPECT_FLOAT_EQ(std::fabs(camera->autoYawSpeed), pushed);
  Run(0.1f);
  EXPECT_NEAR(std::fabs(camera->autoYawSpeed), pushed - 0.4f, 1e-3f);

  // Its limit holds however long the push.
  SetWorld(MakeTwoSidedWall(0.4f, 1));
  // At 2 a second the limit of 0.3 is reached after 0.15 seconds; half a second of pushing would
  // otherwise make it 1.0. The old rate is cleared because it would still be above the new limit.
  camera->autoYawMaxSpeed = 0.3f;
  camera->autoYawSpeed = 0.0f;
  camera->ResetBehindTaddo(true);
  Run(0.5f);
  EXPECT_NEAR(std::fabs(camera->autoYawSpeed), 0.3f, 1e-5f);
}

// The wall at 0.025 lies within the hero's own radius of 0.04, which leaves no room before it. The
// camera goes to the opposite side at its full orbit, so it counts as not pulled in and the weight
// is 0.
TEST_F(TaddoCamWallTest, SqueezedAgainstTheHeroTheCameraJumpsToHisFarSide) {
  // A camera wall so close that the pulled-in camera would stand inside him.
  SetWorld(collide_test::MakeWall(0.025f, 0x8001));
  Run(kStep);
  const Vector3 at = Position();
  EXPECT_NEAR(at.x, -kRadius, 1e-3f);
  EXPECT_NEAR(at.z, 0.0f, 1e-3f);
  // Looking back at him at once.
  EXPECT_GT(Forward().x, 0.5f);
  EXPECT_EQ(camera->pullInWeight, 0.0f);
}

TEST_F(TaddoCamWallTest, ThePulledInOrbitFadesAsTheHeroMovesOffOrTheCameraSwingsAway) {
  struct Case {
    const char* name;
    float moveBack;
    float swing;
    float weight;
  };
  // Moving off costs 0.85 * distance / kRadius, so 0.2 away still leaves about three quarters.
  // Swinging round gives 2 * cos(angle) - 1, which is 0.73 at 30 degrees and reaches 0 at 60.
  const Case cases[] = {
      {"on the spot", 0.0f, 0.0f, 1.0f},
      {"0.2 away", 0.2f, 0.0f, 1.0f - 0.85f * 0.2f / kRadius},
      {"radius / 0.85 away", kRadius / 0.85f, 0.0f, 0.0f},
      {"30 degrees round", 0.0f, kPi / 6.0f, 2.0f * std::cos(kPi / 6.0f) - 1.0f},
      {"60 degrees round", 0.0f, kPi / 3.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->SetPosition(Vector3());
    camera->ResetBehindTaddo(true);
    // The wall is needed to bring the weight to 1 and is taken down straight after, since
    // otherwise it would renew the weight in the very frame where the fade is measured.
    SetWorld(collide_test::MakeWall(0.4f, 0x8001));
    Run(kStep);
    ASSERT_EQ(camera->pullInWeight, 1.0f);
    ClearWorld();
    // Away from the camera along the pulled-in direction, or the camera round him.
    hero->SetPosition(Vector3(-c.moveBack, 0.0f, 0.0f));
    // The hero stood at the origin when the camera was pulled in, so this is its offset from him,
    // lying along x with no z part. That lets the swing be built from offset.x alone; at a swing
    // of 0 the camera stays where it is.
    const Vector3 offset = Position() - Vector3();
    camera->SetWorldPosition(Vector3(offset.x * std::cos(c.swing), offset.y, offset.x * std::sin(c.swing)));
    Run(kStep);
    EXPECT_NEAR(camera->pullInWeight, c.weight, 2e-3f);
  }
}

TEST_F(TaddoCamTest, StraightAboveTheHeroTheCameraIsNudgedAlongX) {
  // From here the camera has no ground direction from the hero to keep. The nudge gives it one,
  // +x, and the follow then settles on the orbit along it.
  camera->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
  Run(kStep);
  EXPECT_GT(Position().x, 0.0f);
  EXPECT_NEAR(Position().z, 0.0f, 1e-6f);
  Run(1.0f);
  EXPECT_NEAR(DirectionFromHero().x, 1.0f, 1e-4f);
  EXPECT_NEAR(HorizontalDistance(Position(), Vector3()), kRadius, 0.01f);
}

TEST_F(TaddoCamTest, InAFallOfDoomTheCameraSlidesThreeQuartersOverTheFallAtItsHeight) {
  struct Case {
    float seconds;
    float share;
  };
  // The slide covers 0.375 of the ground distance each second and stops after two seconds at 0.75,
  // so the third row expects the same share as the second.
  const Case cases[] = {{1.0f, 0.375f}, {2.0f, 0.75f}, {3.0f, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    hero->fallingToDoom = false;
    hero->SetPosition(Vector3());
    camera->ResetBehindTaddo(true);
    // One ordinary frame runs before the doom begins, so start is the pose from which the slide
    // really sets out.
    Run(kStep);
    const Vector3 start = Position();
    // The flag is raised before he is moved, so the normal follow does not chase him. The camera
    // keeps its height and just looks down after him.
    hero->fallingToDoom = true;
    // He falls away below and to the side.
    hero->SetPosition(Vector3(1.0f, -3.0f, 0.0f));
    Run(c.seconds);
    EXPECT_NEAR(Position().x, start.x + (1.0f - start.x) * c.share, 2e-3f);
    EXPECT_NEAR(Position().z, start.z + (0.0f - start.z) * c.share, 2e-3f);
    EXPECT_NEAR(Position().y, start.y, 1e-5f);
    EXPECT_LT(Forward().y, -0.5f);
  }
}

TEST_F(TaddoCamTest, NoValueFromLevelDataOrGeometryMakesThePoseANumberNoMore) {
  struct Case {
    const char* name;
    void (*set)(TaddoCam&, Taddo&);
  };
  // The rows put the camera where a direction or a distance becomes zero, or hand it values it
  // would have to divide by. For the look point, y = -0.65 * kElevation / 0.35 is the solution of
  // y = 0.65 * (y - kElevation), the height where the two meet.
  const Case cases[] = {
      {"camera on the hero", [](TaddoCam& cam, Taddo& h) { cam.SetWorldPosition(h.GetWorldPosition()); }},
      {"camera on the look point",
       [](TaddoCam& cam, Taddo&) { cam.SetFixedPosition(Vector3(0.0f, -0.65f * kElevation / 0.35f, 0.0f), 0.0f); }},
      {"fixed position straight above", [](TaddoCam& cam, Taddo&) { cam.SetFixedPosition(Vector3(0, 2, 0), 0.5f); }},
      {"orbit of no size", [](TaddoCam& cam, Taddo&) { cam.SetOrbit(0.0f, 0.0f, 0.0f, 0.0f); }},
      {"speed scale 0", [](TaddoCam& cam, Taddo&) { cam.speedScale = 0.0f; }},
      {"negative speed scale", [](TaddoCam& cam, Taddo&) { cam.speedScale = -2.0f; }},
      {"turn speed 0", [](TaddoCam& cam, Taddo&) { cam.FixViewDirection(Vector3(1, 0, 0), 0.0f); }},
      {"broken position and direction",
       [](TaddoCam& cam, Taddo&) {
         // The position is broken in one coordinate alone and the direction in all three, with a
         // broken speed besides, so neither call can count on the rest of its input.
         cam.SetFixedPosition(Vector3(kNaN, 0, 0), 1.0f);
         cam.FixViewDirection(Vector3(kNaN, kNaN, kNaN), kNaN);
       }},
      {"fixed target on the camera",
       [](TaddoCam& cam, Taddo&) { cam.LookAtPoint(cam.GetWorldPosition(), 1.0f); }},
      {"fall of doom straight below", [](TaddoCam& cam, Taddo& h) {
         h.fallingToDoom = true;
         // He is put exactly below the camera, so the line to him has no ground part from which a
         // heading could be taken.
         h.SetPosition(cam.GetWorldPosition() - Vector3(0, 5, 0));
       }},
      {"a recentre with the camera above", [](TaddoCam& cam, Taddo& h) {
         // The swing is under way while the camera is straight above him, so there is no ground
         // direction for it to start from.
         cam.SetWorldPosition(h.GetWorldPosition() + Vector3(0, 1, 0));
         cam.recentreTimeLeft = 1.0f;
         cam.recentreDirection = Vector3(0, 0, -1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These lines undo whatever the row before has set. The orbit is restored before the reset
    // because the reset places the camera by it, and after the row of no size it would otherwise
    // stand on the hero.
    hero->fallingToDoom = false;
    hero->SetPosition(Vector3());
    camera->fixedPositionActive = false;
    camera->fixedDirectionActive = false;
    camera->fixedTargetActive = false;
    camera->speedScale = 1.0f;
    camera->RestoreDefaultOrbit(0.0f);
    camera->ResetBehindTaddo(true);
    // The row's change comes after the reset, so the frames that follow start from it and not from
    // a repaired pose.
    c.set(*camera, *hero);
    Run(1.0f);
  }
}

}  // namespace
