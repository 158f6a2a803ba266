// The house of mirrors from our data, a new game in the carnival, the real hero, his camera
// and the HUD, driven by the pad: the zone script readies the boss, the generator and the
// mirror monsters; the begin region closes the doors and the boss makes his entrance; his
// rings and waves come, and punches while he recovers beat him: the death camera, the
// achievement, the doors open, the mirror breaks and the generator's switch solves the
// house and sends the hero to the land of rides. A death in the fight starts it again
// without the entrance's cameras. A saved game continues with the house solved and the
// mirror lying broken, silently.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "kit/KitSounds.h"
#include "levels/carnival/CarnivalLevelMain.h"
#include "levels/carnival/GeneratorMain.h"
#include "levels/carnival/houseomirrors/BattleDoorsMain.h"
#include "levels/carnival/houseomirrors/EvilTaddoBeginRegionMain.h"
#include "levels/carnival/houseomirrors/EvilTaddoMain.h"
#include "levels/carnival/houseomirrors/EvilTaddoMirrorMain.h"
#include "levels/carnival/houseomirrors/HouseOMirrorsRegionMain.h"
#include "levels/carnival/houseomirrors/MirrorMonsterRegionMain.h"
#include "levels/carnival/houseomirrors/Switch_GeneratorMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoMain.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

