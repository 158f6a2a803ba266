// The real hero in the demo courtyard, driven through the pad as a player drives him.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "kit/GameKit.h"
#include "kit/KitCourtyardHero.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace {

constexpr std::int16_t kHeroFullStick = 32767;

class KitRealHero : public KitCourtyardHero {
 protected:
  void SetUp() override {
    KitCourtyardHero::SetUp();
    if (HasFatalFailure()) return;
    // Settled on the ground first.
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  }

  void HoldPad(std::int16_t stickY, std::uint16_t buttons, int frames) {
    platform::GamePadState state;
    state.thumbLY = stickY;
    state.buttons = buttons;
    kit_.Pad(0, state);
    ASSERT_TRUE(kit_.Step(frames));
  }

};

TEST_F(KitRealHero, TheLevelsTaddoIsTheRealHeroTheGameTalksTo) {
  EXPECT_EQ(CoreServices::GetHero().GetHeroNode(), hero_);
  EXPECT_EQ(&CoreServices::GetHero().GetFields(), &hero_->fields);
  EXPECT_EQ(kit_.ScriptStack(*hero_).front(), "taddomain");
  // Arrived: his control is back.
  EXPECT_TRUE(hero_->controlEnabled);
  EXPECT_FALSE(hero_->frozen);

  // His health is his node's.
  HeroInterface& service = CoreServices::GetHero();
  service.SetHealth(5, 7);
  EXPECT_EQ(hero_->health, 5);
  EXPECT_EQ(hero_->maxHealth, 7);

  // State scripts by class name: a class never registered is refused, his own is pushed.
  EXPECT_FALSE(service.PushStateScript("TaddoNoSuchState"));
  EXPECT_TRUE(service.PushStateScript("TaddoCelebrate"));
  EXPECT_EQ(kit_.ScriptStack(*hero_).back(), "taddocelebrate");
}

TEST_F(KitRealHero, TheStickRunsHimAndTheJumpButtonLiftsHimToTheJumpHeight) {
  // A second of full stick: up to his run speed, and no further than that speed takes him.
  const Vector3 start = hero_->GetWorldPosition();
  HoldPad(kHeroFullStick, 0, 60);
  EXPECT_NEAR(hero_->currentSpeed, hero_->runSpeed, 1e-4f);
  const Vector3 ran = hero_->GetWorldPosition();
  const float distance = std::hypot(ran.x - start.x, ran.z - start.z);
  EXPECT_GT(distance, 0.5f * hero_->runSpeed);
  EXPECT_LE(distance, hero_->runSpeed + 1e-3f);

  // Standing, one press: the apex is the standing jump height, short by at most the rise
  // of one frame at take-off.
  HoldPad(0, 0, 60);
  ASSERT_TRUE(hero_->onGround);
  const float feet = hero_->GetWorldPosition().y;
  HoldPad(0, platform::PadButton::A, 1);
  kit_.Pad(0, platform::GamePadState{});
  float apex = feet;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        apex = std::max(apex, hero_->GetWorldPosition().y);
        return hero_->onGround && apex > feet;
      },
      240));
  const float height = GetGlobals().taddoStandingJumpHeight;
  EXPECT_LE(apex - feet, height + 1e-3f);
  EXPECT_GE(apex - feet, height - hero_->standingJumpSpeed / 60.0f);
}

}  // namespace
