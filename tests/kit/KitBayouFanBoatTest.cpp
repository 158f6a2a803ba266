// The fan boat in Crawdad Jimmy's hub from our data, the real hero on the pad: he boards
// it from a dock's pad, drives into a wall, over the ramp and back onto the water, and
// climbs out at a dock when he presses the use button in the dock's region; a game saved
// aboard after arriving aboard comes back with the boat hidden until he arrives, then
// gliding in, and one saved aboard after walking in comes back on foot by the docked boat.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "levels/bayou/fanboat/Activator_FanBoatMain.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/TorvaSceneNode.h"

namespace {

constexpr std::uint16_t kBoatUseButton = 1u << TaddoMain::kPadAttack;
// Dock B's pad and its exit point, where the boat waits.
const Vector3 kBoatPadB(6.8f, 0.0f, 3.8f);

class KitBayouFanBoat : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the hub alone; the way from a new game is played in KitBayouMainLine.
    ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadjimmys")) << kit.Error();
    // The pad plugged in from the start: a new pad is only found by the next poll for pads.
    Press(0);
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    // Input reaches the game once the load screen has gone.
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    Find();
  }

  void Find() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    boat = dynamic_cast<FanBoat*>(kit.FindCritter("fanboat"));
    ASSERT_NE(boat, nullptr);
    main = dynamic_cast<FanBoatMain*>(boat->GetScriptStack().front());
    ASSERT_NE(main, nullptr);
  }

  // Dock B's pad is one of the shared pad script's kind.
  void ReadyPad() {
    Critter* pad = kit.FindCritter("fanBoatDockB");
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(dynamic_cast<Activator_FanBoatMain*>(pad->GetScript()), nullptr);
  }

  void Press(std::uint16_t buttons, std::uint8_t trigger = 0, std::int16_t stickX = 0) {
    platform::GamePadState state;
    state.buttons = buttons;
    state.rightTrigger = trigger;
    state.thumbLX = stickX;
    kit.Pad(0, state);
  }

  // From the pad into the seat: the use button, then the climb-in.
  void Board() {
    ReadyPad();
    // (A first frame after the load screen takes the pad's state as new: he stands a while.)
    ASSERT_TRUE(kit.Step(30));
    hero->SetWorldPosition(kBoatPadB);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->fields.activatorTarget == "fanboat"; }, 120))
        << "the pad lights for the boat: " << hero->fields.activatorTarget;
    ASSERT_EQ(main->state, FanBoatMain::kStateParked);
    Press(kBoatUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.Step());
    ASSERT_TRUE(kit.StepUntil([&] { return main->state == FanBoatMain::kStateIdle; }, 300)) << "state " << main->state;
    EXPECT_EQ(hero->fields.vehicle, "fanboat");
    EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  }

  // Steers the boat through `via`, then into the region in front of `dock` until its prompt
  // shows, and presses the use button there: the region tells the boat to leave him at it.
  void DriveIntoDockAndPress(std::vector<Vector3> via, const std::string& dock) {
    const Vector3 front = main->GetDockExitPosition(dock) + Vector3(0.0f, 0.0f, 0.55f);
    via.push_back(front + Vector3(0.0f, 0.0f, 1.0f));
    via.push_back(front);
    const auto atThePrompt = [&] {
      const Vector3 at = boat->GetWorldPosition();
      return std::fabs(at.x - front.x) < 0.5f && std::fabs(at.z - front.z) < 0.6f && !kit.OnScreenText().empty();
    };
    ASSERT_TRUE(kit_autopilot::DriveFanBoat(kit, via, atThePrompt, 1800))
        << "no prompt at " << dock << ": the boat at " << boat->GetWorldPosition().x << " " << boat->GetWorldPosition().z
        << ", " << kit.OnScreenText().size() << " lines";
    Press(0);
    ASSERT_TRUE(kit.Step());
    Press(kBoatUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.Step());
  }

  GameKit kit;
  Taddo* hero = nullptr;
  FanBoat* boat = nullptr;
  FanBoatMain* main = nullptr;
};

