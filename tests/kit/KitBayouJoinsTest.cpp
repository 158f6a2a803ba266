// The bayou's zones joined by their ways out, from our data, the real hero on the pad: he
// walks from Jimmy's hub to a neighbour and back, drives the fan boat from one zone to the
// next and leaves it at the docks, and walks into the regions that wait for him on the floor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitScripts.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "levels/bayou/fanboatrace/FanboatRacePausePage.h"
#include "objects/BasicDoorMain.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"

namespace kit_bayou_joins {

constexpr std::uint16_t kUseButton = 1u << TaddoMain::kPadAttack;

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class KitBayouJoins : public ::testing::Test {
 protected:
  // A new game, then `zone` of the bayou, until the hero stands in it.
  void Begin(const std::string& zone) {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // The hub is where the bayou starts; any other zone loaded here tests its own ways alone.
    ASSERT_TRUE(kit.LoadLevel("bayou", zone)) << kit.Error();
    // The pad plugged in from the start: a new pad is only found by the next poll for pads.
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(kit.Step(30));
  }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

  FanBoatMain* Boat() const { return FirstScriptOf<FanBoatMain>(kit, "fanboat"); }

  bool Walk(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 1200) {
    return kit_autopilot::Walk(kit, points, done, limit);
  }

  // Drives the boat through the points in turn (each passed within 0.35), then on toward
  // the last until `done` holds.
  bool Drive(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 2400) {
    return kit_autopilot::DriveFanBoat(kit, points, done, limit);
  }

  void Press(std::uint16_t buttons) {
    platform::GamePadState press;
    press.buttons = buttons;
    kit.Pad(0, press);
    ASSERT_TRUE(kit.Step());
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.Step());
  }

  // Until the zone has loaded and he stands in it at the arrival locator `entry`, on foot.
  void ArriveOnFoot(const std::string& zone, const std::string& entry) {
    ASSERT_TRUE(kit.StepUntil([&] { return ToLower(kit.CurrentZone()) == zone; }, 900)) << kit.CurrentZone();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return Hero() != nullptr && Hero()->controlEnabled; }, 600));
    const Locator* locator = kit.FindLocator("locator_" + entry);
    ASSERT_NE(locator, nullptr) << entry;
    EXPECT_EQ(ToLower(Hero()->fields.targetLocation), ToLower(entry));
    EXPECT_LT(Flat(Hero()->GetWorldPosition(), locator->location), 0.3f) << "arrived at " << entry;
  }

  // Until the zone has loaded and the boat he rides has glided in to the arrival locator.
  void ArriveAboard(const std::string& zone, const std::string& entry) {
    ASSERT_TRUE(kit.StepUntil([&] { return ToLower(kit.CurrentZone()) == zone; }, 900)) << kit.CurrentZone();
    ASSERT_TRUE(kit.StepUntil([&] { return Boat() != nullptr && Boat()->state == FanBoatMain::kStateIdle; }, 1200));
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    EXPECT_EQ(Hero()->fields.vehicle, "fanboat");
    const Locator* locator = kit.FindLocator("locator_" + entry);
    ASSERT_NE(locator, nullptr) << entry;
    EXPECT_EQ(ToLower(Hero()->fields.targetLocation), ToLower(entry));
    EXPECT_LT(Flat(kit.FindCritter("fanboat")->GetWorldPosition(), locator->location), 0.3f) << "arrived at " << entry;
  }

  // From standing near the pad: onto it, the use button, the climb-in.
  void Board(const std::string& pad) {
    Critter* padNode = kit.FindCritter(pad);
    ASSERT_NE(padNode, nullptr) << pad;
    const Vector3 at = padNode->GetWorldPosition();
    ASSERT_TRUE(Walk({at}, [&] { return Hero()->onGround && Hero()->fields.activatorTarget == "fanboat"; }, 600))
        << "the pad lights for the boat: " << Hero()->fields.activatorTarget;
    ASSERT_TRUE(kit.Step(5));
    Press(kUseButton);
    ASSERT_TRUE(kit.StepUntil([&] { return Boat()->state == FanBoatMain::kStateIdle; }, 400)) << Boat()->state;
    EXPECT_EQ(Hero()->fields.vehicle, "fanboat");
  }

  // Into the dock region in front of `pad`, the prompt, the use button: he climbs out there.
  void LeaveAt(const std::string& pad) {
    Critter* padNode = kit.FindCritter(pad);
    ASSERT_NE(padNode, nullptr) << pad;
    const Vector3 exitAt = Boat()->GetDockExitPosition(pad);
    // The dock's region lies over the water in front of the exit point.
    const Vector3 front = exitAt + Vector3(0.0f, 0.0f, 0.55f);
    const auto inFront = [&] {
      const Vector3 at = kit.FindCritter("fanboat")->GetWorldPosition();
      return std::fabs(at.x - front.x) < 0.5f && std::fabs(at.z - front.z) < 0.6f;
    };
    ASSERT_TRUE(Drive({front + Vector3(0.0f, 0.0f, 1.0f), front}, [&] { return inFront() && !kit.OnScreenText().empty(); },
                      1800))
        << "no prompt near " << pad;
    // Let the boat settle before the press.
    kit.Pad(0, platform::GamePadState{});
    Press(kUseButton);
    ASSERT_TRUE(kit.StepUntil([&] { return Boat()->state == FanBoatMain::kStateParked; }, 600)) << Boat()->state;
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->GetScriptStack().size() == 1 && Hero()->controlEnabled; }, 300));
    EXPECT_EQ(ToLower(Boat()->dockName), ToLower(pad));
    EXPECT_TRUE(Hero()->fields.vehicle.empty());
    EXPECT_FALSE(Hero()->TestFlags(TorvaSceneNode::kFlagHidden));
    EXPECT_LT(Flat(Hero()->GetWorldPosition(), padNode->GetWorldPosition()), 0.6f) << "ashore by " << pad;
    EXPECT_TRUE(kit.OnScreenText().empty());
  }

  GameKit kit;
};

