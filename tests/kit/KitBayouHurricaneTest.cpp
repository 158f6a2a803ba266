// The hurricane arena from our data, a new game in the bayou arriving from Jimmy's hub,
// the real hero, his camera and the HUD, driven by the pad: the prelude drops him in and
// readies the death music and his line; the battle starts once he has landed; three fans
// stun Hannah, the windmill hurts her and her blow flings him back; the third hurt
// defeats her, and the death cutscene tells the achievements and ends the fight. A
// respawn stops her debris until he comes back in, and a reload starts the fight again.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/CutsceneMusic.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/bayou/hurricane/FanHurricaneMain.h"
#include "levels/bayou/hurricane/HannaCutscenes.h"
#include "levels/bayou/hurricane/HannahDebris.h"
#include "levels/bayou/hurricane/HannahMain.h"
#include "levels/bayou/hurricane/HurricaneZone.h"
#include "levels/bayou/hurricane/LighthouseMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundStreamer.h"
#include "scene/TorvaEngine.h"
#include "shared/SwitchMain.h"

namespace {

constexpr std::uint16_t kHurricaneUseButton = 1u << TaddoMain::kPadAttack;

class KitBayouHurricane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // He comes from the hub, as the evil plan sends him.
    // by hand: the hub after the plan, for the hurricane alone; the way there is played in KitBayouMainLine.
    ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadjimmys")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    auto* hubHero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hubHero, nullptr);
    hubHero->SetNextEntryLocator("loadFromCrawdadJimmys", false);
    kit.Levels()->RequestLevelChange("game:\\levels\\bayou", "hurricanehannah", true, 0.0f, true);
    kit.LogMessages(true);
    ASSERT_TRUE(kit.Step()) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "hurricanehannah");
    Press(0);
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }

  void Press(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit.Pad(0, state);
  }

  HannahMain* Hannah() const { return ScriptOf<HannahMain>(kit, "hannah"); }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  std::string HeroTop() const {
    const std::vector<std::string> stack = kit.ScriptStack(*hero);
    return stack.empty() ? std::string() : stack.back();
  }

  // Dropped from a little above the point, at rest.
  void PutHero(const Vector3& at) {
    hero->SetWorldPosition(at);
    hero->velocity = Vector3();
    hero->TouchRegions();
  }

  // Onto the pad, then the use button once it lights for its target.
  void Use(const std::string& pad, const std::string& target) {
    Critter* node = kit.FindCritter(pad);
    ASSERT_NE(node, nullptr) << pad;
    PutHero(node->GetWorldPosition() + Vector3(0.0f, 0.02f, 0.0f));
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && ToLower(hero->fields.activatorTarget) == ToLower(target); },
                              120))
        << pad << " lights for " << hero->fields.activatorTarget;
    Press(kHurricaneUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.Step());
  }

  // Past the prelude, standing in the battle region with the battle on.
  void EnterBattle() {
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") != nullptr; }, 600));
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") == nullptr; }, 1200));
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 300));
    PutHero(Vector3(0.0f, 0.02f, -1.0f));
    ASSERT_TRUE(kit.StepUntil([&] { return Hannah() != nullptr && Hannah()->battleActive; }, 120));
  }

  // What Hannah tells the hero's wind state.
  bool WindBlows() const {
    bool blows = false;
    if (HannahMain* hannah = Hannah()) hannah->HandleMessage(nullptr, HannahMain::kMessageQueryWind, &blows);
    return blows;
  }

  // The debris pieces in flight.
  static int DebrisCount() {
    int count = 0;
    if (CritterManager* critters = GetCritterManager()) {
      critters->ForEachCritter(
          [](Critter* critter, void* total) {
            if (dynamic_cast<HannahDebris*>(critter) != nullptr && critter->IsAlive()) ++*static_cast<int*>(total);
          },
          &count);
    }
    return count;
  }

  // The three switches, each fan scoring once it has spun up.
  void PullTheFans() {
    for (int fan = 1; fan <= 3; ++fan) {
      SCOPED_TRACE(fan);
      const std::string number = "0" + std::to_string(fan);
      ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && HeroTop() == "taddoinwind"; }, 600)) << HeroTop();
      ASSERT_NO_FATAL_FAILURE(Use("activatorFan" + number, "switchFan" + number));
      auto* fanMain = ScriptOf<FanHurricaneMain>(kit, "fan" + number);
      ASSERT_NE(fanMain, nullptr);
      ASSERT_TRUE(kit.StepUntil([&] { return fanMain->state == FanHurricaneMain::kStateRunning; }, 120));
      ASSERT_TRUE(kit.StepUntil([&] { return Hannah()->fanHits == fan || Hannah()->state == HannahMain::kStunned; }, 90))
          << "fan hits " << Hannah()->fanHits;
      EXPECT_FLOAT_EQ(fanMain->spin, 1.0f);
    }
  }

  // Into the windmill while she is stunned: his giblets hurt her.
  void UseTheWindmill() {
    HannahMain* hannah = Hannah();
    auto* mill = ScriptOf<LighthouseMain>(kit, "lighthouse");
    ASSERT_NE(mill, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hannah->backOffTime <= 0.0f && hero->controlEnabled; }, 600));
    EXPECT_TRUE(mill->IsActivatable());
    ASSERT_NO_FATAL_FAILURE(Use("activator_lighthouse", "lighthouse"));
    ASSERT_TRUE(kit.StepUntil([&] { return HeroTop() == "taddoinwindmill"; }, 30)) << HeroTop();
    EXPECT_EQ(CameraName(), "camera_windmill");
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("TaddoWindmillGiblets") != nullptr; }, 300));
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitBayouHurricane, ThePreludeDropsTheHeroInAndTheBattleStartsOnceHeLands) {
  ASSERT_EQ(kit.CurrentZone(), "hurricanehannah");
  RegionTrigger* zoneNode = TorvaEngine::Instance()->GetRegionManager()->FindRegion("hurricanehannah");
  ASSERT_NE(zoneNode, nullptr);
  auto* zone = dynamic_cast<HurricaneHannahRegionMain*>(zoneNode->GetScript());
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->IsEntered());
  EXPECT_EQ(zone->GetHints().size(), 2u);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") != nullptr; }, 600));
  EXPECT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_hi01"; }, 60));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_hi02"; }, 600));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") == nullptr; }, 600));
  // Handed back at his way in, the death music ready and his line on its way.
  EXPECT_NEAR(hero->GetWorldPosition().x, 0.0f, 0.05f);
  EXPECT_NEAR(hero->GetWorldPosition().z, 4.5f, 0.05f);
  const SoundStreamer* stream = GetCutsceneMusicStreamer();
  ASSERT_NE(stream, nullptr);
  EXPECT_NE(ToLower(stream->GetName()).find("hannadeath"), std::string::npos) << stream->GetName();
  const auto speaking = [&] {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (sound.name.find("zumbo_b_hh_01") != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(kit.StepUntil(speaking, 600)) << "no line";
  // The arrival's fly-through is marked seen: a later visit readies the death music.
  bool seen = false;
  Locator* arrival = kit.FindLocator("locator_loadFromCrawdadJimmys");
  ASSERT_NE(arrival, nullptr);
  arrival->GetScript()->HandleMessage(nullptr, HurricaneHannahRegionMain::kMessageAskFlythrough, &seen);
  EXPECT_TRUE(seen);

  HannahMain* hannah = Hannah();
  ASSERT_NE(hannah, nullptr);
  EXPECT_FALSE(hannah->battleActive);
  // Jumping in from above: nothing until he lands.
  // As a jump would, he leaves the ground.
  PutHero(Vector3(0.0f, 1.0f, -1.0f));
  hero->onGround = false;
  ASSERT_TRUE(kit.Step(3));
  EXPECT_FALSE(hero->onGround);
  EXPECT_FALSE(hannah->battleActive);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround; }, 120));
  ASSERT_TRUE(kit.StepUntil([&] { return hannah->battleActive; }, 3));
  EXPECT_EQ(HeroTop(), "taddoinwind");
}

