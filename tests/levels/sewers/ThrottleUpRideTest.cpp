// The throttle-up ride without its zone files: the plane's boarding and instructions, a
// crash with one life or more, trying again and giving up, the obstacles' cues, the exit
// that solves the ride, the try-again menu and the ride's pause page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BasketCaseTestSupport.h"
#include "levels/sewers/throttleup/ThrottleUpAirplaneMain.h"
#include "levels/sewers/throttleup/ThrottleUpRide.h"
#include "levels/sewers/throttleup/ThrottleUpTryAgainMenu.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"

namespace {

using basketcase_test::kPadA;
using basketcase_test::kPadB;
using basketcase_test::kPadDown;
using basketcase_test::kPadUp;

class ThrottleUpRide : public basketcase_test::BasketCaseFixture {
 protected:
  void SetUp() override {
    BasketCaseFixture::SetUp();
    levels->currentLevel->areaName = throttleup::kAreaName;
    throttleup::GetRideShared() = throttleup::RideShared();
  }
  void TearDown() override {
    throttleup::GetRideShared() = throttleup::RideShared();
    BasketCaseFixture::TearDown();
  }

  ThrottleUpAirplaneMain* MakePlane() {
    plane = Make<ThrottleUpAirplaneMain>(throttleup::kPlaneName, Vector3(0.0f, 3.0f, 5.0f));
    plane->GetCritter()->homePosition = Vector3(0.0f, 3.0f, 5.0f);
    return plane;
  }
  // The zone loaded: the plane boards the hero.
  void ZoneLoaded() {
    plane->HandleMessage(nullptr, 6, 0);  // sent by hand: the zone load's message to the plane alone
  }
  // A crash and its second.
  void CrashAndWait() {
    plane->Crash();
    plane->OnTimer(ThrottleUpAirplaneMain::kCrashTimer);  // sent by hand: the crash timer's end alone
  }

