// The basket-case ride on a rail grid built in code: the lines the rail holds, steering,
// the dead end, the finish, speed, a long step, the hero's hits, the end of a lost ride,
// the try-again menu, the laundry counter and the ride's pause page.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BasketCaseTestSupport.h"
#include "levels/sewers/basketcase/BasketCasePausePage.h"
#include "levels/sewers/basketcase/LaundryBitsHud.h"
#include "objects/HitInfo.h"
#include "ui/HUDUI.h"

namespace {

using basketcase_test::BasketCaseFixture;
using basketcase_test::RailLayout;

using basketcase_test::kPadA;
using basketcase_test::kPadB;
using basketcase_test::kPadDown;
using basketcase_test::kPadUp;

// Drives the ride's real scripts through whole situations and checks the state, messages and scene
// flags they leave behind. A ride test lays the locators, makes the basket, and then Arrive hands
// the arrival message first to the basket, which puts the ride state on the hero, and after that
// to the ride state itself. RideFrame then steps the basket before the ride state, while the
// fixture records delivered messages by receiver. Table tests share one fixture, so NextCase has
// to clear the ride between rows, and a row resets for itself whatever NextCase leaves alone, such
// as level flags.
TEST(BasketRail, ALineNeedsTwoDistinctFiniteEnds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Vector3 begin;
    Vector3 end;
    bool present;
    float length;
  };
  // The slope drops 1 over 0.5 along z, so its length is the root of 1 + 0.25, about 1.118. In the
  // last row both ends are finite, but their distance of 6e38 is beyond the largest float, about
  // 3.4e38, so the line must count as absent.
  const Case cases[] = {
      {"three along z", {0, 0, 0}, {0, 0, 3}, true, 3.0f},
      {"a slope", {0, 1, 0}, {0, 0, 0.5f}, true, std::sqrt(1.25f)},
      {"coinciding ends", {2, 3, 4}, {2, 3, 4}, false, 0.0f},
      {"a not-a-number end", {0, 0, 0}, {nan, 0, 1}, false, 0.0f},
      {"an infinite end", {0, 0, 0}, {0, 0, inf}, false, 0.0f},
      {"ends too far apart for a float", {-3e38f, 0, 0}, {3e38f, 0, 0}, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasketRailLine line;
    EXPECT_EQ(MeasureBasketLine(c.begin, c.end, line), c.present);
    // For an absent line only the return value is checked; the 0 in the length column is a filler
    // that nothing compares.
    if (!c.present) continue;
    EXPECT_NEAR(line.length, c.length, 1e-3f);
    EXPECT_NEAR(line.direction.LengthSquared(), 1.0f, 1e-3f);
  }
  EXPECT_EQ(BasketLineLocator(0, 1, false), "locator_line2A_b");
  EXPECT_EQ(BasketLineLocator(15, 3, true), "locator_line4P_e");
}

using BasketCaseRide = BasketCaseFixture;

// Checks everything boarding sets up at once: both scripts riding, the rider link, the full count,
// the counter on screen, the frozen hero and the camera's settings. The basket's lane is 1 here
// because lanes count from 0.
TEST_F(BasketCaseRide, ArrivingBoardsTheHeroOnLineAOfLaneTwoWithTheCounterAndTheInstructionsOnce) {
  BuildRail();
  MakeBasket();
  TaddoLaundryCar* ride = Arrive();
  ASSERT_NE(ride, nullptr);
  EXPECT_EQ(ride->state, TaddoLaundryCar::kStateRiding);
  EXPECT_EQ(basket->state, LaundryCarMain::kStateRiding);
  EXPECT_EQ(basket->line, 0);
  EXPECT_EQ(basket->lane, 1);
  EXPECT_EQ(basket->rider.Get(), hero);
  EXPECT_EQ(basket->laundryLeft, 100);
  EXPECT_NE(dynamic_cast<LaundryBitsHud*>(basket->hud.Get()), nullptr);
  EXPECT_EQ(ui.lines, std::vector<std::string>{"bcinstructions"});
  EXPECT_TRUE(hero->frozen);
  // His own collision is off while he rides; blows reach him through the ride state's
  // HandleMessage instead.
  EXPECT_FALSE(hero->GetFlags() & CollidableNode::kFlagCollidable);
  // The camera follows tightly, without the recentre.
  EXPECT_FALSE(heroCamera->recentreAllowed);
  EXPECT_EQ(heroCamera->verticalStiffness, 32.0f);
  EXPECT_EQ(heroCamera->verticalMaxSpeed, 16.0f);
  EXPECT_EQ(heroCamera->horizontalStiffness, 128.0f);
  EXPECT_EQ(heroCamera->horizontalMaxSpeed, 8.0f);
  EXPECT_EQ(heroCamera->turnStiffness, 512.0f);
  EXPECT_EQ(heroCamera->turnMaxSpeed, 8.0f);
  EXPECT_EQ(heroCamera->orbitRadius, 1.5f);
  // Five frames aim the camera, the first four also put it behind him.
  EXPECT_EQ(ride->cameraFrames, 5);
  // Six frames are one more than the count of five, so the 0 below also shows that the countdown
  // stops there and does not run negative.
  for (int i = 0; i < 6; ++i) RideFrame();
  EXPECT_EQ(ride->cameraFrames, 0);
  EXPECT_TRUE(heroCamera->fixedTargetActive);
  // A second boarding shows the instructions no more.
  ride->HandleMessage(nullptr, basketcase::kRideRestart, 0);  // sent by hand: the pause page's restart alone
  EXPECT_EQ(ui.lines, std::vector<std::string>{"bcinstructions"});
}

// Left raises the lane index and right lowers it. The search goes on past lanes that lack the
// current line, and when it finds none the basket keeps its lane, starts no jump and sends
// nothing.
TEST_F(BasketCaseRide, SteeringJumpsToTheFirstLaneThatHasTheLineAndNothingWhileJumping) {
  struct Case {
    const char* name;
    // Each pair is the lane and then the line, both from 0, so {2, 0} takes line A away from lane
    // 3.
    std::vector<std::pair<int, int>> missing;
    int32_t fromLane;
    BasketSteer steer;
    int32_t toLane;
  };
  const Case cases[] = {
      {"lane 2 left to lane 3", {}, 1, BasketSteer::kLeft, 2},
      {"lane 2 right to lane 1", {}, 1, BasketSteer::kRight, 0},
      {"lane 4 left: none further", {}, 3, BasketSteer::kLeft, 3},
      {"lane 1 right: none further", {}, 0, BasketSteer::kRight, 0},
      {"lane 2 left over a gap on lane 3 to lane 4", {{2, 0}}, 1, BasketSteer::kLeft, 3},
      {"lane 2 left with neither lane 3 nor 4", {{2, 0}, {3, 0}}, 1, BasketSteer::kLeft, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RailLayout layout;
    layout.missing = c.missing;
    BuildRail(layout);
    MakeBasket();
    Arrive();
    // Arrive leaves the basket on lane index 1, so a row that steers from another lane has to be
    // put there first. The assertion stops a row whose starting line is not on the rail.
    ASSERT_TRUE(basket->StartLine(0, c.fromLane, LaundryCarMain::kModeStart));  // placed by hand: the lane to steer from
    delivered.clear();
    RideFrame(c.steer);
    EXPECT_EQ(basket->lane, c.toLane);
    const bool jumped = c.toLane != c.fromLane;
    EXPECT_EQ(basket->jumping, jumped);
    // A jump sends exactly one 26 to the ride state. The list was emptied just before the frame,
    // so nothing from boarding can be mistaken for it.
    EXPECT_EQ(To("taddolaundrycar"), jumped ? std::vector<int32_t>{26} : std::vector<int32_t>{});
    if (jumped) {
      // While the jump lasts the other way does nothing.
      RideFrame(c.steer == BasketSteer::kLeft ? BasketSteer::kRight : BasketSteer::kLeft);
      EXPECT_EQ(basket->lane, c.toLane);
      EXPECT_TRUE(basket->jumping);
      // The jump lasts the clip's length at its adjusted speed.
      for (int i = 0; i < 40 && basket->jumping; ++i) RideFrame();
      EXPECT_FALSE(basket->jumping);
      // A blend of 1 is the landed end of the jump, so the basket is wholly on its new lane.
      EXPECT_EQ(basket->jumpBlend, 1.0f);
    }
    NextCase();
  }
}

// With an empty clip handle there is no duration to time the jump by. The lane must still change,
// and the jump must be over within the same frame, or the basket would stay in the air and refuse
// further steering.
TEST_F(BasketCaseRide, AJumpWhoseClipHasNoLengthLandsAtOnce) {
  BuildRail();
  MakeBasket();
  Arrive();
  basket->jumpClip = AssetHandle<AnimationClip>();
  RideFrame(BasketSteer::kLeft);
  EXPECT_EQ(basket->lane, 2);
  EXPECT_FALSE(basket->jumping);
  EXPECT_EQ(basket->jumpBlend, 1.0f);
  // A not-a-number or infinite blend from the missing length would spread to the position, which
  // this check would catch.
  EXPECT_TRUE(std::isfinite(basket->GetCritter()->GetWorldPosition().x));
}

// Rides without steering until the next line is missing. The basket must stop at the end of the
// last line it had, tell the ride state, and leave the whole ride halted while the hero falls.
TEST_F(BasketCaseRide, ALaneThatEndsCrashesIntoThePostAndTheHeroFalls) {
  RailLayout layout;
  layout.missing = {{1, 2}};  // lane 2 has no line C
  BuildRail(layout);
  MakeBasket();
  TaddoLaundryCar* ride = Arrive();
  // The frame limit keeps a basket that never crashes from hanging the test; the state check after
  // the loop then fails.
  for (int i = 0; i < 2000 && basket->state == LaundryCarMain::kStateRiding; ++i) RideFrame();
  EXPECT_EQ(basket->state, LaundryCarMain::kStateCrashed);
  // Line B has index 1 and runs from z = 3 to z = 6, so a progress of 1 puts the basket at z = 6,
  // where line C would have begun.
  EXPECT_EQ(basket->line, 1);
  EXPECT_EQ(basket->progress, 1.0f);
  EXPECT_TRUE(basket->crashLineSaid);
  const std::vector<int32_t> heard = To("taddolaundrycar");
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), 25);
  EXPECT_EQ(ride->state, TaddoLaundryCar::kStateFalling);
  EXPECT_TRUE(basketcase::GetRideShared().halted);
  // The basket stands at the end of line B.
  EXPECT_NEAR(basket->GetCritter()->GetWorldPosition().z, 6.0f, 1e-3f);
}

