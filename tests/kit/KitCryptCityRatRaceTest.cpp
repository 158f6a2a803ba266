// The rat race rodeo played as a player meets it: the crypt city played from the gatekeeper
// jam's way in, through the gate the graveyard's win opens, the prelude, the ride round MrsG steered by the pad (an autopilot reads
// where the rat, the rocks and the rings are and moves the stick and the jump button), and
// the fight to its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/SaveSlot.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitCryptCityWalk.h"
#include "levels/cryptcity/ratrace/MrsGMain.h"
#include "levels/cryptcity/ratrace/RatRaceCutscenes.h"
#include "levels/cryptcity/ratrace/RodeoRatMain.h"
#include "levels/cryptcity/ratrace/TaddoOnRatMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kRatRaceSeed = 71;

class KitCryptCityRatRace : public ::testing::Test, protected kitcrypt::CryptCityWalk {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kRatRaceSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kRatRaceSeed);
  }

  void TearDown() override { kit.Shutdown(); }

  void Arrive() {
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = Hero();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  }

  // In from the gatekeeper jam's way in: the crypt city played to the rodeo's entry, through
  // the gate the graveyard's win opens.
  void PlayIn() {
    ASSERT_NO_FATAL_FAILURE(PlayToTheRatRace());
    hero = Hero();
    ASSERT_NE(hero, nullptr);
  }

  std::string Where() const {
    if (hero == nullptr) return "no hero";
    const Vector3 at = hero->GetWorldPosition();
    const CameraManager* cameras = GetCameraManager();
    std::string text = FormatString("%s at %.2f %.2f %.2f camera %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                                    cameras != nullptr ? cameras->GetCurrentName().c_str() : "none");
    if (Critter* rat = kit.FindCritter("rodeorat")) {
      const Vector3 r = rat->GetWorldPosition();
      text += FormatString(" rat %.2f %.2f %.2f state %d", r.x, r.y, r.z, Rat() != nullptr ? Rat()->state : -1);
    }
    return text;
  }

  // In, the prelude played, mounted.
  void EnterAndMount() {
    ASSERT_NO_FATAL_FAILURE(PlayIn());
    ASSERT_NO_FATAL_FAILURE(MountTheRat());
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? cameras->GetCurrentName() : std::string();
  }

  bool Riding() const { return OnTheRat(); }

  Taddo* hero = nullptr;
};

TEST_F(KitCryptCityRatRace, ThePreludePlaysOnTheWayInAndItsEndMountsHimOnTheRat) {
  ASSERT_NO_FATAL_FAILURE(PlayIn());
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.z, 7.6f, 0.1f);
  EXPECT_EQ(kit.FindCritter("taddocowboy"), nullptr);
  ASSERT_NO_FATAL_FAILURE(MountTheRat());
  ASSERT_NE(Rat(), nullptr);
  EXPECT_EQ(Rat()->state, RodeoRatMain::kRun) << Where();
}

}  // namespace