namespace {

constexpr std::uint16_t kHomAttackButton = 1u << TaddoMain::kPadAttack;

using HomAchievements = achievements_test::RecordingAchievements;

class KitCarnivalHouseOMirrors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the house of mirrors alone; its door from the rides is played in KitCarnivalJoins.
    ASSERT_TRUE(kit.LoadLevel("carnival", "houseomirrors")) << kit.Error();
    Press(0);
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    Find();
  }

  void TearDown() override { AchievementsManager::Install(nullptr); }

  void Find() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    boss = ScriptOf<EvilTaddoMain>(kit, "evilTaddo");
    doors = ScriptOf<BattleDoorsMain>(kit, "battleDoors");
    mirror = ScriptOf<EvilTaddoMirrorMain>(kit, "evilTaddoMirror");
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(doors, nullptr);
    ASSERT_NE(mirror, nullptr);
    RegionTrigger* region = TorvaEngine::Instance()->GetRegionManager()->FindRegion("evilTaddoBegin");
    ASSERT_NE(region, nullptr);
    begin = dynamic_cast<EvilTaddoBeginRegionMain*>(region->GetScript());
    ASSERT_NE(begin, nullptr);
  }

  void Press(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit.Pad(0, state);
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  // Standing at the point facing the direction, at rest, as the regions see it.
  void PutHero(const Vector3& at, const Vector3& facing = Vector3(0.0f, 0.0f, -1.0f)) {
    hero->SetWorldPosition(at);
    hero->SetRotation(Quaternion::FromDirection(facing));
    hero->velocity = Vector3();
    hero->TouchRegions();
  }

  // Into the room past the doors: the fight begins.
  void EnterTheRoom() { PutHero(Vector3(0.0f, 0.02f, 0.5f)); }

  // The living creatures of the boss's waves, each killed as the hero would.
  int32_t KillTheWave() {
    std::vector<Critter*> wave;
    if (CritterManager* critters = GetCritterManager()) {
      for (const char* prefix : {"froghom", "imphom", "crabhom", "crabjrhom"}) {
        critters->CollectCrittersByPrefix(wave, prefix, 0);
      }
    }
    for (Critter* creature : wave) creature->Kill(true);
    return static_cast<int32_t>(wave.size());
  }

  // Frames until the predicate holds, the hero kept alive through the rings and the wave
  // put down as it comes.
  template <class Predicate>
  bool FightUntil(Predicate done, int limit) {
    return kit.StepUntil(
        [&] {
          if (hero->health < 2) hero->health = hero->maxHealth;
          KillTheWave();
          return done();
        },
        limit);
  }

  // The boss's entrance: the doors shut behind the hero, the boss fades in on the
  // entrance camera and taunts, and the hero gets his camera back.
  void WatchTheEntrance() {
    EnterTheRoom();
    ASSERT_TRUE(kit.StepUntil([&] { return begin->triggered; }, 30));
    EXPECT_TRUE(doors->state == BasicDoorMain::kStateClosing || doors->state == BasicDoorMain::kStateClosed);
    EXPECT_EQ(CameraName(), "camera_battle_doors");
    EXPECT_FALSE(hero->controlEnabled);
    ASSERT_TRUE(kit.Step());
    EXPECT_TRUE(SoundPlaying("chm_doorsclose"));
    EXPECT_TRUE(kit.FindCritter("evilTaddo")->TestFlags(TorvaSceneNode::kFlagHidden));
    EXPECT_EQ(boss->GetController(), begin);
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_eviltaddo_appear"; }, 90));
    ASSERT_TRUE(kit.StepUntil([&] { return boss->state == EvilTaddoMain::kIntroEntrance; }, 10));
    // He fades in over three seconds, on the entrance camera the whole time.
    ASSERT_TRUE(kit.StepUntil([&] { return boss->state != EvilTaddoMain::kIntroEntrance; }, 60 * 4)) << boss->state;
    EXPECT_GT(kit.Seconds(), 0.0);
    ASSERT_TRUE(FightUntil([&] { return !begin->firstTime; }, 60 * 10)) << "the taunt never ended";
    EXPECT_EQ(CameraName(), "taddocam");
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60));
    EXPECT_EQ(doors->state, BasicDoorMain::kStateClosed);
  }

  std::string TopOfHero() const {
    const std::vector<std::string> stack = kit.ScriptStack(*hero);
    return stack.empty() ? std::string() : stack.back();
  }

  // Whether a sound of that name plays now (the voices carry their files' paths).
  bool SoundPlaying(const std::string& name) const {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (SoundStem(sound.name) == ToLower(name)) return true;
    }
    return false;
  }

  // On his feet with nothing in hand: a press of the attack button punches.
  bool HeroReady() const {
    const auto* main = dynamic_cast<const TaddoMain*>(hero->GetScript());
    return main != nullptr && hero->onGround && hero->controlEnabled &&
           (main->state == TaddoMain::kIdle || main->state == TaddoMain::kWalk || main->state == TaddoMain::kRun);
  }

  bool Beaten() const { return boss->state == EvilTaddoMain::kDying || boss->state == EvilTaddoMain::kDeathFade; }

  // Punches while he recovers until he is dying, his waves put down between.
  void BeatTheBoss() {
    Critter* bossNode = kit.FindCritter("evilTaddo");
    ASSERT_NE(bossNode, nullptr);
    bool sawRings = false;
    bool sawWave = false;
    int punches = 0;
    for (int round = 0; round < 40 && !Beaten(); ++round) {
      SCOPED_TRACE(round);
      // He recovers after an attack, and the hero is on his feet again.
      ASSERT_TRUE(kit.StepUntil(
          [&] {
            if (hero->health < 2) hero->health = hero->maxHealth;
            sawRings = sawRings || !boss->rings.empty();
            if (KillTheWave() > 0) sawWave = true;
            return (boss->state == EvilTaddoMain::kRecovering || boss->state == EvilTaddoMain::kVulnerable) &&
                   HeroReady();
          },
          60 * 40))
          << "state " << boss->state;
      // In front of him, facing him: a punch.
      const int32_t hits = boss->hitCount;
      const Vector3 at = bossNode->GetWorldPosition();
      const Vector3 toward = Vector3(0.0f, 0.0f, 1.0f);
      PutHero(Vector3(at.x, 0.0f, at.z) + toward * (bossNode->GetRadius() + 0.08f), toward * -1.0f);
      ASSERT_TRUE(kit.Step());
      if (!HeroReady()) continue;
      Press(kHomAttackButton);
      ASSERT_TRUE(kit.Step());
      Press(0);
      ++punches;
      ASSERT_TRUE(kit.StepUntil([&] { return boss->hitCount > hits || Beaten(); }, 60))
          << "the punch missed; state " << boss->state;
    }
    EXPECT_GE(punches, 2) << "more than one punch beats him";
    ASSERT_TRUE(Beaten()) << boss->state;
    EXPECT_TRUE(sawRings) << "no ring came";
    EXPECT_TRUE(sawWave) << "no wave came";
  }

  GameKit kit;
  Taddo* hero = nullptr;
  EvilTaddoMain* boss = nullptr;
  BattleDoorsMain* doors = nullptr;
  EvilTaddoMirrorMain* mirror = nullptr;
  EvilTaddoBeginRegionMain* begin = nullptr;
};

