// The manor from our data in a new game, with the real hero by pad: the captain's room's
// chapter start, Dolly's mission scene watched and skipped by pad A, her not-happy scene at
// the captain's pad, and the way on through the secret passage into the doll-boss arena,
// where the prelude plays and the battle begins; a continue from the save the way in wrote;
// rides on the red train from switches A, B and C into the doll, and her destruction, which
// leaving and coming back, and a continue, keep. With both puzzles solved the captain's pad
// plays Dolly's thanks, after which she and her poodle are gone for good.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KitCarnivalWalk.h"
#include "core/AchievementsTestSupport.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/boltroidbattle/DollyBossMain.h"
#include "levels/manorhouse/boltroidbattle/TrainMain.h"
#include "levels/manorhouse/boltroidbattle/TrainSwitchMain.h"
#include "levels/manorhouse/captainsroom/CaptainBrusqueMain.h"
#include "levels/manorhouse/captainsroom/DollyMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "world/CollisionQueries.h"

namespace {

class KitManor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the room alone; the way in, up from the tumbler room, is played in KitManorHouse
    ASSERT_TRUE(kit.LoadLevel("manorhouse", "captainsroom")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }
  void TearDown() override { kit.Shutdown(); }

  void Press(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)); }
  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 60 * 30) {
    return kitcarnival::WalkThrough(kit, *hero, points, limit, done);
  }
  // Steers at the point, slowing as he nears it, until `done` holds; the stick let go then.
  bool Creep(const Vector3& point, const std::function<bool()>& done, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) {
        kit.Pad(0, platform::GamePadState{});
        return true;
      }
      const Vector3 d = point - hero->GetWorldPosition();
      const float scale = std::clamp(std::hypot(d.x, d.z) / 0.3f, 0.25f, 1.0f);
      platform::GamePadState state = kitcarnival::StickToward(kit, *hero, point);
      state.thumbLX = static_cast<std::int16_t>(state.thumbLX * scale);
      state.thumbLY = static_cast<std::int16_t>(state.thumbLY * scale);
      kit.Pad(0, state);
      if (!kit.Step()) return false;
    }
    kit.Pad(0, platform::GamePadState{});
    return done();
  }
  CutsceneDriver* Scene() const {
    auto* actor = dynamic_cast<CutsceneAnimationScript*>(hero->GetScript());
    return actor != nullptr ? actor->GetDriver() : nullptr;
  }
  std::string SceneClass() const {
    CutsceneDriver* scene = Scene();
    return scene != nullptr ? scene->GetClassName() : "";
  }
  static std::string CameraName() {
    CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : "";
  }
  bool Flag(int32_t ask) const { return ManorHouseLevelMain::Ask(ask); }
  bool Hidden(const char* name) const {
    const Critter* critter = kit.FindCritter(name);
    return critter == nullptr || critter->TestFlags(TorvaSceneNode::kFlagHidden);
  }
  int32_t DoorState(const char* name) const {
    const Critter* door = kit.FindCritter(name);
    auto* script = door != nullptr ? dynamic_cast<BasicDoorMain*>(door->GetScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }
  // Walks in from the arrival until the mission scene runs.
  void WalkIntoTheMission() {
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 0.6f)}, [&] { return SceneClass() == "dollgivesmissioncutscene"; }))
        << hero->GetWorldPosition().z;
  }
  // What the mission's end leaves, watched or skipped.
  void ExpectTheMissionGiven() {
    ASSERT_TRUE(kit.StepUntil([&] { return Scene() == nullptr && hero->controlEnabled; }, 60 * 20));
    EXPECT_NEAR(hero->GetWorldPosition().z, 0.2f, 0.05f);
    EXPECT_TRUE(hero->onGround);
    EXPECT_FALSE(Hidden("dolly"));
    EXPECT_FALSE(Hidden("poodle"));
    EXPECT_FALSE(Hidden("activator_captainBrusque"));
    EXPECT_TRUE(Flag(ManorHouseLevelMain::kAskSecondFloorUnlocked));
    auto* dolly = dynamic_cast<DollyMain*>(kit.FindCritter("dolly")->GetScript());
    ASSERT_NE(dolly, nullptr);
    EXPECT_TRUE(dolly->missionGiven);
    ASSERT_TRUE(kit.StepUntil([&] { return DoorState("passageEnter") == BasicDoorMain::kStateOpen; }, 60 * 5));
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 60 * 5)) << CameraName();
  }

  // Onto the captain's pad, stood still, and the use.
  void UseTheCaptainsPad() {
    const auto onPad = [&] { return !hero->fields.activatorTarget.empty() && hero->fields.activatorTarget.front() != '!'; };
    ASSERT_TRUE(Creep(kit.FindCritter("activator_captainBrusque")->GetWorldPosition(), onPad, 60 * 10))
        << hero->GetWorldPosition().z << " " << hero->fields.activatorTarget;
    ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
    Press(1u << TaddoMain::kPadAttack);
  }
  int32_t CaptainState() const {
    const Critter* captain = kit.FindCritter("captainbrusque");
    auto* script = captain != nullptr ? dynamic_cast<CaptainBrusqueMain*>(captain->GetScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }

  // The mission skipped, then by pad through the passage into the arena, the prelude
  // watched to the battle's start.
  void IntoTheBattle() {
  kit.CurrentSaveSlot()->MarkCutsceneSeen("DollGivesMissionCutscene");  // by hand: a save that has seen the scene
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheMission());
  Press(1u << TaddoMain::kPadJump);
  ASSERT_NO_FATAL_FAILURE(ExpectTheMissionGiven());
  ASSERT_TRUE(WalkThrough({Vector3(1.4f, 0.0f, 0.0f), Vector3(5.4f, 0.0f, 0.0f)},
                          [&] { return kit.CurrentZone() != "captainsroom" || kit.FindCritter("taddo") != hero; },
                          60 * 20))
      << DoorState("passageExit");
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "boltroidbattle"; }, 60 * 10)) << kit.CurrentZone();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  Critter* dollNode = kit.FindCritter("dollyboss");
  ASSERT_NE(dollNode, nullptr);
  auto* doll = dynamic_cast<DollyBossMain*>(dollNode->GetScript());
  ASSERT_NE(doll, nullptr);
  EXPECT_TRUE(Hidden("dollyboss"));
  EXPECT_EQ(DoorState("entryhatch"), BasicDoorMain::kStateOpen);
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 5.2f)}, [&] { return SceneClass() == "dollypreludecutscene"; }, 60 * 10))
      << hero->GetWorldPosition().z;
  EXPECT_TRUE(Hidden("entryhatch"));
  EXPECT_TRUE(Hidden("crashLight01"));
  EXPECT_TRUE(Hidden("dollyboss"));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_dp04"; }, 60 * 10)) << CameraName();
  EXPECT_FALSE(Hidden("dollyboss"));
  ASSERT_TRUE(kit.StepUntil([&] { return Scene() == nullptr && hero->controlEnabled; }, 60 * 20));
  EXPECT_FALSE(Hidden("entryhatch"));
  EXPECT_FALSE(Hidden("crashLight01"));
  EXPECT_FALSE(Hidden("dollyboss"));
  EXPECT_EQ(doll->state, DollyBossMain::kStateIdle);
  ASSERT_TRUE(kit.StepUntil([&] { return DoorState("entryhatch") == BasicDoorMain::kStateClosed; }, 60 * 3));
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitManor, TheCaptainsRoomWaitsForTheHeroWithDollyHiddenAndThePassageShut) {
  EXPECT_EQ(kit.CurrentZone(), "captainsroom");
  EXPECT_TRUE(Hidden("dolly"));
  EXPECT_TRUE(Hidden("poodle"));
  EXPECT_TRUE(Hidden("activator_captainBrusque"));
  EXPECT_FALSE(Hidden("captainbrusque"));
  EXPECT_EQ(DoorState("passageEnter"), BasicDoorMain::kStateClosed);
  // The shut passage stands across the way east: a sweep along it meets the door.
  RefHandle<CollisionHit> hit;
  Collide(hit, Vector3(1.8f, 0.1f, 0.0f), Vector3(3.0f, 0.1f, 0.0f), 0.04f, nullptr, 0);
  ASSERT_TRUE(hit->IsHit());
  ASSERT_NE(hit->node, nullptr);
  EXPECT_EQ(ToLower(hit->node->GetName()), "passageenter");
}

