// Tin toy terror from our data with the real hero by pad: the floor switches work the
// chandelier (open and ticking while he stands on one, closed a second after he steps off) and the burning
// hero's kegs take the zone's five eggs, the last of which records the zone solved. The hints
// are spoken while all five eggs stand and pass silently once a keg has taken one.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "KitCarnivalWalk.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "kit/KitSounds.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/PowderKegs.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "levels/manorhouse/tintoyterror/TinToyTerror.h"
#include "objects/Critter.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "shared/SwitchMain.h"

namespace {

class KitManorTinToy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the zone alone; the way in, up from the foyer, is played in KitManorFoyer
    ASSERT_TRUE(kit.LoadLevel("manorhouse", "tintoyterror")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }
  void TearDown() override { kit.Shutdown(); }

  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 60 * 30) {
    return kitcarnival::WalkThrough(kit, *hero, points, limit, done);
  }
  std::string Top() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }
  // Clear of the chandelier and the eggs, into the hearth until he burns.
  void CatchFire() {
    ASSERT_TRUE(WalkThrough({Vector3(-1.0f, 0.0f, -1.2f), Vector3(-2.0f, 0.0f, -1.5f)},
                            [&] { return hero->IsOnFire(); }, 60 * 15))
        << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  }
  // Alight into the keg by the way given: it goes off with its egg, and he is back on his feet.
  void BlowUp(const char* kegName, const std::vector<Vector3>& way) {
    SCOPED_TRACE(kegName);
    auto* keg = ScriptOf<PowderKegMain>(kit, kegName);
    ASSERT_NE(keg, nullptr);
    ASSERT_NO_FATAL_FAILURE(CatchFire());
    ASSERT_TRUE(WalkThrough(way, [&] { return keg->blowedUp; }, 60 * 15))
        << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z << " burning " << hero->IsOnFire();
    EXPECT_TRUE(ScriptOf<VexmoEggMain>(kit, keg->eggName.c_str())->blowedUp);
    ASSERT_TRUE(kit.StepUntil([&] { return Top() != "taddoblowedup" && hero->controlEnabled; }, 60 * 6)) << Top();
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitManorTinToy, AFloorSwitchOpensTheChandelierWhichClosesASecondAfterHeStepsOff) {
  EXPECT_EQ(ActiveVexmoEggCount, 5);
  auto* chandelier = ScriptOf<ChandelierMain>(kit, "chandelier");
  ASSERT_NE(chandelier, nullptr);
  auto* model = dynamic_cast<GatorNode*>(chandelier->GetNode());
  ASSERT_NE(model, nullptr);
  EXPECT_GT(chandelier->scrollU, 0.0f);
  EXPECT_EQ(chandelier->state, BasicDoorMain::kStateClosed);
  EXPECT_FALSE(model->IsUVScrolling());
  // Onto the bathroom switch and standing there.
  ASSERT_TRUE(WalkThrough({Vector3(-2.0f, 0.0f, 1.5f)}, [&] { return chandelier->state == BasicDoorMain::kStateOpening; },
                          60 * 10))
      << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  EXPECT_TRUE(model->IsUVScrolling());
  ASSERT_TRUE(kit.StepUntil([&] { return chandelier->state == BasicDoorMain::kStateOpen; }, 60 * 3));
  EXPECT_NE(chandelier->tick.Get(), nullptr);
  EXPECT_FALSE(model->IsUVScrolling());
  // Standing still on it, the plate stays down under him and the chandelier open.
  auto* plate = ScriptOf<SwitchMain>(kit, "switch_bathroom");
  ASSERT_NE(plate, nullptr);
  for (int frame = 0; frame < 60 * 5; ++frame) {
    ASSERT_TRUE(kit.Step());
    ASSERT_EQ(plate->state, SwitchMain::kStateDown) << "frame " << frame;
    ASSERT_EQ(chandelier->state, BasicDoorMain::kStateOpen) << "frame " << frame;
  }
  // Off it: the plate rises a second later and the chandelier closes, scrolling backwards.
  bool closingBackwards = false;
  const auto watch = [&] {
    closingBackwards = closingBackwards ||
                       (chandelier->state == BasicDoorMain::kStateClosing && model->IsUVScrolling() &&
                        model->GetUVScrollScale(0) < 0.0f);
    return false;
  };
  WalkThrough({Vector3(0.0f, 0.0f, 2.2f)}, watch, 60 * 4);
  ASSERT_TRUE(kit.StepUntil([&] {
    watch();
    return chandelier->state == BasicDoorMain::kStateClosed;
  }, 60 * 4)) << chandelier->state;
  EXPECT_TRUE(closingBackwards);
  EXPECT_EQ(chandelier->tick.Get(), nullptr);
}