TEST_F(KitBayouFanBoat, HeBoardsDrivesIntoAWallOverTheRampAndLeavesAtADock) {
  ASSERT_FALSE(boat->TestFlags(TorvaSceneNode::kFlagHidden)) << "shown by the zone load";
  EXPECT_NEAR(main->waterLevel, -0.05f, 1e-4f);
  EXPECT_EQ(ToLower(main->dockName), "fanboatdockb") << "the nearest of the pads that linked at the load";
  Board();
  if (HasFatalFailure()) return;

  // The boat lies along the dock facing east; full throttle runs it into the east wall.
  bool kicked = false;
  Press(0, 255);
  ASSERT_TRUE(kit.StepUntil([&] { return (kicked = main->spinTime != 0.0f); }, 240)) << boat->GetWorldPosition().x;
  EXPECT_EQ(main->state, FanBoatMain::kStateThrottle);
  EXPECT_LT(boat->GetWorldPosition().x, 8.0f);
  Press(0);
  ASSERT_TRUE(kit.Step(60));

  // Lined up before the ramp (x 1..3, up from the water at z = 8): up it, through the air
  // and down onto the water again.
  boat->SetWorldPosition(Vector3(2.0f, -0.05f, 6.0f));
  boat->SetRotation(Quaternion());
  main->boatHeading = Quaternion();
  boat->velocity = Vector3();
  bool flew = false;
  bool landed = false;
  Press(0, 255);
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const float y = boat->GetWorldPosition().y;
        flew = flew || (y > 0.1f && main->groundTime == 0.0f);
        landed = flew && main->IsOnWater();
        return landed;
      },
      600))
      << boat->GetWorldPosition().y;
  Press(0);
  EXPECT_GT(boat->GetWorldPosition().z, 9.5f) << "past the ramp's top";
  ASSERT_TRUE(kit.Step(60));

  // Round the ramp into dock C's region, the use button: the boat glides to the dock and
  // he climbs out there.
  const std::string dock = "fanBoatDockC";
  DriveIntoDockAndPress({{5.0f, -0.05f, 10.5f}, {5.0f, -0.05f, 7.0f}}, dock);
  if (HasFatalFailure()) return;
  EXPECT_EQ(main->state, FanBoatMain::kStateDockExit);
  ASSERT_TRUE(kit.StepUntil([&] { return main->state == FanBoatMain::kStateParked; }, 600));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->GetScriptStack().size() == 1 && hero->controlEnabled; }, 300));
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  const Vector3 exitAt = main->GetDockExitPosition(dock);
  EXPECT_NEAR(boat->GetWorldPosition().x, exitAt.x, 1e-3f);
  EXPECT_NEAR(boat->GetWorldPosition().z, exitAt.z, 1e-3f);
  const Vector3 respawn = hero->fields.respawnPosition;
  EXPECT_LT(std::hypot(respawn.x - 2.2f, respawn.z - 3.8f), 0.6f) << "his respawn point is by the dock";
}

TEST_F(KitBayouFanBoat, AGameSavedAboardComesBackHiddenUntilHeArrivesThenGlidesIn) {
  Board();
  if (HasFatalFailure()) return;
  main->PuzzleStartLoc = Vector3(3.0f, -0.05f, 7.0f);
  main->PuzzleStartFacing = Vector3(-1.0f, 0.0f, 0.0f);
  // He entered the zone aboard, as an area exit that he leaves by boat records it.
  hero->fields.targetVehicle = "fanboat";
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  Find();
  if (HasFatalFailure()) return;
  EXPECT_EQ(hero->fields.vehicle, "fanboat");
  // Hidden until the arrival shows it.
  bool hiddenBeforeArrival = true;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        if (main->state == FanBoatMain::kStateGlideIn) return true;
        hiddenBeforeArrival = hiddenBeforeArrival && boat->TestFlags(TorvaSceneNode::kFlagHidden);
        return false;
      },
      1200));
  EXPECT_TRUE(hiddenBeforeArrival);
  EXPECT_FALSE(boat->TestFlags(TorvaSceneNode::kFlagHidden));
  const long start = kit.Frames();
  const double startSeconds = kit.Seconds();
  ASSERT_TRUE(kit.StepUntil([&] { return main->state != FanBoatMain::kStateGlideIn; }, 600));
  EXPECT_EQ(main->state, FanBoatMain::kStateIdle);
  EXPECT_NEAR(kit.Seconds() - startSeconds, 3.0, 0.1) << kit.Frames() - start << " frames";
  // The boat's saved variables came back.
  EXPECT_NEAR(main->PuzzleStartLoc.z, 7.0f, 1e-4f);
  EXPECT_NEAR(main->PuzzleStartFacing.x, -1.0f, 1e-4f);
}