TEST_F(KitCarnivalHouseOMirrors, TheZoneStartReadiesTheBossTheGeneratorAndTheMonstersAndLeavesTheCameraBe) {
  ASSERT_EQ(kit.CurrentZone(), "houseomirrors");
  RegionTrigger* zoneNode = TorvaEngine::Instance()->GetRegionManager()->FindRegion("houseomirrors");
  ASSERT_NE(zoneNode, nullptr);
  auto* zone = dynamic_cast<HouseOMirrorsRegionMain*>(zoneNode->GetScript());
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->IsEntered());

  // Five appear positions, in letter order.
  ASSERT_EQ(boss->appearPositions.size(), 5u);
  EXPECT_EQ(boss->appearPositions[0].x, -5.0f);
  EXPECT_EQ(boss->appearPositions[2].z, -9.0f);
  EXPECT_EQ(boss->appearPositions[4].z, -2.0f);
  auto* generator = ScriptOf<GeneratorMain>(kit, "generator");
  ASSERT_NE(generator, nullptr);
  EXPECT_EQ(generator->spinTime, 5.0f);
  EXPECT_EQ(generator->state, GeneratorMain::kStateStill);
  // Each region found its monster, and the zone's load put it away until the hero walks
  // through the region.
  kit.LogMessages(true);
  kit.ClearMessages();
  for (const char* letter : {"A", "B"}) {
    RegionTrigger* region =
        TorvaEngine::Instance()->GetRegionManager()->FindRegion(std::string("region_mirrorMonster") + letter);
    ASSERT_NE(region, nullptr) << letter;
    auto* script = dynamic_cast<MirrorMonsterRegionMain*>(region->GetScript());
    ASSERT_NE(script, nullptr) << letter;
    Critter* monster = script->GetMonster();
    ASSERT_NE(monster, nullptr) << letter;
    EXPECT_EQ(monster->GetName(), ToLower(std::string("mirrorMonster") + letter + "01"));
    EXPECT_TRUE(monster->killDone) << letter;
    EXPECT_TRUE(monster->TestFlags(TorvaSceneNode::kFlagHidden)) << letter;
    PutHero(region->GetWorldPosition() + Vector3(0.0f, -0.48f, 0.0f));
    ASSERT_TRUE(kit.StepUntil([&] { return !monster->killDone; }, 10)) << letter;
    EXPECT_FALSE(monster->TestFlags(TorvaSceneNode::kFlagHidden)) << letter;
    EXPECT_EQ(kit.FindCritter(std::string("mirrorMonster") + letter + "01"), monster);
    // Alive, it is left alone: walking out and through again revives nothing.
    PutHero(Vector3(0.0f, 0.02f, 6.6f));
    ASSERT_TRUE(kit.Step(2));
    PutHero(region->GetWorldPosition() + Vector3(0.0f, -0.48f, 0.0f));
    ASSERT_TRUE(kit.Step(2));
    PutHero(Vector3(0.0f, 0.02f, 6.6f));
    ASSERT_TRUE(kit.Step(2));
  }
  int revivals = 0;
  for (const KitMessage& message : kit.Messages()) {
    if (!message.timed && message.number == MirrorMonsterRegionMain::kMonsterRevive &&
        ToLower(message.receiver).rfind("mirrormonster", 0) == 0) {
      ++revivals;
    }
  }
  EXPECT_EQ(revivals, 2) << "one revival a monster";

  // Open doors, a whole mirror, its broken double hidden; the switch up.
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(mirror->state, BasicDoorMain::kStateClosed);
  ASSERT_NE(mirror->GetBrokenMirror(), nullptr);
  EXPECT_TRUE(mirror->GetBrokenMirror()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(mirror->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  auto* lever = ScriptOf<Switch_GeneratorMain>(kit, "switch_Generator");
  ASSERT_NE(lever, nullptr);
  EXPECT_EQ(lever->state, SwitchMain::kStateUp);
  EXPECT_EQ(lever->target, "generator");

  // The hero camera keeps all its options.
  auto* camera = dynamic_cast<TaddoCam*>(kit.FindCamera("taddocam"));
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->playerControl);
  EXPECT_TRUE(camera->recentreAllowed);
  EXPECT_TRUE(camera->followGroundCarry);
  EXPECT_EQ(CameraName(), "taddocam");
  EXPECT_EQ(kit.ZoneSong(), "houseOMirrors");
}

