// Main street's reward icons from our data, the real hero driven by the pad: the fight's and
// the trap's rewards stand hidden in the street as it is built; the blast that ends the
// pumps shows the fight's, and the trap's last frog the trap's, and he runs over each and
// takes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/ProgressRecords.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/frenchquarter/mainstreet/GatesRegionMain.h"
#include "levels/frenchquarter/mainstreet/PipeGasMain.h"
#include "levels/frenchquarter/mainstreet/ReggiePrimoDieCutscene.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "shared/PickupSupport.h"
#include "shared/PowerIconMain.h"

namespace {

class KitMainStreetRewards : public ::testing::Test {
 protected:
  // On a copy of the data, for the tuning a test changes.
  void SetUp() override {
    KitOptions options;
    options.copyData = true;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // Loaded by hand: this tests main street's rewards alone.
    ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "mainstreet")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }

  bool Knows(const std::string& power) const {
    return std::find(hero->whammySkills.begin(), hero->whammySkills.end(), power) != hero->whammySkills.end();
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitMainStreetRewards, BothRewardsStandHiddenUntilWon) {
  struct Case {
    const char* name;
    const char* power;
    bool fights;
  };
  for (const Case& c : {Case{"RewardReggiePrimo", "whammypitchfork", true}, Case{"RewardGateFrog", "whammyfrostdoll", false}}) {
    SCOPED_TRACE(c.name);
    Critter* icon = kit.FindCritter(c.name);
    ASSERT_NE(icon, nullptr);
    auto* script = dynamic_cast<RewardPowerIconMain*>(icon->GetScript());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(dynamic_cast<RewardReggiePrimoMain*>(script) != nullptr, c.fights);
    EXPECT_EQ(dynamic_cast<RewardGateFrogMain*>(script) != nullptr, !c.fights);
    EXPECT_EQ(script->powerName, c.power);
    EXPECT_EQ(script->state, 0);
    EXPECT_TRUE(icon->TestFlags(TorvaSceneNode::kFlagHidden));
  }
}

// Into the rocket's exhaust, along the pipes and into the puddle: the blast shows the fight's
// reward, and he runs over it by the pad and learns its power.
TEST_F(KitMainStreetRewards, TheBlastShowsTheFightsRewardAndHeTakesItByPad) {
  Critter* icon = kit.FindCritter("RewardReggiePrimo");
  ASSERT_NE(icon, nullptr);
  ASSERT_FALSE(Knows("whammypitchfork"));
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(3.0f, 0.0f, 2.0f), Vector3(3.0f, 0.0f, 1.0f)},
                                  [&] { return hero->IsOnFire(); }, 600))
      << kit.Error();
  const auto allLit = [&] {
    for (int i = 1; i <= 6; ++i) {
      Critter* pipe = kit.FindCritter("pipegas0" + std::to_string(i));
      auto* script = pipe != nullptr ? dynamic_cast<PipeGasMain*>(pipe->GetScript()) : nullptr;
      if (script == nullptr || !script->lit) return false;
    }
    return true;
  };
  // Along the row, just inside the jets' reach, then into the puddle.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.0f, 0.0f, 0.95f), Vector3(16.0f, 0.0f, 0.95f)}, 1800,
                                       [&] { return allLit() && hero->GetWorldPosition().x > 15.5f; }))
      << kit.Error();
  EXPECT_TRUE(icon->TestFlags(TorvaSceneNode::kFlagHidden)) << "shown before the blast";
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(17.0f, 0.0f, 2.5f), Vector3(18.5f, 0.0f, 4.0f)},
                                  [&] { return !hero->IsOnFire(); }, 900))
      << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("reggie") == nullptr && hero->controlEnabled; }, 1800))
      << kit.Error();
  ASSERT_EQ(kit.FindCritter("RewardReggiePrimo"), icon);
  EXPECT_FALSE(icon->TestFlags(TorvaSceneNode::kFlagHidden));

  // North of the remains, then onto the icon.
  const AreaProgress* progress = CurrentAreaProgress();
  ASSERT_NE(progress, nullptr);
  const int32_t remaining = progress->WhammysRemaining;
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(17.5f, 0.0f, 6.8f), icon->GetWorldPosition()}, 1200,
                                       [&] { return kit.FindCritter("RewardReggiePrimo") == nullptr; }))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  EXPECT_TRUE(Knows("whammypitchfork"));
  EXPECT_EQ(progress->WhammysRemaining, remaining - 1);
}

