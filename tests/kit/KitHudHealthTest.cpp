// The hero's health as a new game and each chapter start it and the HUD's health counter that shows it: whole
// bags of four points, each drawn from its own picture.
#include <gtest/gtest.h>

#include <string>

#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "objects/HitInfo.h"
#include "player/Taddo.h"
#include "ui/HUDUI.h"
#include "ui/HealthUI.h"

namespace {

struct HealthCase {
  const char* level;  // empty: the new game's own first zone
  const char* zone;
  int32_t health;
};

class KitHudHealth : public ::testing::TestWithParam<HealthCase> {
 protected:
  void TearDown() override { kit_.Shutdown(); }
  GameKit kit_;
};

TEST_P(KitHudHealth, TheHeroStartsWithWholeBagsOfHealthAndTheCounterDrawsThem) {
  const HealthCase& c = GetParam();
  ASSERT_TRUE(kit_.Start()) << kit_.Error();
  if (*c.level == '\0') {
    ASSERT_TRUE(kit_.NewGame()) << kit_.Error();
  } else {
    // A chapter of the chapter book, which starts the hero afresh with its level's values:
    // started by hand, this tests the start values alone.
    LevelManager::Get()->StartChapter(std::string("game:\\levels\\") + c.level, c.zone, false);
    ASSERT_TRUE(kit_.Step(1)) << kit_.Error();
  }
  ASSERT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
  auto* hero = dynamic_cast<Taddo*>(kit_.FindCritter("Taddo"));
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->health, c.health);
  EXPECT_EQ(hero->maxHealth, c.health);
  EXPECT_EQ(c.health % HealthUI::kUnitsPerBag, 0) << "only whole bags are drawn";

  ASSERT_NE(kit_.Hud(), nullptr);
  auto* counter = dynamic_cast<HealthUI*>(kit_.Hud()->FindWidget("health"));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->maxHealth, c.health);
  EXPECT_EQ(counter->targetHealth, c.health);
  ASSERT_TRUE(kit_.StepUntil([&] { return counter->displayedHealth == static_cast<float>(c.health); }, 120));
  EXPECT_GE(counter->maxHealth / HealthUI::kUnitsPerBag, 3) << "bags: " << counter->maxHealth / HealthUI::kUnitsPerBag;
  // Every bag it may draw has its picture: a missing one draws as a plain white box.
  for (int units = 0; units <= HealthUI::kUnitsPerBag; ++units) {
    EXPECT_TRUE(counter->bags[units]) << "healthbag" << units;
    if (units > 0) {
      EXPECT_TRUE(counter->cautionBags[units]) << "healthBagCaution" << units;
    }
  }
  EXPECT_TRUE(counter->smallEmpty);
  EXPECT_TRUE(counter->smallFull);

  // A hit takes one point and the counter follows. Tests the counter alone: the hit is dealt
  // by hand.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero->invincibilityTime <= 0.0f && hero->CanBeDamaged(); }, 600));
  const HitInfo bite{"taddo", "monster"};
  hero->TakeHit(nullptr, &bite);
  EXPECT_EQ(hero->health, c.health - 1);
  ASSERT_TRUE(kit_.StepUntil([&] { return counter->displayedHealth == static_cast<float>(c.health - 1); }, 120));
  EXPECT_EQ(counter->maxHealth, c.health);
}

INSTANTIATE_TEST_SUITE_P(Levels, KitHudHealth,
                         ::testing::Values(HealthCase{"", "", 12}, HealthCase{"taddo_market", "marketstreet", 16},
                                           HealthCase{"bayou", "crawdadjimmys", 12},
                                           HealthCase{"carnival", "midway", 12},
                                           HealthCase{"taddo_combat", "arena", 12}),
                         [](const ::testing::TestParamInfo<HealthCase>& info) {
                           const std::string level = *info.param.level != '\0' ? info.param.level : "newGame";
                           return level + "_" + (*info.param.zone != '\0' ? info.param.zone : "start");
                         });

}  // namespace
