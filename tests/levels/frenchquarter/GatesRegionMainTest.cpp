// The frog gate trap of main street, driven alone: the hero's entry, the frogs' deaths and
// his respawn are sent to the region by hand.

#include "levels/frenchquarter/mainstreet/GatesRegionMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MainstreetTestSupport.h"
#include "core/Globals.h"
#include "levels/frenchquarter/mainstreet/MainstreetShared.h"
#include "objects/MonsterMain.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"

namespace {

using mainstreet_test::MainstreetFixture;
using switch_test::RecordingTarget;

class GatesRegionMainTest : public MainstreetFixture {
 protected:
  void SetUp() override {
    MainstreetFixture::SetUp();
    savedCount_ = GetGlobals().mainstreetFrogTrapCount;
    ReadFrogSpots(0);
    // A clip of his own, so his clip speed reads back.
    hero->SetAnimation(mainstreet::Clip("taddo_steamroller01"), true, false);
    region = engine->GetRegionManager()->CreateRegion("gates", "gates", nullptr);
    ASSERT_NE(region, nullptr);
    gates = new GatesRegionMain(region);
    region->AttachScript(gates);
    trap1 = MakeOn<GateTrapMain>("GateTrap01", ModelHandle());
    trap2 = MakeOn<GateTrapMain>("GateTrap02", ModelHandle());
    reward = Make<RecordingTarget>("RewardGateFrog");
  }

  void TearDown() override {
    GetGlobals().mainstreetFrogTrapCount = savedCount_;
    MainstreetFixture::TearDown();
  }

  // Spots for frogs a to z, but for the one lettered `missing` (0: none missing).
  void ReadFrogSpots(char missing) {
    locators->Clear();
    std::string text = "[Locators]{";
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      if (letter == missing) continue;
      text += FormatString(" [locator_gatefrog%c]{ Location = %d 0 5; K = 0 0 1; }", letter, letter - 'a');
    }
    ReadLocators(text + " }");
  }