TEST_F(KitCarnivalHouseOMirrors, HeBeatsTheBossBreaksTheMirrorPullsTheSwitchAndASaveKeepsTheHouseSolved) {
  auto achievements = std::make_shared<HomAchievements>();
  AchievementsManager::Install(achievements);
  ASSERT_NO_FATAL_FAILURE(WatchTheEntrance());
  ASSERT_NO_FATAL_FAILURE(BeatTheBoss());

  // Dying: his death camera, the achievement; then the fade and the end of the fight.
  EXPECT_EQ(CameraName(), ToLower(EvilTaddoMain::kDeathCamera));
  EXPECT_NE(std::find(achievements->events.begin(), achievements->events.end(),
                      std::make_pair(EvilTaddoMain::kEventDefeated, 1)),
            achievements->events.end());
  ASSERT_TRUE(kit.StepUntil([&] { return mirror->state == BasicDoorMain::kStateOpening; }, 60 * 8))
      << "boss state " << (ScriptOf<EvilTaddoMain>(kit, "evilTaddo") != nullptr ? boss->state : -1);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
  EXPECT_TRUE(doors->locked);
  EXPECT_EQ(CameraName(), "camera_revealswitch");
  EXPECT_TRUE(mirror->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(mirror->GetBrokenMirror()->TestFlags(TorvaSceneNode::kFlagHidden));
  // It shatters aloud, and the zone's own song comes back.
  ASSERT_TRUE(kit.Step());
  EXPECT_TRUE(SoundPlaying("chm_mirrorOpen"));
  EXPECT_EQ(kit.ZoneSong(), "houseOMirrors");
  ASSERT_TRUE(kit.StepUntil([&] { return mirror->state == BasicDoorMain::kStateOpen; }, 240));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam" && hero->controlEnabled; }, 120));
  EXPECT_EQ(kit.FindCritter("evilTaddo"), nullptr) << "the boss is gone";

  // Saved here and continued: the mirror lies broken at once, without a sound or a shot.
  ASSERT_TRUE(kit.Step(10));
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "houseomirrors");
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  mirror = ScriptOf<EvilTaddoMirrorMain>(kit, "evilTaddoMirror");
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(mirror->state, BasicDoorMain::kStateOpen);
  Critter* broken = mirror->GetBrokenMirror();
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(broken->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(mirror->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  const AnimationInstanceRef pose = broken->GetAnimation();
  ASSERT_NE(pose.Get(), nullptr);
  EXPECT_EQ(pose->GetClip(), mirror->openClip);
  EXPECT_FLOAT_EQ(pose->GetTime(), mirror->openClip->GetDuration());
  EXPECT_EQ(CameraName(), "taddocam");
  ASSERT_TRUE(kit.Step());
  EXPECT_FALSE(SoundPlaying("chm_mirrorOpen"));
  EXPECT_FALSE(SoundPlaying("chm_many"));
  EXPECT_EQ(kit.FindCritter("evilTaddo"), nullptr) << "a beaten boss stays beaten";
  doors = ScriptOf<BattleDoorsMain>(kit, "battleDoors");
  ASSERT_NE(doors, nullptr);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);

  // Through the broken mirror to the switch: the house is solved, the generator starts on
  // its camera, he celebrates and goes back to the land of rides.
  auto* level = dynamic_cast<CarnivalLevelMain*>(kit.Levels()->currentLevel->levelScript);
  ASSERT_NE(level, nullptr);
  EXPECT_FALSE(level->solvedHOM);
  ASSERT_TRUE(kit.Step(60));
  Critter* pad = kit.FindCritter("activator_switchGenerator");
  ASSERT_NE(pad, nullptr);
  PutHero(pad->GetWorldPosition() + Vector3(0.0f, 0.02f, 0.0f));
  ASSERT_TRUE(kit.StepUntil(
      [&] { return hero->onGround && ToLower(hero->fields.activatorTarget) == "switch_generator"; }, 120))
      << "the pad lights for " << hero->fields.activatorTarget;
  Press(kHomAttackButton);
  ASSERT_TRUE(kit.Step());
  Press(0);
  auto* lever = ScriptOf<Switch_GeneratorMain>(kit, "switch_Generator");
  ASSERT_NE(lever, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return level->solvedHOM; }, 240)) << "lever state " << lever->state;
  auto* generator = ScriptOf<GeneratorMain>(kit, "generator");
  ASSERT_NE(generator, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_generator"; }, 120));
  EXPECT_NE(generator->state, GeneratorMain::kStateStill);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 60 * 6));
  EXPECT_TRUE(hero->celebrateRequested || TopOfHero() != "taddomain") << "no celebration";
  // Three seconds on, the change to the land of rides, arriving from the house.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "landorides"; }, 60 * 4)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  EXPECT_EQ(kit.CurrentLevel(), "game:\\levels\\carnival");
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->fields.targetLocation, "loadFromHouseOMirrors");
  // Before the house's door in the rides' fence.
  EXPECT_NEAR(hero->GetWorldPosition().x, -6.5f, 0.05f);
  EXPECT_NEAR(hero->GetWorldPosition().z, 3.0f, 0.05f);

  // The house stays solved across a save.
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  level = dynamic_cast<CarnivalLevelMain*>(kit.Levels()->currentLevel->levelScript);
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(level->solvedHOM);
  EXPECT_FALSE(level->solvedSH);
}

