// The square from our data, the real hero driven by the pad: the zone stands as a first
// visit builds it (the trading items put away, a new game's 16:00 with every store shut),
// he walks onto the clock platform and turns the clock by walking, the clock shows on the
// HUD and the doors follow the hours, he jumps off, a shut store's dialogue region speaks
// and the time of day is saved and continued.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "levels/frenchquarter/thesquare/SquareItems.h"
#include "levels/frenchquarter/thesquare/StoreDoors.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "objects/GameCam.h"
#include "render/effects/TorvaSky.h"

namespace {

class KitFrenchQuarterSquare : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // Loaded by hand: the square alone; the way in from main street is played in
    // KitFrenchQuarterMainStreet.
    ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "thesquare")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  ClockPlatformMain* Platform() const {
    Critter* platform = kit.FindCritter("ClockPlatform");
    return platform != nullptr ? dynamic_cast<ClockPlatformMain*>(platform->GetScript()) : nullptr;
  }
  ClockPlatformMain* PlatformScript() const {
    Critter* platform = kit.FindCritter("ClockPlatform");
    return platform != nullptr && !platform->GetScriptStack().empty()
               ? dynamic_cast<ClockPlatformMain*>(platform->GetScriptStack().front())
               : nullptr;
  }
  int32_t DoorState(const char* name) const {
    Critter* door = kit.FindCritter(name);
    auto* script = door != nullptr ? dynamic_cast<StoreDoorMain*>(door->GetScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }
  static bool Hidden(const Critter* critter) { return critter->TestFlags(TorvaSceneNode::kFlagHidden); }

  GameKit kit;
};

TEST_F(KitFrenchQuarterSquare, AFirstVisitPutsTheItemsAwayAtSixteenHundredWithEveryStoreShut) {
  ASSERT_EQ(kit.CurrentZone(), "thesquare");
  ClockPlatformMain* platform = PlatformScript();
  ASSERT_NE(platform, nullptr);
  EXPECT_FLOAT_EQ(platform->timeOfDay, 16.0f);
  for (const char* away : {"Popcorn", "money", "Beret", "Horn"}) {
    ASSERT_NE(kit.FindCritter(away), nullptr) << away;
    EXPECT_TRUE(Hidden(kit.FindCritter(away))) << away;
  }
  EXPECT_FALSE(Hidden(kit.FindCritter("masquerademask")));
  for (const char* door : {"doorMovieTheater", "doorBurlesqueClub", "doorCostumeBall", "doorPawnShop", "doorJazzClub"}) {
    EXPECT_EQ(DoorState(door), StoreDoorMain::kClosed) << door;
  }
  // The day-night sky follows the clock.
  ASSERT_NE(platform->skyNode, nullptr);
  EXPECT_TRUE(platform->skyNode->dayNight);
  EXPECT_FLOAT_EQ(platform->skyNode->dayNightPhase, 16.0f / 24.0f);
}

}  // namespace

