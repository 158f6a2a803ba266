/*
 * Checks the steering step of the critter script without moving anything: UpdateSteering reads the
 * mode, target, heading and limits, and leaves a velocity and a rotation on the walker. Since the
 * tests never carry out the move, the walker stays where it was placed and each result depends on
 * that one step. Events such as a lost target or an arrival are sent by the script to itself as
 * messages, which a recording subclass collects. The fixture uses a speed and a turn rate of 3, so
 * one step of 1/30 s allows 0.1 units of walking and 0.1 radians of turning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "CritterWorldSupport.h"
#include "objects/CritterMain.h"

namespace {

// Records the messages the steering step sends itself.
class StepMain : public CritterMain {
 public:
  using CritterMain::CritterMain;
  // The message is noted first and the test's hook runs before the base class handles it, so a
  // hook can change the script in the middle of the steering step.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    messages.push_back(number);
    if (onMessage) onMessage(number);
    CritterMain::HandleMessage(sender, number, argument);
  }
  std::vector<int32_t> messages;
  std::function<void(int32_t)> onMessage;
};

// A walker at the origin of a wide floor, facing +z, stepped at 1/30 s.
class CritterSteering : public critter_test::CritterWorld {
 protected:
  void SetUp() override {
    CritterWorld::SetUp();
    // The class has to be registered before the walker is spawned, because spawning is what
    // creates the script.
    ScriptManager::Instance().RegisterClass("c2walkerMain", [](TorvaSceneNode* node) -> TorvaScript* {
      return new StepMain(node);
    });
    walker = Spawn("walker", "c2walker");
    script = dynamic_cast<StepMain*>(walker->GetScript());
    // Stops here if the spawn attached some other script, since the lines below and all the tests
    // use this pointer.
    ASSERT_NE(script, nullptr);
    script->speed = 3.0f;
    script->turnRate = 3.0f;
    // The limits are wider than any distance in most tests, and the ledge check is off, so a test
    // that is about one of them sets it itself.
    script->leashRadius = 50.0f;
    script->patrolRadius = 50.0f;
    script->ledgeCheck = false;
  }

  void Floor(float half, uint32_t flags) { SetWorld(collide_test::MakeFloor(0.0f, half, flags)); }

  // The hero, damageable unless told otherwise.
  Critter* Hero(const Vector3& at) {
    Critter* taddo = Spawn("taddo", "plain", at);
    manager.SetHero(taddo);
    hero.damageable = true;
    return taddo;
  }

  // Unturned nodes face +z, so rotating that axis gives the current facing.
  Vector3 Facing() const { return walker->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)); }

  Critter* walker = nullptr;
  StepMain* script = nullptr;
};

// The hero straight ahead is walked at with the full speed. Once he is 0.4 away, inside the reach
// of 0.5, the walker stops but still turns towards him, by 3 x 1/30 = 0.1 radians.
TEST_F(CritterSteering, AChaserWalksAtATargetAheadAndTurnsOnTheSpotForOneBeside) {
  Floor(20.0f, 1);
  Critter* taddo = Hero(Vector3(0.0f, 0.0f, 5.0f));
  script->mode = CritterMain::kModeChase;
  script->UpdateSteering();
  EXPECT_NEAR(walker->velocity.z, 3.0f, 1e-4f);
  EXPECT_NEAR(walker->velocity.x, 0.0f, 1e-4f);

  // Within reach (radius 0.5) but off to the side.
  taddo->SetPosition(Vector3(0.4f, 0.0f, 0.0f));
  script->UpdateSteering();
  EXPECT_EQ(walker->velocity.x, 0.0f);
  EXPECT_EQ(walker->velocity.z, 0.0f);
  EXPECT_NEAR(Facing().x, std::sin(0.1f), 1e-4f) << "turned by turnRate x dt towards it";
  EXPECT_EQ(script->mode, CritterMain::kModeChase);
  EXPECT_TRUE(script->messages.empty());
}

// Losing the target ends the chase and is told once, by a single message.
TEST_F(CritterSteering, AHeroThatCannotBeHurtIsNotChased) {
  Floor(20.0f, 1);
  Hero(Vector3(0.0f, 0.0f, 5.0f));
  hero.damageable = false;
  script->mode = CritterMain::kModeChase;
  script->UpdateSteering();
  EXPECT_EQ(script->mode, CritterMain::kModeNone);
  EXPECT_EQ(script->messages, std::vector<int32_t>{CritterMain::kMessageTargetLost});
}

TEST_F(CritterSteering, ANamedTargetIsChasedUntilItIsKilled) {
  Floor(20.0f, 1);
  Critter* prey = Spawn("prey", "plain", Vector3(-5.0f, 0.0f, 0.0f));
  script->mode = CritterMain::kModeChase;
  // Written in capitals on purpose: the critter was spawned as "prey", so the name is matched
  // without regard to case.
  script->chaseTargetName = "PREY";
  script->UpdateSteering();
  EXPECT_NEAR(script->heading.x, -1.0f, 1e-5f);
  prey->Kill(false);
  script->UpdateSteering();
  EXPECT_EQ(script->mode, CritterMain::kModeNone);
  EXPECT_EQ(script->messages, std::vector<int32_t>{CritterMain::kMessageTargetLost});
}

// One step covers 0.1, so a point 0.09 away counts as reached and one 0.11 away does not. On
// arrival the message goes out first and the mode is cleared after it, so a trip that a handler
// starts from within the message is cleared too.
TEST_F(CritterSteering, ArrivingEndsTheTripAfterTheMessageSoNoNewTripStartsThatFrame) {
  Floor(20.0f, 1);
  script->mode = CritterMain::kModeGoTo;
  script->targetPoint = Vector3(0.0f, 0.0f, 0.09f);  // under one frame's 0.1
  script->onMessage = [this](int32_t number) {
    if (number != CritterMain::kMessageArrived) return;
    script->mode = CritterMain::kModeGoTo;
    script->targetPoint = Vector3(10.0f, 0.0f, 0.0f);
  };
  script->UpdateSteering();
  EXPECT_EQ(script->messages, std::vector<int32_t>{CritterMain::kMessageArrived});
  EXPECT_EQ(script->mode, CritterMain::kModeNone);

  script->messages.clear();
  // The hook would otherwise start another trip and hide the result of the second half.
  script->onMessage = nullptr;
  script->mode = CritterMain::kModeGoTo;
  script->targetPoint = Vector3(0.0f, 0.0f, 0.11f);
  script->UpdateSteering();
  EXPECT_TRUE(script->messages.empty());
  EXPECT_EQ(script->mode, CritterMain::kModeGoTo);
}

TEST_F(CritterSteering, TheTurnOfAFrameNeverExceedsTurnRateTimesTheStep) {
  struct Case {
    const char* what;
    Vector3 heading;
    float turn;  // signed yaw expected, radians
  };
  const float step = 3.0f / 30.0f;
  const Case cases[] = {
      {"straight behind turns towards +x", {0.0f, 0.0f, -1.0f}, step},
      {"to the right", {1.0f, 0.0f, 0.0f}, step},
      {"to the left", {-1.0f, 0.0f, 0.0f}, -step},
      {"nearly ahead, right", {std::sin(0.05f), 0.0f, std::cos(0.05f)}, 0.05f},
      {"nearly ahead, left", {-std::sin(0.05f), 0.0f, std::cos(0.05f)}, -0.05f},
  };
  Floor(20.0f, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the unturned facing, because the last one left the walker turned.
    walker->SetRotation(Quaternion());
    script->heading = c.heading;
    script->UpdateSteering();
    const Vector3 f = Facing();
    // With x as the first argument the angle is measured from +z and grows towards +x, which gives
    // the sign used in the table.
    EXPECT_NEAR(std::atan2(f.x, f.z), c.turn, 1e-4f);
    EXPECT_NEAR(f.y, 0.0f, 1e-6f);
    // The walk is along the facing before the turn.
    EXPECT_NEAR(walker->velocity.z, 3.0f, 1e-4f);
  }
}

TEST_F(CritterSteering, CrittersStopAtTheEdgeOfMarkedGroundAndWalkOffUnmarkedGround) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool stops;
  };
  const Case cases[] = {
      {"marked", 0x200 | 1, true},
      {"unmarked", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floor(2.0f, c.flags);
    // From 1.5 a step of one unit would reach 2.5, past the edge of the floor at 2.
    walker->SetPosition(Vector3(1.5f, 0.0f, 0.0f));
    walker->SetRotationFromDirection(Vector3(1.0f, 0.0f, 0.0f));
    walker->velocity = Vector3();
    script->mode = CritterMain::kModeNone;
    script->heading = Vector3(1.0f, 0.0f, 0.0f);
    script->speed = 30.0f;  // one unit a frame: the next step is past the edge
    // The marked case leaves the script turning, so this is set back for the unmarked one.
    script->turning = false;
    script->ledgeCheck = true;
    script->messages.clear();
    script->UpdateSteering();
    if (c.stops) {
      EXPECT_EQ(script->messages, std::vector<int32_t>{CritterMain::kMessageLedge});
      EXPECT_EQ(walker->velocity.x, 0.0f);
      EXPECT_EQ(walker->velocity.z, 0.0f);
      EXPECT_TRUE(script->turning);
      // Back the way it came, give or take a radian.
      EXPECT_LT(script->heading.x, -std::cos(1.0f) + 1e-4f);
    } else {
      EXPECT_TRUE(script->messages.empty());
      EXPECT_NEAR(walker->velocity.x, 30.0f, 1e-3f);
      EXPECT_FALSE(script->turning);
    }
  }
}

// The leash is raised from 2 to 5 to match the patrol radius, and it stays at 5 when that radius
// shrinks to 1: the step raises it but does not lower it again.
TEST_F(CritterSteering, TheLeashIsRaisedToThePatrolRadius) {
  Floor(20.0f, 1);
  script->leashRadius = 2.0f;
  script->patrolRadius = 5.0f;
  script->UpdateSteering();
  EXPECT_EQ(script->leashRadius, 5.0f);
  script->patrolRadius = 1.0f;
  script->UpdateSteering();
  EXPECT_EQ(script->leashRadius, 5.0f);
}

TEST_F(CritterSteering, AChaserPastItsLeashHeadsHomeAndPatrols) {
  Floor(20.0f, 1);
  // The hero is within the leash round home; the walker is not.
  Hero(Vector3(-1.0f, 0.0f, 7.0f));
  // The walker is 5 from home, beyond this leash of 3, while the hero is only sqrt(1 + 4), about
  // 2.24, from it. It is therefore the walker's own distance that ends the chase.
  script->leashRadius = 3.0f;
  script->patrolRadius = 3.0f;
  script->home = Vector3(0.0f, 0.0f, 5.0f);
  script->mode = CritterMain::kModeChase;
  script->UpdateSteering();
  EXPECT_EQ(script->mode, CritterMain::kModeWander);
  EXPECT_EQ(script->messages, std::vector<int32_t>{CritterMain::kMessageLeashReached});
  EXPECT_TRUE(script->turning);
  EXPECT_NEAR(script->heading.z, 1.0f, 1e-4f) << "straight home";
}

}  // namespace