TEST_F(KitCarnivalHouseOMirrors, ADeathInTheFightStartsItAgainWithoutTheEntranceCameras) {
  ASSERT_NO_FATAL_FAILURE(WatchTheEntrance());
  // Killed by the rings: he waits to respawn, the doors open and the region re-arms.
  hero->RequestRespawn(true, false);
  ASSERT_TRUE(kit.StepUntil([&] { return !begin->triggered; }, 600));
  ASSERT_TRUE(kit.StepUntil([&] { return doors->state == BasicDoorMain::kStateOpen; }, 60));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 10));
  ASSERT_TRUE(kit.StepUntil([&] { return boss->state == EvilTaddoMain::kHidden; }, 60 * 5)) << boss->state;

  // Back in: the doors close again and the boss comes back a second later, with no
  // camera taken and no second taunt.
  kit.LogMessages(true);
  EnterTheRoom();
  ASSERT_TRUE(kit.StepUntil([&] { return begin->triggered; }, 30));
  ASSERT_TRUE(kit.StepUntil([&] { return doors->state != BasicDoorMain::kStateOpen; }, 10));
  for (int frame = 0; frame < 90; ++frame) {
    ASSERT_TRUE(kit.Step());
    EXPECT_EQ(CameraName(), "taddocam");
    EXPECT_TRUE(hero->controlEnabled);
  }
  bool restarted = false;
  for (const KitMessage& message : kit.Messages()) {
    if (ToLower(message.receiver) == "eviltaddo" && message.number == EvilTaddoMain::kMessageStart && !message.timed) {
      restarted = true;
    }
  }
  EXPECT_TRUE(restarted);
  EXPECT_TRUE(boss->state == EvilTaddoMain::kAppearing || boss->state == EvilTaddoMain::kSummoningRing ||
              boss->state == EvilTaddoMain::kBeforeAttack)
      << boss->state;
  EXPECT_FALSE(begin->firstTime);
}

}  // namespace