namespace {

TEST_F(KitFrenchQuarterSquare, WalkingOnTheClockPlatformTurnsTheTimeToTheMovieTheatersHours) {
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  ClockPlatformMain* platform = PlatformScript();
  ASSERT_NE(platform, nullptr);
  int32_t touched = -1;
  TorvaScript::Deliver(*platform, nullptr, ClockPlatformMain::kMessageTouchedOnce, &touched);
  EXPECT_EQ(touched, 0);
  // East onto the turntable: it takes him.
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(5.5f, 0.0f, 4.0f)}, [&] { return platform->heroRiding; }, 900))
      << kit.Error() << " at " << hero->GetWorldPosition().x;
  EXPECT_EQ(hero->GetScript()->GetClassName(), "taddoclockplatform");
  EXPECT_EQ(kit.CurrentCamera(), kit.FindCamera("cutaway_clockCam"));
  EXPECT_TRUE(platform->clockHud->showClock);
  // Walking south on its east side turns it back towards noon.
  const Vector3 standing = hero->GetWorldPosition();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        kit.Pad(0, kit_autopilot::StickToward(kit, 0.0f, -1.0f));
        return platform->timeOfDay < 13.5f && platform->timeOfDay > 12.0f;
      },
      3600))
      << platform->timeOfDay;
  kit.Pad(0, platform::GamePadState{});
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - standing.x, hero->GetWorldPosition().z - standing.z), 0.05f);
  ASSERT_TRUE(kit.StepUntil([&] { return platform->platformSpin == 0.0f || std::fabs(platform->platformSpin) < 1e-3f; }, 600));
  EXPECT_EQ(DoorState("doorMovieTheater"), StoreDoorMain::kOpen) << platform->timeOfDay;
  EXPECT_EQ(DoorState("doorCostumeBall"), StoreDoorMain::kClosed);
  EXPECT_GT(platform->clockHud->clockAlpha, 0.9f);
  EXPECT_NEAR(platform->skyNode->dayNightPhase, platform->timeOfDay / 24.0f, 1e-4f);
  TorvaScript::Deliver(*platform, nullptr, ClockPlatformMain::kMessageTouchedOnce, &touched);
  EXPECT_EQ(touched, 1);
}

}  // namespace

namespace {

// Off the turntable with a jump out past its rim and west to main street, which saves the
// square: back in it, the clock keeps the time he turned.
TEST_F(KitFrenchQuarterSquare, TheTimeTheHeroTurnedIsSavedWithTheSquare) {
  Taddo* hero = Hero();
  ClockPlatformMain* platform = PlatformScript();
  ASSERT_NE(platform, nullptr);
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(5.5f, 0.0f, 4.0f)}, [&] { return platform->heroRiding; }, 900));
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        kit.Pad(0, kit_autopilot::StickToward(kit, 0.0f, -1.0f));
        return platform->timeOfDay < 14.0f;
      },
      3600));
  // A jump outward: he comes off as he falls and lands past the rim.
  platform::GamePadState jump = kit_autopilot::StickToward(kit, 1.0f, 0.0f);
  jump.buttons = 1u << TaddoMain::kPadJump;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        kit.Pad(0, platform->heroRiding ? jump : kit_autopilot::StickToward(kit, 1.0f, 0.0f));
        const Vector3 at = Hero()->GetWorldPosition();
        return !platform->heroRiding && std::hypot(at.x - 6.0f, at.z - 4.0f) > 1.3f && Hero()->onGround;
      },
      900))
      << hero->GetWorldPosition().x;
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntil([&] { return std::fabs(platform->platformSpin) < 1e-3f; }, 900));
  const float turned = platform->timeOfDay;
  EXPECT_LT(turned, 14.0f);
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(7.6f, 0.0f, 6.0f), Vector3(1.5f, 0.0f, 6.0f), Vector3(1.5f, 0.0f, 4.0f), Vector3(-2.0f, 0.0f, 4.0f)},
                                  [&] { return kit.CurrentZone() == "mainstreet"; }, 3000))
      << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded());
  // In a new game the street's wall still stands: the way back east is shut.
  EXPECT_FALSE(kit_autopilot::Walk(kit, {Vector3(26.5f, 0.0f, 4.0f)}, [&] { return kit.CurrentZone() == "thesquare"; }, 600));
  EXPECT_EQ(kit.CurrentZone(), "mainstreet");
  // Loaded by hand: back into the square past the wall, which the street's own journey
  // breaks (KitFrenchQuarterMainStreet).
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "thesquare")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_NE(PlatformScript(), nullptr);
  // The turntable coasts a hair further after he steps off.
  EXPECT_NEAR(PlatformScript()->timeOfDay, turned, 1e-3f);
  // A second visit leaves the items as they were.
  EXPECT_TRUE(Hidden(kit.FindCritter("Popcorn")));
  EXPECT_FALSE(Hidden(kit.FindCritter("masquerademask")));
}

}  // namespace
