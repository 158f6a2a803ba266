// The land of rides from our data, a new game in the carnival, the real hero, his camera
// and the HUD, driven by the pad: with no house solved the rides stand dark and still;
// with both solved they run with their sounds, and the hero's comment and the
// achievement come once, also across a save and a continue; arriving from the midway
// the first time, Vexmo's head speaks and fades; the chopper's pad starts the ride out,
// which asks for the bump-off arena.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "levels/carnival/CarnivalLevelMain.h"
#include "levels/carnival/landorides/LandORidesCutscenes.h"
#include "levels/carnival/landorides/LandORidesZone.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/assets/TextureCache.h"
#include "render/models/TextureSwapList.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundStreamer.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationInstance.h"

namespace {

class LandORidesAchievements final : public AchievementsManager {
 public:
  bool Init() override { return true; }
  void OnGameEvent(int32_t type, int32_t amount) override { events.emplace_back(type, amount); }
  long Count(int32_t type) const {
    return std::count(events.begin(), events.end(), std::make_pair(type, int32_t{1}));
  }
  std::vector<std::pair<int32_t, int32_t>> events;
};

// The rides, with the loop sound each plays once both houses are solved ("" for none).
const std::vector<std::pair<std::string, std::string>> kKitRides = {
    {"ferriswheel", "clr_ride03"}, {"rounda", "clr_ride02"}, {"shrimpboat", ""},  {"slingshot", "clr_ride03"},
    {"swingcats", "clr_ride01"},   {"trucks", "clr_ride07"}, {"zipper", "clr_ride03"}, {"landoridesLights", ""}};

constexpr std::uint16_t kLandORidesUseButton = 1u << TaddoMain::kPadAttack;

class KitCarnivalLandORides : public ::testing::Test {
 protected:
  void SetUp() override {
    achievements = std::make_shared<LandORidesAchievements>();
    AchievementsManager::Install(achievements);
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the rides alone; the way in is played in KitCarnivalMainLine.
    ASSERT_TRUE(kit.LoadLevel("carnival", "landorides")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    Press(0);
    Refind();
  }

  void TearDown() override { AchievementsManager::Install(nullptr); }

  void Refind() { hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

  void Press(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit.Pad(0, state);
  }

  static LandORidesRegionMain* Zone() {
    RegionTrigger* node = TorvaEngine::Instance()->GetRegionManager()->FindRegion("landorides");
    return node != nullptr ? dynamic_cast<LandORidesRegionMain*>(node->GetScript()) : nullptr;
  }

  TorvaScript* LevelMain() const {
    const CurrentLevel* level = kit.Levels()->currentLevel.get();
    return level != nullptr ? level->levelScript : nullptr;
  }

  // Into the zone again, saved, arriving as the name says (none: where the save puts him).
  void Reload(const std::string& entry = "") {
    if (!entry.empty()) hero->SetNextEntryLocator(entry, false);
    kit.Levels()->RequestLevelChange("game:\\levels\\carnival", "landorides", true, 0.0f, true);
    ASSERT_TRUE(kit.Step()) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "landorides");
    Refind();
    ASSERT_NE(hero, nullptr);
  }

  bool Sounding(const std::string& name) const {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (ToLower(sound.name).find(ToLower(name)) != std::string::npos) return true;
    }
    return false;
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  std::string HeroTop() const {
    const std::vector<std::string> stack = kit.ScriptStack(*hero);
    return stack.empty() ? std::string() : stack.back();
  }

  // The ride's light textures as it draws them: swapped for the black one, or its own.
  static bool RideIsDark(const Critter& ride) {
    TextureCache* textures = GetTextureCache();
    const TextureSwapList* swaps = ride.GetTextureSwaps();
    if (textures == nullptr || swaps == nullptr) return false;
    const TextureHandle black = CarnivalRideMain::GetBlackTexture();
    for (const char* name : CarnivalRideMain::kLightTextures) {
      const TextureHandle lit = textures->Get(name);
      if (lit && swaps->Resolve(lit) != black) return false;
    }
    return true;
  }

  GameKit kit;
  Taddo* hero = nullptr;
  std::shared_ptr<LandORidesAchievements> achievements;
};

TEST_F(KitCarnivalLandORides, WithNoHouseSolvedTheRidesStandDarkAndStill) {
  LandORidesRegionMain* zone = Zone();
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->IsEntered());
  EXPECT_EQ(zone->GetHints().size(), 9u);
  ASSERT_TRUE(kit.Step(90));
  for (const auto& [name, loop] : kKitRides) {
    SCOPED_TRACE(name);
    Critter* ride = kit.FindCritter(name);
    ASSERT_NE(ride, nullptr);
    EXPECT_NE(dynamic_cast<CarnivalRideMain*>(ride->GetScript()), nullptr);
    EXPECT_TRUE(RideIsDark(*ride));
    const AnimationInstanceRef primary = ride->GetAnimation();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->GetTime(), 0.0f);
    EXPECT_EQ(primary->GetRate(), 0.0f);
  }
  for (const char* sound : {"clr_ride", "taddo_cd_lor"}) EXPECT_FALSE(Sounding(sound)) << sound;
  EXPECT_FALSE(zone->vo1done);
  EXPECT_FALSE(zone->vo2done);
  for (const char* name : {"chopper", "activator_chopper", "doorservice", "bubbagator01", "bubbagator02"}) {
    EXPECT_NE(kit.FindCritter(name), nullptr) << name;
  }
}

