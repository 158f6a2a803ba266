// Main street's zone script, driven alone: the zone's entry and exit and its hint times are
// called by hand, with the street's objects made in the test.

#include "levels/frenchquarter/mainstreet/MainstreetRegionMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainstreetTestSupport.h"
#include "levels/frenchquarter/mainstreet/PipeGasMain.h"
#include "render/scene/SceneRenderer.h"
#include "scene/SoundStreamer.h"

namespace {

using mainstreet_test::MainstreetFixture;
using switch_test::RecordingTarget;

class MainstreetRegionMainTest : public MainstreetFixture {
 protected:
  void TearDown() override {
    GetSceneFarCull() = SceneFarCull();
    MainstreetFixture::TearDown();
  }

  MainstreetRegionMain* MakeZone() {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName("mainstreet");
    Scene().AddNode(node, 0);
    auto* zone = new MainstreetRegionMain(node);
    node->AttachScript(zone);
    return zone;
  }

  // Whether the cutscene stream was last told to play that song.
  static bool MusicIs(const std::string& song) {
    const SoundStreamer* stream = GetCutsceneMusicStreamer();
    const std::string name = stream != nullptr ? ToLower(stream->GetName()) : "";
    const std::string file = ToLower(song) + ".wav";
    return name.size() >= file.size() && name.compare(name.size() - file.size(), file.size(), file) == 0;
  }
};

TEST_F(MainstreetRegionMainTest, HintsFollowTheLitPipesWhilePrimoStands) {
  std::vector<PipeGasMain*> pipes;
  for (int i = 0; i < 8; ++i) pipes.push_back(MakeOn<PipeGasMain>(FormatString("pipegas%02d", i), ModelHandle()));
  Make<RecordingTarget>("primo");
  MainstreetRegionMain* zone = MakeZone();
  struct Case {
    int lit;
    int index;
    bool spoken;
  };
  const Case cases[] = {{0, 0, true},  {2, 0, true},  {3, 0, false}, {3, 1, true}, {5, 1, true},
                        {6, 1, false}, {6, 2, true},  {7, 2, true},  {8, 2, false}, {0, 3, false},
                        {8, 4, false}};
  for (const Case& c : cases) {
    for (int i = 0; i < 8; ++i) pipes[static_cast<size_t>(i)]->lit = i < c.lit;
    voice.lines.clear();
    const bool passed = zone->ShowProgressHint(c.index, {"taddo_hint_ms", 1});  // called by hand: the hint test
    EXPECT_EQ(passed, !c.spoken) << c.lit << " lit, hint " << c.index;
    EXPECT_EQ(voice.lines, c.spoken ? std::vector<std::string>{"taddo_hint_ms"} : std::vector<std::string>{})
        << c.lit << " lit, hint " << c.index;
  }
  // A pipe without a script counts as unlit: not all are lit any more.
  auto* bare = new Critter();
  bare->SetName("pipegas99");
  Scene().AddNode(bare, 0);
  manager.RegisterCritter("pipegas99", bare);
  EXPECT_FALSE(zone->ShowProgressHint(2, {"taddo_hint_ms", 1}));
  // With Primo gone every hint passes unheard.
  manager.RemoveCritter("primo");
  voice.lines.clear();
  for (int index = 0; index < 3; ++index) EXPECT_TRUE(zone->ShowProgressHint(index, {"taddo_hint_ms", 1}));
  EXPECT_TRUE(voice.lines.empty());
}

TEST_F(MainstreetRegionMainTest, TheBuiltZoneDropsOldWrenchesAndHidesTheCanWhileReggieStands) {
  for (const bool brothers : {true, false}) {
    SCOPED_TRACE(brothers ? "brothers" : "gone");
    auto* wrench = Make<RecordingTarget>("wrench01");
    auto* can = Make<RecordingTarget>("cangas");
    if (brothers) Make<RecordingTarget>("reggie");
    MainstreetRegionMain* zone = MakeZone();
    // Critters take lower-cased names, as the spawner gives them.
    EXPECT_EQ(manager.FindCritter("wrench01"), nullptr);
    (void)wrench;
    EXPECT_EQ(Hidden(can->GetNode()), brothers);
    zone->OnEnter(hero);  // entered by hand: the zone start alone
    EXPECT_TRUE(MusicIs(brothers ? "reggiePrimoDieCutscene" : "TaddoSteamrollerCutscene"));
    zone->OnExit(hero);
    for (const char* name : {"cangas", "reggie"}) manager.RemoveCritter(name);
    zone->GetNode()->Destroy();
    Frame({});
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(MainstreetRegionMainTest, EnteringStartsTheStreetAndSetsItsFarCullLeavingPausesIt) {
  auto* rocket = Make<RecordingTarget>("rocket01");
  auto* reggie = Make<RecordingTarget>("reggie");
  auto* primo = Make<RecordingTarget>("primo");
  auto* other = Make<RecordingTarget>("pipegas01");
  for (TorvaScript* script : {static_cast<TorvaScript*>(rocket), static_cast<TorvaScript*>(reggie),
                              static_cast<TorvaScript*>(primo)}) {
    script->SetPaused(true);
  }
  MainstreetRegionMain* zone = MakeZone();
  zone->OnEnter(hero);  // entered by hand: the zone start alone
  zone->OnEnter(hero);
  for (RecordingTarget* started : {rocket, reggie, primo}) {
    EXPECT_EQ(started->log, std::vector<std::string>{"activate"}) << started->GetNode()->GetName();
    EXPECT_FALSE(started->IsPaused());
  }
  EXPECT_TRUE(other->log.empty());
  const SceneFarCull& cull = GetSceneFarCull();
  EXPECT_FLOAT_EQ(cull.world[0], 15.0f);
  EXPECT_FLOAT_EQ(cull.world[1], 10.0f);
  EXPECT_FLOAT_EQ(cull.models[0], 15.0f);
  EXPECT_FLOAT_EQ(cull.models[1], 5.0f);
  zone->OnExit(hero);
  for (RecordingTarget* paused : {rocket, reggie, primo}) EXPECT_TRUE(paused->IsPaused());
  EXPECT_FALSE(other->IsPaused());
  // Entered again, it starts them again.
  zone->OnEnter(hero);
  EXPECT_FALSE(reggie->IsPaused());
  EXPECT_EQ(reggie->log.size(), 2u);
}

}  // namespace
