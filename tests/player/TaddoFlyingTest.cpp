// The hero's launch flight (the chase view, the splat and slide, the pit) and the aiming
// camera, around a hero 0.25 high with radius 0.04 under gravity 6.5.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/TaddoGameOptions.h"
#include "foundation/CoreSystem.h"
#include "player/AimingCam.h"
#include "player/TaddoCamTestSupport.h"
#include "player/TaddoFlying.h"
#include "player/TaddoMain.h"
#include "scene/ScriptManager.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionTestHelpers.h"

namespace {

constexpr float kGravity = 6.5f;
constexpr float kFlyingStep = 1.0f / 30.0f;

float Len(const Vector3& v) { return std::sqrt(v.LengthSquared()); }

class TaddoFlyingTest : public camera_test::HeroCameraFixture {
 protected:
  void SetUp() override {
    HeroCameraFixture::SetUp();
    hero->health = 12;
    hero->slopeLimit = 0.7f;
    main = dynamic_cast<TaddoMain*>(ScriptManager::Instance().CreateScript("TaddoMain", hero));
    ASSERT_NE(main, nullptr);
    hero->AttachScript(main);
    MakeCamera();
  }

  // The flight pushed by name, as a level's cannon is, at that velocity from the point.
  TaddoFlying* Launch(const Vector3& from, const Vector3& velocity) {
    hero->SetWorldPosition(from);
    auto* flying = dynamic_cast<TaddoFlying*>(hero->PushStateScript("TaddoFlying"));
    if (flying == nullptr) return nullptr;
    hero->velocity = velocity;
    flying->Launch();
    return flying;
  }

  // One frame of the game clock: the timed messages, then the flight's update while it lives.
  void Frame(TaddoFlying* flying) {
    clock.step = kFlyingStep;
    input->gameTimeF += kFlyingStep;
    ScriptManager::Instance().DispatchTimedMessages();
    if (hero->GetScript() == flying && flying->IsAlive()) flying->Update();
  }

  std::string TopClass() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }

  TaddoMain* main = nullptr;
};

// A wall at x = 1 (solid toward -x) over a floor of the given flags at y.
CollisionBsp WallOverFloor(float floorY, uint32_t floorFlags) {
  BspBuilder builder;
  collide_test::AddWall(builder, 1.0f, -10.0f, 10.0f, 1);
  collision_test::AddQuad(builder, {-10, floorY, -10}, {-10, floorY, 10}, {10, floorY, 10}, {10, floorY, -10},
                          floorFlags);
  return collision_test::LoadTree(builder);
}

TEST_F(TaddoFlyingTest, ALaunchTakesTheCameraBehindHimAlongHisFlightAndControlFromBoth) {
  TaddoFlying* flying = Launch(Vector3(0.0f, 2.0f, 0.0f), Vector3(0.0f, 3.0f, 4.0f));
  ASSERT_NE(flying, nullptr);
  EXPECT_EQ(flying->state, TaddoFlying::kFlying);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_FALSE(camera->playerControl);
  EXPECT_NEAR(Len(Position() - Vector3(0.0f, 1.4f, -0.8f)), 0.0f, 1e-5f);
  EXPECT_NEAR(Forward().y, 0.6f, 1e-5f);
  EXPECT_NEAR(Forward().z, 0.8f, 1e-5f);

  // Each frame: one unit behind where he started it, along his velocity.
  const Vector3 start = hero->GetWorldPosition();
  Frame(flying);
  const Vector3 along = hero->velocity * (1.0f / Len(hero->velocity));
  EXPECT_NEAR(Len(Position() - (start - along)), 0.0f, 1e-5f);
  EXPECT_LT(hero->velocity.y, 3.0f);
  EXPECT_NEAR(hero->velocity.y, 3.0f - 0.22f * kGravity * kFlyingStep, 1e-4f);

  flying->End();
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(hero->idleReady);
  EXPECT_TRUE(camera->playerControl);
  EXPECT_EQ(hero->GetScript(), main);
}

