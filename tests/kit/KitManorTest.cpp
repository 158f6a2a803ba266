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
#include "kit/KitManorDoll.h"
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

class KitManor : public ::testing::Test, protected kitmanor::DollArenaWalk {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartInTheCaptainsRoom()); }
  void TearDown() override { kit.Shutdown(); }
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
  ASSERT_NO_FATAL_FAILURE(RideThreeTimesIntoTheDoll());
  const auto& pads = kPads;
  const auto& switches = kSwitches;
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
