// The circus cannon: taking the hero in and the fixed aiming view, the fire input and the
// frame it starts to count, the shot, the hero dying inside, the ejection, the hero's
// cylinder during and after the flight, and its saved state.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "CannonTestSupport.h"
#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "levels/carnival/landorides/CircusCannon.h"
#include "levels/carnival/landorides/CircusCannonMain.h"
#include "levels/carnival/landorides/TaddoCircusCannon.h"
#include "player/AimingCam.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"

namespace {

using cannon_test::Distance;


// A quarter turn about +y: +z becomes +x.
const Quaternion kCircusFacingX =
    Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float> / 2.0f);

class CircusCannonTest : public cannon_test::CannonFixture {
 protected:
  void SetUp() override {
    CannonFixture::SetUp();
    savedTurnSpeed_ = GetGlobals().cannonTurnSpeed;
    GetGlobals().cannonTurnSpeed = 0.3f;
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    pad = input->GetDevice(0);
    ASSERT_NE(pad, nullptr);
    input->SetActiveDevice(pad);
    hero->SetHeight(0.9f);
    hero->SetRadius(0.25f);
  }

  void TearDown() override {
    ReleaseInput();
    GetGlobals().cannonTurnSpeed = savedTurnSpeed_;
    CannonFixture::TearDown();
  }

  // The cannon at (4, 0, 2) facing +x, 2 high, its barrel bone 1.5 up and 0.5 along the
  // model's +z (which the cannon's turn does not move).
  CircusCannonMain* MakeCircusCannon() {
    CircusCannonMain* script = MakeCannon<CircusCannon, CircusCannonMain>(
        "circusCannon", BarrelModel("pitch_master", Quaternion(), kBarrel), kAt, kCircusFacingX);
    script->GetCritter()->SetHeight(2.0f);
    return script;
  }

  AimingCam* CannonCam() const { return dynamic_cast<AimingCam*>(GetCameraManager()->FindCamera("cannoncam")); }

  void PressPad(bool heldBefore) {
    pad->previous.buttons = heldBefore ? (1u << CircusCannonMain::kFireButton) : 0u;
    pad->current.buttons = 1u << CircusCannonMain::kFireButton;
  }
  void HoldKey() { input->keyHeld[static_cast<size_t>(GetGameOptions().keyAttack)] = true; }
  void ReleaseInput() {
    input->keyHeld = {};
    pad->current = pad->previous = {};
  }

  // One frame of the cannon and of whatever tops the hero's stack.
  void Frame(CircusCannonMain* cannon) {
    std::vector<TorvaScript*> scripts{cannon};
    if (hero->GetScript() != nullptr && hero->GetScript()->GetClassName() == "taddocircuscannon") {
      scripts.push_back(hero->GetScript());
    }
    Tick(scripts);
  }

  const Vector3 kAt{4.0f, 0.0f, 2.0f};
  const Vector3 kBarrel{0.0f, 1.5f, 0.5f};
  InputManager* input = nullptr;
  InputDevice* pad = nullptr;

 private:
  float savedTurnSpeed_ = 0.0f;
};