TEST_F(KitBayouJoins, FromTheHubHeWalksToTheBogWallowAndBack) {
  Begin("crawdadjimmys");
  if (HasFatalFailure()) return;
  // West along the bank's south edge, clear of the meeting's region, out through the west way.
  ASSERT_TRUE(Walk({{1.0f, 0.0f, 0.6f}, {0.3f, 0.0f, 2.0f}, {-1.8f, 0.0f, 2.0f}},
                   [&] { return ToLower(kit.CurrentZone()) == "thebogwallow"; }));
  ArriveOnFoot("thebogwallow", "loadFromCrawdadJimmys");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Walk({{-1.8f, 0.0f, 3.0f}}, [&] { return ToLower(kit.CurrentZone()) == "crawdadjimmys"; }));
  ArriveOnFoot("crawdadjimmys", "loadFromTheBogWallow");
}

TEST_F(KitBayouJoins, HeDrivesTheBoatFromTheHubToEarthWoodAndWaterAndBackLeavingItAtEachDock) {
  Begin("crawdadjimmys");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Walk({{6.8f, 0.0f, 0.6f}}, [&] { return Flat(Hero()->GetWorldPosition(), {6.8f, 0.0f, 0.6f}) < 0.1f; }));
  Board("fanBoatDockB");
  if (HasFatalFailure()) return;
  // Each dock of the hub.
  for (const char* dock : {"fanBoatDockC", "fanBoatDockA", "fanBoatDockB"}) {
    SCOPED_TRACE(dock);
    LeaveAt(dock);
    if (HasFatalFailure()) return;
    Board(dock);
    if (HasFatalFailure()) return;
  }
  // West by water.
  ASSERT_TRUE(Drive({{3.0f, -0.05f, 6.8f}, {0.5f, -0.05f, 6.8f}, {-2.8f, -0.05f, 6.8f}},
                    [&] { return ToLower(kit.CurrentZone()) == "earthwoodandwater"; }));
  ArriveAboard("earthwoodandwater", "loadFromCrawdadJimmys");
  if (HasFatalFailure()) return;
  for (const char* dock : {"dockB", "dockA"}) {
    SCOPED_TRACE(dock);
    LeaveAt(dock);
    if (HasFatalFailure()) return;
    Board(dock);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(Drive({{1.5f, -0.05f, 6.25f}, {0.3f, -0.05f, 6.25f}, {-2.8f, -0.05f, 6.25f}},
                    [&] { return ToLower(kit.CurrentZone()) == "crawdadjimmys"; }));
  ArriveAboard("crawdadjimmys", "loadFromEarthWoodandWater");
}

}  // namespace kit_bayou_joins