TEST_F(KitManor, TheMissionPlaysThroughAndOpensThePassage) {
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheMission());
  EXPECT_FALSE(Scene()->skippable);
  EXPECT_TRUE(Hidden("dolly"));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_08"; }, 60 * 10)) << CameraName();
  EXPECT_FALSE(Hidden("dolly"));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_010"; }, 60 * 10)) << CameraName();
  ASSERT_NO_FATAL_FAILURE(ExpectTheMissionGiven());
  ASSERT_NE(kit.CurrentSaveSlot(), nullptr);
  EXPECT_TRUE(kit.CurrentSaveSlot()->HasSeenCutscene("DollGivesMissionCutscene"));
}

TEST_F(KitManor, ASkipByPadAEndsTheMissionTheSameWayWithoutAJump) {
  ASSERT_NE(kit.CurrentSaveSlot(), nullptr);
  kit.CurrentSaveSlot()->MarkCutsceneSeen("DollGivesMissionCutscene");  // by hand: a save that has seen the scene
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheMission());
  ASSERT_TRUE(Scene()->skippable);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_03"; }, 60 * 5));
  Press(1u << TaddoMain::kPadJump);
  EXPECT_EQ(Scene(), nullptr);
  // The press that skipped is not also his jump.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(kit.Step());
    EXPECT_TRUE(hero->onGround) << i;
  }
  ASSERT_NO_FATAL_FAILURE(ExpectTheMissionGiven());
}