TEST_F(CircusCannonTest, AUseHidesTheHeroAndShowsTheFixedAimFromTheBarrel) {
  CircusCannonMain* cannon = MakeCircusCannon();
  auto* node = dynamic_cast<CircusCannon*>(cannon->GetNode());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->kind, kCritterProp);
  EXPECT_EQ(cannon->state, CircusCannonMain::kIdle);
  EXPECT_FALSE(node->barrelReady);
  ASSERT_TRUE(cannon->IsActivatable());

  cannon->Activate();
  EXPECT_EQ(cannon->state, CircusCannonMain::kAiming);
  EXPECT_TRUE(node->barrelReady);
  EXPECT_GE(node->barrelBone, 0);
  EXPECT_EQ(node->barrelOffset, kBarrel);
  EXPECT_TRUE(HeroHidden());
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_FALSE(heroCamera->playerControl);
  EXPECT_GT(cannon->GetUpdateCount(), 0);
  ASSERT_EQ(hud.fades.size(), 1u);
  EXPECT_FLOAT_EQ(hud.fades[0], 0.25f);

  AimingCam* aim = CannonCam();
  ASSERT_NE(aim, nullptr);
  EXPECT_EQ(aim, cannon->aimCamera);
  EXPECT_EQ(CurrentCamera(), "cannoncam");
  const Vector3 pivot = kAt + kBarrel;
  EXPECT_EQ(aim->pivot, pivot);
  EXPECT_EQ(aim->viewDirection, CircusCannonMain::AimDirection());
  EXPECT_TRUE(aim->inputLocked);
  EXPECT_FLOAT_EQ(aim->yawSpeed, 0.3f);
  EXPECT_FLOAT_EQ(aim->pitchSpeed, 0.3f);
  EXPECT_EQ(aim->yawMin, 0.0f);
  EXPECT_EQ(aim->yawMax, 0.0f);
  EXPECT_EQ(aim->pitchMin, 0.0f);
  EXPECT_EQ(aim->pitchMax, 0.0f);
  // Placed once already: on its pivot, along the fixed direction.
  EXPECT_LT(Distance(aim->GetWorldPosition(), pivot + CircusCannonMain::AimDirection() * aim->distance), 1e-5f);

  // The stick cannot steer it.
  pad->current.thumbLX = 32767;
  pad->current.thumbLY = 32767;
  aim->LateUpdate();
  EXPECT_EQ(aim->viewDirection, CircusCannonMain::AimDirection());

  // A second use while aiming makes no second camera.
  cannon->Activate();
  EXPECT_EQ(CannonCam(), aim);
  EXPECT_EQ(hud.fades.size(), 1u);
}