using HurricaneAchievements = achievements_test::RecordingAchievements;

// Three rounds of fans, windmill and blow, then her death and the end of the fight.
TEST_F(KitBayouHurricane, FansStunHerTheWindmillHurtsHerHerBlowFliesHimAndTheThirdHurtKillsHer) {
  auto achievements = std::make_shared<HurricaneAchievements>();
  AchievementsManager::Install(achievements);
  ASSERT_NO_FATAL_FAILURE(EnterBattle());
  HannahMain* hannah = Hannah();
  ASSERT_NE(hannah, nullptr);
  kit.LogMessages(true);
  for (int phase = 1; phase <= 3; ++phase) {
    SCOPED_TRACE(phase);
    EXPECT_EQ(hannah->phase, phase);
    ASSERT_NO_FATAL_FAILURE(PullTheFans());
    ASSERT_EQ(hannah->state, HannahMain::kStunned);
    EXPECT_EQ(CameraName(), "camera_taddofry");
    ASSERT_NO_FATAL_FAILURE(UseTheWindmill());
    ASSERT_TRUE(kit.StepUntil([&] { return hannah->phase == phase + 1; }, 600)) << "state " << hannah->state;
    if (phase == 3) break;
    EXPECT_EQ(hannah->state, HannahMain::kHurt);
    // Her blow flings him back across the arena; then she taunts and starts again.
    ASSERT_TRUE(kit.StepUntil([&] { return HeroTop() == "taddoblowback"; }, 900)) << HeroTop();
    EXPECT_EQ(CameraName(), "camera_taddoblowback");
    ASSERT_TRUE(kit.StepUntil([&] { return HeroTop() != "taddoblowback"; }, 600));
    EXPECT_NEAR(hero->GetWorldPosition().z, 3.5f, 0.3f);
    EXPECT_TRUE(ScriptOf<LighthouseMain>(kit, "lighthouse")->IsHidden());
    ASSERT_TRUE(kit.StepUntil([&] { return hannah->state == HannahMain::kIdle; }, 900)) << "state " << hannah->state;
    // Back into the battle from where he landed.
    PutHero(Vector3(0.0f, 0.02f, -1.0f));
  }
  // Defeated: the death cutscene plays and ends the fight.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("HannaDeathCutscene") != nullptr; }, 900));
  EXPECT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_hd01"; }, 30));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("hannah") == nullptr; }, 1200));
  bool heardEnd = false;
  for (const KitMessage& message : kit.Messages()) {
    if (message.receiver == "hannah" && message.number == HannahMain::kMessageEndOfFight && !message.timed) heardEnd = true;
  }
  EXPECT_TRUE(heardEnd);
  EXPECT_NE(std::find(achievements->events.begin(), achievements->events.end(), std::make_pair(24, 1)),
            achievements->events.end());
  EXPECT_NEAR(hero->GetWorldPosition().z, -8.0f, 0.05f);
  EXPECT_EQ(kit.FindCritter("hannahSafetyWall"), nullptr);
  auto* wall = ScriptOf<BasicDoorMain>(kit, "entrancewall");
  ASSERT_NE(wall, nullptr);
  EXPECT_TRUE(kit.StepUntil([&] { return wall->state == BasicDoorMain::kStateOpen; }, 120)) << wall->state;
  // Handed back free: nothing holds him still any more.
  ASSERT_TRUE(kit.Step(120));
  EXPECT_EQ(HeroTop(), "taddomain");
  EXPECT_TRUE(hero->controlEnabled);
  AchievementsManager::Install(nullptr);
  // The fallen wall is saved: the zone loads with it open.
  kit.Levels()->RequestLevelChange("game:\\levels\\bayou", "hurricanehannah", true, 0.0f, true);
  ASSERT_TRUE(kit.Step()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  wall = ScriptOf<BasicDoorMain>(kit, "entrancewall");
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->state, BasicDoorMain::kStateOpen);
}