TEST_F(TaddoFlyingTest, WithNoVelocityTheCameraStaysWhereItIs) {
  camera->SetWorldPosition(Vector3(3.0f, 4.0f, 5.0f));
  camera->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
  const Quaternion turned = camera->GetWorldRotation();
  // High above everything, so the frames meet nothing.
  TaddoFlying* flying = Launch(Vector3(0.0f, 50.0f, 0.0f), Vector3());
  ASSERT_NE(flying, nullptr);
  flying->RestoreHeroCamera();
  EXPECT_EQ(Position(), Vector3(3.0f, 4.0f, 5.0f));
  EXPECT_EQ(camera->GetWorldRotation(), turned);

  // A frame starts him falling: from then on the view follows him.
  Frame(flying);
  EXPECT_TRUE(camera_test::IsFinite(Position()));
  EXPECT_NE(Position(), Vector3(3.0f, 4.0f, 5.0f));

  // The helper itself: zero and non-finite velocities leave any node alone.
  TorvaSceneNode node(0);
  node.SetWorldPosition(Vector3(1.0f, 2.0f, 3.0f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Vector3& velocity : {Vector3(), Vector3(nan, 0.0f, 1.0f), Vector3(1e-30f, 0.0f, 0.0f)}) {
    PlaceChaseCamera(node, Vector3(), velocity);
    EXPECT_TRUE(camera_test::IsFinite(node.GetWorldPosition()));
  }
  PlaceChaseCamera(node, Vector3(), Vector3());
  EXPECT_EQ(node.GetWorldPosition(), Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(TaddoFlyingTest, ALaunchIntoAPitHandsHimToTheFallOfDoomWithoutASplat) {
  SetWorld(collide_test::MakeFloor(0.0f, 10.0f, 1 | 0x400));
  TaddoFlying* flying = Launch(Vector3(0.0f, 0.5f, 0.0f), Vector3(0.0f, -2.0f, 1.0f));
  ASSERT_NE(flying, nullptr);
  for (int frame = 0; frame < 30 && flying->IsAlive(); ++frame) {
    Frame(flying);
    EXPECT_NE(flying->state, TaddoFlying::kStuckToWall);
  }
  ASSERT_FALSE(flying->IsAlive());
  EXPECT_EQ(hero->GetScript(), main);
  // Raised by half his height above the pit's floor.
  EXPECT_NEAR(hero->GetWorldPosition().y, 0.125f, 0.02f);
  EXPECT_TRUE(camera->playerControl);
  // His own step meets the pit.
  for (int frame = 0; frame < 10 && TopClass() == "taddomain"; ++frame) main->Update();
  EXPECT_EQ(TopClass(), "taddofallofdoom");
  EXPECT_TRUE(hero->fallingToDoom);
  EXPECT_EQ(hero->health, 0);
}

// Shot clear of every wall and floor, he would fall for ever: past the world's lowest
// point and ten more, the flight ends and his own fall of doom takes him.
TEST_F(TaddoFlyingTest, AFlightPastEverythingTheWorldHoldsEndsInTheFallOfDoom) {
  SetWorld(collide_test::MakeFloor(0.0f, 1.0f, 1));
  // Placed by hand: beside the floor and already falling, the flight's end alone.
  TaddoFlying* flying = Launch(Vector3(5.0f, -8.0f, 0.0f), Vector3(0.0f, -6.0f, 0.0f));
  ASSERT_NE(flying, nullptr);
  for (int frame = 0; frame < 120 && flying->IsAlive(); ++frame) Frame(flying);
  ASSERT_FALSE(flying->IsAlive()) << hero->GetWorldPosition().y;
  EXPECT_LT(hero->GetWorldPosition().y, -10.0f);
  EXPECT_EQ(hero->GetScript(), main);
  for (int frame = 0; frame < 10 && TopClass() == "taddomain"; ++frame) main->Update();
  EXPECT_EQ(TopClass(), "taddofallofdoom");
  EXPECT_TRUE(hero->fallingToDoom);
  EXPECT_EQ(hero->health, 0);
}

TEST_F(TaddoFlyingTest, AfterASplatHeSlidesDownNoFasterThanAThirdOfGravityAndIsFreeBy5Seconds) {
  SetWorld(WallOverFloor(-8.0f, 1));
  TaddoFlying* flying = Launch(Vector3(0.0f, 0.5f, 0.0f), Vector3(3.0f, 0.0f, 0.0f));
  ASSERT_NE(flying, nullptr);
  int frame = 0;
  for (; frame < 30 && flying->state == TaddoFlying::kFlying; ++frame) Frame(flying);
  ASSERT_EQ(flying->state, TaddoFlying::kStuckToWall);
  // Facing the wall, stopped.
  EXPECT_NEAR(hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)).x, 1.0f, 1e-4f);
  EXPECT_EQ(hero->velocity, Vector3());
  const float x = hero->GetWorldPosition().x;
  float lowest = 0.0f;
  int slideFrames = 0;
  for (; slideFrames < 300 && flying->IsAlive(); ++slideFrames) {
    Frame(flying);
    lowest = std::min(lowest, hero->velocity.y);
    // Held against the wall.
    EXPECT_NEAR(hero->GetWorldPosition().x, x, 0.05f);
  }
  EXPECT_GE(lowest, -0.3f * kGravity);
  EXPECT_LT(lowest, -0.1f);
  EXPECT_FALSE(flying->IsAlive());
  EXPECT_LE(slideFrames, 151);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(hero->GetScript(), main);
}

TEST_F(TaddoFlyingTest, AFastFallOnTheWallIsHeldToTheSlideSpeed) {
  SetWorld(WallOverFloor(-8.0f, 1));
  TaddoFlying* flying = Launch(Vector3(0.0f, 0.5f, 0.0f), Vector3(3.0f, 0.0f, 0.0f));
  ASSERT_NE(flying, nullptr);
  for (int frame = 0; frame < 30 && flying->state == TaddoFlying::kFlying; ++frame) Frame(flying);
  ASSERT_EQ(flying->state, TaddoFlying::kStuckToWall);
  hero->velocity.y = -20.0f;
  Frame(flying);
  EXPECT_FLOAT_EQ(hero->velocity.y, -0.3f * kGravity);
}

TEST_F(TaddoFlyingTest, TheSplatLineNeedsACannonInTheLevel) {
  SetWorld(WallOverFloor(-8.0f, 1));
  for (const bool cannon : {false, true}) {
    SCOPED_TRACE(cannon);
    Critter* gun = cannon ? Spawn("cannon", "plain", Vector3(-5.0f, 0.0f, 0.0f)) : nullptr;
    TaddoFlying* flying = Launch(Vector3(0.0f, 0.5f, 0.0f), Vector3(3.0f, 0.0f, 0.0f));
    ASSERT_NE(flying, nullptr);
    for (int frame = 0; frame < 30 && flying->state == TaddoFlying::kFlying; ++frame) Frame(flying);
    ASSERT_EQ(flying->state, TaddoFlying::kStuckToWall);
    // The launch line is long said by the time he has stuck for a second.
    hero->ClearVoiceQueue();
    for (int frame = 0; frame < 32; ++frame) Frame(flying);
    const auto& lines = hero->voiceLines.GetLines();
    if (cannon) {
      ASSERT_EQ(lines.size(), 1u);
      const std::string& cue = lines.front().cue;
      EXPECT_TRUE(cue == "taddo_cc_sh_04" || cue == "taddo_cc_sh_05" || cue == "taddo_cc_sh_06") << cue;
    } else {
      EXPECT_TRUE(lines.empty());
    }
    flying->End();
    if (gun != nullptr) gun->Destroy();
    Flush();
  }
}

// The voice lines are each hero's own, filled at his first flight: the next level's hero
// draws the same at his first flight whatever was flown before, so a game plays the same in a
// fresh process as after others.
TEST_F(TaddoFlyingTest, EachHerosFirstFlightDrawsItsVoiceLinesAfresh) {
  CoreSystem& core = CoreSystem::Instance();
  const RandomState start = core.GetRandomState();
  TaddoFlying* first = Launch(Vector3(0.0f, 2.0f, 0.0f), Vector3(0.0f, 3.0f, 4.0f));
  ASSERT_NE(first, nullptr);
  const RandomState afterFirst = core.GetRandomState();
  EXPECT_FALSE(afterFirst == start) << "the lines were shuffled";
  first->End();
  Flush();

  // A new hero, as the next level load makes, from the same generator state.
  Taddo* next = MakeHero();
  core.SetRandomState(start);
  // Placed by hand, as the previous hero: tests the voice lines' draw alone.
  next->SetWorldPosition(Vector3(0.0f, 2.0f, 0.0f));
  auto* flying = dynamic_cast<TaddoFlying*>(next->PushStateScript("TaddoFlying"));
  ASSERT_NE(flying, nullptr);
  next->velocity = Vector3(0.0f, 3.0f, 4.0f);
  flying->Launch();
  EXPECT_TRUE(core.GetRandomState() == afterFirst);
  flying->End();
}

TEST_F(TaddoFlyingTest, TheSlideEndsEarlyOnWalkableGroundAndFallsIntoAPit) {
  struct Case {
    uint32_t floorFlags;
    const char* top;
  };
  const Case cases[] = {{1, "taddomain"}, {1 | 0x400, "taddofallofdoom"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    SetWorld(WallOverFloor(0.3f, c.floorFlags));
    hero->health = 12;
    TaddoFlying* flying = Launch(Vector3(0.0f, 0.8f, 0.0f), Vector3(3.0f, 0.0f, 0.0f));
    ASSERT_NE(flying, nullptr);
    int frame = 0;
    for (; frame < 150 && flying->IsAlive(); ++frame) Frame(flying);
    EXPECT_FALSE(flying->IsAlive());
    // Well before the five seconds are up.
    EXPECT_LT(frame, 120);
    EXPECT_EQ(TopClass(), c.top);
    hero->PopScriptsToBase();
    Flush();
  }
}

TEST_F(TaddoFlyingTest, EndOnSplatEndsAtTheWallAndALandingSkidsToAStop) {
  SetWorld(WallOverFloor(0.0f, 1));
  TaddoFlying* flying = Launch(Vector3(0.0f, 0.5f, 0.0f), Vector3(3.0f, 0.0f, 0.0f));
  ASSERT_NE(flying, nullptr);
  flying->endOnSplat = true;
  for (int frame = 0; frame < 30 && flying->IsAlive(); ++frame) Frame(flying);
  EXPECT_FALSE(flying->IsAlive());
  EXPECT_NE(flying->state, TaddoFlying::kStuckToWall);
  Flush();

  flying = Launch(Vector3(-5.0f, 0.2f, 0.0f), Vector3(2.0f, -1.0f, 0.0f));
  ASSERT_NE(flying, nullptr);
  for (int frame = 0; frame < 30 && flying->state == TaddoFlying::kFlying; ++frame) Frame(flying);
  ASSERT_EQ(flying->state, TaddoFlying::kLanded);
  for (int frame = 0; frame < 15; ++frame) Frame(flying);
  EXPECT_EQ(hero->velocity.x, 0.0f);
  // The ground-hit clip's end gives him back.
  flying->OnAnimationFinished();
  EXPECT_FALSE(flying->IsAlive());
  EXPECT_TRUE(hero->controlEnabled);
}

}  // namespace

namespace {

// Records the control flag the aiming camera sets.
class ControlHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  void SetControlEnabled(bool enabled) override { controlEnabled = enabled; }
  bool controlEnabled = true;
};

// Gives the aiming camera a plain node for its crosshair, with a child of its own.
class CrosshairUi final : public GameUiInterface {
 public:
  TorvaSceneNode* CreateAimingCrosshair() override {
    made = new TorvaSceneNode(TorvaSceneNode::kKindInterface);
    made->AddChild(new TorvaSceneNode(TorvaSceneNode::kKindInterface));
    return made;
  }
  TorvaSceneNode* made = nullptr;
};

// An aiming camera of a cannon at (1, 2, 3): yaw within [-0.5, 0.8], pitch within [-0.3, 0.6].
class AimingCamTest : public camera_test::HeroCameraFixture {
 protected:
  void SetUp() override {
    HeroCameraFixture::SetUp();
    CoreServices::SetHero(&controlHero);
    CoreServices::SetGameUi(&crosshairUi);
    aim = new AimingCam();
    engine->GetSceneManager()->AddNode(aim, 0);
    aim->pivot = Vector3(1.0f, 2.0f, 3.0f);
    aim->distance = 2.0f;
    aim->yawMin = -0.5f;
    aim->yawMax = 0.8f;
    aim->pitchMin = -0.3f;
    aim->pitchMax = 0.6f;
  }

  void TearDown() override {
    CoreServices::SetHero(&(this->CritterWorld::hero));
    CoreServices::SetGameUi(&ui);
    GetGameOptions().vReverseCam = savedReverse_;
    pad->current.thumbLX = 0;
    pad->current.thumbLY = 0;
    HeroCameraFixture::TearDown();
  }

  void ExpectWithinLimits() const {
    EXPECT_GE(aim->yaw, aim->yawMin);
    EXPECT_LE(aim->yaw, aim->yawMax);
    EXPECT_GE(aim->pitch, aim->pitchMin);
    EXPECT_LE(aim->pitch, aim->pitchMax);
    EXPECT_TRUE(camera_test::IsFinite(aim->viewDirection));
    EXPECT_NEAR(aim->viewDirection.LengthSquared(), 1.0f, 1e-4f);
  }

  AimingCam* aim = nullptr;
  ControlHero controlHero;
  CrosshairUi crosshairUi;

 private:
  int32_t savedReverse_ = GetGameOptions().vReverseCam;
};

TEST_F(AimingCamTest, ItTakesTheHerosControlAndSitsOnItsPivotLookingAlongItsDirection) {
  EXPECT_FALSE(controlHero.controlEnabled);
  EXPECT_FLOAT_EQ(aim->yawSpeed, 1.0f);
  EXPECT_FLOAT_EQ(aim->pitchSpeed, 1.0f);
  EXPECT_FALSE(aim->inputLocked);
  EXPECT_FALSE(aim->reverseYaw);
  // A quarter turn of the yaw frame about +y: +z becomes +x.
  aim->yawFrame = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707963f);
  aim->Turn(0.0f, 0.0f, 0.0f, false);
  aim->LateUpdate();
  EXPECT_NEAR(aim->viewDirection.x, 1.0f, 1e-5f);
  EXPECT_NEAR((aim->GetWorldPosition() - Vector3(3.0f, 2.0f, 3.0f)).LengthSquared(), 0.0f, 1e-8f);
  const Vector3 forward = aim->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(forward.x, 1.0f, 1e-5f);

  // Locked, the stick turns nothing but the camera still follows its pivot.
  aim->inputLocked = true;
  pad->current.thumbLX = 32767;
  aim->pivot = Vector3(0.0f, 5.0f, 0.0f);
  aim->LateUpdate();
  EXPECT_EQ(aim->yaw, 0.0f);
  EXPECT_NEAR((aim->GetWorldPosition() - Vector3(2.0f, 5.0f, 0.0f)).LengthSquared(), 0.0f, 1e-8f);
}

