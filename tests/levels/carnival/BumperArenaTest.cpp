// The bump-off arena's pieces: switches the car presses, blocks it rams and targets the
// flying hero strikes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BumperTestSupport.h"
#include "levels/carnival/bumpoff/BumperBlockMain.h"
#include "levels/carnival/bumpoff/BumperCarClimb.h"
#include "levels/carnival/bumpoff/BumperSwitchMain.h"
#include "levels/carnival/bumpoff/BumperTargetMain.h"
#include "scene/ScriptManager.h"

namespace {

using bumper_test::BumperFixture;
using bumper_test::kCarRadius;
using switch_test::RecordingTarget;

// A timer left at zero falls back to 7 minus the switch number, so switch 2 stays down for 5 s; a
// tuned value of 10 replaces that outright.
TEST(BumperSwitchTiming, TheTuningTimeOrSevenLessTheSwitchNumberAndTicksFiveSecondsBefore) {
  const Settings none;
  EXPECT_EQ(BumperSwitchMain::ResetTimeFor(none, 1), 6.0f);
  EXPECT_EQ(BumperSwitchMain::ResetTimeFor(none, 2), 5.0f);
  EXPECT_EQ(BumperSwitchMain::ResetTimeFor(none, 3), 4.0f);
  const float previous = GetGlobals().bumpercarSwitchTimer2;
  GetGlobals().bumpercarSwitchTimer2 = 10.0f;
  EXPECT_EQ(BumperSwitchMain::ResetTimeFor(GetGlobals(), 2), 10.0f);
  // This is a plain test with no fixture to restore the shared tuning, so it does so itself. The
  // checks above are EXPECTs, which let a failing run get this far.
  GetGlobals().bumpercarSwitchTimer2 = previous;

  struct Row {
    float t;
    float tick;
  };
  // The delay is the time less 5 s but at least 0.1 s: 5.05 would leave 0.05 and is raised to 0.1.
  for (const Row row : {Row{10.0f, 5.0f}, Row{30.0f, 25.0f}, Row{5.0f, 0.1f}, Row{5.05f, 0.1f}, Row{1.0f, 0.1f}}) {
    EXPECT_NEAR(BumperSwitchMain::TickDelay(row.t), row.tick, 1e-5f) << row.t;
  }
}

// The tests stand in for the engine: they call OnCollidedBy and HandleMessage directly, and use
// Update or Run where time has to pass.
class BumperArena : public BumperFixture {
 protected:
  // A switch at the origin whose target is the block "bumperblock01".
  BumperSwitchMain* MakeSwitch(const std::string& name = "bumperswitch01") {
    auto* sw = Make<BumperSwitchMain>(name);
    // Only a name is stored, so a switch can be made before its block, and the latch test needs no
    // block at all.
    sw->target = "bumperblock01";
    return sw;
  }
};

TEST_F(BumperArena, OnlyTheCarOnTheButtonPressesAnUpSwitch) {
  auto* sw = MakeSwitch();
  auto* block = Make<BumperBlockMain>("bumperblock01");
  MakeCar(Vector3(0.8f, 0.0f, 0.0f));
  EXPECT_EQ(sw->downClipName, "BumperSwitch_activate");
  EXPECT_TRUE(sw->upClipName.empty());
  // 1.5 radii is 0.75: 0.8 away is too far.
  sw->OnCollidedBy(0, car, nullptr);
  EXPECT_EQ(sw->state, SwitchMain::kStateUp);
  // Another mover on the button presses nothing.
  auto* other = Make<CritterMain>("fanboat", Vector3());
  // It has the car's radius and sits right on the button, so only what it is can turn it away, not
  // its distance.
  other->GetCritter()->SetRadius(kCarRadius);
  sw->OnCollidedBy(0, other->GetNode(), nullptr);
  EXPECT_EQ(sw->state, SwitchMain::kStateUp);
  car->SetWorldPosition(Vector3(0.7f, 0.0f, 0.0f));
  sw->OnCollidedBy(0, car, nullptr);
  EXPECT_EQ(sw->state, SwitchMain::kStateGoingDown);
  EXPECT_EQ(block->state, BasicDoorMain::kStateOpening) << "the target rises at once";
  // Switch 1 without a tuned time would get 7 - 1 = 6 s, so 10 shows that the tuned timer was
  // used.
  EXPECT_EQ(sw->resetTime, 10.0f);
  // The car is pushed off the button at 2 units a second.
  sw->Update();
  EXPECT_NEAR(car->velocity.x, 2.0f, 1e-5f);
  EXPECT_EQ(car->velocity.y, 0.0f);
  car->SetWorldPosition(Vector3(0.0f, 0.0f, 0.0f));
  sw->Update();
  EXPECT_NEAR(car->velocity.x, 2.0f, 1e-5f) << "right on the switch: along +x";
  // At 1 unit the car is outside the 0.75 needed to press, yet it is still pushed: while the
  // switch goes down, the push does not depend on that reach.
  car->SetWorldPosition(Vector3(0.0f, 0.0f, -1.0f));
  sw->Update();
  EXPECT_NEAR(car->velocity.z, -2.0f, 1e-5f);
  // Down already: not pressed again.
  const float reset = sw->resetTime;
  // A second press would read this new value and change resetTime from 10 to 3, so an unchanged
  // time proves the press was ignored.
  GetGlobals().bumpercarSwitchTimer1 = 3.0f;
  sw->OnCollidedBy(0, car, nullptr);
  EXPECT_EQ(sw->resetTime, reset);
}

TEST_F(BumperArena, ASwitchStaysDownForItsTimeThenLowersItsBlock) {
  auto* sw = MakeSwitch();
  auto* block = Make<BumperBlockMain>("bumperblock01");
  MakeCar();
  // The zone load links the switch to its block.
  sw->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
  sw->OnCollidedBy(0, car, nullptr);
  ASSERT_EQ(sw->state, SwitchMain::kStateGoingDown);
  // The clock from the press: 1.0 s here, 10.4 s after the next run, just short of the return at
  // 0.5 + 10 = 10.5 s, and 10.6 s after the one that follows.
  Run(1.0f, {sw, block});
  EXPECT_EQ(sw->state, SwitchMain::kStateDown);
  EXPECT_EQ(block->state, BasicDoorMain::kStateOpen) << "raised";
  EXPECT_EQ(sw->GetUpdateCount(), 0) << "no push once down";
  // Pressed at 0, down at 0.5, returning 10 s later.
  Run(9.4f, {sw, block});
  EXPECT_EQ(sw->state, SwitchMain::kStateDown);
  Run(0.2f, {sw, block});
  EXPECT_EQ(sw->state, SwitchMain::kStateReturning);
  Run(1.0f, {sw, block});
  EXPECT_EQ(sw->state, SwitchMain::kStateUp);
  EXPECT_EQ(block->state, BasicDoorMain::kStateClosed) << "lowered by the return";
}

TEST_F(BumperArena, TheLatchMovesEverySwitchToItsNextTimerAndTheNumberStopsAtThree) {
  auto* first = MakeSwitch("bumperswitch01");
  auto* second = MakeSwitch("bumperswitch02");
  // Same class as the other two, but with another name and no target set; the latch must leave it
  // at number 1.
  auto* elsewhere = Make<BumperSwitchMain>("otherswitch");
  first->HandleMessage(nullptr, BumperSwitchMain::kMessageLatch, 0);
  EXPECT_TRUE(first->singleUse);
  EXPECT_FALSE(second->singleUse);
  EXPECT_EQ(first->switchNumber, 2);
  EXPECT_EQ(second->switchNumber, 2);
  EXPECT_EQ(elsewhere->switchNumber, 1);
  // It is at 2 already, so the first message brings it to 3 and the other four must change
  // nothing.
  for (int i = 0; i < 5; ++i) second->HandleMessage(nullptr, BumperSwitchMain::kMessageNextTimer, 0);
  EXPECT_EQ(second->switchNumber, 3);
  const Settings none;
  EXPECT_EQ(BumperSwitchMain::ResetTimeFor(none, second->switchNumber), 4.0f) << "never below 4 s";
}

TEST_F(BumperArena, ARaisedBlockThrowsTheCarBackOnlyAtHalfTheTopSpeedFromTheHerosCar) {
  auto* block = Make<BumperBlockMain>("bumperblock01");
  // A recorder takes the car's place, so a throw shows up as a logged message and no real car
  // reacts to it.
  auto* carScript = Make<RecordingTarget>("bumpercar");
  Critter* ram = carScript->GetCritter();
  EXPECT_TRUE(block->keepStateOnLoad) << "a block always starts lowered";
  struct Row {
    int32_t blockState;
    const char* vehicle;
    float speed;
    bool bumped;
  };
  // Each refused row breaks one condition: speed, a block not fully raised, or the vehicle. 4.25
  // is enough and 4.2 is not, and the vehicle's name matches whatever its case.
  const Row rows[] = {
      {BasicDoorMain::kStateOpen, "bumpercar", 4.25f, true},
      {BasicDoorMain::kStateOpen, "BumperCar", 6.0f, true},
      {BasicDoorMain::kStateOpen, "bumpercar", 4.2f, false},
      {BasicDoorMain::kStateClosed, "bumpercar", 8.0f, false},
      {BasicDoorMain::kStateOpening, "bumpercar", 8.0f, false},
      {BasicDoorMain::kStateOpen, "fanboat", 8.0f, false},
      {BasicDoorMain::kStateOpen, "", 8.0f, false},
  };
  for (const Row& row : rows) {
    // Without this, a throw logged by an earlier row would pass for one in a row that must stay
    // quiet.
    carScript->log.clear();
    block->state = row.blockState;
    hero->SetVehicleName(row.vehicle);
    ram->velocity = Vector3(0.0f, 0.0f, -row.speed);
    block->OnCollidedBy(0, ram, nullptr);
    const bool bumped = !carScript->log.empty() && carScript->log.back() == "bumperblock01 20";
    EXPECT_EQ(bumped, row.bumped) << row.blockState << " " << row.vehicle << " " << row.speed;
  }
}

TEST_F(BumperArena, TargetsCountOnlyWhileArmedAndPassTheBlowToTheLegs) {
  auto* target = Make<BumperTargetMain>("target01");
  // The target is never given the legs; it has to find them by this name.
  auto* legs = Make<RecordingTarget>("vexmoBotLegs");
  auto* armer = Make<RecordingTarget>("armer");
  EXPECT_TRUE(target->GetCritter()->pausable);
  EXPECT_TRUE(target->GetNode()->TestFlags(BumperTargetMain::kFlagFullBright));
  // Unarmed, or touched by anything but the hero: nothing.
  target->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(target->state, BumperTargetMain::kStateReady);
  // The sender matters: the target remembers who armed it and reports the strike to that script.
  target->HandleMessage(armer, BumperTargetMain::kMessageArm, 0);
  target->OnCollidedBy(0, legs->GetNode(), nullptr);
  EXPECT_EQ(target->state, BumperTargetMain::kStateReady);
  target->HandleMessage(armer, BumperTargetMain::kMessageDisarm, 0);
  target->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(target->state, BumperTargetMain::kStateReady);

  target->HandleMessage(armer, BumperTargetMain::kMessageArm, 0);
  target->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(target->state, BumperTargetMain::kStateStruck);
  EXPECT_FALSE(target->armed);
  EXPECT_FALSE(target->GetNode()->TestFlags(BumperTargetMain::kFlagFullBright));
  ASSERT_FALSE(armer->log.empty());
  EXPECT_EQ(armer->log.back(), "target01 24");
  EXPECT_TRUE(legs->log.empty()) << "not before the impact clip ends";
  // Long enough for the impact clip to finish, which is what sends the blow on; the armer was told
  // at the moment of the strike.
  Run(1.0f, {target, legs});
  ASSERT_EQ(legs->log.size(), 1u);
  EXPECT_EQ(legs->log[0], "target01 20");

  // Struck for good: armed again and hit, it tells nobody.
  armer->log.clear();
  target->HandleMessage(armer, BumperTargetMain::kMessageArm, 0);
  target->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(target->state, BumperTargetMain::kStateStruck);
  EXPECT_TRUE(armer->log.empty());
}

TEST_F(BumperArena, ATargetWhoseArmerIsGoneStillTakesTheStrike) {
  auto* target = Make<BumperTargetMain>("target01");
  auto* armer = Make<RecordingTarget>("armer");
  target->HandleMessage(armer, BumperTargetMain::kMessageArm, 0);
  armer->Kill();
  armer->GetNode()->Destroy();
  // Destroyed nodes are deleted later, so the flush is what really removes the armer. Only then
  // does the target's reference read null, and the strike has to cope with having no one to tell.
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(target->armedBy.Get(), nullptr);
  target->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(target->state, BumperTargetMain::kStateStruck);
}

TEST_F(BumperArena, TheCarsFamilyIsThereByClassName) {
  ScriptManager& scripts = ScriptManager::Instance();
  // Scripts can be attached by class name, and the compiler cannot catch a name that was never
  // registered. EXPECT lets one run report every missing name.
  for (const char* name : {"BumperCarMain", "TaddoThrownFromCar", "BumperBlockMain", "BumperSwitchMain",
                           "BumperTargetMain", "BumperCarExitArea", "TaddoEnterBumperCar", "TaddoExitBumperCar"}) {
    EXPECT_TRUE(scripts.IsClassRegistered(name)) << name;
  }
}

}  // namespace