namespace kit_bayou_joins {

// Loads the works itself: tests the funnel's region alone, met by walking.
TEST_F(KitBayouJoins, WalkingIntoTheGrindersFunnelFlingsHimOut) {
  Begin("sausageworks");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Walk({{6.0f, 0.0f, 0.5f}, {2.7f, 0.0f, 0.5f}, {2.7f, 0.0f, 2.65f}},
                   [&] { return kit.ScriptStack(*Hero()).back() == "taddospitfromgrinder"; }, 900))
      << "walked into the funnel at " << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().y << " "
      << Hero()->GetWorldPosition().z;
}

// Loads the zone itself: tests the outhouse's region alone, met by walking.
TEST_F(KitBayouJoins, WalkingIntoTheOpenOuthouseLocksItsDoorOpen) {
  Begin("earthwoodandwater");
  if (HasFatalFailure()) return;
  Critter* door = kit.FindCritter("doorOuthouse");
  ASSERT_NE(door, nullptr);
  auto* doorMain = dynamic_cast<BasicDoorMain*>(door->GetScript());
  ASSERT_NE(doorMain, nullptr);
  // The switch's pad, the use button: the door opens under its camera, then he has a while to
  // get in, round the big gate.
  ASSERT_TRUE(Walk({{5.0f, 0.0f, 0.3f}}, [&] { return Hero()->fields.activatorTarget == "switch_DoorOuthouse"; }, 600))
      << Hero()->fields.activatorTarget;
  ASSERT_TRUE(kit.Step(5));
  Press(kUseButton);
  ASSERT_TRUE(kit.StepUntil([&] { return doorMain->state == BasicDoorMain::kStateOpen && Hero()->controlEnabled; }, 900))
      << doorMain->state;
  ASSERT_TRUE(Walk({{3.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 2.9f}, {0.3f, 0.0f, 2.9f}}, [&] { return doorMain->locked; }, 900))
      << "walked in to " << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().y << " "
      << Hero()->GetWorldPosition().z << ", door state " << doorMain->state;
}

}  // namespace kit_bayou_joins

namespace kit_bayou_joins {

// Loads the works itself (it lies beyond earth-wood-and-water's guarded door): tests the
// way between the two alone.
TEST_F(KitBayouJoins, HeWalksFromTheSausageWorksToEarthWoodAndWaterAndBackThroughTheDoor) {
  Begin("sausageworks");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Walk({{1.0f, 0.0f, 1.2f}, {0.6f, 0.0f, 6.0f}, {-1.8f, 0.0f, 6.0f}},
                   [&] { return ToLower(kit.CurrentZone()) == "earthwoodandwater"; }));
  ArriveOnFoot("earthwoodandwater", "loadFromSausageWorks");
  if (HasFatalFailure()) return;
  // Opened by hand: the gators that keep it shut are not what this tests.
  Critter* door = kit.FindCritter("doorSausage");
  ASSERT_NE(door, nullptr);
  door->GetScript()->HandleMessage(nullptr, BasicDoorMain::kMessageSetOpen, 0);
  ASSERT_TRUE(Walk({{13.8f, 0.0f, 2.0f}}, [&] { return ToLower(kit.CurrentZone()) == "sausageworks"; }));
  ArriveOnFoot("sausageworks", "loadFromEarthWoodandWater");
}