// He walked into the hub and boarded at dock B. A game saved aboard, in place as a game over
// saves it (tests the continue alone), continues with him on foot at his entry and the boat
// at dock B on the water, not brought to him on the bank; he walks back onto its pad, boards,
// drives round into dock C's region and climbs out there, and a game saved then continues
// on foot with the boat at dock C.
TEST_F(KitBayouFanBoat, BoardedInThisZoneAGameSavedAboardContinuesOnFootWithTheBoatAtItsDock) {
  Board();
  if (HasFatalFailure()) return;
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  Find();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(main->state, FanBoatMain::kStateParked);
  EXPECT_FALSE(boat->TestFlags(TorvaSceneNode::kFlagHidden));
  const Vector3 dockB = main->GetDockExitPosition("fanBoatDockB");
  EXPECT_NEAR(boat->GetWorldPosition().x, dockB.x, 0.01f);
  EXPECT_NEAR(boat->GetWorldPosition().z, dockB.z, 0.01f);

  // Back onto dock B's pad on foot, the use button, the climb-in.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 600));
  ASSERT_TRUE(kit_autopilot::Walk(kit, {kBoatPadB},
                                  [&] { return hero->onGround && hero->fields.activatorTarget == "fanboat"; }, 900))
      << "he walks onto the pad: " << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.Step(5));
  Press(kBoatUseButton);
  ASSERT_TRUE(kit.Step());
  Press(0);
  ASSERT_TRUE(kit.StepUntil([&] { return main->state == FanBoatMain::kStateIdle; }, 600)) << "state " << main->state;

  const std::string dock = "fanBoatDockC";
  DriveIntoDockAndPress({{6.0f, -0.05f, 6.5f}, {3.5f, -0.05f, 6.5f}}, dock);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntil([&] { return main->state == FanBoatMain::kStateParked; }, 600));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->GetScriptStack().size() == 1 && hero->controlEnabled; }, 300));
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  Find();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(main->state, FanBoatMain::kStateParked);
  EXPECT_FALSE(boat->TestFlags(TorvaSceneNode::kFlagHidden));
  const Vector3 dockC = main->GetDockExitPosition(dock);
  EXPECT_NEAR(boat->GetWorldPosition().x, dockC.x, 0.01f);
  EXPECT_NEAR(boat->GetWorldPosition().z, dockC.z, 0.01f);
}

TEST_F(KitBayouFanBoat, ABoatAtRestDoesNotTurnUnderAHeldStickButTurnsOnceItMoves) {
  Board();
  if (HasFatalFailure()) return;
  const Vector3 facing = main->boatHeading.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const Vector3 at = boat->GetWorldPosition();
  Press(0, 0, 32767);
  ASSERT_TRUE(kit.Step(120));
  EXPECT_NEAR(main->rudder, 0.99f, 1e-3f) << "the rudder follows the stick";
  const Vector3 still = main->boatHeading.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(still.x, facing.x, 1e-3f);
  EXPECT_NEAR(still.z, facing.z, 1e-3f);
  EXPECT_NEAR(boat->GetWorldPosition().x, at.x, 1e-3f);
  EXPECT_NEAR(boat->GetWorldPosition().z, at.z, 1e-3f);
  // Under throttle the same stick turns it.
  Press(0, 255, 32767);
  ASSERT_TRUE(kit.Step(30));
  Press(0);
  const Vector3 moving = main->boatHeading.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_LT(moving.x * facing.x + moving.z * facing.z, 0.95f);
}

}  // namespace