TEST_F(KitManor, UnsolvedDollyIsNotHappyAtTheCaptainsPadAndGivesControlBack) {
  kit.CurrentSaveSlot()->MarkCutsceneSeen("DollGivesMissionCutscene");  // by hand: a save that has seen the scene
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheMission());
  Press(1u << TaddoMain::kPadJump);
  ASSERT_NO_FATAL_FAILURE(ExpectTheMissionGiven());
  ASSERT_NO_FATAL_FAILURE(UseTheCaptainsPad());
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_dollynothappy"; }, 30)) << CameraName();
  EXPECT_FALSE(hero->controlEnabled);
  auto* dolly = dynamic_cast<DollyMain*>(kit.FindCritter("dolly")->GetScript());
  ASSERT_NE(dolly, nullptr);
  EXPECT_EQ(dolly->state, DollyMain::kStateNotHappy);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 60 * 5));
  EXPECT_EQ(dolly->state, DollyMain::kStateIdle);
}

TEST_F(KitManor, ThroughThePassageThePreludePlaysAndTheBattleBegins) { ASSERT_NO_FATAL_FAILURE(IntoTheBattle()); }

TEST_F(KitManor, TheWayIntoTheArenaSavesAndAContinueComesBackToTheSameState) {
  kit.CurrentSaveSlot()->MarkCutsceneSeen("DollGivesMissionCutscene");  // by hand: a save that has seen the scene
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheMission());
  Press(1u << TaddoMain::kPadJump);
  ASSERT_NO_FATAL_FAILURE(ExpectTheMissionGiven());
  ASSERT_TRUE(WalkThrough({Vector3(1.4f, 0.0f, 0.0f), Vector3(5.4f, 0.0f, 0.0f)},
                          [&] { return kit.CurrentZone() != "captainsroom" || kit.FindCritter("taddo") != hero; },
                          60 * 20));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "boltroidbattle"; }, 60 * 10)) << kit.CurrentZone();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts arrived = kit.StateParts();

  // Continued from the save list: the arena as he came into it, the manor's flags kept.
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "boltroidbattle");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, arrived.saved);
  EXPECT_EQ(continued.placed, arrived.placed);
  EXPECT_TRUE(Flag(ManorHouseLevelMain::kAskSecondFloorUnlocked));
  EXPECT_TRUE(Hidden("dollyboss"));
  EXPECT_EQ(DoorState("entryhatch"), BasicDoorMain::kStateOpen);
}