TEST_F(KitBayouJoins, OnceTheTimberGateIsOpenHeDrivesThroughItToTheRaceCourseAndQuittingBringsHimBack) {
  Begin("crawdadjimmys");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Walk({{6.8f, 0.0f, 0.6f}}, [&] { return Flat(Hero()->GetWorldPosition(), {6.8f, 0.0f, 0.6f}) < 0.1f; }));
  Board("fanBoatDockB");
  if (HasFatalFailure()) return;
  // Shut, the gate keeps him from the course.
  const std::vector<Vector3> north = {{4.0f, -0.05f, 8.0f}, {4.0f, -0.05f, 11.0f}, {4.0f, -0.05f, 14.5f}};
  EXPECT_FALSE(Drive(north, [&] { return ToLower(kit.CurrentZone()) == "jimmysfanboat"; }, 900));
  EXPECT_LT(kit.FindCritter("fanboat")->GetWorldPosition().z, 11.8f);
  // The challenge's end sent by hand: tests the way through the gate alone.
  Critter* jimmy = kit.FindCritter("CrawdadJimmy");
  ASSERT_NE(jimmy, nullptr);
  jimmy->GetScript()->HandleMessage(nullptr, 21, 0);
  auto* gate = dynamic_cast<BasicDoorMain*>(kit.FindCritter("timbergate")->GetScript());
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return gate->state == BasicDoorMain::kStateOpen; }, 600)) << gate->state;
  ASSERT_TRUE(Drive({{4.0f, -0.05f, 10.0f}, {4.0f, -0.05f, 11.0f}, {4.0f, -0.05f, 14.5f}},
                    [&] { return ToLower(kit.CurrentZone()) == "jimmysfanboat"; }, 3000))
      << "the boat at " << kit.FindCritter("fanboat")->GetWorldPosition().x << " "
      << kit.FindCritter("fanboat")->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return Boat() != nullptr && kit.FindLocator("locator_loadFromCrawdadJimmys") != nullptr; },
                            600));
  EXPECT_EQ(ToLower(Hero()->fields.targetLocation), "loadfromcrawdadjimmys");
  EXPECT_EQ(Hero()->fields.vehicle, "fanboat");
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  // The pause page's quit, called by hand: tests the arrival back in the hub alone.
  QuitFanboatRace();
  ArriveAboard("crawdadjimmys", "loadFromJimmysFanboat");
}

}  // namespace kit_bayou_joins

namespace kit_bayou_joins {

// Loads each zone itself: tests the arrival's view alone. His camera looks out ahead, not
// down at the ground under him, and toward what the zone is about.
TEST_F(KitBayouJoins, EachZoneIsEnteredLookingTheWayOn) {
  struct Case {
    const char* zone;
    const char* goal;
  };
  for (const Case& c : {Case{"crawdadjimmys", "CrawdadJimmy"}, Case{"thebogwallow", "traponion"},
                        Case{"sausageworks", "sausagemaker"}, Case{"hurricanehannah", "hannah"}}) {
    SCOPED_TRACE(c.zone);
    kit.Shutdown();
    Begin(c.zone);
    if (HasFatalFailure()) return;
    TorvaCamera* camera = kit.CurrentCamera();
    ASSERT_NE(camera, nullptr);
    const Vector3 ahead = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_GT(ahead.y, -0.4f) << "looks down at the ground";
    Critter* goal = kit.FindCritter(c.goal);
    ASSERT_NE(goal, nullptr);
    const Vector3 to = goal->GetWorldPosition() - camera->GetWorldPosition();
    const float flat = std::hypot(ahead.x, ahead.z) * std::hypot(to.x, to.z);
    EXPECT_GT((ahead.x * to.x + ahead.z * to.z) / flat, 0.8f) << "looks away from " << c.goal;
  }
}

}  // namespace kit_bayou_joins