// Into the side yard: the trap springs (with one frog, tuned so), he beats the frog by the
// pad, the gates open and the trap's reward shows; he runs over it and learns its power.
TEST_F(KitMainStreetRewards, TheTrapsLastFrogShowsItsRewardAndHeTakesItByPad) {
  // tuned by hand: one frog that neither chases nor lashes, so the fight is short
  GetGlobals().mainstreetFrogTrapCount = 1;
  GetGlobals().pitfrogChaseRange = 0.0f;
  GetGlobals().pitfrogAttackRange = 0.0f;
  Critter* icon = kit.FindCritter("RewardGateFrog");
  ASSERT_NE(icon, nullptr);
  ASSERT_FALSE(Knows("whammyfrostdoll"));
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(12.0f, 0.0f, 4.0f), Vector3(12.0f, 0.0f, 9.0f)}, 1500,
                                       [&] { return kit.FindCritter("gatefroga") != nullptr; }))
      << kit.Error();
  EXPECT_EQ(kit.FindCritter("gatefrogb"), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->frozen && hero->controlEnabled; }, 300)) << kit.Error();
  EXPECT_TRUE(icon->TestFlags(TorvaSceneNode::kFlagHidden));

  // Up to the frog at a run, then a touch of the stick to face it, slapping within reach.
  Critter* frog = kit.FindCritter("gatefroga");
  ASSERT_NE(frog, nullptr);
  int frame = 0;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        if (kit.FindCritter("gatefroga") == nullptr) return true;
        const Vector3 d = frog->GetWorldPosition() - hero->GetWorldPosition();
        const float apart = std::hypot(d.x, d.z);
        platform::GamePadState pad =
            kit_autopilot::StickToward(kit, d.x, d.z, apart > 0.1f ? kit_autopilot::kFullStick : 3000.0f);
        if (apart < 0.15f && frame++ % 15 == 0) pad.buttons = 1u << TaddoMain::kPadAttack;
        kit.Pad(0, pad);
        return false;
      },
      40 * 60))
      << kit.Error();
  kit.Pad(0, platform::GamePadState{});
  ASSERT_EQ(kit.FindCritter("RewardGateFrog"), icon);
  EXPECT_FALSE(icon->TestFlags(TorvaSceneNode::kFlagHidden));

  const AreaProgress* progress = CurrentAreaProgress();
  ASSERT_NE(progress, nullptr);
  const int32_t remaining = progress->WhammysRemaining;
  ASSERT_TRUE(kit_autopilot::Walk(kit, {icon->GetWorldPosition()},
                                  [&] { return kit.FindCritter("RewardGateFrog") == nullptr; }, 1200))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  EXPECT_TRUE(Knows("whammyfrostdoll"));
  EXPECT_EQ(progress->WhammysRemaining, remaining - 1);
}

// The quarter's power icons each teach a power no other of them teaches: the courtyard's
// first, the docks', the fight's and the trap's.
TEST(KitFrenchQuarterPowerIcons, EachTeachesAPowerNoOtherIconOfTheQuarterTeaches) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  struct Icon {
    const char* zone;
    const char* name;
  };
  std::map<std::string, std::string> taughtBy;
  for (const Icon& icon : {Icon{"courtyard", "pinPowerIcon"}, Icon{"bigpig", "RewardBigPig"},
                           Icon{"mainstreet", "RewardReggiePrimo"}, Icon{"mainstreet", "RewardGateFrog"}}) {
    SCOPED_TRACE(icon.name);
    if (kit.CurrentZone() != icon.zone) {
      // Loaded by hand: this reads the icons the zones place, nothing more.
      ASSERT_TRUE(kit.LoadLevel("frenchQuarter", icon.zone)) << kit.Error();
      ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    }
    Critter* critter = kit.FindCritter(icon.name);
    ASSERT_NE(critter, nullptr);
    auto* script = dynamic_cast<PowerIconMain*>(critter->GetScript());
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(script->powerName.empty());
    const auto [first, fresh] = taughtBy.emplace(script->powerName, icon.name);
    EXPECT_TRUE(fresh) << "teaches " << script->powerName << ", as " << first->second << " does";
  }
}

}  // namespace
