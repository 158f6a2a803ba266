#pragma once

// The hero in his test yard (levels/taddo_base, zone "yard", or another of his test levels),
// loaded through the kit as the game loads it, with the helpers that drive him by the pad: the stick toward a world
// direction, one press of jump, a placement that lets him settle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "foundation/math/Quaternion.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace hero_yard {

inline constexpr std::int16_t kFullStick = 32767;
// The attack and spin buttons as a pad's button bits.
inline constexpr std::uint16_t kAttack = 1u << TaddoMain::kPadAttack;
inline constexpr std::uint16_t kSpin = 1u << TaddoMain::kPadSpin;

class KitHeroYard : public ::testing::Test {
 protected:
  virtual KitOptions Options() const { return {}; }
  // The level and zone the fixture loads.
  virtual std::string LevelName() const { return "taddo_base"; }
  virtual std::string ZoneName() const { return "yard"; }

  void SetUp() override {
    ASSERT_TRUE(kit_.Start(Options())) << kit_.Error();
    LoadYard();
    if (HasFatalFailure()) return;
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(kit_.StepUntilHeroWalkedIn());
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  }

  // Loads the yard (afresh, where one is up) and finds the hero and his main script in it.
  void LoadYard() {
    ASSERT_TRUE(kit_.LoadLevel(LevelName(), ZoneName())) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    ASSERT_TRUE(kit_.StepUntilHeroArrived());
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("Taddo"));
    ASSERT_NE(hero_, nullptr);
    main_ = dynamic_cast<TaddoMain*>(hero_->GetScriptStack().front());
  }
  void TearDown() override { kit_.Shutdown(); }

  // The full stick toward the world direction (x, z) as the active camera turns it: he moves
  // relative to the camera.
  platform::GamePadState StickToward(float x, float z) const {
    return kit_autopilot::StickToward(kit_, x, z, kFullStick);
  }

  // Puts him standing at `at`, facing +z, with no speed, his camera behind him looking +z
  // as after a respawn, and lets him settle on what is under him. (His camera trails him
  // at a limited speed: left where it was, it would look at him from far off and askew.)
  void Place(const Vector3& at) {
    const Quaternion facing;
    hero_->SetWorldPosition(at);
    hero_->SetRotation(facing);
    hero_->targetRotation = facing;
    hero_->velocity = Vector3();
    hero_->currentSpeed = 0.0f;
    CoreServices::GetHero().ResetCameraBehindHero(false);
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.Step(2));
    // Standing, and past any landing script.
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->GetScript() == main_; }, 120));
    ASSERT_TRUE(kit_.Step());
  }

  // One press of the pad's jump button, with `held` held then and after.
  void PressJump(const platform::GamePadState& held = {}) {
    platform::GamePadState press = held;
    press.buttons |= platform::PadButton::A;
    kit_.Pad(0, press);
    ASSERT_TRUE(kit_.Step());
    kit_.Pad(0, held);
  }

  // One frame with the pad as `press` holds it, then let go.
  void Press(const platform::GamePadState& press) {
    kit_.Pad(0, press);
    ASSERT_TRUE(kit_.Step());
    kit_.Pad(0, platform::GamePadState{});
  }
  void PressButtons(std::uint16_t buttons) {
    platform::GamePadState press;
    press.buttons = buttons;
    Press(press);
  }
  // Both triggers at once: his whammy.
  void PressWhammy() {
    platform::GamePadState press;
    press.leftTrigger = 255;
    press.rightTrigger = 255;
    Press(press);
  }

  // Runs him at the critter, steering each frame, until `done` holds.
  bool RunAt(Critter& target, const std::function<bool()>& done, int limit) {
    return kit_.StepUntil(
        [&] {
          if (done()) return true;
          const Vector3 d = target.GetWorldPosition() - hero_->GetWorldPosition();
          kit_.Pad(0, StickToward(d.x, d.z));
          return false;
        },
        limit);
  }

  // Walks him by the stick until he stands within `near` of (x, z).
  void WalkTo(float x, float z, float near) {
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          const Vector3 at = hero_->GetWorldPosition();
          if (std::hypot(x - at.x, z - at.z) < near) return true;
          kit_.Pad(0, StickToward(x - at.x, z - at.z));
          return false;
        },
        900))
        << "never reached " << x << ", " << z;
  }

  std::string TopScript() const { return kit_.ScriptStack(*hero_).back(); }

  GameKit kit_;
  Taddo* hero_ = nullptr;
  TaddoMain* main_ = nullptr;
};

// Tuning changed by the test: on a copy of the data, which the level's end writes back.
class KitHeroYardTuned : public KitHeroYard {
 protected:
  KitOptions Options() const override {
    KitOptions options;
    options.copyData = true;
    return options;
  }

  // The frogs as plain targets: they wander and bump him when they meet, but neither chase
  // him nor lash out.
  static void StillFrogs() {
    GetGlobals().pitfrogChaseRange = 0.0f;
    GetGlobals().pitfrogAttackRange = 0.0f;
  }
};

}  // namespace hero_yard
