/*
 * Checks the scripts of the robot's regions and of its elevator camera by calling their enter,
 * exit and animation-end handlers directly, with no frames run in between. Recording targets stand
 * in for the robot's midriff and legs and log each message as sender name and number, so a test
 * compares whole logs to prove both what was sent and that nothing else was. The last two tests
 * take away the parts, the hero camera or the region itself, and the scripts must carry on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BumperTestSupport.h"
#include "levels/carnival/bumpoff/AssDoorRegionMain.h"
#include "levels/carnival/bumpoff/Camera_elevatorMain.h"
#include "levels/carnival/bumpoff/OnBotRegionMain.h"
#include "scene/RegionTrigger.h"

namespace {

using switch_test::RecordingTarget;

class RobotRegions : public bumper_test::BumperFixture {
 protected:
  // A region node named as the zone data names it, with the script of the class by name.
  template <class Script>
  Script* MakeRegion(const std::string& name, const char* className) {
    // The cast at the end gives null when the class name did not yield a Script, which is why
    // callers assert the result before using it.
    auto* region = new RegionTrigger();
    region->SetName(name);
    Scene().AddNode(region, 0);
    region->AttachScriptByName(className);
    return dynamic_cast<Script*>(region->GetScript());
  }

  // The robot's parts, recording what they are told.
  void MakeRobot() {
    midriff = Make<RecordingTarget>("vexmobotmidriff");
    legs = Make<RecordingTarget>("vexmobotlegs");
  }

  // Null until a test makes the parts; one test leaves them out on purpose.
  RecordingTarget* midriff = nullptr;
  RecordingTarget* legs = nullptr;
};

TEST_F(RobotRegions, TheHeroOnTheRobotStartsAndStopsTheMidriff) {
  MakeRobot();
  auto* onBot = MakeRegion<OnBotRegionMain>("onbot", "OnBotRegionMain");
  ASSERT_NE(onBot, nullptr);
  // Neither another critter nor a null node may count as the hero, so the log stays empty until he
  // enters.
  auto* other = Make<CritterMain>("bumpercar");
  onBot->OnEnter(other->GetNode());
  onBot->OnExit(other->GetNode());
  onBot->OnEnter(nullptr);
  EXPECT_TRUE(midriff->log.empty());
  onBot->OnEnter(hero);
  onBot->OnExit(hero);
  EXPECT_EQ(midriff->log, (std::vector<std::string>{"onbot 20", "onbot 21"}));
  EXPECT_TRUE(legs->log.empty());
}

TEST_F(RobotRegions, TheFootDoorRegionStartsSwitchedOffAndTheHeroLeavingItRidesUp) {
  MakeRobot();
  auto* door = MakeRegion<AssDoorRegionMain>("assdoor", "AssDoorRegionMain");
  ASSERT_NE(door, nullptr);
  auto* region = dynamic_cast<RegionTrigger*>(door->GetNode());
  EXPECT_FALSE(region->IsEnabled());
  door->OnExit(legs->GetNode());
  EXPECT_TRUE(legs->log.empty());
  // The hero stands in the foot facing +x: the camera goes behind his front (argument 0).
  hero->SetWorldPosition(Vector3(2.0f, 0.0f, 3.0f));
  hero->SetRotationFromDirection(Vector3(1.0f, 0.0f, 0.0f));
  // Set to a nonzero value so that the 0 expected below shows the exit cleared it.
  heroCamera->turnTimeLeft = 1.0f;
  door->OnExit(hero);
  EXPECT_EQ(legs->log, std::vector<std::string>{"assdoor 21"});
  EXPECT_TRUE(midriff->log.empty());
  EXPECT_EQ(heroCamera->turnTimeLeft, 0.0f);
  EXPECT_GT(heroCamera->GetWorldPosition().x, 2.0f);
}

TEST_F(RobotRegions, TheElevatorCamerasEndPutsTheHeroOnTop) {
  MakeRobot();
  auto* camera = new GameCam();
  camera->SetName("camera_elevator");
  Scene().AddNode(camera, 0);
  camera->AttachScriptByName("Camera_elevatorMain");
  auto* script = dynamic_cast<Camera_elevatorMain*>(camera->GetScript());
  ASSERT_NE(script, nullptr);
  script->OnAnimationFinished();
  EXPECT_EQ(legs->log, std::vector<std::string>{"camera_elevator 23"});
}

TEST_F(RobotRegions, MissingPartsAndHeroCameraAreSkipped) {
  RemoveHeroCamera();
  auto* onBot = MakeRegion<OnBotRegionMain>("onbot", "OnBotRegionMain");
  auto* door = MakeRegion<AssDoorRegionMain>("assdoor", "AssDoorRegionMain");
  auto* camera = new GameCam();
  Scene().AddNode(camera, 0);
  auto* elevator = new Camera_elevatorMain(camera);
  camera->AttachScript(elevator);
  // These four calls have no expectations of their own: getting through them without a crash is
  // the check.
  onBot->OnEnter(hero);
  onBot->OnExit(hero);
  door->OnExit(hero);
  elevator->OnAnimationFinished();
  // With the legs there but no hero camera, the legs still hear of the ride.
  legs = Make<RecordingTarget>("vexmobotlegs");
  // The legs were made after the door script, so it cannot have settled on its target at creation.
  // The single entry also shows that the earlier exit was dropped, not kept for later.
  door->OnExit(hero);
  EXPECT_EQ(legs->log, std::vector<std::string>{"assdoor 21"});
}

TEST_F(RobotRegions, TheFootDoorScriptOnAPlainNodeSwitchesNothingOff) {
  // This node is no RegionTrigger, so the script has no region to disable and must still be
  // created.
  auto* node = Make<CritterMain>("notaregion")->GetNode();
  auto* script = ScriptManager::Instance().CreateScript("AssDoorRegionMain", node);
  ASSERT_NE(script, nullptr);
  EXPECT_NE(dynamic_cast<AssDoorRegionMain*>(script), nullptr);
  script->Kill();
}

}  // namespace