TEST_F(CircusCannonTest, TheBarrelIsReadOnceAndWithoutTheBoneTheShotLeavesFromTheNode) {
  struct Case {
    const char* name;
    bool model;
    const char* bone;
    bool found;
    Vector3 offset;
  };
  const Case cases[] = {
      {"the bone", true, "pitch_master", true, kBarrel},
      {"another bone", true, "muzzle", false, Vector3()},
      {"no model", false, "", false, Vector3()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CircusCannonMain* cannon = MakeCannon<CircusCannon, CircusCannonMain>(
        "circusCannon", c.model ? BarrelModel(c.bone, Quaternion(), kBarrel) : ModelHandle(), kAt, kCircusFacingX);
    auto* node = dynamic_cast<CircusCannon*>(cannon->GetNode());
    ASSERT_NE(node, nullptr);
    cannon->Activate();
    EXPECT_TRUE(node->barrelReady);
    EXPECT_EQ(node->barrelBone >= 0, c.found);
    EXPECT_EQ(node->barrelOffset, c.offset);
    ASSERT_NE(CannonCam(), nullptr);
    EXPECT_EQ(CannonCam()->pivot, kAt + c.offset);
    cannon->OnTimer(CircusCannonMain::kTimerFire);
    EXPECT_LT(Distance(hero->GetWorldPosition(), kAt + c.offset + CircusCannonMain::AimDirection() * 2.0f), 1e-5f);
    // Read once: a later change of the offset is kept.
    node->barrelOffset = Vector3(0.0f, 9.0f, 0.0f);
    hero->PopScriptsToBase();
    cannon->Activate();
    EXPECT_EQ(CannonCam()->pivot, kAt + Vector3(0.0f, 9.0f, 0.0f));
    TearDown();
    SetUp();
  }
}

TEST_F(CircusCannonTest, TheFireInputCountsFromTheSecondAimingFrameAndNotRightAfterAUse) {
  enum Input { kNone, kPadDown, kPadHeld, kKeyHeld };
  struct Case {
    const char* name;
    Input first;      // given on the first aiming frame
    Input second;     // and on the second
    bool reuseFirst;  // the hero uses the cannon again after the first frame
    int firedOn;      // the frame that fires, 0 for none
  };
  const Case cases[] = {
      {"pad on the first frame", kPadDown, kNone, false, 0},
      {"pad on the second frame", kNone, kPadDown, false, 2},
      {"key on the first frame only", kKeyHeld, kNone, false, 0},
      {"key held on", kKeyHeld, kKeyHeld, false, 2},
      {"pad held down from before", kNone, kPadHeld, false, 0},
      {"used again, then the pad", kNone, kPadDown, true, 0},
      {"used again, then the key", kNone, kKeyHeld, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CircusCannonMain* cannon = MakeCircusCannon();
    cannon->Activate();
    int fired = 0;
    const Input inputs[] = {c.first, c.second, kNone};
    for (int frame = 1; frame <= 3 && fired == 0; ++frame) {
      ReleaseInput();
      switch (inputs[frame - 1]) {
        case kPadDown:
          PressPad(false);
          break;
        case kPadHeld:
          PressPad(true);
          break;
        case kKeyHeld:
          HoldKey();
          break;
        case kNone:
          break;
      }
      Frame(cannon);
      if (cannon->state == CircusCannonMain::kIdle) fired = frame;
      if (frame == 1 && c.reuseFirst) cannon->Activate();
    }
    EXPECT_EQ(fired, c.firedOn);
    EXPECT_EQ(HeroTop(), c.firedOn != 0 ? "taddocircuscannon" : "taddomain");
    TearDown();
    SetUp();
  }
}

TEST_F(CircusCannonTest, TheShotLeavesAlongTheAimFromBeyondTheBarrelAt9UnitsASecond) {
  CircusCannonMain* cannon = MakeCircusCannon();
  cannon->Activate();
  // Turned while aiming; the shot puts it back.
  cannon->GetNode()->SetRotation(Quaternion());
  Frame(cannon);
  HoldKey();
  Frame(cannon);
  ASSERT_EQ(cannon->state, CircusCannonMain::kIdle);
  ReleaseInput();

  const Vector3 d = CircusCannonMain::AimDirection();
  // Where the shot put him, before the flight's first step.
  EXPECT_EQ(HeroTop(), "taddocircuscannon");
  auto* flight = dynamic_cast<TaddoCircusCannon*>(hero->GetScript());
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->state, TaddoFlying::kFlying);
  EXPECT_LT(Distance(hero->GetWorldPosition(), kAt + kBarrel + d * 2.0f), 1e-5f);
  EXPECT_LT(Distance(hero->velocity, d * 9.0f), 1e-5f);
  const Vector3 facing = hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  EXPECT_LT(Distance(facing, Vector3(d.x / flat, 0.0f, d.z / flat)), 1e-5f);
  EXPECT_FALSE(HeroHidden());
  EXPECT_EQ(flight->flightSound, "ccsh_vfly");
  EXPECT_EQ(flight->splatSound, "ccsh_vwall");
  EXPECT_EQ(flight->waitSound, "ccsh_vslide");
  EXPECT_TRUE(flight->endOnSplat);

  // The aiming view is gone and the hero camera back; the cannon rests at home.
  EXPECT_EQ(CannonCam(), nullptr);
  EXPECT_EQ(cannon->aimCamera, nullptr);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(cannon->GetUpdateCount(), 0);
  EXPECT_EQ(*cannon->GetNode()->GetRotation(), kCircusFacingX);
}

TEST_F(CircusCannonTest, AHeroDyingInsideIsPutOutInFrontWithoutAShot) {
  CircusCannonMain* cannon = MakeCircusCannon();
  cannon->Activate();
  Frame(cannon);
  hero->health = 0;
  // Even with the fire input given in the same frame.
  HoldKey();
  Frame(cannon);
  EXPECT_EQ(cannon->state, CircusCannonMain::kIdle);
  EXPECT_EQ(cannon->GetUpdateCount(), 0);
  EXPECT_EQ(CannonCam(), nullptr);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_FALSE(HeroHidden());
  EXPECT_EQ(HeroTop(), "taddomain");
  // Three units along the cannon's facing (+x).
  EXPECT_LT(Distance(hero->GetWorldPosition(), kAt + Vector3(3.0f, 0.0f, 0.0f)), 1e-5f);
  // The aiming took the hero camera from the player; no flight will give it back.
  EXPECT_TRUE(heroCamera->playerControl);

  // It takes him in again.
  hero->health = 3;
  cannon->Activate();
  EXPECT_EQ(cannon->state, CircusCannonMain::kAiming);
  EXPECT_NE(CannonCam(), nullptr);
}

TEST_F(CircusCannonTest, TheHerosCylinderIsATenthInFlightAndExactlyItsOwnAfter) {
  // Sizes that a tenth and ten times over would not give back bit for bit.
  const float height = 0.33f;
  const float radius = 0.17f;
  enum End { kKillOnce, kKillTwice, kPoppedToBase, kEjected };
  for (const End end : {kKillOnce, kKillTwice, kPoppedToBase, kEjected}) {
    SCOPED_TRACE(static_cast<int>(end));
    hero->SetHeight(height);
    hero->SetRadius(radius);
    CircusCannonMain* cannon = MakeCircusCannon();
    cannon->Activate();
    cannon->OnTimer(CircusCannonMain::kTimerFire);
    auto* flight = dynamic_cast<TaddoCircusCannon*>(hero->GetScript());
    ASSERT_NE(flight, nullptr);
    EXPECT_FLOAT_EQ(hero->GetHeight(), height * 0.1f);
    EXPECT_FLOAT_EQ(hero->GetRadius(), radius * 0.1f);
    switch (end) {
      case kKillOnce:
        flight->Kill();
        break;
      case kKillTwice:
        flight->Kill();
        flight->Kill();
        break;
      case kPoppedToBase:
        hero->PopScriptsToBase();
        break;
      case kEjected:
        cannon->OnTimer(CircusCannonMain::kTimerEject);
        break;
    }
    EXPECT_EQ(hero->GetHeight(), height);
    EXPECT_EQ(hero->GetRadius(), radius);
    EXPECT_EQ(HeroTop(), "taddomain");
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(heroCamera->playerControl);
    TearDown();
    SetUp();
  }
}

TEST_F(CircusCannonTest, TheEjectionThrowsHimOutOfTheMouthAlongTheCannon) {
  CircusCannonMain* cannon = MakeCircusCannon();
  hero->SetWorldPosition(Vector3(0.0f, 5.0f, 0.0f));
  cannon->OnTimer(CircusCannonMain::kTimerEject);
  // 0.8 of the cannon's 2 units up; ten of his radii (0.25) a second along +x, and a
  // quarter of his gravity up.
  EXPECT_LT(Distance(hero->GetWorldPosition(), kAt + Vector3(0.0f, 1.6f, 0.0f)), 1e-5f);
  EXPECT_NEAR(hero->velocity.x, 2.5f, 1e-5f);
  EXPECT_NEAR(hero->velocity.y, 0.25f * hero->GetGravity(), 1e-6f);
  EXPECT_NEAR(hero->velocity.z, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(hero->currentSpeed, 2.5f);
  EXPECT_FLOAT_EQ(hero->hitTimer, 1.0f);
  // Other timers do nothing.
  cannon->OnTimer(7);
  EXPECT_EQ(cannon->state, CircusCannonMain::kIdle);
}

TEST_F(CircusCannonTest, TheSavedStateIsOneTabbedLineAndAnIdleLoadHoldsTheAimingPose) {
  struct Case {
    const char* loaded;
    int32_t stateBefore;
    const char* clip;  // the node's clip after the load
    const char* saved;
  };
  const Case cases[] = {
      {"state = 0;", CircusCannonMain::kIdle, "cannon_aim", "\tstate = 0;\n"},
      {"", CircusCannonMain::kIdle, "cannon_aim", "\tstate = 0;\n"},
      // Any other value changes nothing: an idle cannon stays idle and unposed.
      {"state = 1;", CircusCannonMain::kIdle, "", "\tstate = 0;\n"},
      {"state = 1;", CircusCannonMain::kAiming, "", "\tstate = 1;\n"},
      {"state = 7;", CircusCannonMain::kIdle, "", "\tstate = 0;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loaded);
    CircusCannonMain* cannon = MakeCircusCannon();
    cannon->state = c.stateBefore;
    cannon->LoadVariables(*TextData::CreateFromText(c.loaded, "circusCannon"));
    EXPECT_EQ(PlayingClip(cannon->GetNode()), c.clip);
    if (std::string(c.clip) == "cannon_aim") {
      auto* model = dynamic_cast<GatorNode*>(cannon->GetNode());
      EXPECT_EQ(model->GetAnimationSpeed(), 0.0f);
      // Started from its end, it holds there.
      const float held = model->GetAnimation()->GetTime();
      Frame(cannon);
      EXPECT_EQ(model->GetAnimation()->GetTime(), held);
      EXPECT_EQ(cannon->state, CircusCannonMain::kIdle);
    }
    EXPECT_EQ(cannon->SaveVariables(), c.saved);
    TearDown();
    SetUp();
  }
}

}  // namespace
