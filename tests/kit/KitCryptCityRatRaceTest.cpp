// The rat race rodeo played as a player meets it: in through the alcove behind the
// graveyard's gate, the prelude, the ride round MrsG steered by the pad (an autopilot reads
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
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/cryptcity/ratrace/MrsGMain.h"
#include "levels/cryptcity/ratrace/RatRaceCutscenes.h"
#include "levels/cryptcity/ratrace/RodeoRatMain.h"
#include "levels/cryptcity/ratrace/TaddoOnRatMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kRatRaceSeed = 71;

class KitCryptCityRatRace : public ::testing::Test {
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
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  }

  // In from the graveyard: its gate opens on its win.
  void EnterFromTheGraveyard() {
    // by hand: the graveyard alone; the way into it from the gatekeeper jam, its win and the
    // walk through the opened gate onto the rat are played in KitCryptCityPlayThrough
    kit.Levels()->StartChapter("game:\\levels\\cryptcity", "zombieguidancecounselor", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    Arrive();
    // by hand: the gate opens on the graveyard's win, played in KitCryptCityPlayThrough
    Critter* gate = kit.FindCritter("doorExitZGC");
    ASSERT_NE(gate, nullptr);
    TorvaScript::Deliver(*gate->GetScript(), nullptr, BasicDoorMain::kMessageSetOpen, 0);
    const std::vector<Vector3> way = {Vector3(8.0f, 0.0f, 0.0f), Vector3(11.2f, 0.0f, 0.0f)};
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, way, 60 * 30, [&] { return kit.CurrentZone() == "ratracerodeo"; }))
        << Where();
    Arrive();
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

  // The stick and the jump as a rider uses them: the stick's forward sets the rat's speed
  // round the circle (back slows it), its sideways push moves it out (right) or in (left).
  static platform::GamePadState RideInput(float across, float speed, bool jump) {
    platform::GamePadState state;
    state.thumbLX = static_cast<std::int16_t>(std::clamp(across, -1.0f, 1.0f) * 32000.0f);
    state.thumbLY = static_cast<std::int16_t>(std::clamp(speed, -1.0f, 1.0f) * 32000.0f);
    if (jump) state.buttons = static_cast<std::uint16_t>(1u << PadButtonNumber::A);
    return state;
  }

  // The angle round the boss, growing the way the rat runs.
  static bool Hidden(const TorvaSceneNode* node) {
    return node == nullptr || (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0;
  }

  static float AngleOf(const Vector3& at) { return std::atan2(at.z, at.x); }
  static float AheadOf(float from, float to) {
    float d = to - from;
    while (d < 0.0f) d += 2.0f * kPi;
    while (d >= 2.0f * kPi) d -= 2.0f * kPi;
    return d;
  }

  // One frame of the ride's autopilot. It keeps the rat on the circle of radius 3, swings
  // in past a collapsed floor hole, jumps as a scream sends its ring out, and sets the
  // speed so that the rat reaches a falling rock's spot as it lands.
  void RideFrame() {
    Critter* rat = kit.FindCritter("rodeorat");
    MrsGMain* boss = Boss();
    if (rat == nullptr) {
      kit.Pad(0, platform::GamePadState{});
      return;
    }
    const Vector3 at = rat->GetWorldPosition();
    const float radius = std::hypot(at.x, at.z);
    const float angle = AngleOf(at);
    // The holes lie on the circle at angles 0 and pi; a collapsed one is passed inside.
    float wanted = 3.0f;
    for (const char* name : {"floorhole01", "floorhole02"}) {
      Critter* hole = kit.FindCritter(name);
      if (hole == nullptr || !Hidden(hole)) continue;
      const float ahead = AheadOf(angle, AngleOf(hole->GetWorldPosition()));
      if (ahead < 0.9f || ahead > 2.0f * kPi - 0.45f) wanted = 2.0f;
    }
    const float across = (wanted - radius) * 2.0f;
    // A rock to meet: a falling one first, then one still hanging.
    float speed = 0.0f;
    float best = 1e9f;
    for (int n = 1; n <= 5; ++n) {
      Critter* rock = kit.FindCritter(FormatString("rockchunk%02d", n));
      if (rock == nullptr) continue;
      const Vector3 r = rock->GetWorldPosition();
      const auto* script = dynamic_cast<const CritterMain*>(rock->GetScript());
      const bool falling = script != nullptr && script->state == 1;
      const float height = std::max(r.y - at.y, 0.0f);
      const float vy = -rock->velocity.y;
      // Under the rubble's pull of 4: height = vy t + 2 t^2.
      const float fall = (-vy + std::sqrt(vy * vy + 8.0f * height)) / 4.0f + (falling ? 0.0f : 0.5f);
      const float arc = AheadOf(angle, AngleOf(r)) * 3.0f;
      const float need = arc / std::max(fall + 0.1f, 0.05f);
      const float cost = (need < 1.75f ? 1.75f - need : need > 4.0f ? need - 4.0f : 0.0f) + (falling ? 0.0f : 0.5f);
      if (cost < best) {
        best = cost;
        speed = std::clamp((need - 2.5f) / 1.5f, -0.5f, 1.0f);
      }
    }
    const bool ring = boss != nullptr && boss->shockwaveArmed && !ringSeen_;
    ringSeen_ = boss != nullptr && boss->shockwaveArmed;
    kit.Pad(0, RideInput(across, speed, ring));
  }

  // Rides until `done` holds or the frames run out.
  bool RideUntil(const std::function<bool()>& done, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) {
        kit.Pad(0, platform::GamePadState{});
        return true;
      }
      RideFrame();
      if (!kit.Step()) return false;
    }
    kit.Pad(0, platform::GamePadState{});
    return done();
  }

  // In, the prelude played, mounted.
  void EnterAndMount() {
    EnterFromTheGraveyard();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 6.5f)}, 60 * 10,
                                         [&] { return CameraName() == "camera_rrp01" || Riding(); }))
        << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return Riding(); }, 60 * 20)) << Where();
  }

  static constexpr float kPi = 3.14159265f;
  bool ringSeen_ = false;

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? cameras->GetCurrentName() : std::string();
  }

  RodeoRatMain* Rat() const {
    Critter* rat = kit.FindCritter("rodeorat");
    return rat != nullptr ? dynamic_cast<RodeoRatMain*>(rat->GetScript()) : nullptr;
  }
  MrsGMain* Boss() const {
    Critter* boss = kit.FindCritter("mrsg");
    return boss != nullptr ? dynamic_cast<MrsGMain*>(boss->GetScript()) : nullptr;
  }
  bool Riding() const { return hero != nullptr && dynamic_cast<TaddoOnRatMain*>(hero->GetScript()) != nullptr; }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitCryptCityRatRace, ThePreludePlaysOnTheWayInAndItsEndMountsHimOnTheRat) {
  EnterFromTheGraveyard();
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.z, 7.6f, 0.1f);
  EXPECT_EQ(kit.FindCritter("taddocowboy"), nullptr);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 6.5f)}, 60 * 10, [&] {
    return CameraName() == "camera_rrp01" || Riding();
  })) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return Riding(); }, 60 * 20)) << Where();
  ASSERT_NE(Rat(), nullptr);
  EXPECT_EQ(Rat()->state, RodeoRatMain::kRun) << Where();
}

}  // namespace