TEST_F(AimingCamTest, TheCrosshairLivesUnderTheRootUntilTheCameraGoes) {
  TorvaSceneNode* crosshair = crosshairUi.made;
  ASSERT_NE(crosshair, nullptr);
  EXPECT_EQ(aim->crosshair, crosshair);
  EXPECT_EQ(crosshair->GetParent(), engine->GetSceneManager()->GetRoot());
  TorvaSceneNode* child = crosshair->GetChildren().front();
  aim->Destroy();
  EXPECT_FALSE(crosshair->IsAlive());
  EXPECT_FALSE(child->IsAlive());
  EXPECT_FALSE(aim->IsAlive());
  Flush();
}

TEST_F(AimingCamTest, TheStickTurnsAgainstItsSignAndTheReverseFlagsFlipIt) {
  struct Case {
    int16_t stickX;
    int16_t stickY;
    bool reverseYaw;
    int32_t reverseVertical;
    float yawSign;
    float pitchSign;
  };
  const Case cases[] = {{32767, 0, false, 0, -1.0f, 0.0f},
                        {32767, 0, true, 0, 1.0f, 0.0f},
                        {0, 32767, false, 0, 0.0f, -1.0f},
                        {0, 32767, false, 1, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stickX << " " << c.stickY << " " << c.reverseYaw << c.reverseVertical);
    aim->yaw = aim->pitch = 0.0f;
    aim->reverseYaw = c.reverseYaw;
    GetGameOptions().vReverseCam = c.reverseVertical;
    pad->current.thumbLX = c.stickX;
    pad->current.thumbLY = c.stickY;
    clock.step = 0.1f;
    aim->LateUpdate();
    EXPECT_NEAR(aim->yaw, 0.1f * c.yawSign, 0.01f);
    EXPECT_NEAR(aim->pitch, 0.1f * c.pitchSign, 0.01f);
  }
}

TEST_F(AimingCamTest, TheAnglesNeverLeaveTheirLimitsWhateverTheInput) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x;
    float y;
    float dt;
  };
  const Case cases[] = {{1.0f, 1.0f, 100.0f},  {-1.0f, -1.0f, 100.0f}, {1e30f, -1e30f, 1.0f},
                        {inf, -inf, 1.0f / 60}, {-inf, inf, 1.0f / 60}, {nan, nan, 1.0f / 60},
                        {1.0f, 1.0f, nan},      {1.0f, -1.0f, inf},     {0.5f, 0.5f, -100.0f}};
  for (const bool reverse : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.dt << " reversed " << reverse);
      aim->reverseYaw = reverse;
      for (int frame = 0; frame < 3; ++frame) aim->Turn(c.x, c.y, c.dt, reverse);
      ExpectWithinLimits();
    }
  }
  // Limits given the wrong way round still hold the angle between them.
  aim->reverseYaw = false;
  std::swap(aim->yawMin, aim->yawMax);
  aim->Turn(-1e6f, 0.0f, 1.0f, false);
  EXPECT_FLOAT_EQ(aim->yaw, 0.8f);
}

}  // namespace