  std::vector<std::string> FrogNames() {
    std::vector<Critter*> frogs;
    manager.CollectCrittersByPrefix(frogs, "gatefrog", 0);
    std::vector<std::string> names;
    for (Critter* frog : frogs) {
      if (frog->IsAlive() && dynamic_cast<GateFrogMain*>(frog->GetScript()) != nullptr) names.push_back(frog->GetName());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  void KillFrogs() {
    std::vector<Critter*> frogs;
    manager.CollectCrittersByPrefix(frogs, "gatefrog", 0);
    for (Critter* frog : frogs) {
      if (TorvaScript* script = frog->GetScript()) script->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);  // by hand
    }
  }

  RegionTrigger* region = nullptr;
  GatesRegionMain* gates = nullptr;
  GateTrapMain* trap1 = nullptr;
  GateTrapMain* trap2 = nullptr;
  RecordingTarget* reward = nullptr;

 private:
  int32_t savedCount_ = 0;
};

TEST_F(GatesRegionMainTest, TheCountIsClampedAndEveryFrogNeedsItsSpot) {
  struct Case {
    int32_t count;
    char missing;  // the frog whose spot the zone lacks
    size_t frogs;
    const char* last;
  };
  const Case cases[] = {{20, 0, 20, "gatefrogt"}, {26, 0, 20, "gatefrogt"}, {0, 0, 1, "gatefroga"},
                        {10, 'c', 9, "gatefrogj"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ReadFrogSpots(c.missing);
    GetGlobals().mainstreetFrogTrapCount = c.count;
    gates->OnEnter(hero);  // entered by hand: the spawning alone
    const std::vector<std::string> names = FrogNames();
    ASSERT_EQ(names.size(), c.frogs);
    EXPECT_EQ(gates->frogs, static_cast<int32_t>(c.frogs));
    EXPECT_EQ(names.front(), "gatefroga");
    EXPECT_EQ(names.back(), c.last);
    gates->HandleMessage(nullptr, GatesRegionMain::kMessageHeroRespawned, 0);  // by hand: the reset
    Frame({});
    scene_delete_test::FlushSceneDeletes();
    EXPECT_TRUE(FrogNames().empty());
  }
  // With no spot at all nothing springs: shut gates with no frog to kill would never open.
  Run(2.5f, {gates, trap1, trap2});
  ASSERT_FALSE(hero->frozen);
  locators->Clear();
  gates->OnEnter(hero);  // entered by hand
  EXPECT_EQ(gates->frogs, 0);
  EXPECT_EQ(trap1->state, GateTrapMain::kStateOpen);
  EXPECT_FALSE(hero->frozen);
  EXPECT_EQ(CurrentCamera(), "taddocam");
}

TEST_F(GatesRegionMainTest, TheTrapSpringsOnceShowsItsCutawayAndHoldsTheHeroTwoSeconds) {
  gates->OnEnter(hero);  // entered by hand
  EXPECT_EQ(FrogNames().size(), 10u);
  EXPECT_EQ(trap1->state, GateTrapMain::kStateShutting);
  EXPECT_EQ(trap2->state, GateTrapMain::kStateShutting);
  EXPECT_EQ(CurrentCamera(), "cutaway_rattrapcamera");
  EXPECT_TRUE(hero->frozen);
  EXPECT_FLOAT_EQ(hero->GetAnimationSpeed(), 0.0f);
  // Entering again while frogs live does nothing.
  gates->OnEnter(hero);
  EXPECT_EQ(FrogNames().size(), 10u);
  EXPECT_EQ(gates->frogs, 10);
  Run(1.9f, {gates, trap1, trap2});
  EXPECT_TRUE(hero->frozen);
  Run(0.2f, {gates, trap1, trap2});
  EXPECT_FALSE(hero->frozen);
  EXPECT_FLOAT_EQ(hero->GetAnimationSpeed(), 1.0f);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(trap1->state, GateTrapMain::kStateShut);
}

TEST_F(GatesRegionMainTest, ADeathInsideReopensTheGatesSilentlyAndTheNextEntrySpringsAgain) {
  gates->OnEnter(hero);  // entered by hand
  Run(2.5f, {gates, trap1, trap2});
  ASSERT_EQ(trap1->state, GateTrapMain::kStateShut);
  deliveries.clear();
  gates->HandleMessage(nullptr, GatesRegionMain::kMessageHeroRespawned, 0);  // the respawn, sent by hand
  EXPECT_EQ(trap1->state, GateTrapMain::kStateOpen);
  EXPECT_EQ(trap2->state, GateTrapMain::kStateOpen);
  Frame({});
  scene_delete_test::FlushSceneDeletes();
  EXPECT_TRUE(FrogNames().empty());
  EXPECT_EQ(gates->frogs, 0);
  EXPECT_FALSE(gates->solved);
  EXPECT_TRUE(reward->log.empty());
  gates->OnEnter(hero);
  EXPECT_EQ(FrogNames().size(), 10u);
  EXPECT_EQ(trap1->state, GateTrapMain::kStateShutting);
}

TEST_F(GatesRegionMainTest, TheLastFrogsDeathOpensTheGatesShowsTheRewardAndSolvesTheTrapForGood) {
  gates->OnEnter(hero);  // entered by hand
  Run(2.5f, {gates, trap1, trap2});
  KillFrogs();
  EXPECT_EQ(gates->frogs, 0);
  EXPECT_TRUE(gates->solved);
  EXPECT_EQ(trap1->state, GateTrapMain::kStateOpening);
  EXPECT_EQ(trap2->state, GateTrapMain::kStateOpening);
  EXPECT_EQ(reward->log, std::vector<std::string>{"gates 23"});
  EXPECT_TRUE(hero->celebrateRequested);
  Run(1.0f, {trap1, trap2});
  EXPECT_EQ(trap1->state, GateTrapMain::kStateOpen);

  // Saved as a text boolean; a loaded solved trap never springs.
  const std::string saved = gates->SaveVariables();
  EXPECT_EQ(saved, "\t\tsolved = true;\n");
  for (const char* line : {"solved = true;", "solved = 1;", "solved = TRUE;"}) {
    const std::unique_ptr<TextData> block = TextData::CreateFromText(std::string("[gates] {") + line + "}", "zone.tdf");
    auto* fresh = new GatesRegionMain(new TorvaSceneNode(TorvaSceneNode::kKindPlain));
    fresh->GetNode()->AttachScript(fresh);
    Scene().AddNode(fresh->GetNode(), 0);
    fresh->LoadVariables(*block->GetChildren().front());
    fresh->OnEnter(hero);
    EXPECT_TRUE(fresh->solved) << line;
    EXPECT_EQ(fresh->frogs, 0) << line;
  }
  const std::unique_ptr<TextData> unsolved = TextData::CreateFromText("[gates] { solved = false; }", "zone.tdf");
  gates->LoadVariables(*unsolved->GetChildren().front());
  EXPECT_FALSE(gates->solved);
  EXPECT_EQ(gates->SaveVariables(), "\t\tsolved = false;\n");
}

}  // namespace