namespace {

TEST_F(KitCryptCityRatRace, RidingUnderTheRocksBeatsMrsGAndTheClosingCutsceneOpensTheWayOn) {
  achievements_test::ScopedRecordingAchievements achievements;
  ASSERT_NO_FATAL_FAILURE(EnterAndMount());
  MrsGMain* boss = Boss();
  ASSERT_NE(boss, nullptr);
  // Three rocks on the rider, each a stage; the holes collapse after the first two.
  for (int stage = 1; stage <= 2; ++stage) {
    ASSERT_TRUE(RideUntil([&] { return Boss() != nullptr && Boss()->stage >= stage; }, 60 * 120))
        << "stage " << stage << " " << Where() << " health " << hero->health;
  }
  ASSERT_TRUE(RideUntil([&] { return CameraName() == "camera_death01" || Boss() == nullptr; }, 60 * 120)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return !Riding() && hero->controlEnabled; }, 60 * 20)) << Where();
  EXPECT_EQ(kit.FindCritter("mrsg"), nullptr);
  EXPECT_EQ(kit.FindCritter("rodeorat"), nullptr);
  EXPECT_EQ(kit.FindCritter("ratWall"), nullptr);
  EXPECT_FALSE(Hidden(kit.FindCritter("exitramp")));
  EXPECT_FALSE(Hidden(kit.FindCritter("entranceramp")));
  EXPECT_FALSE(Hidden(kit.FindCritter("mrsgcollapsed")));
  EXPECT_FALSE(achievements->AmountsOf(22).empty());
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 0.0f, 0.05f);
  EXPECT_NEAR(at.z, -4.4f, 0.05f);
  EXPECT_TRUE(hero->IsCollisionEnabled());
  EXPECT_EQ(kit.ZoneSong(), "postBossTune");

  // Won, the zone is where a continue brings him back to: the boss stays beaten, the ramps
  // shown, the holes gone; a second save and continue gives the same state again.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f && hero->onGround; }, 120));
  KitStateParts continued[2];
  for (KitStateParts& parts : continued) {
    kit.Save();  // saved by hand, as a save point does: the zone's state across a save alone
    ASSERT_TRUE(kit.Continue(0)) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "ratracerodeo");
    Arrive();
    ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f && hero->onGround; }, 120));
    parts = kit.StateParts();
  }
  EXPECT_EQ(continued[0].saved, continued[1].saved);
  EXPECT_EQ(continued[0].placed, continued[1].placed);
  EXPECT_EQ(kit.FindCritter("mrsg"), nullptr);
  EXPECT_FALSE(Hidden(kit.FindCritter("exitramp")));
  EXPECT_FALSE(Hidden(kit.FindCritter("mrsgcollapsed")));
  EXPECT_EQ(kit.FindCritter("floorhole01"), nullptr);
}

// Rings let through until his health runs out: with lives to spare the prompt comes up
// and the rat stands frozen; A rides again, the boss starting over. The next death's B
// gives up: he is back where he came in, off the rat and solid again, and walking on
// into the start-battle region mounts him once more.
TEST_F(KitCryptCityRatRace, ADeathOffersATryAgainAndAGiveUpPutsHimBackAtTheWayIn) {
  ASSERT_NO_FATAL_FAILURE(EnterAndMount());
  ASSERT_GE(hero->fields.lives, 2);
  // Ridden inside the rubble's circle, clear of every rock and hole; no jump over the rings.
  const auto rideInside = [&](const std::function<bool()>& done, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) return true;
      Critter* rat = kit.FindCritter("rodeorat");
      const Vector3 at = rat != nullptr ? rat->GetWorldPosition() : Vector3();
      kit.Pad(0, RideInput((1.8f - std::hypot(at.x, at.z)) * 2.0f, 0.0f, false));
      if (!kit.Step()) return false;
    }
    return false;
  };
  const auto dieByTheRings = [&] {
    return rideInside([&] { return Rat() != nullptr && Rat()->state == RodeoRatMain::kFrozen; }, 60 * 120);
  };
  ASSERT_TRUE(dieByTheRings()) << Where() << " health " << hero->health;
  EXPECT_LE(hero->health, 0);
  EXPECT_EQ(Boss()->stage, 0) << Where();
  // The rubble's impact areas are over by the time the prompt is up: none waits at the rat's
  // home to strike it as the ride starts again.
  EXPECT_EQ(kit.FindCritter("RockImpactweapon"), nullptr);
  const long restart = kit.Frames();
  ASSERT_TRUE(kitcarnival::Press(kit, 1u << PadButtonNumber::A));
  ASSERT_TRUE(kit.StepUntil([&] { return Rat() != nullptr && Rat()->state == RodeoRatMain::kRun && Riding(); }, 300))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->health > 0; }, 300)) << Where();
  // She starts over at the stage she had: no hit on the way, and her first attack comes
  // after her start delay of 10 s.
  bool hit = false;
  ASSERT_TRUE(rideInside([&] {
    hit = hit || Boss()->stage != 0 || Boss()->state == MrsGMain::kHit;
    return Boss()->state == MrsGMain::kScream || Boss()->state == MrsGMain::kStomp;
  }, 60 * 12)) << Where();
  EXPECT_FALSE(hit);
  EXPECT_NEAR(static_cast<double>(kit.Frames() - restart), 60.0 * 10.0, 3.0);
  EXPECT_EQ(Boss()->stage, 0);

  ASSERT_TRUE(dieByTheRings()) << Where() << " health " << hero->health;
  ASSERT_TRUE(kitcarnival::Press(kit, 1u << PadButtonNumber::B));
  ASSERT_TRUE(kit.StepUntil([&] { return !Riding() && hero->controlEnabled && hero->onGround; }, 600)) << Where();
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 0.0f, 0.1f);
  EXPECT_NEAR(at.z, 7.6f, 0.1f);
  // Off the rat he is solid again.
  EXPECT_TRUE(hero->IsCollisionEnabled());
  EXPECT_TRUE(Hidden(kit.FindCritter("rodeorat")));
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 5.8f)}, 60 * 10, [&] { return Riding(); }))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return Rat() != nullptr && Rat()->state == RodeoRatMain::kRun; }, 60)) << Where();
}