TEST_F(KitManor, ThreeRidesOnTheRedTrainHitTheDollAndHerDestructionEndsTheBattleForGood) {
  ASSERT_NO_FATAL_FAILURE(IntoTheBattle());
  auto* doll = dynamic_cast<DollyBossMain*>(kit.FindCritter("dollyboss")->GetScript());
  ASSERT_NE(doll, nullptr);
  Critter* train = kit.FindCritter("train_aa");
  ASSERT_NE(train, nullptr);
  const char* pads[3] = {"activator_trainswitcha", "activator_trainswitchb", "activator_trainswitchc"};
  const char* switches[3] = {"trainSwitchA", "trainSwitchB", "trainSwitchC"};
  const float stations[3] = {-3.0f, 0.0f, 3.0f};
  const auto onPad = [&] { return !hero->fields.activatorTarget.empty() && hero->fields.activatorTarget.front() != '!'; };
  for (int ride = 0; ride < 3; ++ride) {
    SCOPED_TRACE(ride);
    auto* pulled = dynamic_cast<TrainSwitchMain*>(kit.FindCritter(switches[ride])->GetScript());
    ASSERT_NE(pulled, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return pulled->IsActivatable(); }, 60 * 10));
    ASSERT_TRUE(WalkThrough({Vector3(stations[ride], 0.0f, 3.6f)}, {}, 60 * 15))
        << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
    ASSERT_TRUE(Creep(kit.FindCritter(pads[ride])->GetWorldPosition(), onPad, 60 * 10))
        << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z << " " << hero->fields.activatorTarget;
    ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
    Press(1u << TaddoMain::kPadAttack);
    ASSERT_TRUE(kit.StepUntil([&] { return !train->TestFlags(TorvaSceneNode::kFlagHidden); }, 60 * 3));
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 60 * 5)) << CameraName();
    // Up onto the deck at the station ahead, and stand still on it.
    const Vector3 deck(stations[ride], 0.0f, 2.4f);
    platform::GamePadState jump = kitcarnival::StickToward(kit, *hero, deck);
    jump.buttons = 1u << TaddoMain::kPadJump;
    kit.Pad(0, jump);
    ASSERT_TRUE(kit.Step());
    ASSERT_TRUE(Creep(deck, [&] { return hero->onGround && hero->onPlatform; }, 60 * 2))
        << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().y << " " << hero->GetWorldPosition().z;
    ASSERT_TRUE(kit.StepUntil([&] { return doll->state == DollyBossMain::kStateHit; }, 60 * 8))
        << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z << " health " << hero->health << " armed "
        << dynamic_cast<TrainMain*>(train->GetScript())->crunchArmed << " doll " << doll->state << " level "
        << doll->injuryLevel << " train " << dynamic_cast<TrainMain*>(train->GetScript())->state << " hidden " << Hidden("train_aa");
    EXPECT_TRUE(pulled->used);
    EXPECT_TRUE(Hidden(pads[ride]));
    EXPECT_FALSE(hero->controlEnabled);
    EXPECT_EQ(CameraName(), "camera_dollydamage" + std::to_string(ride + 1));
    if (ride == 2) break;
    // Two seconds on she is damaged; her damage clip's end gives him back.
    ASSERT_TRUE(kit.StepUntil([&] { return doll->injuryLevel == ride + 1; }, 60 * 3));
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 60 * 5));
  }
  EXPECT_EQ(doll->injuryLevel, 2);
  // The third crash is her last: the destruction plays and the battle ends with him in control.
  ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "dollydestructioncutscene"; }, 60 * 5)) << SceneClass();
  ASSERT_TRUE(kit.StepUntil([&] { return Scene() == nullptr && hero->controlEnabled; }, 60 * 30)) << CameraName();
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 60 * 5)) << CameraName();
  EXPECT_TRUE(Hidden("dollyboss"));
  EXPECT_FALSE(Hidden("rewardDollyBoss"));
  for (const char* name : switches) {
    auto* locked = dynamic_cast<TrainSwitchMain*>(kit.FindCritter(name)->GetScript());
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->locked) << name;
    EXPECT_FALSE(locked->IsActivatable()) << name;
  }

  // What a won arena comes back with, at its entrance as every arrival is.
  const auto arriveWon = [&] {
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "boltroidbattle"; }, 60 * 10)) << kit.CurrentZone();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 5));
    ASSERT_TRUE(kit.Step(30));
    EXPECT_NEAR(hero->GetWorldPosition().z, 7.2f, 0.3f);
    EXPECT_EQ(DoorState("entryhatch"), BasicDoorMain::kStateOpen);
    EXPECT_TRUE(Hidden("dollyboss"));
    EXPECT_FALSE(Hidden("rewardDollyBoss"));
    for (const char* name : {"poodletarget01", "poodletarget02", "poodletarget03", "poodletarget04"}) {
      EXPECT_TRUE(Hidden(name)) << name;
    }
    for (const char* name : pads) EXPECT_EQ(kit.FindCritter(name), nullptr) << name;
    for (const char* name : switches) {
      auto* locked = dynamic_cast<TrainSwitchMain*>(kit.FindCritter(name)->GetScript());
      ASSERT_NE(locked, nullptr);
      EXPECT_TRUE(locked->locked) << name;
      EXPECT_EQ(locked->state, TrainSwitchMain::kStatePulled) << name;
    }
  };

  // Saved the moment the hatch stands open, the pads still fading out, and continued: the
  // battle stays won, the same again from a second save there.
  ASSERT_TRUE(kit.StepUntil([&] { return DoorState("entryhatch") == BasicDoorMain::kStateOpen; }, 60 * 3));
  for (const char* name : pads) ASSERT_NE(kit.FindCritter(name), nullptr) << name << " gone before the save";
  KitStateParts atOnce[2];
  for (KitStateParts& parts : atOnce) {
    kit.Save();  // saved by hand, as a save point does: the arena has none, and this tests its state across a save alone
    ASSERT_TRUE(kit.Continue(0)) << kit.Error();
    ASSERT_NO_FATAL_FAILURE(arriveWon());
    parts = kit.StateParts();
  }
  EXPECT_EQ(atOnce[1].saved, atOnce[0].saved);
  EXPECT_EQ(atOnce[1].placed, atOnce[0].placed);

  // Out down the passage to the captain's room, which saves the arena, and back in: the
  // battle stays won. A continue from the save the way back wrote brings him to the arena's
  // entrance again, as every arrival does, with the same state.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 5.6f), Vector3(0.0f, 0.0f, 8.2f)},
                          [&] { return kit.CurrentZone() != "boltroidbattle" || kit.FindCritter("taddo") != hero; },
                          60 * 20))
      << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "captainsroom"; }, 60 * 10)) << kit.CurrentZone();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 5));
  ASSERT_TRUE(WalkThrough({Vector3(5.6f, 0.0f, 0.0f)},
                          [&] { return kit.CurrentZone() != "captainsroom" || kit.FindCritter("taddo") != hero; },
                          60 * 20))
      << hero->GetWorldPosition().x;
  ASSERT_NO_FATAL_FAILURE(arriveWon());
  const KitStateParts cameBack = kit.StateParts();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_NO_FATAL_FAILURE(arriveWon());
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, cameBack.saved);
  EXPECT_EQ(continued.placed, cameBack.placed);
}