// A respawn ends the battle: no debris until he comes back in; a reload starts the fight
// again from its first phase.
TEST_F(KitBayouHurricane, ARespawnStopsTheDebrisUntilHeReturnsAndAReloadStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(EnterBattle());
  HannahMain* hannah = Hannah();
  ASSERT_NE(hannah, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return DebrisCount() > 0; }, 60 * 8)) << "no debris";
  hero->RequestRespawn(true, false);
  ASSERT_TRUE(kit.StepUntil([&] { return !hannah->battleActive; }, 120));
  ASSERT_TRUE(kit.StepUntil([&] { return DebrisCount() == 0; }, 60 * 6));
  ASSERT_TRUE(kit.Step(60 * 8));
  EXPECT_EQ(DebrisCount(), 0);
  EXPECT_FALSE(WindBlows());
  PutHero(Vector3(0.0f, 0.02f, -1.0f));
  ASSERT_TRUE(kit.StepUntil([&] { return hannah->battleActive; }, 120));
  EXPECT_EQ(HeroTop(), "taddoinwind");
  EXPECT_TRUE(WindBlows());
  ASSERT_TRUE(kit.StepUntil([&] { return DebrisCount() > 0; }, 60 * 8)) << "no debris again";

  // Hurt once, then the zone again: phase 1, no hits, no battle.
  ASSERT_NO_FATAL_FAILURE(PullTheFans());
  ASSERT_EQ(hannah->state, HannahMain::kStunned);
  hannah->HandleMessage(nullptr, HannahMain::kMessageHit, 0);
  ASSERT_EQ(hannah->phase, 2);
  kit.Levels()->RequestLevelChange("game:\\levels\\bayou", "hurricanehannah", true, 0.0f, true);
  ASSERT_TRUE(kit.Step()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  hannah = Hannah();
  ASSERT_NE(hannah, nullptr);
  EXPECT_EQ(hannah->phase, 1);
  EXPECT_EQ(hannah->fanHits, 0);
  EXPECT_FALSE(hannah->battleActive);
  EXPECT_TRUE(ScriptOf<LighthouseMain>(kit, "lighthouse")->IsHidden());
  EXPECT_EQ(kit.FindCritter("TaddoWindmillGiblets"), nullptr);
}

}  // namespace