// After her first hit a floor section is gone: the rat run onto the pit below falls with
// him, and with lives to spare the prompt comes up while he falls to his doom; A rides
// again.
TEST_F(KitCryptCityRatRace, TheRatRunIntoACollapsedHoleFallsAndTheRideIsOfferedAgain) {
  ASSERT_NO_FATAL_FAILURE(EnterAndMount());
  ASSERT_TRUE(RideUntil([&] { return Boss() != nullptr && Boss()->stage >= 1; }, 60 * 120)) << Where();
  ASSERT_TRUE(RideUntil([&] { return Hidden(kit.FindCritter("floorhole01")); }, 60 * 10)) << Where();
  // Kept inside the rubble's circle, clear of the rocks, and out on it just before the
  // collapsed hole, no jumps.
  const float hole = AngleOf(kit.FindCritter("floorhole01")->GetWorldPosition());
  for (int frame = 0; frame < 60 * 30 && Rat()->state != RodeoRatMain::kHoleFall; ++frame) {
    const Vector3 at = kit.FindCritter("rodeorat")->GetWorldPosition();
    const float circle = AheadOf(AngleOf(at), hole) < 1.2f ? 3.0f : 1.8f;
    kit.Pad(0, RideInput((circle - std::hypot(at.x, at.z)) * 2.0f, 0.0f, false));
    ASSERT_TRUE(kit.Step());
    ASSERT_NE(Rat(), nullptr) << Where();
  }
  kit.Pad(0, platform::GamePadState{});
  ASSERT_EQ(Rat()->state, RodeoRatMain::kHoleFall) << Where();
  EXPECT_TRUE(hero->fallingToDoom);
  ASSERT_TRUE(kit.StepUntil([&] { return Rat()->state == RodeoRatMain::kFrozen; }, 60 * 5)) << Where();
  ASSERT_TRUE(kit.Step(60));
  ASSERT_TRUE(kitcarnival::Press(kit, 1u << PadButtonNumber::A));
  ASSERT_TRUE(kit.StepUntil([&] { return Rat()->state == RodeoRatMain::kRun && Riding(); }, 300)) << Where();
}

// The prelude's "trigger_hair" hides his pins and hair under the hat and shows them again.
TEST_F(KitCryptCityRatRace, ThePreludeHidesHisPinsAndHairUnderTheHatAndShowsThemAgain) {
  ASSERT_NO_FATAL_FAILURE(PlayIn());
  const auto allShown = [&] {
    const std::vector<bool>& shown = hero->GetMeshVisibility();
    return std::all_of(shown.begin(), shown.end(), [](bool on) { return on; });
  };
  ASSERT_TRUE(allShown());
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 6.5f)}, 60 * 10,
                                       [&] { return CameraName() == "camera_rrp01"; }))
      << Where();
  bool hidden = false;
  ASSERT_TRUE(kit.StepUntil([&] {
    hidden = hidden || !allShown();
    return Riding();
  }, 60 * 20)) << Where();
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(allShown());
}