TEST_F(KitCarnivalLandORides, WithBothHousesSolvedTheRidesRunAndTheCommentComesOnce) {
  ASSERT_NE(LevelMain(), nullptr);
  LevelMain()->HandleMessage(nullptr, CarnivalLevelMain::kScareHouseSolved, 0);
  LevelMain()->HandleMessage(nullptr, CarnivalLevelMain::kHouseOMirrorsSolved, 0);
  ASSERT_NO_FATAL_FAILURE(Reload());
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  LandORidesRegionMain* zone = Zone();
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->vo1done);
  EXPECT_TRUE(zone->vo2done);
  EXPECT_GE(zone->GetHintIndex(), 6);
  EXPECT_EQ(achievements->Count(LandORidesRegionMain::kAchievementAllGenerators), 1);
  EXPECT_TRUE(kit.StepUntil([&] { return Sounding("taddo_cd_lor_05"); }, 600)) << "no comment";
  EXPECT_FALSE(Sounding("taddo_cd_lor_04"));
  for (const auto& [name, loop] : kKitRides) {
    SCOPED_TRACE(name);
    Critter* ride = kit.FindCritter(name);
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(ride->GetTextureSwaps(), nullptr);
    const AnimationInstanceRef primary = ride->GetAnimation();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->GetRate(), 1.0f);
    if (!loop.empty()) {
      EXPECT_TRUE(Sounding(loop)) << loop;
    }
  }
  // The shrimp boat sounds at the ends of its swing.
  EXPECT_TRUE(kit.StepUntil([&] { return Sounding("clr_ride05"); }, 60 * 5)) << "no swing";

  // Saved and continued: the comment and the achievement do not come again.
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "landorides");
  zone = Zone();
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->vo1done);
  EXPECT_TRUE(zone->vo2done);
  ASSERT_TRUE(kit.Step(120));
  EXPECT_FALSE(Sounding("taddo_cd_lor_05"));
  EXPECT_FALSE(Sounding("taddo_cd_lor_04"));
  EXPECT_EQ(achievements->Count(LandORidesRegionMain::kAchievementAllGenerators), 1);
  EXPECT_TRUE(Sounding("clr_ride03"));
}

TEST_F(KitCarnivalLandORides, ArrivingFromTheMidwayVexmosHeadSpeaksAndFades) {
  ASSERT_NO_FATAL_FAILURE(Reload("loadFromMidway"));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("VexmoAppearsLORCutscene") != nullptr; }, 600));
  auto* scene = dynamic_cast<VexmoAppearsLORCutscene*>(kit.FindNode("VexmoAppearsLORCutscene")->GetScript());
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_00"; }, 60));
  Critter* gator = kit.FindCritter("bubbagator01");
  ASSERT_NE(gator, nullptr);
  EXPECT_TRUE(gator->TestFlags(TorvaSceneNode::kFlagHidden));
  // His walk in ends in the first shot: he stands listening.
  ASSERT_TRUE(kit.StepUntil([&] { return HeroTop() == "taddolisteningtovexmolor"; }, 120)) << HeroTop();
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_01"; }, 300)) << CameraName();
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_03"; }, 600)) << CameraName();
  ASSERT_TRUE(kit.StepUntil([&] { return scene->headFading; }, 60 * 3));
  TorvaSceneNode* head = scene->headNode.Get();
  ASSERT_NE(head, nullptr);
  EXPECT_LE(head->GetParamInt(0), 204u);
  EXPECT_GE(head->GetParamInt(0), 190u);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("VexmoAppearsLORCutscene") == nullptr; }, 60 * 5));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 300));
  EXPECT_NE(HeroTop(), "taddolisteningtovexmolor");
  EXPECT_FALSE(gator->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(gator->GetScript()->IsPaused());
  const SoundStreamer* stream = GetCutsceneMusicStreamer();
  ASSERT_NE(stream, nullptr);
  EXPECT_NE(ToLower(stream->GetName()).find("taddorideschopper"), std::string::npos) << stream->GetName();
  EXPECT_TRUE(kit.StepUntil([&] { return Sounding("zumbo_cd_lr_01"); }, 600)) << "no line";
}

TEST_F(KitCarnivalLandORides, TheChoppersPadStartsTheRideOutWhichAsksForTheBumpOffArena) {
  Critter* pad = kit.FindCritter("activator_chopper");
  ASSERT_NE(pad, nullptr);
  // (A first frame after the load screen takes the pad's state as new: he stands a while.)
  ASSERT_TRUE(kit.StepUntilLoaded());
  ASSERT_TRUE(kit.Step(30));
  hero->SetWorldPosition(pad->GetWorldPosition() + Vector3(0.0f, 0.02f, 0.0f));
  hero->velocity = Vector3();
  hero->TouchRegions();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && ToLower(hero->fields.activatorTarget) == "chopper"; }, 120))
      << hero->fields.activatorTarget;
  kit.LogMessages(true);
  Press(kLandORidesUseButton);
  ASSERT_TRUE(kit.Step());
  Press(0);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("TaddoRidesChopperCutscene") != nullptr; }, 60));
  EXPECT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_lor_01"; }, 60));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_lor_03"; }, 60 * 5)) << CameraName();
  // The ride's end sends the chopper on; the bump-off arena has no zone yet, so the
  // request is all there is to see.
  kit.StepUntil([&] { return kit.Levels()->nextArea == "bumpercarbumpoff"; }, 60 * 10);
  EXPECT_EQ(kit.Levels()->nextArea, "bumpercarbumpoff");
  EXPECT_EQ(kit.Levels()->nextLevel, "game:\\levels\\carnival");
  bool chopperTold = false;
  bool doorOpened = false;
  for (const KitMessage& message : kit.Messages()) {
    if (ToLower(message.receiver) == "chopper" && message.number == ChopperMain::kMessageGo) chopperTold = true;
    if (ToLower(message.receiver) == "doorservice" && message.number == 22) doorOpened = true;
  }
  EXPECT_TRUE(chopperTold);
  EXPECT_TRUE(doorOpened);
}

}  // namespace
