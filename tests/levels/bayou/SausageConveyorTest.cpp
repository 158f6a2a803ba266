/*
 * Runs the conveyor, piston line and switch scripts against a real scene and checks what a lever
 * pull does to speed, camera, hero and idle flag. A test makes a node with its script, sends it
 * messages or calls Activate, then steps the clock with Frame or Run and reads the results back
 * from script and node. The script holds a line speed around 1, and the node gets that speed times
 * the belt's tuning, so a line speed of 1 shows as 0.75 on an untouched belt. The works' idle
 * flag, the sound counter and the tuning rows are global, and the tests rely on the fixture
 * resetting them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "SausageConveyorTestSupport.h"
#include "levels/bayou/sausageworks/PistonLineMain.h"
#include "levels/bayou/sausageworks/SwitchSausageMain.h"

namespace {


// The helpers look through the script to its node, because the tests must see what reached the
// belt and its texture, not only what the script holds.
class SausageConveyor : public sausage_test::SausageWorksFixture {
 protected:
  // The cast needs a node that is a SausageConveyorBelt. Lines made on a plain Critter must not be
  // passed here, as the cast would give null.
  float BeltSpeed(SausageConveyorMain* line) { return dynamic_cast<SausageConveyorBelt*>(line->GetNode())->beltSpeed; }
  float Scroll(SausageConveyorMain* line, int axis) {
    return dynamic_cast<GatorNode*>(line->GetNode())->GetUVScrollScale(axis);
  }
  // Returns the base type for each pair of script and node, so that all the instances share one
  // member pointer type and fit in a table. MakeOn itself would not fit: it returns the script's
  // own type, and its default position does not apply through a pointer.
  template <class Script, class Node>
  SausageConveyorMain* MakeBelt(const std::string& name) {
    return MakeOn<Script, Node>(name);
  }
  float Query(SausageConveyorMain* line) {
    // 99 is a speed no test here sets, so a query that writes no answer shows up as a failure.
    float speed = 99.0f;
    line->HandleMessage(nullptr, SausageConveyorMain::kMessageQuerySpeed, &speed);
    return speed;
  }
};

// Follows one pull from start to end: 0.75 s of waiting, the flip of the target from 1 to -1, then
// a ramp of 2 s at 1 a second. Hero, camera and idle flag are checked before, during and after the
// ramp, since they may only be given back when the current speed reaches the target.
TEST_F(SausageConveyor, APulledBeltWaitsThenRampsThroughZeroAndLetsTheHeroGoOnlyOnArrival) {
  auto* belt = MakeOn<ConveyorAMain, ConveyorA>("conveyora");
  auto* lever = Make<switch_test::RecordingTarget>("switch_a");
  // The belt takes its switch from the sender of the link message. The lever's log further down
  // shows that Activate answers to this same target.
  belt->HandleMessage(lever, SausageConveyorMain::kMessageLink, 0);
  EXPECT_EQ(belt->switchName, "switch_a");
  const std::vector<TorvaScript*> scripts{belt};
  Frame(scripts);
  EXPECT_FLOAT_EQ(BeltSpeed(belt), 0.75f) << "default tuning, running forwards";
  EXPECT_FLOAT_EQ(Scroll(belt, 0), 1.0f);
  EXPECT_FLOAT_EQ(Scroll(belt, 1), 1.0f);
  EXPECT_EQ(belt->soundName, "bsf_conv01");

  belt->Activate();
  EXPECT_FALSE(IsSausageWorksIdle());
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(CurrentCamera(), "camera_conveyora");
  EXPECT_EQ(lever->log, (std::vector<std::string>{"conveyora 8"})) << "the switch may return at once";

  // 0.7 s lies just short of the 0.75 s wait, and the 0.1 s after it just past, so the two runs
  // enclose the flip.
  Run(0.7f, scripts);
  EXPECT_FLOAT_EQ(belt->targetSpeed, 1.0f) << "the flip waits 0.75 s";
  EXPECT_FLOAT_EQ(belt->currentSpeed, 1.0f);
  Run(0.1f, scripts);
  EXPECT_FLOAT_EQ(belt->targetSpeed, -1.0f);
  EXPECT_EQ(belt->soundName, "bsf_conv01r");

  // The ramp runs at 1 a second: through 0 one second after the flip, at -1 two seconds after.
  float lowest = 1.0f;
  // The speed changes by one step's worth a frame, so on its way from 1 to -1 some frame must land
  // within a step of 0. A belt that jumped straight to -1 would leave the lowest value at 1.
  for (int frame = 0; frame < 52; ++frame) {
    Frame(scripts);
    lowest = std::min(lowest, std::fabs(belt->currentSpeed));
  }
  EXPECT_LT(lowest, sausage_test::kSausageStep) << "the speed passes through 0";
  EXPECT_GT(belt->currentSpeed, -1.0f);
  EXPECT_FALSE(hero->controlEnabled) << "the hero waits through the ramp";
  EXPECT_FALSE(IsSausageWorksIdle());
  EXPECT_EQ(CurrentCamera(), "camera_conveyora");

  Run(0.2f, scripts);
  EXPECT_FLOAT_EQ(belt->currentSpeed, -1.0f);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(IsSausageWorksIdle());
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // Line speed -1 times the tuning of 0.75 gives -0.75, and times the scroll of 1 gives -1 on both
  // axes.
  EXPECT_FLOAT_EQ(BeltSpeed(belt), -0.75f);
  EXPECT_FLOAT_EQ(Scroll(belt, 0), -1.0f);
  EXPECT_FLOAT_EQ(Scroll(belt, 1), -1.0f);
  EXPECT_FLOAT_EQ(dynamic_cast<GatorNode*>(belt->GetNode())->GetAnimationSpeed(), 0.0f) << "no clip to run";
  EXPECT_FLOAT_EQ(Query(belt), -1.0f);

  // The reversing sound ends: the loop is back.
  belt->OnSoundFinished("bsf_conv01r");
  EXPECT_EQ(belt->soundName, "bsf_conv01");
}

// A speed set by message skips the wait and the ramp: one frame later current and target speed
// agree. It runs with the idle flag both true and false, so that a handler which forced the flag
// either way would fail one pass.
TEST_F(SausageConveyor, SetSpeedChangesBothSpeedsAtOnceWithoutCameraHeroOrIdleFlag) {
  auto* belt = MakeOn<ConveyorFMain, ConveyorF>("conveyorf");
  for (const bool idle : {true, false}) {
    SCOPED_TRACE(idle ? "idle" : "busy");
    SetSausageWorksIdle(idle);
    // The message carries the address of a float, so the variable must outlive the call.
    float wanted = -0.5f;
    belt->HandleMessage(nullptr, SausageConveyorMain::kMessageSetSpeed, &wanted);
    Frame({belt});
    EXPECT_FLOAT_EQ(belt->currentSpeed, -0.5f);
    EXPECT_FLOAT_EQ(belt->targetSpeed, -0.5f);
    EXPECT_FLOAT_EQ(Query(belt), -0.5f);
    // -0.5 times the default tuning of 0.75.
    EXPECT_FLOAT_EQ(BeltSpeed(belt), -0.375f);
    EXPECT_EQ(IsSausageWorksIdle(), idle);
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_EQ(CurrentCamera(), "taddocam");
  }
  // A plain number is no place to read or write: nothing changes.
  belt->HandleMessage(nullptr, SausageConveyorMain::kMessageSetSpeed, 3);
  belt->HandleMessage(nullptr, SausageConveyorMain::kMessageQuerySpeed, 3);
  EXPECT_FLOAT_EQ(belt->currentSpeed, -0.5f);
}

// Gives each belt its own pair of values, so a script that read a neighbour's row would be caught.
// The third belt, for example, gets speed 0.3 and scroll -0.3, and the opposite signs also reveal
// a speed and a scroll that were swapped.
TEST_F(SausageConveyor, EachBeltReadsItsOwnTuningRows) {
  Globals& g = GetGlobals();
  struct Case {
    const char* name;
    float* speed;
    float* scroll;
    SausageConveyorMain* (SausageConveyor::*make)(const std::string&);
  };
  const Case cases[] = {
      {"conveyora", &g.sausageConveyoraSpeed, &g.sausageConveyoraScroll, &SausageConveyor::MakeBelt<ConveyorAMain, ConveyorA>},
      {"conveyorb", &g.sausageConveyorbSpeed, &g.sausageConveyorbScroll, &SausageConveyor::MakeBelt<ConveyorBMain, ConveyorB>},
      {"conveyorc", &g.sausageConveyorcSpeed, &g.sausageConveyorcScroll, &SausageConveyor::MakeBelt<ConveyorCMain, ConveyorC>},
      {"conveyord", &g.sausageConveyordSpeed, &g.sausageConveyordScroll, &SausageConveyor::MakeBelt<ConveyorDMain, ConveyorD>},
      {"conveyore", &g.sausageConveyoreSpeed, &g.sausageConveyoreScroll, &SausageConveyor::MakeBelt<ConveyorEMain, ConveyorE>},
      {"conveyorf", &g.sausageConveyorfSpeed, &g.sausageConveyorfScroll, &SausageConveyor::MakeBelt<ConveyorFMain, ConveyorF>},
      {"conveyorg", &g.sausageConveyorgSpeed, &g.sausageConveyorgScroll, &SausageConveyor::MakeBelt<ConveyorGMain, ConveyorG>},
      {"conveyorh", &g.sausageConveyorhSpeed, &g.sausageConveyorhScroll, &SausageConveyor::MakeBelt<ConveyorHMain, ConveyorH>},
  };
  std::vector<SausageConveyorMain*> belts;
  // The rows are written before the belt is made, so the values are in place whether a script
  // reads them when built or when updated. They are globals, which the fixture puts back after the
  // test.
  for (size_t i = 0; i < std::size(cases); ++i) {
    *cases[i].speed = 0.1f * static_cast<float>(i + 1);
    *cases[i].scroll = -0.1f * static_cast<float>(i + 1);
    belts.push_back((this->*cases[i].make)(cases[i].name));
  }
  Frame(std::vector<TorvaScript*>(belts.begin(), belts.end()));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_FLOAT_EQ(BeltSpeed(belts[i]), 0.1f * static_cast<float>(i + 1));
    EXPECT_FLOAT_EQ(Scroll(belts[i], 0), -0.1f * static_cast<float>(i + 1));
  }
  EXPECT_EQ(belts[0]->cameraName, "camera_ConveyorA");
  EXPECT_EQ(belts[6]->cameraName, "camera_ConveyorG");
  EXPECT_EQ(belts[7]->cameraName, "camera_conveyorh");

  // A plain belt script moves nothing.
  auto* plain = MakeOn<SausageConveyorBeltMain, ConveyorA>("conveyorplain");
  Frame({plain});
  EXPECT_EQ(BeltSpeed(plain), 0.0f);
  EXPECT_TRUE(plain->cameraName.empty());
}

// A pull on this belt turns it instead of reversing it. The first pull takes it a quarter turn out
// and the second brings it back; a belt that kept turning the same way would end up facing -x.
TEST_F(SausageConveyor, BeltHSwivelsAQuarterTurnAndBackWithoutChangingItsSpeed) {
  // Placed facing +x; a stray turn before the zone loads is undone by the reset home.
  auto* belt = MakeOn<ConveyorHMain, ConveyorH>("conveyorh");
  Critter* node = belt->GetCritter();
  node->homeRotation = Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f));
  node->SetRotation(Quaternion::FromDirection(Vector3(0.0f, 0.0f, -1.0f)));
  belt->HandleMessage(nullptr, SausageConveyorMain::kMessageZoneLoaded, 0);
  EXPECT_NEAR(belt->restDirection.x, 1.0f, 1e-5f);
  const std::vector<TorvaScript*> scripts{belt};
  // A quarter turn takes +x onto the z axis, so x ends near 0 and the sign of z tells which way
  // the belt went.
  const Vector3 turned = Vector3(1.0f, 0.0f, 0.0f).RotateY(std::numbers::pi_v<float> * 0.5f);

  struct Pull {
    const char* what;
    bool swivelled;
    Vector3 facing;
  };
  for (const Pull& pull : {Pull{"out", true, turned}, Pull{"back", false, Vector3(1.0f, 0.0f, 0.0f)}}) {
    SCOPED_TRACE(pull.what);
    belt->Activate();
    EXPECT_EQ(CurrentCamera(), "camera_conveyorh");
    // One second into the pull the swivelled flag has already changed while the turn is still
    // under way. The flag therefore tells where the belt is heading, not that it has arrived.
    Run(1.0f, scripts);
    EXPECT_EQ(belt->swivelled, pull.swivelled);
    EXPECT_FALSE(hero->controlEnabled) << "turning";
    EXPECT_FALSE(IsSausageWorksIdle());
    Run(1.4f, scripts);
    const Vector3 facing = node->GetForwardVector();
    EXPECT_NEAR(facing.x, pull.facing.x, 1e-3f);
    EXPECT_NEAR(facing.z, pull.facing.z, 1e-3f);
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(IsSausageWorksIdle());
    EXPECT_EQ(CurrentCamera(), "taddocam");
    EXPECT_FLOAT_EQ(belt->currentSpeed, 1.0f);
    EXPECT_FLOAT_EQ(belt->targetSpeed, 1.0f);
    EXPECT_EQ(belt->soundName, "bsf_conv01r");
  }
}

// The number is the count of lines made so far, modulo 4, plus 1: the fifth line has count 4 and
// is back at 1. Order matters here, and a braced list guarantees that its elements are built from
// left to right.
TEST_F(SausageConveyor, LineSoundsTakeTheNumbersOneToFourInConstructionOrder) {
  std::vector<SausageConveyorMain*> lines{
      MakeOn<BucketLineMain, Critter>("bucketline"),    MakeOn<TrayLineMain, Critter>("trayline"),
      MakeOn<ConveyorAMain, ConveyorA>("conveyora"),    MakeOn<SausageConveyorMain, Critter>("line"),
      MakeOn<ConveyorHMain, ConveyorH>("conveyorh"),    MakeOn<SausageConveyorBeltMain, ConveyorB>("belt")};
  const char* expected[] = {"bsf_conv01", "bsf_conv02", "bsf_conv03", "bsf_conv04", "bsf_conv01", "bsf_conv02"};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]->soundName, expected[i]) << i;
  EXPECT_EQ(lines[0]->cameraName, "camera_bucketline");
  EXPECT_EQ(lines[1]->cameraName, "camera_trayline");
  EXPECT_TRUE(lines[3]->cameraName.empty());
  // Six lines used the counts 0 to 5, so the next is 6. Only the sound name wraps at four, not the
  // count itself.
  EXPECT_EQ(SausageConveyorMain::NextSoundNumber(), 6) << "the count runs on across zones";
}

// The first pull starts the pistons within 0.8 s and holds camera and hero for about a second
// longer. The second pull must leave all of that alone.
TEST_F(SausageConveyor, ThePistonLineStartsOnceAndCannotBeStopped) {
  auto* pistons = Make<PistonLineMain>("pistonline");
  pistons->HandleMessage(nullptr, PistonLineMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(pistons->state, PistonLineMain::kStateStopped);
  const std::vector<TorvaScript*> scripts{pistons};

  pistons->Activate();
  EXPECT_EQ(CurrentCamera(), "camera_pistonline");
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_FALSE(IsSausageWorksIdle());
  Run(0.8f, scripts);
  EXPECT_EQ(pistons->state, PistonLineMain::kStateRunning);
  const AnimationInstanceRef running = pistons->GetCritter()->GetAnimation();
  ASSERT_TRUE(running);
  EXPECT_TRUE(running->IsLooping()) << "the pistons' clip runs";
  EXPECT_FALSE(hero->controlEnabled) << "the camera stays a second more";
  Run(1.0f, scripts);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(IsSausageWorksIdle());
  EXPECT_EQ(CurrentCamera(), "taddocam");

  pistons->Activate();
  EXPECT_EQ(CurrentCamera(), "taddocam") << "running pistons ignore the switch";
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(IsSausageWorksIdle());
  // Two seconds outlast the whole first sequence of 1.8 s, so a stop that was merely delayed would
  // show by now.
  Run(2.0f, scripts);
  EXPECT_EQ(pistons->state, PistonLineMain::kStateRunning);
}

// Checks the carrying through real collision: the rider is given no speed of its own, so its
// travel comes from the belt. The expected distance is line speed times 0.75 along the belt's
// facing, as in 0.5 x 0.75 = 0.375 along +x.
TEST_F(SausageConveyor, WhatStandsOnARunningBeltIsCarriedAtTheBeltsSpeed) {
  struct Case {
    const char* what;
    float lineSpeed;
    Vector3 facing;
    Vector3 travel;  // in one second
  };
  const Case cases[] = {
      {"forwards", 1.0f, Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.75f)},
      {"reversed", -1.0f, Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, -0.75f)},
      {"half speed, facing +x", 0.5f, Vector3(1.0f, 0.0f, 0.0f), Vector3(0.375f, 0.0f, 0.0f)},
      {"stopped", 0.0f, Vector3(0.0f, 0.0f, 1.0f), Vector3()},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string suffix = std::to_string(made++);
    auto* belt = MakeOn<ConveyorAMain, ConveyorA>("conveyora" + suffix, Vector3(0.0f, 0.0f, 0.0f));
    Critter* node = belt->GetCritter();
    // The floor reaches 5 from its centre and the rider starts at 0.5 and travels at most 0.75, so
    // it cannot run off the edge.
    node->SetModel(FloorModel(5.0f));
    node->SetRotation(Quaternion::FromDirection(c.facing));
    float speed = c.lineSpeed;
    belt->HandleMessage(nullptr, SausageConveyorMain::kMessageSetSpeed, &speed);
    auto* rider = new Critter();
    rider->SetName("mouse" + suffix);
    rider->SetHeight(0.25f);
    rider->SetRadius(0.04f);
    rider->SetPosition(Vector3(0.5f, 0.0f, 0.5f));
    Scene().AddNode(rider, 0);
    const Vector3 start = rider->GetWorldPosition();

    // One second: the belt's script and node, the rider's move, the belt's late update.
    for (int frame = 0; frame < 31; ++frame) {
      // The frame is stepped by hand because the rider has to move between the belt node's update
      // and its late update.
      clock.step = sausage_test::kSausageStep;
      clock.time += sausage_test::kSausageStep;
      ++clock.frame;
      belt->Update();
      node->Update(0);
      rider->MoveWithCollision(10.0f, 0);
      node->LateUpdate();
    }
    const Vector3 moved = rider->GetWorldPosition() - start;
    EXPECT_TRUE(rider->onGround);
    EXPECT_NEAR(moved.x, c.travel.x, 0.01f);
    EXPECT_NEAR(moved.y, 0.0f, 0.01f);
    EXPECT_NEAR(moved.z, c.travel.z, 0.01f);
    EXPECT_EQ(node->GetWorldPosition(), Vector3()) << "the belt itself stays put";
    // The next case puts its belt at the same origin, so this belt and rider must go first or they
    // would be in its way.
    node->Destroy();
    rider->Destroy();
  }
}

// The fixture's bundle holds a clip of this name, so a set downClip shows that the name was also
// found.
TEST_F(SausageConveyor, TheWorksSwitchPullsWithItsOwnClip) {
  auto* lever = Make<SwitchSausageMain>("switch_a");
  EXPECT_EQ(lever->downClipName, "switchSausage_down");
  EXPECT_TRUE(lever->downClip);
}

}  // namespace