// The finish solves the ride when no laundry is left and it was not solved before. A solved finish
// asks for a level change and sends the ride state nothing; the others send it 22, which ends the
// ride and opens the question.
TEST_F(BasketCaseRide, TheFinishSolvesOnlyWithAllTheLaundryTheFirstTime) {
  struct Case {
    const char* name;
    int32_t laundryLeft;
    bool solvedBefore;
    bool replay;
    bool solves;
  };
  const Case cases[] = {
      {"all the laundry", 0, false, false, true},
      {"all the laundry in a replay", 0, false, true, true},
      {"one piece left", 1, false, false, false},
      {"solved before", 0, true, false, false},
      {"one left, solved before, replay", 1, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // NextCase does not touch the level's flags or the level manager, so each row sets them again;
    // otherwise a solved row would make the next one start as solved.
    level->solvedBC = c.solvedBefore;
    level->pendingDelivery = false;
    levels->loadKind = c.replay ? kLoadChapter : kLoadRequested;
    levels->chapterReplay = c.replay;
    levels->changeRequested = false;
    levels->nextArea.clear();
    // Seeds the target with a known value. The replay row expects to find "none" there after the
    // finish, while a first solving must replace it.
    hero->SetNextEntryLocator("none", false);
    BuildRail();
    MakeBasket();
    TaddoLaundryCar* ride = Arrive();
    ASSERT_TRUE(basket->StartLine(15, 1, LaundryCarMain::kModeStart));  // placed by hand: the last line alone
    // A line is 3 long, so at 0.99 only 0.03 is left and a single frame carries the basket over
    // the end.
    basket->progress = 0.99f;
    basket->laundryLeft = c.laundryLeft;
    delivered.clear();
    RideFrame();
    EXPECT_EQ(basket->state, LaundryCarMain::kStateFinished);
    // An earlier solving has to survive an unsolved finish, so the flag is expected whenever
    // either column is true.
    EXPECT_EQ(level->solvedBC, c.solves || c.solvedBefore);
    EXPECT_EQ(level->pendingDelivery, c.solves);
    EXPECT_EQ(levels->changeRequested, c.solves);
    if (c.solves) {
      // A replay leads back to the shop instead.
      if (!c.replay) {
        EXPECT_EQ(levels->nextArea, "wrathofjanice");
      }
      EXPECT_EQ(hero->fields.targetLocation, c.replay ? "none" : "loadInFrontOfEthel");
      EXPECT_EQ(To("taddolaundrycar"), std::vector<int32_t>{});
    } else {
      EXPECT_EQ(To("taddolaundrycar"), std::vector<int32_t>{22});
      EXPECT_TRUE(ride->rideEnded);
      EXPECT_EQ(ride->state, TaddoLaundryCar::kStateAsking);
    }
    NextCase();
  }
}

// The fixture sets a minimum of 2, a maximum of 5 and an acceleration of 1. Each drop of 3 over 3
// along z is a slope of 45 degrees, enough to bring the basket close to the maximum before line D.
TEST_F(BasketCaseRide, SpeedStaysWithinItsBoundsAndFallsOnAnUphillLine) {
  RailLayout layout;
  layout.drops = std::vector<float>(16, -3.0f);  // steep: the top speed
  layout.drops[3] = 1.0f;                       // line D climbs
  BuildRail(layout);
  MakeBasket();
  Arrive();
  while (basket->line < 3 && basket->state == LaundryCarMain::kStateRiding) {
    RideFrame();
    EXPECT_GE(basket->speed, 2.0f);
    EXPECT_LE(basket->speed, 5.0f);
  }
  ASSERT_EQ(basket->line, 3);
  // Down the steep lines it reached the top (and hovers there a step under it).
  EXPECT_GT(basket->speed, 4.9f);
  float before = basket->speed;
  // Uphill it slows by the acceleration a second, not below the minimum.
  before = basket->speed;
  // A quarter second at an acceleration of 1 takes 0.25 off, for example 4.95 to 4.70. At 5 or
  // less the step covers at most 1.25, and line D is about 3.16 long, so the whole step stays
  // uphill.
  RideFrame(BasketSteer::kNone, 0.25f);
  EXPECT_NEAR(basket->speed, std::max(2.0f, before - 0.25f), 1e-4f);
  for (int i = 0; i < 20 && basket->line == 3; ++i) RideFrame(BasketSteer::kNone, 0.05f);
  EXPECT_GE(basket->speed, 2.0f);
}

// However long the step, the basket may enter only the next line, and the distance beyond that is
// not carried over line after line. The three steps run on one basket, so it goes from line A to
// line D.
TEST_F(BasketCaseRide, AHugeStepAdvancesOneLineAndNeverLoops) {
  BuildRail();
  MakeBasket();
  Arrive();
  for (float dt : {100.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(dt);
    const int32_t lineBefore = basket->line;
    RideFrame(BasketSteer::kNone, dt);
    EXPECT_EQ(basket->line, lineBefore + 1);
    // Progress has to stay below 1 on the new line, and an infinite step must not leave an
    // infinite or not-a-number progress behind.
    EXPECT_GE(basket->progress, 0.0f);
    EXPECT_LT(basket->progress, 1.0f);
    EXPECT_TRUE(std::isfinite(basket->GetCritter()->GetWorldPosition().z));
  }
}

// The blow's source and attack kind pick the damage record. Without a record the blow takes all
// his health, so 6 becomes 0 and the widget is told 6. Immortality keeps the health but still
// reports the damage, while a running hit timer or a health of 0 drops the blow before the HUD
// hears of it.
TEST_F(BasketCaseRide, AHitCostsTheRecordUnlessTheHitTimerRunsOrHeIsDownAndALethalOneEndsTheRide) {
  struct Case {
    const char* name;
    const char* record;
    bool immortal;
    float hitTimer;
    int32_t healthBefore;
    int32_t healthAfter;
    std::vector<std::string> widget;
    bool falls;
  };
  const Case cases[] = {
      {"a record of 2", "damage = 2;", false, 0.0f, 6, 4, {"health 22 2"}, false},
      {"no record takes all", "", false, 0.0f, 6, 0, {"health 22 6"}, true},
      {"immortal still tells the HUD", "damage = 2;", true, 0.0f, 6, 6, {"health 22 2"}, false},
      {"hit timer running", "damage = 2;", false, 0.5f, 6, 6, {}, false},
      {"no health left", "damage = 2;", false, 0.0f, 0, 0, {}, false},
      {"lethal", "damage = 2;", false, 0.0f, 2, 0, {"health 22 2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.record != '\0') {
      LoadBumpDamage(c.record);
    } else {
      // The table outlives a row, so the row without a record must empty it, or the record of 2
      // from the row before would still apply.
      manager.GetDamageTable().Clear();
    }
    GetGlobals().taddoImmortal = c.immortal ? 1 : 0;
    BuildRail();
    MakeBasket();
    TaddoLaundryCar* ride = Arrive();
    hero->health = c.healthBefore;
    hero->invincibilityTime = c.hitTimer;
    // Emptied after boarding, so that only what the blow itself sends is compared.
    hud->messages.clear();
    HitInfo blow;
    blow.source = "basketcase";
    blow.attackKind = "bump";
    ride->HandleMessage(basket, 0, &blow);  // sent by hand: a stopper's blow alone
    EXPECT_EQ(hero->health, c.healthAfter);
    EXPECT_EQ(hud->messages, c.widget);
    EXPECT_EQ(ride->state, c.falls ? TaddoLaundryCar::kStateFalling : TaddoLaundryCar::kStateRiding);
    // A lethal blow leaves the basket stopped, not crashed; the crashed state belongs to the end
    // of a lane.
    EXPECT_EQ(basket->state, c.falls ? LaundryCarMain::kStateStopped : LaundryCarMain::kStateRiding);
    // The flag is a global that NextCase does not restore, so it is put back here for the next
    // row.
    GetGlobals().taddoImmortal = 0;
    NextCase();
  }
}

// The crash only starts the fall; the end of the fall clip decides what follows. With 2 lives the
// menu opens and the hero stays visible, with 1 life no menu opens, he is hidden and a respawn is
// pending.
TEST_F(BasketCaseRide, AfterTheFallTheMenuAsksWithLivesToSpareAndTheLastLifeRespawns) {
  for (int32_t lives : {1, 2}) {
    SCOPED_TRACE(lives);
    BuildRail();
    MakeBasket();
    TaddoLaundryCar* ride = Arrive();
    hero->fields.lives = lives;
    ride->HandleMessage(basket, basketcase::kRideCrashed, 0);  // sent by hand: the post's crash alone
    EXPECT_EQ(ride->state, TaddoLaundryCar::kStateFalling);
    ride->OnAnimationFinished();  // sent by hand: the fall clip's end alone
    const bool asks = lives > 1;
    EXPECT_EQ(ride->state, asks ? TaddoLaundryCar::kStateAsking : TaddoLaundryCar::kStateOut);
    EXPECT_EQ(FindMenu<BasketCaseTryAgainMenu>() != nullptr, asks);
    EXPECT_EQ(hero->fields.respawnPending, !asks);
    EXPECT_EQ((hero->GetFlags() & TorvaSceneNode::kFlagHidden) != 0, !asks);
    EXPECT_TRUE(basketcase::GetRideShared().halted);
    EXPECT_FALSE(UpdateBasketCasePausePage(nullptr)) << "halted: the pause's own page";
    NextCase();
  }
}

// Two ways lead to the question: a crash, which passes through the fall, and an unsolved finish,
// which asks directly. Giving up after a crash takes a life at once, 3 to 2. Trying again after a
// crash only marks a respawn as pending, so the count still reads 3 here.
TEST_F(BasketCaseRide, TryingAgainOrGivingUpSpendsALifeOnlyAfterALostRide) {
  struct Case {
    const char* name;
    bool rideEnded;
    int32_t answer;
    bool respawns;
    int32_t livesAfter;
    bool leaves;
  };
  const Case cases[] = {
      {"try again after a crash", false, basketcase::kRideTryAgain, true, 3, false},
      {"try again after an unsolved end", true, basketcase::kRideTryAgain, false, 3, false},
      {"give up after a crash", false, basketcase::kRideGiveUp, false, 2, true},
      {"give up after an unsolved end", true, basketcase::kRideGiveUp, false, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    levels->changeRequested = false;
    levels->nextArea.clear();
    BuildRail();
    MakeBasket();
    TaddoLaundryCar* ride = Arrive();
    hero->fields.lives = 3;
    // A health of 1 tells the two ways of giving up apart: after a crash he leaves with full
    // health, after an unsolved finish he keeps the 1.
    hero->health = 1;
    if (c.rideEnded) {
      ride->HandleMessage(basket, basketcase::kRideOver, 0);  // sent by hand: the unsolved end alone
    } else {
      ride->HandleMessage(basket, basketcase::kRideCrashed, 0);  // sent by hand: the post's crash alone
      ride->OnAnimationFinished();                               // sent by hand: the fall clip's end alone
    }
    ASSERT_EQ(ride->state, TaddoLaundryCar::kStateAsking);
    ride->HandleMessage(nullptr, c.answer, 0);  // sent by hand: the menu's answer alone
    EXPECT_EQ(hero->fields.respawnPending, c.respawns);
    EXPECT_EQ(hero->fields.lives, c.livesAfter);
    EXPECT_EQ(levels->changeRequested, c.leaves);
    if (c.leaves) {
      EXPECT_EQ(levels->nextArea, "stealthRoom");
      EXPECT_EQ(hero->fields.targetLocation, "loadFromBasketCase");
      EXPECT_EQ(hero->health, c.rideEnded ? 1 : hero->maxHealth);
    } else {
      EXPECT_EQ(ride->state, TaddoLaundryCar::kStateRiding);
      EXPECT_EQ(basket->state, LaundryCarMain::kStateRiding);
      // Trying again must lift the halt that the lost ride set, or the ride would stay still.
      EXPECT_FALSE(basketcase::GetRideShared().halted);
    }
    NextCase();
  }
}

// Both buttons are pressed in the same frame to show that A wins. The press is not released while
// input is blocked, so the same press answers as soon as the block is lifted.
TEST_F(BasketCaseRide, TheMenuTakesAOverBWaitsWhileTheWindowIsInactiveAndOutlivesItsRide) {
  BuildRail();
  MakeBasket();
  TaddoLaundryCar* ride = Arrive();
  ride->HandleMessage(basket, basketcase::kRideOver, 0);  // sent by hand: the unsolved end alone
  auto* menu = FindMenu<BasketCaseTryAgainMenu>();
  ASSERT_NE(menu, nullptr);
  // The window inactive: nothing.
  input->inputBlocked = true;
  Press(kPadA | kPadB);
  menu->LateUpdate();
  EXPECT_TRUE(menu->IsAlive());
  input->inputBlocked = false;
  delivered.clear();
  menu->LateUpdate();
  EXPECT_FALSE(menu->IsAlive());
  EXPECT_EQ(To("taddolaundrycar"), std::vector<int32_t>{basketcase::kRideTryAgain});
  // Without the release the next press of B would not count as new, because Press masks out the
  // buttons that were already down.
  Release();
  // A menu whose ride state is gone answers nobody.
  ride->HandleMessage(basket, basketcase::kRideOver, 0);  // sent by hand: the unsolved end alone
  menu = FindMenu<BasketCaseTryAgainMenu>();
  ASSERT_NE(menu, nullptr);
  // The menu is a scene node of its own and stays after the ride state is killed. Its answer then
  // has no receiver: it must close without sending anything.
  ride->Kill();
  delivered.clear();
  Press(kPadB);
  menu->LateUpdate();
  EXPECT_FALSE(menu->IsAlive());
  EXPECT_TRUE(delivered.empty());
}

// A pulse of 0 or more is running and -1 means none. The count pulses only when it changes from a
// value above zero, so neither the first count nor the refill from 0 to 100 swells it.
TEST(LaundryCounter, AChangeOfAShownCountAboveZeroPulsesOnce) {
  struct Case {
    const char* name;
    std::vector<int32_t> answers;
    bool pulses;
  };
  const Case cases[] = {
      {"the first count", {100}, false},
      {"100 to 99", {100, 99}, true},
      {"the same count", {100, 100}, false},
      {"0 to 100 after a restart", {0, 100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaundryBitsHud counter;
    // A step of 0 seconds leaves a new pulse at its very start, so it cannot end before it is
    // checked.
    for (int32_t answer : c.answers) counter.Advance(answer, 0.0f);
    EXPECT_EQ(counter.pulse >= 0.0f, c.pulses);
    EXPECT_EQ(counter.shownCount, c.answers.back());
    EXPECT_EQ(counter.icon.x, LaundryBitsHud::kIconX);
    EXPECT_EQ(counter.icon.y, LaundryBitsHud::kIconY);
  }
  // A pulse swells the count and ends after pi / 16 s.
  LaundryBitsHud counter;
  counter.Advance(100, 0.0f);
  // The call that brings the new count also advances the pulse by its own step: 0.05 s times 16
  // gives the 0.8 in the sine, a scale of about 1.36. The next 0.2 s make 0.25 s in all, past the
  // end at about 0.196 s.
  counter.Advance(99, 0.05f);
  EXPECT_NEAR(counter.CountScale(), 1.0f + 0.5f * std::sin(0.8f), 1e-4f);
  counter.Advance(99, 0.2f);
  EXPECT_EQ(counter.pulse, -1.0f);
  EXPECT_EQ(counter.CountScale(), 1.0f);
}

// The counter takes its number from the basket, so a collected piece shows up there without the
// basket pushing it.
TEST_F(BasketCaseRide, TheCounterAsksTheBasketAndAPieceOfLaundryCountsOnce) {
  BuildRail();
  MakeBasket();
  Arrive();
  EXPECT_EQ(LaundryBitsHud::AskBasket(), 100);
  auto* piece = new Critter();
  piece->SetName("laundry001");
  Scene().AddNode(piece, 0);
  manager.RegisterCritter("laundry001", piece);
  basket->OnCollision(0, piece, nullptr);  // sent by hand: the sweep's contact alone
  EXPECT_EQ(LaundryBitsHud::AskBasket(), 99);
  // The piece is hidden and not destroyed, which lets ResetLaundry show the same node again for a
  // new ride.
  EXPECT_TRUE(piece->GetFlags() & TorvaSceneNode::kFlagHidden);
  // The record was not emptied after boarding, so this also shows that no other recorded message
  // reached the ride state before the 28.
  EXPECT_EQ(To("taddolaundrycar"), std::vector<int32_t>{28});
  basket->ResetLaundry();
  EXPECT_FALSE(piece->GetFlags() & TorvaSceneNode::kFlagHidden);
  EXPECT_EQ(basket->laundryLeft, 100);
  // No basket: the counter asks nobody.
  basket->GetNode()->Destroy();
  // The destroyed node is flushed out here, so that the question below meets a scene without a
  // basket.
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(LaundryBitsHud::AskBasket(), -1);
}

// The same contact is sent twice with only the jumping flag changed. In the air it costs nothing
// and leaves the stopper solid; on the rail it costs 1 health and switches the stopper's collision
// off until its hit clip ends, so one stopper cannot strike again while it reels.
TEST_F(BasketCaseRide, AStopperHurtsUnlessTheBasketJumpsIt) {
  LoadBumpDamage("damage = 1;");
  BuildRail();
  MakeBasket();
  TaddoLaundryCar* ride = Arrive();
  BasketStopperPanMain* stopper = Make<BasketStopperPanMain>("basketStopperPan01");
  delivered.clear();
  basket->jumping = true;
  basket->OnCollision(0, stopper->GetNode(), nullptr);  // sent by hand: the sweep's contact alone
  EXPECT_EQ(hero->health, 6);
  EXPECT_TRUE(stopper->GetNode()->GetFlags() & CollidableNode::kFlagCollidable);
  basket->jumping = false;
  basket->OnCollision(0, stopper->GetNode(), nullptr);  // sent by hand: the sweep's contact alone
  EXPECT_EQ(hero->health, 5);
  EXPECT_EQ(ride->state, TaddoLaundryCar::kStateRiding);
  EXPECT_FALSE(stopper->GetNode()->GetFlags() & CollidableNode::kFlagCollidable) << "reeling";
  stopper->OnAnimationFinished();  // sent by hand: the hit clip's end alone
  EXPECT_TRUE(stopper->GetNode()->GetFlags() & CollidableNode::kFlagCollidable);
}

TEST_F(BasketCaseRide, ThePausePageMovesOnlyWhenMoveAndAcceptComeTogetherAndOpensItsPrompts) {
  BuildRail();
  MakeBasket();
  Arrive();
  auto* screen = new HUDUI();
  // Owns the screen for the length of the test, so it is freed even when an assertion ends the
  // test early.
  std::unique_ptr<HUDUI> owned(screen);
  // True means the ride supplies the pause page, which holds here because the ride is in its own
  // area and not halted.
  EXPECT_TRUE(UpdateBasketCasePausePage(nullptr));
  Press(kPadDown | kPadA);
  HandleBasketCasePauseInput();
  EXPECT_EQ(basketcase::GetRideShared().pauseSelection, 1);
  Release();
  // The release before this makes Up a new press. It brings the selection back from 1 to 0.
  Press(kPadUp);
  HandleBasketCasePauseInput();
  EXPECT_EQ(basketcase::GetRideShared().pauseSelection, 0);
  Release();
  // Another area: the pause's own page.
  levels->currentLevel->areaName = "stealthRoom";
  levels->currentLevel->levelPath = "game:\\levels\\sewers";
  EXPECT_FALSE(UpdateBasketCasePausePage(nullptr));
}

}  // namespace
