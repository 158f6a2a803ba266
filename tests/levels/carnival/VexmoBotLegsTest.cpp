/*
 * Sends the legs script messages, animation events and collision reports, then checks its state,
 * the camera, the hero and the log of delivered messages. MakeRobot has to run before Bone,
 * Scripts or RunClip, because they use the legs pointer unchecked; ShadowHidden also needs the
 * other parts. Clips end only as Run moves time on, so a test that expects the state after a clip
 * calls RunClip first. The table tests reuse one robot for their rows and have to allow for what
 * an earlier row left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels/carnival/VexmoBotTestSupport.h"
#include "objects/HitInfo.h"
#include "player/TaddoFlat.h"
#include "world/collision/CollisionHit.h"

namespace {

using vexmobot_test::RobotDistance;

// Offsets are in model space. With the legs at z 24 and unturned, toeLeft stands at (-3, 0, 26)
// and taddo_butt_spawn at (0, 10, 22); the positions expected below are worked out from these.
const vexmobot_test::BoneList kRobotLegBones = {{"toeLeft", {-3.0f, 0.0f, 2.0f}},
                                           {"toeRight", {3.0f, 0.0f, 2.0f}},
                                           {"taddo_butt_spawn", {0.0f, 10.0f, -2.0f}}};

class VexmoBotLegsTest : public vexmobot_test::RobotFixture {
 protected:
  // Without the parts there is no midriff, head, shadow, control room, door or region, so the legs
  // have to get through their states with nobody to tell. AddRegion leaves the region off, which
  // lets a test see the legs switch it on.
  void MakeRobot(bool withParts) {
    legs = MakePart<VexmoBotLegsMain>("vexmobotlegs", kRobotLegBones, {0.0f, 0.0f, 24.0f});
    if (withParts) {
      midriff = MakePart<VexmoBotMidriffMain>("vexmobotmidriff", {}, {0.0f, 10.0f, 24.0f});
      head = MakePart<VexmoBotHeadMain>("vexmobothead", {}, {0.0f, 16.0f, 24.0f});
      shadow = MakePart<CritterMain>("vexmoBotShadow", {}, {0.0f, 0.0f, 24.0f});
      controlRoom = Make<switch_test::RecordingTarget>("controlroom");
      door = Make<switch_test::RecordingTarget>("DoorExitBumpoff");
      AddRegion("assdoor");
    }
  }
  std::vector<TorvaScript*> Scripts() const {
    std::vector<TorvaScript*> scripts = {legs};
    for (TorvaScript* s : std::vector<TorvaScript*>{midriff, head, shadow}) {
      if (s != nullptr) scripts.push_back(s);
    }
    return scripts;
  }
  // Frames until the legs' reaction clip has ended.
  void RunClip() { Run(vexmobot_test::kRobotClipSeconds + 0.1f, Scripts()); }
  int32_t Bone(const char* name) const {
    return dynamic_cast<GatorNode*>(legs->GetNode())->GetModel()->FindBone(name);
  }
  // One row of a table: the legs alone, the hero on foot with his own script, no car.
  void SetUpCase() {
    if (legs == nullptr) MakeRobot(false);
    // The robot outlives a row, and so do its toe marks. The row after "riding" expects no strike
    // from an unmarked toe; the mark that "riding" left on toeRight would make it strike.
    for (auto& [bone, down] : legs->toeDown) down = false;
    hero->PopScriptsToBase();
    hero->SetVehicleName("");
    RestorePlayerCamera(0.0f);
    log.clear();
  }
  void TearDownCase() {
    manager.RemoveCritter("bumpercar");
    manager.RemoveCritter("visitor");
    hero->PopScriptsToBase();
    hero->SetVehicleName("");
    hero->hitTimer = 0.0f;
    Frame({});
  }
  bool ShadowHidden() const { return shadow->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden); }

  VexmoBotLegsMain* legs = nullptr;
  VexmoBotMidriffMain* midriff = nullptr;
  VexmoBotHeadMain* head = nullptr;
  CritterMain* shadow = nullptr;
  switch_test::RecordingTarget* controlRoom = nullptr;
  switch_test::RecordingTarget* door = nullptr;
};

// The legs take two hits with a reaction each and fall to the third. Hits 1 and 2 go from damaged
// back to attacking; hit 3 goes through destroyed and door opening to defeated, with one clip
// between the states.
TEST_F(VexmoBotLegsTest, ThreeTargetHitsDamageTwiceThenDestroyTheLegsAndOpenTheWayIntoTheElevator) {
  MakeRobot(true);
  EXPECT_EQ(legs->attackClips.size(), 2u);
  legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessagePreludeOver, 0);
  EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateAttacking);
  EXPECT_FALSE(ShadowHidden());
  EXPECT_TRUE(shadow->GetNode()->TestFlags(VexmoBotLegsMain::kShadowFlags));

  struct Step {
    int32_t state;
    const char* camera;
  };
  const Step damage[] = {{VexmoBotLegsMain::kStateDamaged, "camera_vexmodamagea"},
                         {VexmoBotLegsMain::kStateDamaged, "camera_vexmodamageb"}};
  for (const Step& step : damage) {
    SCOPED_TRACE(step.camera);
    const size_t reactions = Count("vexmobotlegs > controlroom 20");
    legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessageTargetStruck, 0);
    EXPECT_EQ(legs->state, step.state);
    EXPECT_EQ(ToLower(CurrentCamera()), step.camera);
    EXPECT_FALSE(hero->controlEnabled);
    EXPECT_TRUE(ShadowHidden());
    EXPECT_EQ(SoundsOn(legs->GetNode()).back(), "kbc_vexmobotdamage");
    // Runs 0.5 + 0.1 = 0.6 seconds, just past the 0.5 second clip, so the state that follows the
    // clip has been reached.
    RunClip();
    EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateAttacking);
    EXPECT_EQ(ToLower(CurrentCamera()), "taddocam");
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_EQ(Count("vexmobotlegs > controlroom 20"), reactions + 1);
  }

  legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessageTargetStruck, 0);
  EXPECT_EQ(legs->hitCount, 3);
  EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateDestroyed);
  EXPECT_EQ(ToLower(CurrentCamera()), "camera_legsdie");
  EXPECT_FALSE(hero->controlEnabled);
  // Two clips follow the last hit. The first ends the death and the door gets its message, with
  // the region still off; once the second has ended, the region is on and the hero has his
  // controls back.
  RunClip();
  EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateDoorOpening);
  EXPECT_EQ(ToLower(CurrentCamera()), "camera_vexmofootdoor");
  EXPECT_EQ(door->log, std::vector<std::string>{"activate"});
  EXPECT_FALSE(RegionOn("assdoor"));
  RunClip();
  EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateDefeated);
  EXPECT_TRUE(RegionOn("assdoor"));
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(ToLower(CurrentCamera()), "taddocam");
  EXPECT_FALSE(ShadowHidden());
  // The death is no damage reaction: the control room heard two.
  EXPECT_EQ(Count("vexmobotlegs > controlroom 20"), 2u);
}

TEST_F(VexmoBotLegsTest, TheThirdHitDuringAReactionDestroysAtOnceAlsoWithoutTheOtherParts) {
  // The order matters: the legs alone must come first, while the scene has no shadow, door or
  // region. After a whole robot they would find those still there.
  for (const bool withParts : {false, true}) {
    SCOPED_TRACE(withParts ? "whole robot" : "legs alone");
    if (legs != nullptr) {
      manager.RemoveCritter("vexmobotlegs");
      Frame({});
    }
    MakeRobot(withParts);
    legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessagePreludeOver, 0);
    legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessageTargetStruck, 0);
    RunClip();
    // No clip is run after this hit, so the next one lands in the middle of the reaction and has
    // to destroy the legs without waiting for the clip to end.
    legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessageTargetStruck, 0);
    EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateDamaged);
    legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessageTargetStruck, 0);
    EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateDestroyed);
    RunClip();
    RunClip();
    EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateDefeated);
    // Without the parts the region was not created, and RegionOn gives false for a name it cannot
    // find.
    EXPECT_EQ(RegionOn("assdoor"), withParts);
  }
}

TEST_F(VexmoBotLegsTest, AStompShakesTheCameraByTheDistanceToTheHeroOrHisCar) {
  MakeRobot(true);
  const Vector3 toe = Vector3{-3.0f, 0.0f, 26.0f};
  struct Case {
    float distance;
    bool riding;
    float magnitude;  // 0: no shake
  };
  // The magnitude falls evenly from 2 at the toe to 0 at a distance of 12, that is 2 - distance /
  // 6: at 6 it is 1, at 9 it is 0.5. The riding rows come last because nothing in this test takes
  // the vehicle name off the hero again.
  const Case cases[] = {{6.0f, false, 1.0f}, {0.0f, false, 2.0f}, {9.0f, false, 0.5f},
                        {12.0f, false, 0.0f}, {20.0f, false, 0.0f}, {6.0f, true, 1.0f}, {12.0f, true, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance << (c.riding ? " riding" : " on foot"));
    heroCamera->shakeMagnitude = 0.0f;
    const Vector3 at = toe + Vector3{c.distance, 0.0f, 0.0f};
    if (c.riding) {
      // The car counts, not the hero far away.
      hero->SetPosition(Vector3{-100.0f, 0.0f, 0.0f});
      if (manager.FindCritter("bumpercar") == nullptr) SeatHeroIn("bumpercar", at);
      manager.FindCritter("bumpercar")->SetPosition(at);
    } else {
      hero->SetPosition(at);
    }
    legs->OnAnimationEvent("trigger_stomp", 1.0f, 0.0f, Bone("toeLeft"));
    EXPECT_NEAR(heroCamera->shakeMagnitude, c.magnitude, 1e-5f);
  }
  // An event going back to 0 stamps nothing.
  heroCamera->shakeMagnitude = 0.0f;
  legs->OnAnimationEvent("trigger_stomp", 0.0f, 1.0f, Bone("toeLeft"));
  EXPECT_EQ(heroCamera->shakeMagnitude, 0.0f);
}

TEST_F(VexmoBotLegsTest, OnlyAToeComingDownFlattensTheHeroOrHitsHisCar) {
  struct Case {
    const char* name;
    // Containing the 1 bit is not enough: 0x101 has it as well and is still expected to miss.
    uint32_t flags;
    bool markDown;    // the toe's last "trigger_comingdown" was 1
    bool markUpAfter; // ...then back to 0
    float hitTimer;
    bool riding;
    bool otherMover;
    bool struck;
  };
  // Each row that expects no strike differs from "on foot" in one respect, so a failure points to
  // the condition that broke.
  const Case cases[] = {
      {"on foot", 1, true, false, 0.0f, false, false, true},
      {"riding", 1, true, false, 0.0f, true, false, true},
      {"toe not coming down", 1, false, false, 0.0f, false, false, false},
      {"toe back up", 1, true, true, 0.0f, false, false, false},
      {"other surface flag", 0x101, true, false, 0.0f, false, false, false},
      {"hit timer running", 1, true, false, 0.5f, false, false, false},
      {"someone else", 1, true, false, 0.0f, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpCase();
    switch_test::RecordingTarget* car = c.riding ? SeatHeroIn("bumpercar", {0.0f, 0.0f, 20.0f}) : nullptr;
    auto* other = Make<switch_test::RecordingTarget>("visitor");
    hero->hitTimer = c.hitTimer;
    hero->health = 3;
    const int32_t toe = Bone("toeRight");
    if (c.markDown) legs->OnAnimationEvent("trigger_comingdown", 1.0f, 0.0f, toe);
    if (c.markUpAfter) legs->OnAnimationEvent("trigger_comingdown", 0.0f, 1.0f, toe);
    CollisionHit hit;
    hit.flags = c.flags;
    hit.bone = static_cast<uint8_t>(toe);
    TorvaSceneNode* mover = c.otherMover ? other->GetNode() : c.riding ? car->GetNode() : hero;
    legs->OnCollidedBy(0, mover, &hit);
    if (!c.struck) {
      EXPECT_EQ(HeroTop(), "") << "the hero's own script stays on top";
      EXPECT_EQ(hero->health, 3);
      EXPECT_FALSE(Logged("vexmobotlegs > taddo 0"));
      if (car != nullptr) {
        EXPECT_TRUE(car->log.empty());
      }
    } else if (c.riding) {
      // In a car the blow goes to the car as message 0; the hero keeps his 3 health and his own
      // script.
      EXPECT_EQ(car->log, std::vector<std::string>{"vexmobotlegs 0"});
      EXPECT_EQ(hero->health, 3);
      EXPECT_EQ(HeroTop(), "");
    } else {
      EXPECT_EQ(hero->health, 1);
      EXPECT_EQ(HeroTop(), "taddoflat");
      EXPECT_EQ(ToLower(CurrentCamera()), "camera_legsdie");
      // The whole log is compared, so the order 26, 0, 20 counts and any further message would
      // fail the row.
      const std::vector<std::string> expected = {"vexmobotlegs > taddo 26", "vexmobotlegs > taddo 0",
                                                 "vexmobotlegs > taddo 20"};
      EXPECT_EQ(log, expected);
    }
    TearDownCase();
  }
}

// OnCollision has to strike under the same rule as OnCollidedBy, so that the outcome does not
// depend on which of the two reports the contact.
TEST_F(VexmoBotLegsTest, TheCollisionReportTakesTheSameWayAsBeingCollidedWith) {
  MakeRobot(false);
  legs->OnAnimationEvent("trigger_comingdown", 1.0f, 0.0f, Bone("toeLeft"));
  CollisionHit hit;
  hit.flags = 1;
  hit.bone = static_cast<uint8_t>(Bone("toeLeft"));
  legs->OnCollision(0, hero, &hit);
  EXPECT_EQ(HeroTop(), "taddoflat");
  // A bone that is no toe never strikes.
  hero->PopScriptsToBase();
  hero->health = 3;
  // toeLeft is still marked as coming down, so the bone alone makes the difference.
  hit.bone = static_cast<uint8_t>(Bone("taddo_butt_spawn"));
  legs->OnCollision(0, hero, &hit);
  EXPECT_EQ(hero->health, 3);
}

TEST_F(VexmoBotLegsTest, TheElevatorHidesTheHeroAndBringsHimOutAtTheButtBoneOnTopOfTheRobot) {
  // The legs face -z: turned half round.
  legs = MakePart<VexmoBotLegsMain>("vexmobotlegs", kRobotLegBones, {0.0f, 0.0f, 24.0f},
                                    Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, 3.14159265f));
  AddRegion("assdoor");
  hero->SetPosition({0.0f, 0.0f, 20.0f});
  legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessageElevator, 0);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(ToLower(CurrentCamera()), "camera_elevator");

  legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessageElevatorArrived, 0);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(ToLower(CurrentCamera()), "taddocam");
  // The half turn about y takes the bone's offset (0, 10, -2) to (0, 10, 2), and 24 + 2 gives z
  // 26; unturned it would be 22. The tolerance below allows for the rounded pi.
  const Vector3 expected{0.0f, 10.0f, 26.0f};
  EXPECT_LT(RobotDistance(legs->buttSpawnPosition, expected), 1e-3f);
  EXPECT_LT(RobotDistance(hero->GetWorldPosition(), expected), 1e-3f);
  // He faces the way the legs do.
  const Vector3 facing = hero->GetWorldRotation().Rotate({0.0f, 0.0f, 1.0f});
  EXPECT_LT(RobotDistance(facing, {0.0f, 0.0f, -1.0f}), 1e-3f);
}

TEST_F(VexmoBotLegsTest, ZoneLoadedStartsOverUnlessTheLegsWereBeatenInThisLoad) {
  // Nothing is saved: a fresh robot after a reload waits for the prelude again.
  MakeRobot(true);
  legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessagePreludeOver, 0);
  legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateInactive);
  EXPECT_LT(RobotDistance(legs->buttSpawnPosition, {0.0f, 10.0f, 22.0f}), 1e-3f);

  // Beaten in this load: the zone-loaded message keeps them beaten, the elevator open.
  legs->SetState(VexmoBotLegsMain::kStateDefeated);
  // Switched off by hand, so that finding it on afterwards shows that the message did it.
  engine->GetRegionManager()->FindRegion("assdoor")->SetEnabled(false);
  legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateDefeated);
  EXPECT_TRUE(RegionOn("assdoor"));
}

// The messages go to the legs alone, which have to pass them on: the shadow's animation speed
// drops to 0 and comes back to 1.
TEST_F(VexmoBotLegsTest, PauseAndResumeStopAndRestartTheShadow) {
  MakeRobot(true);
  legs->HandleMessage(nullptr, VexmoBotLegsMain::kMessagePreludeOver, 0);
  auto* shadowNode = dynamic_cast<GatorNode*>(shadow->GetNode());
  legs->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_EQ(shadowNode->GetAnimationSpeed(), 0.0f);
  legs->HandleMessage(nullptr, CritterMain::kMessageResume, 0);
  EXPECT_EQ(shadowNode->GetAnimationSpeed(), 1.0f);
}

}  // namespace