// Lingering by the arrival while the five eggs stand, the hints are spoken in turn and the
// third keeps coming back; once a keg has taken an egg it passes over silently.
TEST_F(KitManorTinToy, TheHintsAreSpokenWhileFiveEggsStandAndPassSilentlyOnceOneIsGone) {
  TorvaEngine* engine = TorvaEngine::Instance();
  RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
  RegionTrigger* region = regions != nullptr ? regions->FindRegion("tintoyterror") : nullptr;
  auto* zone = region != nullptr ? dynamic_cast<TinToyTerrorRegionMain*>(region->GetScript()) : nullptr;
  ASSERT_NE(zone, nullptr);
  ASSERT_EQ(zone->GetHints().size(), 3u);
  ASSERT_EQ(ActiveVexmoEggCount, TinToyTerrorRegionMain::kFewestEggsForHints);
  std::set<std::string> heard;
  std::set<std::string> playing;
  const auto listen = [&] {
    playing.clear();
    ListenTo(kit, playing);
    heard.insert(playing.begin(), playing.end());
    return false;
  };
  const auto hear = [&](const char* line, int frames) {
    return kit.StepUntil([&] { return listen() || heard.count(line) != 0; }, frames);
  };
  const int minute = 60 * 60;
  ASSERT_TRUE(hear("zumbo_bm_pr_h01", 2 * minute + 120));
  EXPECT_EQ(zone->GetHintIndex(), 1);
  ASSERT_TRUE(hear("zumbo_bm_pr_h02", 3 * minute + 120));
  EXPECT_EQ(zone->GetHintIndex(), 2);
  ASSERT_TRUE(hear("zumbo_bm_tt_h01", 3 * minute + 120));
  EXPECT_EQ(zone->GetHintIndex(), 2);
  // Said again after its wait.
  ASSERT_TRUE(kit.StepUntil([&] { return listen() || playing.count("zumbo_bm_tt_h01") == 0; }, 60 * 20));
  heard.clear();
  ASSERT_TRUE(hear("zumbo_bm_tt_h01", 3 * minute + 120));
  EXPECT_EQ(zone->GetHintIndex(), 2);

  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg05", {Vector3(-1.4f, 0.0f, -1.0f), Vector3(-1.8f, 0.0f, -0.4f)}));
  ASSERT_EQ(ActiveVexmoEggCount, 4);
  heard.clear();
  ASSERT_TRUE(kit.StepUntil([&] { return listen() || zone->GetHintIndex() == 3; }, 3 * minute + 120))
      << zone->GetHintIndex();
  EXPECT_EQ(heard.count("zumbo_bm_tt_h01"), 0u);
}

// Five runs from the hearth, one into each keg: the last egg records the zone solved, once.
TEST_F(KitManorTinToy, TheLastEggOfTinToyTerrorRecordsTheZoneSolved) {
  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg05", {Vector3(-1.4f, 0.0f, -1.0f), Vector3(-1.8f, 0.0f, -0.4f)}));
  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg02", {Vector3(-1.6f, 0.0f, -2.2f), Vector3(-1.8f, 0.0f, -2.6f)}));
  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg03", {Vector3(0.0f, 0.0f, -1.3f), Vector3(1.4f, 0.0f, -1.8f), Vector3(1.8f, 0.0f, -2.6f)}));
  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg04", {Vector3(0.0f, 0.0f, -1.3f), Vector3(1.2f, 0.0f, -0.8f), Vector3(1.8f, 0.0f, -0.4f)}));
  EXPECT_EQ(ActiveVexmoEggCount, 1);
  EXPECT_FALSE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedUG));
  EXPECT_FALSE(hero->celebrateRequested);

  auto* keg = ScriptOf<PowderKegMain>(kit, "powderkeg01");
  ASSERT_NE(keg, nullptr);
  ASSERT_NO_FATAL_FAILURE(CatchFire());
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -1.6f), Vector3(0.8f, 0.0f, -2.2f)}, [&] { return keg->blowedUp; }, 60 * 15))
      << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  EXPECT_TRUE(ScriptOf<VexmoEggMain>(kit, "vexmoegg01")->blowedUp);
  EXPECT_EQ(ActiveVexmoEggCount, 0);
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedUG));
  EXPECT_FALSE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedTR));
  EXPECT_TRUE(kit.StepUntil([&] { return Top() == "taddocelebrate"; }, 60 * 6));
}

}  // namespace
