/*
 * Checks what a heart gives the hero, what it does to the level's heart counts and how it takes
 * part in the saved zone. Hearts are placed as zone data would place them and collected by calling
 * OnCollidedBy directly. The save test carries the manager's objects text through a full round:
 * collect, write, clear, parse and spawn again.
 */
#include "shared/ExtraLifeMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PickupTestSupport.h"
#include "core/LevelManager.h"
#include "foundation/TextData.h"

namespace {

using pickup_test::PickupFixture;

class ExtraLifeTest : public PickupFixture {
 protected:
  // A heart placed by the zone's data, saved with the zone state.
  ExtraLifeMain* PlaceHeart(const std::string& instance) {
    ExtraLifeMain* heart = Spawn<ExtraLifeMain>(instance, "ExtraLife");
    if (heart == nullptr) return nullptr;
    Critter* node = heart->GetCritter();
    node->SetDataNames("extraLife_" + instance, instance);
    node->savedInZoneState = true;
    return heart;
  }
};

// Below 99 a heart adds a life and sends one HUD lives line. At 99 the count stays, no lives line
// is sent and the pickup UI gets one "fly lives" call instead; the refill happens in all three
// cases.
TEST_F(ExtraLifeTest, AHeartRefillsAndGivesALifeButNeverAbove99) {
  struct Case {
    int32_t lives;
    int32_t expected;
    size_t livesIcons;
    size_t flyOns;
  };
  for (const Case& c : {Case{3, 4, 1, 0}, Case{98, 99, 1, 0}, Case{99, 99, 0, 1}}) {
    SCOPED_TRACE(c.lives);
    hud->messages.clear();
    pickupUi.calls.clear();
    // Hearts add to the level's counts when spawned, so without this reset the second round would
    // not find exactly one remaining.
    levels->currentLevel->progress = AreaProgress();
    hero->fields.lives = c.lives;
    hero->health = 3;
    ExtraLifeMain* heart = PlaceHeart("heart");
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(levels->currentLevel->progress.HeartsRemaining, 1);
    heart->OnCollidedBy(0, hero, nullptr);
    EXPECT_EQ(hero->health, hero->maxHealth);
    EXPECT_EQ(hero->fields.lives, c.expected);
    EXPECT_EQ(HudLinesOf("lives"), c.livesIcons);
    EXPECT_EQ(pickupUi.Count("fly lives"), c.flyOns);
    EXPECT_EQ(HudGot("health 26 0"), 1u);
    EXPECT_EQ(levels->currentLevel->progress.HeartsFound, 1);
    EXPECT_EQ(levels->currentLevel->progress.HeartsRemaining, 0);
    Flush();
  }
}

TEST_F(ExtraLifeTest, ACollectedHeartIsGoneFromTheSavedObjectsSoItNeverComesBack) {
  ExtraLifeMain* taken = PlaceHeart("heart01");
  PlaceHeart("heart02");
  AreaProgress& progress = levels->currentLevel->progress;
  EXPECT_EQ(progress.HeartsRemaining, 2);
  taken->OnCollidedBy(0, hero, nullptr);
  // The second touch reaches a heart already collected and must not count again.
  taken->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(progress.HeartsFound, 1) << "collected once";
  Flush();

  std::string text;
  manager.WriteObjectsSection(text);
  EXPECT_EQ(text.find("heart01"), std::string::npos) << text;
  EXPECT_NE(text.find("heart02"), std::string::npos) << text;

  // The zone loads again from what was saved: only the heart left is made and counted.
  progress = AreaProgress();
  // Also removes heart02, which was never taken, so whatever exists afterwards was made from the
  // saved text.
  manager.RemoveCrittersByPrefix("heart");
  std::unique_ptr<TextData> saved = TextData::CreateFromText(text, "zone");
  ASSERT_NE(saved, nullptr);
  const TextData* objects = saved->FindSection("Objects");
  ASSERT_NE(objects, nullptr);
  int made = 0;
  for (const auto& block : objects->GetChildren()) {
    const std::string instance = block->GetString("instancename", "");
    if (manager.SpawnCritterFromData(instance, "ExtraLife", nullptr, ModelHandle(), *block) != nullptr) ++made;
  }
  EXPECT_EQ(made, 1);
  // The counts were cleared above through the reference to the level's progress, so this 1 comes
  // from the reloaded heart alone.
  EXPECT_EQ(progress.HeartsRemaining, 1);
  EXPECT_EQ(manager.FindCritter("heart01"), nullptr);
}

TEST_F(ExtraLifeTest, ADeadHeroOrAnotherNodeTakesNothing) {
  ExtraLifeMain* heart = PlaceHeart("heart");
  hero->fields.lives = 3;
  hero->health = 0;
  // With health 0 the hero may touch the heart but gets no refill and no life, and the heart stays
  // for later.
  heart->OnCollidedBy(0, hero, nullptr);
  hero->health = 2;
  // Now the hero is alive but the touching node is null, so nothing may be credited to him.
  heart->OnCollidedBy(0, nullptr, nullptr);
  EXPECT_TRUE(heart->IsAlive());
  EXPECT_EQ(hero->fields.lives, 3);
  EXPECT_EQ(hero->health, 2);
}

}  // namespace