// Both puzzles solved: the captain's pad plays Dolly's thanks, which takes the pad at once,
// and at its end her poodle and she are gone, the captain holds his last pose and the third
// floor is open. Out to the arena and back, and a continue from the save that wrote, keep it so.
TEST_F(KitManor, WithBothPuzzlesSolvedDollyThanksHimAndIsGoneForGood) {
  achievements_test::ScopedRecordingAchievements achievements;
  // by hand: both puzzles solved; KitManorHouse plays them and the way back to this room
  ManorHouseLevelMain::Set(ManorHouseLevelMain::kSolvedTR);
  ManorHouseLevelMain::Set(ManorHouseLevelMain::kSolvedUG);
  kit.CurrentSaveSlot()->MarkCutsceneSeen("DollGivesMissionCutscene");  // by hand: a save that has seen the scene
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheMission());
  Press(1u << TaddoMain::kPadJump);
  ASSERT_NO_FATAL_FAILURE(ExpectTheMissionGiven());
  EXPECT_EQ(CaptainState(), CaptainBrusqueMain::kStateHoldingDolly);

  ASSERT_NO_FATAL_FAILURE(UseTheCaptainsPad());
  ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "dollthankstaddocutscene"; }, 30)) << SceneClass();
  EXPECT_EQ(achievements->AmountsOf(DollyMain::kAchievementDollyAllQuests), std::vector<int32_t>{1});
  EXPECT_FALSE(Scene()->skippable);
  EXPECT_EQ(CameraName(), "camera_dtv01");
  EXPECT_FALSE(hero->controlEnabled);
  // Started where the mission started him; the pad goes as the scene begins.
  EXPECT_NEAR(hero->GetWorldPosition().z, 0.6f, 0.05f);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("activator_captainBrusque") == nullptr; }, 60 * 2));
  EXPECT_FALSE(Hidden("dolly"));
  EXPECT_FALSE(Hidden("poodle"));
  EXPECT_FALSE(Flag(ManorHouseLevelMain::kAskThirdFloorUnlocked));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_dtv09"; }, 60 * 10)) << CameraName();

  ASSERT_TRUE(kit.StepUntil([&] { return Scene() == nullptr && hero->controlEnabled; }, 60 * 10)) << CameraName();
  EXPECT_TRUE(Flag(ManorHouseLevelMain::kAskThirdFloorUnlocked));
  EXPECT_EQ(kit.FindCritter("poodle"), nullptr);
  EXPECT_EQ(kit.FindCritter("dolly"), nullptr);
  EXPECT_EQ(CaptainState(), CaptainBrusqueMain::kStateFinalPose);
  EXPECT_NEAR(hero->GetWorldPosition().z, 0.2f, 0.05f);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 60 * 5)) << CameraName();
  EXPECT_TRUE(hero->onGround);
  EXPECT_EQ(achievements->AmountsOf(DollyMain::kAchievementDollyAllQuests), std::vector<int32_t>{1});

  // What the room comes back with: no Dolly, no poodle, no pad, the captain in his last pose.
  const auto expectThanked = [&] {
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 5));
    EXPECT_EQ(kit.FindCritter("dolly"), nullptr);
    EXPECT_EQ(kit.FindCritter("poodle"), nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("activator_captainBrusque") == nullptr; }, 60 * 3));
    EXPECT_EQ(CaptainState(), CaptainBrusqueMain::kStateFinalPose);
    EXPECT_TRUE(Flag(ManorHouseLevelMain::kAskThirdFloorUnlocked));
  };
  ASSERT_TRUE(WalkThrough({Vector3(1.4f, 0.0f, 0.0f), Vector3(5.4f, 0.0f, 0.0f)},
                          [&] { return kit.CurrentZone() != "captainsroom" || kit.FindCritter("taddo") != hero; },
                          60 * 20));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "boltroidbattle"; }, 60 * 10)) << kit.CurrentZone();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 5));
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 8.2f)},
                          [&] { return kit.CurrentZone() != "boltroidbattle" || kit.FindCritter("taddo") != hero; },
                          60 * 20))
      << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "captainsroom"; }, 60 * 10)) << kit.CurrentZone();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_NO_FATAL_FAILURE(expectThanked());
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts cameBack = kit.StateParts();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "captainsroom");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_NO_FATAL_FAILURE(expectThanked());
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, cameBack.saved);
  EXPECT_EQ(achievements->AmountsOf(DollyMain::kAchievementDollyAllQuests), std::vector<int32_t>{1});
}

}  // namespace