namespace {

TEST_F(KitCryptCityRatRace, RidingUnderTheRocksBeatsMrsGAndTheClosingCutsceneOpensTheWayOn) {
  achievements_test::ScopedRecordingAchievements achievements;
  EnterAndMount();
  if (HasFatalFailure()) return;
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
  EnterAndMount();
  if (HasFatalFailure()) return;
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
  ASSERT_TRUE(kitcarnival::Press(kit, 1u << PadButtonNumber::A));
  ASSERT_TRUE(kit.StepUntil([&] { return Rat() != nullptr && Rat()->state == RodeoRatMain::kRun && Riding(); }, 300))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->health > 0; }, 300)) << Where();
  // She starts over: her first scream comes after her start delay again.
  ASSERT_TRUE(rideInside([&] { return Boss()->state == MrsGMain::kScream; }, 60 * 12)) << Where();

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
  EnterAndMount();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RideUntil([&] { return Boss() != nullptr && Boss()->stage >= 1; }, 60 * 120)) << Where();
  ASSERT_TRUE(RideUntil([&] { return Hidden(kit.FindCritter("floorhole01")); }, 60 * 10)) << Where();
  // Kept on the circle through the holes, no jumps.
  for (int frame = 0; frame < 60 * 30 && Rat()->state != RodeoRatMain::kHoleFall; ++frame) {
    const Vector3 at = kit.FindCritter("rodeorat")->GetWorldPosition();
    kit.Pad(0, RideInput((3.0f - std::hypot(at.x, at.z)) * 2.0f, 0.0f, false));
    ASSERT_TRUE(kit.Step());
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
  EnterFromTheGraveyard();
  if (HasFatalFailure()) return;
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
  EnterAndMount();
  if (HasFatalFailure()) return;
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
  EnterAndMount();
  if (HasFatalFailure()) return;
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
  EnterFromTheGraveyard();
  if (HasFatalFailure()) return;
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
  EnterAndMount();
  if (HasFatalFailure()) return;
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