// A save that has seen the closing cutscene may skip it by A: he stands at the way on at
// once, the view his own without the last shot, and the press does not make him jump.
TEST_F(KitCryptCityRatRace, ASkippedClosingCutsceneLeavesHimStandingAtTheWayOn) {
  ASSERT_NO_FATAL_FAILURE(EnterAndMount());
  kit.CurrentSaveSlot()->MarkCutsceneSeen("RatRaceDeathCutscene");  // by hand: a save that has seen it
  ASSERT_TRUE(RideUntil([&] { return CameraName() == "camera_death01"; }, 60 * 360)) << Where();
  ASSERT_TRUE(kit.Step(10));
  ASSERT_TRUE(kitcarnival::Press(kit, 1u << PadButtonNumber::A));
  EXPECT_EQ(CameraName(), "taddocam");
  EXPECT_FALSE(Riding());
  bool sawLastShot = false;
  for (int frame = 0; frame < 30; ++frame) {
    sawLastShot = sawLastShot || CameraName() == "camera_death03";
    EXPECT_LE(hero->velocity.y, 0.0f) << "frame " << frame;
    ASSERT_TRUE(kit.Step());
  }
  EXPECT_FALSE(sawLastShot);
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 0.0f, 0.05f);
  EXPECT_NEAR(at.z, -4.4f, 0.05f);
  EXPECT_TRUE(hero->onGround);
  EXPECT_EQ(kit.FindCritter("mrsg"), nullptr);
}

// A game saved while he rides comes back with him at the way in, standing, not on the rat;
// the start-battle region mounts him again and the boss starts over.
TEST_F(KitCryptCityRatRace, AGameSavedMidRideContinuesWithTheRideStartedAgainAtTheWayIn) {
  ASSERT_NO_FATAL_FAILURE(EnterAndMount());
  RideUntil([] { return false; }, 60 * 3);
  kit.Save();  // saved by hand: the rodeo has no save point; this is the zone's state across a save
  EXPECT_TRUE(Riding());
  // The save left the live ride alone.
  EXPECT_NE(Rat()->state, RodeoRatMain::kParked);
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "ratracerodeo");
  Arrive();
  EXPECT_FALSE(Riding());
  EXPECT_TRUE(Hidden(kit.FindCritter("rodeorat")));
  EXPECT_EQ(Boss()->state, MrsGMain::kWaiting);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 5.8f)}, 60 * 10, [&] { return Riding(); }))
      << Where();
  EXPECT_EQ(Boss()->state, MrsGMain::kActivated);
}

// A save that has seen the prelude may skip it by A: the fight starts all the same, and
// the press that skipped it does not make him jump.
TEST_F(KitCryptCityRatRace, ASkippedPreludeStillStartsTheFight) {
  ASSERT_NO_FATAL_FAILURE(PlayIn());
  kit.CurrentSaveSlot()->MarkCutsceneSeen("RatRacePreludeCutscene");  // by hand: a save that has seen the prelude
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 6.5f)}, 60 * 10,
                                       [&] { return CameraName() == "camera_rrp01"; }))
      << Where();
  ASSERT_TRUE(kit.Step(10));
  ASSERT_TRUE(kitcarnival::Press(kit, 1u << PadButtonNumber::A));
  ASSERT_TRUE(kit.StepUntil([&] { return Riding(); }, 10)) << Where();
  EXPECT_NE(CameraName(), "camera_rrp01");
  EXPECT_EQ(Rat()->state, RodeoRatMain::kRun);
  EXPECT_EQ(Boss()->state, MrsGMain::kActivated);
}

// The rat steered by the keyboard: the forward key runs it at full speed, Space makes it
// jump.
TEST_F(KitCryptCityRatRace, TheRatIsRiddenByTheKeyboardToo) {
  ASSERT_NO_FATAL_FAILURE(EnterAndMount());
  const TaddoGameOptions& options = GetGameOptions();
  kit.Key(options.keyForward, true);
  ASSERT_TRUE(kit.Step(60));
  EXPECT_NEAR(Rat()->throttle, 1.0f, 1e-4f);
  EXPECT_NEAR(RodeoRatMain::SpeedFor(Rat()->throttle), 4.0f, 1e-4f);
  kit.Key(options.keyForward, false);
  kit.Key(options.keyJump, true);
  ASSERT_TRUE(kit.Step(1));
  kit.Key(options.keyJump, false);
  ASSERT_TRUE(kit.StepUntil([&] { return Rat()->state == RodeoRatMain::kJumpAir; }, 60)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return Rat()->state == RodeoRatMain::kRun; }, 120)) << Where();
}

}  // namespace
