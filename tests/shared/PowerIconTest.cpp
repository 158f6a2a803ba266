/*
 * Checks what happens when a power icon is collected by touch or by message, and what the hero
 * then knows, hears and sees. A test spawns an icon, drives it through OnCollidedBy or
 * HandleMessage, and reads back the hero's whammySkills, the level's AreaProgress and the sounds
 * and UI calls recorded by the fixture. Those records last for the whole test, so a test that
 * loops over cases resets the ones it compares before it spawns the next icon.
 */
#include "shared/PowerIconMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "PickupTestSupport.h"
#include "core/LevelManager.h"
#include "foundation/TextData.h"

namespace {

using pickup_test::PickupFixture;

class PowerIconTest : public PickupFixture {
 protected:
  // The power is written straight into the field, without going through LoadVariables. A failed
  // spawn returns null and leaves nothing to set.
  template <class Script = PowerIconMain>
  Script* MakeIcon(const std::string& name, const std::string& power) {
    Script* icon = Spawn<Script>(name, name);
    if (icon != nullptr) icon->powerName = power;
    return icon;
  }
  bool Knows(const std::string& power) const {
    return std::find(hero->whammySkills.begin(), hero->whammySkills.end(), power) != hero->whammySkills.end();
  }
  // Returned by reference, so a test can also reset the counts by assigning a fresh AreaProgress.
  AreaProgress& Progress() { return levels->currentLevel->progress; }
};

TEST_F(PowerIconTest, ThePitchforkIconGrantsSaysSoAndHoldsTheTextForThreeSeconds) {
  PowerIconMain* icon = MakeIcon("powericon", "whammypitchfork");
  ASSERT_NE(icon, nullptr);
  // The icon counts as remaining before anything touches it. Collecting it moves the pair from 1
  // remaining and 0 found to 0 and 1.
  EXPECT_EQ(Progress().WhammysRemaining, 1);
  icon->OnCollidedBy(0, hero, nullptr);
  EXPECT_FALSE(icon->IsAlive());
  EXPECT_TRUE(Knows("whammypitchfork"));
  EXPECT_EQ(Heard("intpowicon"), 1u);
  ASSERT_FALSE(pickupUi.calls.empty());
  // A search limited to position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(pickupUi.calls.front().rfind("text ", 0), 0u);
  EXPECT_NE(pickupUi.calls.front().find('\n'), std::string::npos) << "the name, a line break, the earned line";
  EXPECT_TRUE(pickupUi.hold);
  EXPECT_EQ(Progress().WhammysRemaining, 0);
  EXPECT_EQ(Progress().WhammysFound, 1);
  float held = 0.0f;
  // The 5 second cap ends the loop if the release never comes. Time advances in steps of 0.1, so
  // the tolerance of 0.11 is one step plus rounding.
  while (pickupUi.hold && held < 5.0f) {
    Frame(0.1f);
    held += 0.1f;
  }
  EXPECT_NEAR(held, 3.0f, 0.11f);
  EXPECT_EQ(pickupUi.Count("release"), 1u);
}

TEST_F(PowerIconTest, OtherPowersShowTheTextWithoutHoldingIt) {
  MakeIcon("powericon", "whammytwister")->OnCollidedBy(0, hero, nullptr);
  EXPECT_TRUE(Knows("whammytwister"));
  EXPECT_EQ(pickupUi.Count("hold"), 0u);
}

TEST_F(PowerIconTest, QuietAndSilentCollectsGrantAndCountWithoutTheFanfare) {
  struct Case {
    int32_t message;
    const char* power;
  };
  for (const Case& c : {Case{PowerIconMain::kMessageQuiet, "whammyquiet"},
                        Case{PowerIconMain::kMessageSilentGrant, "whammysilent"}}) {
    SCOPED_TRACE(c.message);
    sounds.clear();
    pickupUi.calls.clear();
    // Reset before the spawn, so the count that goes with the new icon is kept and each case ends
    // at 1 found and 0 remaining.
    Progress() = AreaProgress();
    PowerIconMain* icon = MakeIcon("powericon", c.power);
    icon->HandleMessage(nullptr, c.message, MessageArgument());
    EXPECT_FALSE(icon->IsAlive());
    EXPECT_TRUE(Knows(c.power));
    EXPECT_EQ(Heard("intpowicon"), 0u);
    EXPECT_TRUE(pickupUi.calls.empty());
    EXPECT_EQ(Progress().WhammysFound, 1);
    EXPECT_EQ(Progress().WhammysRemaining, 0);
    Flush();
  }
}

TEST_F(PowerIconTest, TwoGrantsInOneFrameCountTheIconOnce) {
  using Icon = PowerIconMain;
  // No frame passes between the two messages, so the second reaches an icon that is already spent.
  // The totals must stay at 1 and 0, not go on to 2 and -1, whichever message comes first.
  for (const auto& [first, second] : {std::pair{Icon::kMessageSilentGrant, Icon::kMessageSilentGrant},
                                      std::pair{Icon::kMessageTouched, Icon::kMessageSilentGrant},
                                      std::pair{Icon::kMessageQuiet, Icon::kMessageSilentGrant},
                                      std::pair{Icon::kMessageSilentGrant, Icon::kMessageTouched}}) {
    SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
    Progress() = AreaProgress();
    // Each pair grants the same power, so a skill left from the last pair would spoil the count of
    // exactly one.
    hero->whammySkills.clear();
    PowerIconMain* icon = MakeIcon("powericon", "whammytwister");
    icon->HandleMessage(nullptr, first, MessageArgument());
    icon->HandleMessage(nullptr, second, MessageArgument());
    EXPECT_EQ(Progress().WhammysFound, 1);
    EXPECT_EQ(Progress().WhammysRemaining, 0);
    EXPECT_EQ(std::count(hero->whammySkills.begin(), hero->whammySkills.end(), "whammytwister"), 1);
    Flush();
  }
}

TEST_F(PowerIconTest, AnIconWithoutAPowerNameStillCountsAndGoes) {
  PowerIconMain* icon = MakeIcon("powericon", "");
  // Compared by size, so an empty name added as a skill would show up as one entry too many.
  const size_t known = hero->whammySkills.size();
  icon->OnCollidedBy(0, hero, nullptr);
  EXPECT_FALSE(icon->IsAlive());
  EXPECT_EQ(hero->whammySkills.size(), known);
  EXPECT_EQ(Heard("intpowicon"), 1u);
  EXPECT_TRUE(pickupUi.calls.empty());
  EXPECT_EQ(Progress().WhammysFound, 1);
}

TEST_F(PowerIconTest, AnIconWithoutAHeroDoesNothing) {
  PowerIconMain* icon = MakeIcon("powericon", "whammypitchfork");
  // The hero goes after the icon is spawned, so it is the collecting that finds nobody. One icon
  // serves for the three messages because each must leave it as it was.
  manager.SetHero(nullptr);
  for (int32_t message : {PowerIconMain::kMessageTouched, PowerIconMain::kMessageQuiet,
                          PowerIconMain::kMessageSilentGrant}) {
    icon->HandleMessage(nullptr, message, MessageArgument());
  }
  EXPECT_TRUE(icon->IsAlive());
  EXPECT_EQ(Progress().WhammysRemaining, 1);
  EXPECT_EQ(Progress().WhammysFound, 0);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(PowerIconTest, ARewardIconSavedHiddenLoadsHiddenAndShowsOn23) {
  RewardPowerIconMain* icon = MakeIcon<RewardPowerIconMain>("rewardpowericon", "");
  ASSERT_NE(icon, nullptr);
  // The icon was made with an empty power, so the name checked below can come only from this
  // block. State 0 is hidden and state 1 is shown.
  std::unique_ptr<TextData> saved = TextData::CreateFromText("powername = whammyreward;\nstate = 0;\n", "icon");
  icon->LoadVariables(*saved);
  EXPECT_EQ(icon->powerName, "whammyreward");
  EXPECT_EQ(icon->state, 0);
  EXPECT_TRUE(icon->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  const std::string lines = icon->SaveVariables();
  EXPECT_NE(lines.find("\t\tpowername = whammyreward;\n\t\tstate = 0;\n"), std::string::npos) << lines;
  icon->HandleMessage(nullptr, RewardPowerIconMain::kMessageShow, MessageArgument());
  EXPECT_EQ(icon->state, 1);
  EXPECT_FALSE(icon->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_NE(icon->SaveVariables().find("\t\tstate = 1;\n"), std::string::npos);
  // Once shown, the icon grants the power it loaded, which proves that the name outlived the save
  // and the change of state.
  icon->OnCollidedBy(0, hero, nullptr);
  EXPECT_TRUE(Knows("whammyreward"));
}

}  // namespace
