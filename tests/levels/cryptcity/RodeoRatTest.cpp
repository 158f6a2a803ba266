// The ridden rat on a flat floor about a boss at the origin: its speed and take-offs, the
// throttle's slew, jumps in the air, the stagger, the shockwaves it shrugs off, the kill
// surface, the death and its prompt, the camera at the boss's own spot, a save mid-ride,
// and the try-again prompt's answers.

#include <gtest/gtest.h>

#include "levels/cryptcity/ratrace/RatRaceTryAgainMenu.h"
#include "levels/cryptcity/ratrace/RodeoRatMain.h"
#include "levels/cryptcity/ratrace/TaddoOnRatMain.h"
#include "RatRaceTestSupport.h"
#include "objects/HitInfo.h"
#include "world/CollideTestSupport.h"

namespace {

using ratrace_test::Listener;
using switch_test::kStep;

// The pad's `buttons` and `pressedMask` hold one bit per button, so the button's number is turned
// into its bit here.
constexpr uint16_t kJumpBit = 1u << RodeoRatMain::kJumpButton;

// The boss and the wall are Listeners, so the real boss's side of the ride does not run: each test
// delivers his messages itself and reads what he was sent from `boss->log`.
class RodeoRatTest : public ratrace_test::RatRaceFixture {
 protected:
  void SetUp() override {
    RatRaceFixture::SetUp();
    SetWorld(collide_test::MakeFloor(0.0f, 50.0f, 1));
    boss = Make<Listener>("mrsg");
    wall = Make<Listener>("ratWall");
    // Collision starts off so that the mount test can tell that the mount switched it on.
    wall->GetCritter()->SetCollisionEnabled(false);
    rat = Make<RodeoRatMain>("rodeorat", Vector3(5.0f, 0.0f, 0.0f));
    Critter* node = rat->GetCritter();
    node->SetRadius(0.3f);
    node->SetHeight(0.5f);
    // The load test relies on this home: it expects the parked rat at x 5, z 0 wherever the ride
    // had taken it.
    node->homePosition = Vector3(5.0f, 0.0f, 0.0f);
    rat->LoadVariables(*TextData::CreateFromText("", "saved"));  // by hand: the zone load
  }

  void MountAndSettle() {
    TorvaScript::Deliver(*rat, nullptr, ratrace::kRatMount, 0);  // by hand: the boss's activation
    Frames(5);
  }

  // Frames of pad 0: its left stick and these buttons (pressed on the first frame).
  void Frames(int count, float stickY = 0.0f, uint16_t buttons = 0, float stickX = 0.0f) {
    // The stick values must stay within -1 to 1, as 1 already maps to 32767, the top of an
    // int16_t.
    InputDevice& pad = *input->devices[0];
    for (int i = 0; i < count; ++i) {
      pad.previous = pad.current;
      pad.current.buttons = buttons;
      pad.current.thumbLX = static_cast<int16_t>(stickX * 32767.0f);
      pad.current.thumbLY = static_cast<int16_t>(stickY * 32767.0f);
      // A button counts as pressed in the frame it goes down and not while held: over three frames
      // with the jump bit set, the mask is the bit, then 0, then 0.
      pad.pressedMask = static_cast<uint16_t>(buttons & ~pad.previous.buttons);
      // The hero's script is fetched anew each frame because the mount replaces it while frames
      // are running.
      Frame({rat, hero->GetScript()});
      input->ClearFrameEdges();
    }
    // The pad ends each call released, so the same button passed to the next call is a fresh press
    // again.
    pad.previous = pad.current;
    pad.current = {};
    pad.pressedMask = 0;
  }

  Critter* Rat() { return rat->GetCritter(); }
  float HorizontalSpeed() { return std::hypot(Rat()->velocity.x, Rat()->velocity.z); }
  // Looks through the root's direct children and skips a menu that is destroyed but still in the
  // tree. Null means no prompt is showing.
  RatRaceTryAgainMenu* Prompt() {
    for (TorvaSceneNode* node : Scene().GetRoot()->GetChildren()) {
      if (auto* menu = dynamic_cast<RatRaceTryAgainMenu*>(node); menu != nullptr && menu->IsAlive()) return menu;
    }
    return nullptr;
  }