namespace kit_bayou_joins {

TEST_F(KitBayouJoins, PastTheGrateHeComesIntoTheHurricaneAndAfterTheFightWalksOnToTheCarnival) {
  Begin("crawdadjimmys");
  if (HasFatalFailure()) return;
  // Before the plan the grate keeps him in.
  EXPECT_FALSE(Walk({{6.0f, 0.0f, 0.6f}, {7.0f, 0.0f, 2.0f}, {9.8f, 0.0f, 2.0f}},
                    [&] { return ToLower(kit.CurrentZone()) != "crawdadjimmys"; }, 400));
  EXPECT_LT(Hero()->GetWorldPosition().x, 7.95f);
  // The evil plan's end sent by hand (it removes the grate and sends him on): tests the ways
  // between the two zones alone.
  Critter* jimmy = kit.FindCritter("CrawdadJimmy");
  ASSERT_NE(jimmy, nullptr);
  jimmy->GetScript()->HandleMessage(nullptr, 22, 0);
  ASSERT_TRUE(kit.StepUntil([&] { return ToLower(kit.CurrentZone()) == "hurricanehannah"; }, 900));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") != nullptr; }, 600));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") == nullptr; }, 1800));
  EXPECT_EQ(ToLower(Hero()->fields.targetLocation), "loadfromcrawdadjimmys");
  // The fight's end sent by hand: the entrance wall falls.
  Critter* hannah = kit.FindCritter("hannah");
  ASSERT_NE(hannah, nullptr);
  hannah->GetScript()->HandleMessage(nullptr, 30, 0);
  auto* wall = dynamic_cast<BasicDoorMain*>(kit.FindCritter("entrancewall")->GetScript());
  ASSERT_NE(wall, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return wall->state == BasicDoorMain::kStateOpen; }, 600)) << wall->state;
  ASSERT_TRUE(kit.StepUntil([&] { return Hero()->controlEnabled; }, 600));
  ASSERT_TRUE(Walk({{0.0f, 0.0f, 5.5f}, {0.0f, 0.0f, 7.9f}}, [&] { return ToLower(kit.CurrentZone()) == "midway"; }, 1800))
      << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().z;
  // The bayou's end: on to the carnival's midway, where its entrance scene meets him.
  EXPECT_EQ(ToLower(Hero()->fields.targetLocation), "loadfromhurricanehannah");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
}

}  // namespace kit_bayou_joins

namespace kit_bayou_joins {

// Loads earth-wood-and-water itself: tests the way by water to the ship and back alone.
TEST_F(KitBayouJoins, HeDrivesFromEarthWoodAndWaterThroughABoatGateToTheShipLeavesTheBoatThereAndComesBack) {
  Begin("earthwoodandwater");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Walk({{2.2f, 0.0f, 1.0f}}, [&] { return Flat(Hero()->GetWorldPosition(), {2.2f, 0.0f, 1.0f}) < 0.1f; }));
  Board("dockA");
  if (HasFatalFailure()) return;
  // Into gate C's switch post: the gate sinks for a while; through the gap and north.
  auto* gate = dynamic_cast<BasicDoorMain*>(kit.FindCritter("boatgateC")->GetScript());
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(Drive({{5.1f, -0.05f, 7.0f}, {5.1f, -0.05f, 8.8f}}, [&] { return gate->state != BasicDoorMain::kStateClosed; }))
      << kit.FindCritter("fanboat")->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return gate->state == BasicDoorMain::kStateOpen && Hero()->controlEnabled; }, 600));
  ASSERT_TRUE(Drive({{6.0f, -0.05f, 8.0f}, {6.0f, -0.05f, 10.5f}, {6.0f, -0.05f, 16.6f}},
                    [&] { return ToLower(kit.CurrentZone()) == "pellardsship"; }))
      << kit.FindCritter("fanboat")->GetWorldPosition().x << " " << kit.FindCritter("fanboat")->GetWorldPosition().z;
  ArriveAboard("pellardsship", "loadFromEarthWoodandWater");
  if (HasFatalFailure()) return;
  LeaveAt("shipDock");
  if (HasFatalFailure()) return;
  Board("shipDock");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Drive({{4.0f, -0.05f, 8.0f}, {4.0f, -0.05f, 12.6f}}, [&] { return ToLower(kit.CurrentZone()) == "earthwoodandwater"; }));
  ArriveAboard("earthwoodandwater", "loadFromPellardsShip");
}

}  // namespace kit_bayou_joins