  ThrottleUpAirplaneMain* plane = nullptr;
};

TEST_F(ThrottleUpRide, TheZoneLoadBoardsTheHeroAndShowsTheInstructionsOncePerPlane) {
  MakePlane();
  ZoneLoaded();
  EXPECT_EQ(hero->fields.vehicle, throttleup::kPlaneName);
  EXPECT_EQ(plane->state, AirplaneMain::kStateStarting);
  EXPECT_EQ(ui.lines, std::vector<std::string>{"tuinstructions"});
  // A restart from the pause page, and a second load of the same plane, show them no more.
  plane->HandleMessage(nullptr, throttleup::kPlaneRestart, 0);  // sent by hand: the restart prompt's "yes" alone
  ZoneLoaded();
  EXPECT_EQ(ui.lines, std::vector<std::string>{"tuinstructions"});
  // The zone load clears what a last visit left.
  throttleup::GetRideShared().planeCrashed = true;
  ZoneLoaded();
  EXPECT_FALSE(throttleup::GetRideShared().planeCrashed);
}

TEST_F(ThrottleUpRide, ACrashAsksAfterItsSecondWithLivesToSpareAndTheLastLifeRespawns) {
  for (int32_t lives : {1, 2}) {
    SCOPED_TRACE(lives);
    MakePlane();
    ZoneLoaded();
    hero->fields.lives = lives;
    hero->fields.respawnPending = false;
    plane->Crash();
    EXPECT_TRUE(throttleup::GetRideShared().planeCrashed);
    EXPECT_FALSE(UpdateThrottleUpPausePage(nullptr)) << "crashed: the pause's own page";
    plane->OnTimer(ThrottleUpAirplaneMain::kCrashTimer);  // sent by hand: the crash timer's end alone
    const bool asks = lives > 1;
    EXPECT_EQ(FindMenu<ThrottleUpTryAgainMenu>() != nullptr, asks);
    EXPECT_EQ(hero->fields.respawnPending, !asks);
    NextCase();
    plane->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
    throttleup::GetRideShared() = throttleup::RideShared();
  }
}

TEST_F(ThrottleUpRide, TryingAgainRespawnsIntoThePlaneAndGivingUpCostsALifeAtFullHealth) {
  MakePlane();
  ZoneLoaded();
  hero->fields.lives = 2;
  CrashAndWait();
  plane->HandleMessage(nullptr, throttleup::kPlaneTryAgain, 0);  // sent by hand: the menu's A alone
  EXPECT_FALSE(throttleup::GetRideShared().planeCrashed);
  EXPECT_TRUE(hero->fields.respawnPending);
  EXPECT_FALSE(plane->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden);
  EXPECT_GT(plane->GetUpdateCount(), 0);

  struct Case {
    int32_t livesBefore;
    int32_t livesAfter;
  };
  for (const Case& c : {Case{2, 1}, Case{101, 99}}) {
    SCOPED_TRACE(c.livesBefore);
    levels->changeRequested = false;
    hero->fields.lives = c.livesBefore;
    hero->health = 0;
    plane->HandleMessage(nullptr, throttleup::kPlaneGiveUp, 0);  // sent by hand: the menu's B alone
    EXPECT_EQ(hero->fields.lives, c.livesAfter);
    EXPECT_EQ(hero->health, hero->maxHealth);
    EXPECT_TRUE(levels->changeRequested);
    EXPECT_EQ(levels->nextArea, "rocketLab");
    EXPECT_EQ(hero->fields.targetLocation, "loadFromThrottleUp");
  }
}

TEST(ThrottleUpObstacle, TheLoopCueGoesByTheNamesPrefix) {
  struct Case {
    const char* name;
    const char* cue;
  };
  const Case cases[] = {
      {"tunneltooltorch", "rtu_blowtorchcrane"}, {"tunneltooltorch01", "rtu_blowtorchcrane"},
      {"rotatingtrap", "rtu_rotatingblades"},    {"rotatingtrap07", "rtu_rotatingblades"},
      {"tunneltool", "rtu_snippycrane"},         {"tunneltool01", "rtu_snippycrane"},
      {"rotating", "rtu_snippycrane"},           {"", "rtu_snippycrane"},
  };
  for (const Case& c : cases) EXPECT_STREQ(ThrottleUpObstacleMain::LoopCue(c.name), c.cue) << c.name;
}

TEST_F(ThrottleUpRide, OnlyTheHeroOrHisPlaneLeavingTheLastRegionSolvesTheRide) {
  MakePlane();
  ZoneLoaded();
  auto* regionNode = new TorvaSceneNode(TorvaSceneNode::kKindZone);
  regionNode->SetName("areaLoad_wrathOfJanice");
  Scene().AddNode(regionNode, 0);
  auto* exit = new AreaLoad_WrathOfJaniceTURegionMain(regionNode);
  regionNode->AttachScript(exit);
  exit->nextLevel = throttleup::kSewersLevel;
  exit->nextArea = "wrathofjanice";
  exit->targetLocation = "loadFromThrottleUp";
  auto* obstacle = Make<ThrottleUpObstacleMain>("tunneltooltorch01");
  exit->OnExit(obstacle->GetNode());  // sent by hand: an obstacle swinging out of the region alone
  EXPECT_FALSE(level->solvedTU);
  EXPECT_FALSE(levels->changeRequested);
  exit->OnExit(plane->GetNode());  // sent by hand: the hero's plane flying out of the region alone
  EXPECT_TRUE(level->solvedTU);
  EXPECT_TRUE(level->pendingDelivery);
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextArea, "wrathofjanice");
}

TEST_F(ThrottleUpRide, TheMenuTakesAOverBAndWaitsWhileTheWindowIsInactive) {
  MakePlane();
  ZoneLoaded();
  hero->fields.lives = 3;
  CrashAndWait();
  auto* menu = FindMenu<ThrottleUpTryAgainMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ui.lines, std::vector<std::string>{}) << "the on-screen lines cleared";
  input->inputBlocked = true;
  Press(kPadA | kPadB);
  menu->LateUpdate();
  EXPECT_TRUE(menu->IsAlive());
  input->inputBlocked = false;
  delivered.clear();
  menu->LateUpdate();
  EXPECT_FALSE(menu->IsAlive());
  EXPECT_TRUE(hero->fields.respawnPending) << "A: try again";
  EXPECT_EQ(hero->fields.lives, 3);
}

TEST_F(ThrottleUpRide, ThePausePageMovesOnlyWhenMoveAndAcceptComeTogether) {
  MakePlane();
  ZoneLoaded();
  EXPECT_TRUE(UpdateThrottleUpPausePage(nullptr));
  Press(kPadDown | kPadA);
  HandleThrottleUpPauseInput();
  EXPECT_EQ(throttleup::GetRideShared().pauseSelection, 1);
  Release();
  Press(kPadUp);
  HandleThrottleUpPauseInput();
  EXPECT_EQ(throttleup::GetRideShared().pauseSelection, 0);
  Release();
  // The level's file name counts too; another area does not.
  levels->currentLevel->areaName = "rocketLab";
  EXPECT_FALSE(UpdateThrottleUpPausePage(nullptr));
  levels->currentLevel->levelPath = "game:\\levels\\throttleup";
  EXPECT_TRUE(UpdateThrottleUpPausePage(nullptr));
}

}  // namespace