  Listener* boss = nullptr;
  Listener* wall = nullptr;
  RodeoRatMain* rat = nullptr;
};

TEST_F(RodeoRatTest, SpeedAndTakeOffFollowTheThrottleWithinTheirBounds) {
  // These three points lie on 2.5 + 1.5 * throttle: -0.5 gives 1.75, 1 gives 4 and -1 gives 1. A
  // throttle of 0 gives the 2.5 that the ride tests expect with the stick at rest.
  EXPECT_FLOAT_EQ(RodeoRatMain::SpeedFor(-0.5f), 1.75f);
  EXPECT_FLOAT_EQ(RodeoRatMain::SpeedFor(1.0f), 4.0f);
  EXPECT_FLOAT_EQ(RodeoRatMain::SpeedFor(-1.0f), 1.0f);
  // The running throttle never asks for less than -0.5.
  for (float throttle : {-0.5f, 0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(throttle);
    EXPECT_FLOAT_EQ(RodeoRatMain::TakeOffSpeed(throttle, true), 2.5f);
    // The slack is for rounding, as a throttle of -0.5 lands exactly on the lower bound of 2.75.
    EXPECT_GE(RodeoRatMain::TakeOffSpeed(throttle, false), 2.75f - 1e-6f);
    EXPECT_LE(RodeoRatMain::TakeOffSpeed(throttle, false), 3.5f);
  }
  EXPECT_FLOAT_EQ(RodeoRatMain::TakeOffSpeed(-1.0f, true), 2.5f);
  EXPECT_FLOAT_EQ(RodeoRatMain::TakeOffSpeed(1.0f, false), 3.5f);
  EXPECT_FLOAT_EQ(RodeoRatMain::TakeOffSpeed(-0.5f, false), 2.75f);
}

TEST_F(RodeoRatTest, TheMountDressesTheRiderAndARockLeavesTheThrottleToClimbAtThreeASecond) {
  MountAndSettle();
  EXPECT_EQ(rat->state, RodeoRatMain::kRun);
  EXPECT_EQ(rat->GetRider(), hero);
  EXPECT_NE(dynamic_cast<TaddoOnRatMain*>(hero->GetScript()), nullptr);
  EXPECT_EQ(ToLower(StripExtension(GetFileName(hero->GetModel()->name))), "taddocowboy_base");
  EXPECT_TRUE(wall->GetCritter()->IsCollisionEnabled());
  EXPECT_FLOAT_EQ(heroCamera->horizontalStiffness, 128.0f);
  EXPECT_FLOAT_EQ(heroCamera->horizontalMaxSpeed, 8.0f);
  EXPECT_FALSE(Hidden(Rat()));
  EXPECT_TRUE(Rat()->onGround);
  // The rat runs on its circle: across the line to the boss, at the normal speed.
  EXPECT_NEAR(HorizontalSpeed(), 2.5f, 0.05f);
  // With the boss at the origin, a position is also the line from him. The last move is taken back
  // because the velocity was square to the line before it; measured from the new position, the dot
  // product would grow by the speed squared times the step, 6.25 * kStep.
  const Vector3 radial = Rat()->GetWorldPosition() - Rat()->velocity * kStep;
  EXPECT_NEAR(Rat()->velocity.x * radial.x + Rat()->velocity.z * radial.z, 0.0f, 0.05f);
  // A rock: the throttle drops to -1 and climbs back at 3 a second once the boss is ready.
  HitInfo hit;
  hit.source = "RockImpactweapon";
  hit.attackKind = "RockImpact";
  TorvaScript::Deliver(*rat, nullptr, 0, &hit);  // by hand: the impact area's hit
  EXPECT_EQ(rat->state, RodeoRatMain::kRock);
  EXPECT_EQ(hero->GetScript()->GetNode(), hero);
  EXPECT_EQ(ClipOf(hero), "taddocowboy_attack");
  // The state changes on delivery, but the throttle is read after a frame has run in the new
  // state.
  Frames(1);
  EXPECT_FLOAT_EQ(rat->throttle, -1.0f);
  Frames(20);
  EXPECT_EQ(rat->state, RodeoRatMain::kWaitBoss);
  // Twenty frames end the rock state, and the rat then waits in kWaitBoss; this message is what
  // puts it back to running.
  TorvaScript::Deliver(*rat, nullptr, ratrace::kRatBossReady, 0);  // by hand: the boss's recovery
  EXPECT_EQ(rat->state, RodeoRatMain::kRun);
  Frames(10, 1.0f);
  EXPECT_NEAR(rat->throttle, -1.0f + 3.0f * 10.0f * kStep, 1e-4f);
  Frames(30, 1.0f);
  EXPECT_FLOAT_EQ(rat->throttle, 1.0f);
  EXPECT_NEAR(HorizontalSpeed(), 4.0f, 0.05f);
  // Back held asks for no less than -0.5.
  Frames(30, -1.0f);
  // The stick asks for -1 and gets -0.5, so the speed is 2.5 - 0.75 = 1.75. The throttle of -1
  // seen above came from the rock, not from the stick.
  EXPECT_FLOAT_EQ(rat->throttle, -0.5f);
  EXPECT_NEAR(HorizontalSpeed(), 1.75f, 0.05f);
}

TEST_F(RodeoRatTest, AJumpInTheAirTakesOnlyWhenLandingOrStaggeringAndNeverDuringAWeakTakeOff) {
  MountAndSettle();
  struct Case {
    int32_t state;
    bool airborne;
    float stagger;
    int32_t expected;
  };
  // The first row is the plain jump from the floor. The next three ignore the button. In the last
  // three the jump takes even in the air, and the stagger timer picks its kind: 0 gives
  // kJumpTakeOff, 1 gives kWeakTakeOff.
  const Case cases[] = {
      {RodeoRatMain::kRun, false, 0.0f, RodeoRatMain::kJumpTakeOff},
      {RodeoRatMain::kJumpAir, true, 0.0f, RodeoRatMain::kJumpAir},
      {RodeoRatMain::kWeakAir, true, 0.0f, RodeoRatMain::kWeakAir},
      {RodeoRatMain::kWeakTakeOff, false, 0.0f, RodeoRatMain::kWeakTakeOff},
      {RodeoRatMain::kWeakLand, true, 0.0f, RodeoRatMain::kJumpTakeOff},
      {RodeoRatMain::kWeakLand, true, 1.0f, RodeoRatMain::kWeakTakeOff},
      {RodeoRatMain::kStagger, true, 1.0f, RodeoRatMain::kWeakTakeOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    SCOPED_TRACE(c.airborne);
    // The rows share one rat, so each starts again from home with a few idle frames before its
    // state is forced.
    Rat()->ResetToHome();
    Frames(3);
    rat->staggerTimer = c.stagger;
    // Written directly because SetState(kStagger) would set the timer to 3 and overwrite the row's
    // own value. The timer is likewise set after the idle frames, so they cannot run it down.
    rat->state = c.state;  // by hand: the state under test
    if (c.airborne) {
      // Three units up with no velocity, the rat cannot reach the floor within the one frame
      // tested.
      Rat()->SetPosition(Vector3(5.0f, 3.0f, 0.0f));
      Rat()->onGround = false;
    }
    Rat()->velocity = Vector3();
    Frames(1, 0.0f, kJumpBit);
    EXPECT_EQ(rat->state, c.expected);
  }
}

TEST_F(RodeoRatTest, AStaggerRunsAtThreeTenthsUntilItEndsOnTheFloorAndRecoversIn035Seconds) {
  MountAndSettle();
  rat->SetState(RodeoRatMain::kStagger);
  EXPECT_FLOAT_EQ(rat->staggerTimer, 3.0f);
  Frames(60);
  EXPECT_EQ(rat->state, RodeoRatMain::kStagger);
  EXPECT_FLOAT_EQ(rat->speedFactor, RodeoRatMain::kStaggerSpeed);
  EXPECT_NEAR(HorizontalSpeed(), 2.5f * 0.3f, 0.02f);
  // In the air when the time runs out, the stagger holds on until the floor.
  while (rat->staggerTimer > 1.5f * kStep) Frames(1);
  // The rat is lifted again before every frame, so it is off the floor whichever frame the timer
  // ends in. A timer held at exactly 0.01, not 0, marks a stagger that is waiting to land.
  for (int i = 0; i < 3 && rat->staggerTimer != 0.01f; ++i) {
    Rat()->SetPosition(Vector3(5.0f, 1.0f, 0.0f));  // by hand: a hop at the stagger's end
    Rat()->onGround = false;
    Frames(1);
  }
  EXPECT_EQ(rat->state, RodeoRatMain::kStagger);
  EXPECT_FLOAT_EQ(rat->staggerTimer, 0.01f);
  // The rat now drops from its last hop, and touching the floor ends the stagger. The count keeps
  // a rat that never lands from looping for ever.
  for (int i = 0; i < 60 && rat->state == RodeoRatMain::kStagger; ++i) Frames(1);
  EXPECT_EQ(rat->state, RodeoRatMain::kRun);
  EXPECT_FLOAT_EQ(rat->staggerTimer, 0.0f);
  // The factor climbs from 0.3 to 1 in 0.35 s, which is 2 a second: ten frames fall just short and
  // the eleventh stops at exactly 1.
  Frames(10);
  EXPECT_LT(rat->speedFactor, 1.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(rat->speedFactor, 1.0f);
}

TEST_F(RodeoRatTest, AShockwaveIsShruggedOffParkedReelingFallingDeadOrFrozen) {
  MountAndSettle();
  // The first five states ignore the shockwave and must match the list in `immune` below; the last
  // three give way to kShockwave.
  for (int32_t s : {0, 3, 4, 5, 16, 6, 9, 14}) {
    SCOPED_TRACE(s);
    rat->state = s;  // by hand: the state under test
    // Restored on each pass so that a loss of health in one state cannot affect the next.
    hero->health = 5;
    TorvaScript::Deliver(*rat, nullptr, ratrace::kRatShockwave, 0);  // by hand: the ring's reach
    const bool immune = s == 0 || s == 3 || s == 4 || s == 5 || s == 16;
    EXPECT_EQ(rat->state, immune ? s : RodeoRatMain::kShockwave);
  }
}

TEST_F(RodeoRatTest, TheKillSurfaceStartsTheFallEvenInALandingFrame) {
  MountAndSettle();
  // The floor is swapped after the mount, so the ride starts on ordinary ground. The new floor
  // keeps flag 1 and adds the kill flag to it.
  SetWorld(collide_test::MakeFloor(0.0f, 50.0f, 1 | RodeoRatMain::kKillSurface));
  rat->SetState(RodeoRatMain::kJumpAir);
  Rat()->SetPosition(Vector3(5.0f, 0.3f, 0.0f));  // by hand: over a collapsed hole
  Rat()->onGround = false;
  Rat()->velocity = Vector3();
  // The loop stops at the first change of state, so the check below sees what the landing frame
  // itself chose: the fall, not a landing.
  for (int i = 0; i < 30 && rat->state == RodeoRatMain::kJumpAir; ++i) Frames(1);
  EXPECT_EQ(rat->state, RodeoRatMain::kHoleFall);
  EXPECT_EQ(hero->health, 0);
  EXPECT_FALSE(hero->controlEnabled);
  // The whole log is compared, so this is the one message the boss got, and the mount sent him
  // nothing.
  EXPECT_EQ(boss->log, (std::vector<int32_t>{ratrace::kRatMount - 2}));
  // The fall goes on through the floor, without collision.
  const float y = Rat()->GetWorldPosition().y;
  Frames(10);
  EXPECT_LT(Rat()->GetWorldPosition().y, y);
}

TEST_F(RodeoRatTest, ADeathOnTheLastLifeLetsTheRespawnRunAndOtherwiseShowsThePrompt) {
  // The last life goes first because it leaves no prompt behind; a prompt still alive from the
  // other case would be found by the null checks. The second pass also mounts a rat left in
  // kRiderDied.
  for (int32_t lives : {1, 2}) {
    SCOPED_TRACE(lives);
    hero->fields.lives = lives;
    hero->fields.respawnPending = false;
    hero->fields.respawnAllowed = false;
    MountAndSettle();
    TorvaScript::Deliver(*rat, nullptr, ratrace::kRatRiderDied, 0);  // by hand: the rider's death
    EXPECT_EQ(rat->state, RodeoRatMain::kRiderDied);
    // The two runs straddle the two-second mark: nothing shows at 1.9 s, and by 2.1 s the outcome
    // is settled.
    Run(1.9f, {rat});
    EXPECT_EQ(Prompt(), nullptr);
    Run(0.2f, {rat});
    if (lives == 1) {
      EXPECT_EQ(Prompt(), nullptr);
      EXPECT_TRUE(hero->fields.respawnPending);
      EXPECT_TRUE(hero->fields.respawnAllowed);
      EXPECT_EQ(rat->state, RodeoRatMain::kRiderDied);
    } else {
      EXPECT_NE(Prompt(), nullptr);
      // With lives to spare the respawn is held back until the prompt is answered.
      EXPECT_FALSE(hero->fields.respawnAllowed);
      EXPECT_EQ(rat->state, RodeoRatMain::kFrozen);
      EXPECT_EQ(rat->GetUpdateCount(), 0);
    }
  }
}

TEST_F(RodeoRatTest, AtTheBossesOwnSpotTheCameraKeepsItsLastDirection) {
  MountAndSettle();
  rat->AimCamera(false);
  const Vector3 before = heroCamera->fixedDirection;
  EXPECT_NEAR(before.LengthSquared(), 1.0f, 1e-4f);
  // Here the line from boss to rat has no length, so it gives no direction, and normalising it
  // would divide by zero.
  Rat()->SetPosition(Vector3());  // by hand: the rat at the boss's spot
  rat->AimCamera(true);
  EXPECT_TRUE(heroCamera->fixedDirection.IsFinite());
  EXPECT_NEAR(heroCamera->fixedDirection.x, before.x, 1e-5f);
  EXPECT_NEAR(heroCamera->fixedDirection.z, before.z, 1e-5f);
  // The ride must also get through frames from this spot, where its circle has no radius to run
  // across.
  Frames(2);
  EXPECT_TRUE(Rat()->GetWorldPosition().IsFinite());
}

TEST_F(RodeoRatTest, ASaveMidRideLeavesTheRideAloneAndTheLoadParksTheRatAtItsHome) {
  MountAndSettle();
  Frames(20, 1.0f);
  const Vector3 at = Rat()->GetWorldPosition();
  // Saving happens on the live rat, so the checks below make sure that writing the save did not
  // park, hide or move it.
  const std::string saved = Rat()->SaveProperties();
  EXPECT_EQ(rat->state, RodeoRatMain::kRun);
  EXPECT_EQ(rat->GetRider(), hero);
  EXPECT_FALSE(Hidden(Rat()));
  EXPECT_FLOAT_EQ(Rat()->GetWorldPosition().x, at.x);
  Frames(2, 1.0f);
  EXPECT_NE(Rat()->GetWorldPosition().x, at.x);
  // A load of that save parks the rat hidden at its home, not where it ran.
  RodeoRatMain* loaded = Make<RodeoRatMain>("rodeorat2");
  const std::unique_ptr<TextData> block = TextData::CreateFromText(saved, "saved");
  // The node's properties and the script's variables are read from the same saved block, the
  // node's first.
  loaded->GetCritter()->LoadProperties(*block);
  loaded->LoadVariables(*block);
  EXPECT_EQ(loaded->state, RodeoRatMain::kParked);
  EXPECT_TRUE(Hidden(loaded->GetNode()));
  EXPECT_FLOAT_EQ(loaded->GetNode()->GetWorldPosition().x, 5.0f);
  EXPECT_FLOAT_EQ(loaded->GetNode()->GetWorldPosition().z, 0.0f);
}

TEST_F(RodeoRatTest, ThePromptAcceptsBeforeItCancelsReadsNothingInactiveAndEitherAnswerAllowsTheRespawn) {
  Listener* answers = nullptr;
  // The prompt's answers go to the critter named "rodeorat", so the real rat gives up the name to
  // a Listener that records them. Nothing below may use `rat`.
  manager.RemoveCritter("rodeorat");
  scene_delete_test::FlushSceneDeletes();
  answers = Make<Listener>("rodeorat");
  InputDevice& pad = *input->devices[0];
  struct Case {
    uint16_t buttons;
    bool blocked;
    std::vector<int32_t> heard;
  };
  // A and B together must give the try-again answer alone. In the last row the input is blocked,
  // so A is not heard and the menu stays up.
  const Case cases[] = {
      {static_cast<uint16_t>((1u << PadButtonNumber::A) | (1u << PadButtonNumber::B)), false, {ratrace::kRatTryAgain}},
      {static_cast<uint16_t>(1u << PadButtonNumber::B), false, {ratrace::kRatGiveUp}},
      {static_cast<uint16_t>(1u << PadButtonNumber::A), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    answers->log.clear();
    hero->fields.respawnAllowed = false;
    auto* menu = new RatRaceTryAgainMenu();
    Scene().AddNode(menu, 0);
    input->inputBlocked = c.blocked;
    // LateUpdate is called directly, without Frames, so the press is built by hand: nothing was
    // down before, and every button in the row is newly pressed.
    pad.previous = {};
    pad.current.buttons = c.buttons;
    pad.pressedMask = c.buttons;
    menu->LateUpdate();
    input->inputBlocked = false;
    pad.current = {};
    pad.pressedMask = 0;
    EXPECT_EQ(answers->log, c.heard);
    EXPECT_EQ(hero->fields.respawnAllowed, !c.heard.empty());
    EXPECT_EQ(menu->IsAlive(), c.heard.empty());
    // An unanswered menu is still alive and has to be destroyed here, or it would carry over into
    // the next case.
    if (menu->IsAlive()) menu->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

}  // namespace
