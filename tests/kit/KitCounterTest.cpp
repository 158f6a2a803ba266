// The HUD's counters in the demo courtyard with the real hero: a hit shows the health
// counter and steps it down to his health, death takes every other counter off while the
// empty bag stays, and the respawn shows the lives the game left him.

#include <gtest/gtest.h>

#include "kit/GameKit.h"
#include "kit/KitCourtyardHero.h"
#include "objects/HitInfo.h"
#include "player/Taddo.h"
#include "ui/HUDUI.h"
#include "ui/HealthUI.h"
#include "ui/LivesUI.h"

namespace {

class KitCounters : public KitCourtyardHero {
 protected:
  void SetUp() override {
    KitCourtyardHero::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(kit_.Hud(), nullptr);
    health_ = dynamic_cast<HealthUI*>(kit_.Hud()->FindWidget("health"));
    lives_ = dynamic_cast<LivesUI*>(kit_.Hud()->FindWidget("lives"));
    ASSERT_NE(health_, nullptr);
    ASSERT_NE(lives_, nullptr);
  }

  HealthUI* health_ = nullptr;
  LivesUI* lives_ = nullptr;
};

TEST_F(KitCounters, AHitStepsTheHealthDownAndDeathLeavesOnlyTheEmptyBagUntilTheRespawn) {
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->invincibilityTime <= 0.0f && hero_->controlEnabled; }, 600));
  const int32_t before = hero_->health;
  ASSERT_GT(before, 1);
  EXPECT_EQ(health_->targetHealth, before) << "the counter starts at his health";

  // A monster's bite: the record of the hero's intake.
  const HitInfo bite{"taddo", "monster"};
  hero_->TakeHit(nullptr, &bite);
  ASSERT_EQ(hero_->health, before - 1);
  EXPECT_EQ(health_->targetHealth, hero_->health);
  ASSERT_TRUE(kit_.Step(1));
  EXPECT_GT(health_->remainingTime, 0.0f) << "the counter flies on";
  ASSERT_TRUE(kit_.StepUntil([&] { return health_->displayedHealth == static_cast<float>(hero_->health); }, 120));

  // A hit nothing records takes all his health.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->invincibilityTime <= 0.0f && hero_->CanBeDamaged(); }, 600));
  const HitInfo unknown{"nobody", "nothing"};
  hero_->TakeHit(nullptr, &unknown);
  ASSERT_EQ(hero_->health, 0);
  lives_->FlyOn();
  ASSERT_TRUE(kit_.Step(60));
  EXPECT_EQ(health_->displayedHealth, 0.0f);
  EXPECT_GT(health_->remainingTime, 0.0f) << "the empty bag stays on screen";
  EXPECT_EQ(lives_->remainingTime, 0.0f) << "every other counter flies off";

  const int32_t lives = hero_->fields.lives;
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->fields.lives != lives; }, 1200));
  EXPECT_EQ(lives_->count, hero_->fields.lives);
}

}  // namespace
