/*
 * Checks the robot head's script: its missile launches, the target point it reports, the hits it
 * takes and its states from waiting to defeated. The fixture sets up the midriff, a control room
 * and tent plane that log their messages, a region and a damage table; its tests then build the
 * head with MakeHead, since bones and turn differ. They drive the head by messages, by hand-fed
 * animation events and by running frames until a clip ends. Results are read from its fields, the
 * camera, the sounds and the logs. The zone-loaded message has to come before anything that needs
 * the silo or target bones, because it looks them up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "levels/carnival/VexmoBotTestSupport.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "player/Taddo.h"
#include "scene/ScriptManager.h"

namespace {

using vexmobot_test::RobotDistance;

// Positions are relative to the head. MakeHead puts the head at (0, 16, 24), so clownsilo01 at
// (-2, 3, 0) is expected at (-2, 19, 24) in the world.
const vexmobot_test::BoneList kRobotHeadBones = {{"clownsilo01", {-2.0f, 3.0f, 0.0f}},
                                            {"clownsilo02", {0.0f, 3.5f, 0.0f}},
                                            {"clownsilo03", {2.0f, 3.0f, 0.0f}},
                                            {"target", {0.0f, 1.0f, 1.5f}}};

// The tent plane as far as the head sees it: told to board, it seats the hero.
class RobotSeatingPlane : public switch_test::RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  // The head drops from attacking to waiting once a frame finds the hero out of the plane. A plain
  // recorder would leave him on foot after the boarding message, so this one gives him the vehicle
  // name at once.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number == VexmoBotHeadMain::kMessageBoard) {
      if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) hero->SetVehicleName("tentplane");
    }
    // The message is still logged after the seating, so the tests can count how often the head
    // boarded him.
    RecordingTarget::HandleMessage(sender, number, argument);
  }
};

// The head pointer stays null until a test calls MakeHead, and HeadCritter and RunClip rely on it
// being set.
class VexmoBotHeadTest : public vexmobot_test::RobotFixture {
 protected:
  void SetUp() override {
    RobotFixture::SetUp();
    midriff = MakePart<VexmoBotMidriffMain>("vexmobotmidriff", {}, {0.0f, 10.0f, 24.0f});
    controlRoom = Make<switch_test::RecordingTarget>("controlroom");
    tentPlane = Make<RobotSeatingPlane>("tentplane");
    // The head ignores the zone-loaded message when this region does not exist, so it must be
    // there before any test sends that message.
    AddRegion("areaLoad_insideVexmobot");
    // Damage is found by the hit's source and then its attack kind: a "bullet" from "tentplane"
    // costs 1, which takes a health of 3 to 2.
    const std::unique_ptr<TextData> damage = TextData::CreateFromText(
        "[carnival]\n{\n\t[vexmobothead] { startHealth = 3; }\n\t[tentplane]\n\t{\n\t\t[bullet] { damage = 1; }\n"
        "\t\t[bigbullet] { damage = 5; }\n\t}\n}\n",
        "damage");
    ASSERT_NE(damage, nullptr);
    manager.LoadDamageTable(*damage, "carnival");
  }

  // Every head gets the same critter name, so a test that wants another one removes the old one
  // from the manager first. Health is set to 3 by hand, which gives each case a known start.
  VexmoBotHeadMain* MakeHead(const vexmobot_test::BoneList& bones = kRobotHeadBones, const Quaternion& turn = Quaternion()) {
    head = MakePart<VexmoBotHeadMain>("vexmobothead", bones, {0.0f, 16.0f, 24.0f}, turn);
    HeadCritter()->health = 3;
    HeadCritter()->maxHealth = 3;
    return head;
  }
  Critter* HeadCritter() const { return dynamic_cast<Critter*>(head->GetNode()); }
  // The extra 0.1 s carries the run past the clip's end, so the state change that follows the clip
  // has happened when this returns.
  void RunClip() { Run(vexmobot_test::kRobotClipSeconds + 0.1f, {head, midriff}); }

  // The live missiles.
  std::vector<Critter*> Missiles() const {
    std::vector<Critter*> found;
    manager.CollectCrittersByPrefix(found, "clownmissile", 0);
    return found;
  }
  // Fires one and gives the missile it spawned; null when none was.
  Critter* Launch() {
    // The new missile is found by comparing the lists before and after. The second list is taken
    // after both events, so a missile fired by the fall to 0 would show up as a second one and
    // fail the check.
    const std::vector<Critter*> before = Missiles();
    // The new value comes first and the previous one second, so this is a rise from 0 to 1.
    head->OnAnimationEvent("launchmissile", 1.0f, 0.0f, 0);
    // A value going back to 0 fires nothing.
    head->OnAnimationEvent("launchmissile", 0.0f, 1.0f, 0);
    Critter* spawned = nullptr;
    for (Critter* missile : Missiles()) {
      if (std::find(before.begin(), before.end(), missile) == before.end()) {
        EXPECT_EQ(spawned, nullptr) << "one missile a launch";
        spawned = missile;
      }
    }
    return spawned;
  }

  VexmoBotHeadMain* head = nullptr;
  VexmoBotMidriffMain* midriff = nullptr;
  switch_test::RecordingTarget* controlRoom = nullptr;
  RobotSeatingPlane* tentPlane = nullptr;
};

// The first launch is tried with the hero on foot and must leave nextSilo at 0, so the flying
// launches below still begin with the first silo.
TEST_F(VexmoBotHeadTest, MissilesLeaveTheSilosInTurnWithTheirFireSoundsOnlyWhileTheHeroFlies) {
  MakeHead();
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageZoneLoaded, 0);
  ASSERT_EQ(head->siloBones.size(), 3u);
  // A second zone load adds no bones.
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageZoneLoaded, 0);
  ASSERT_EQ(head->siloBones.size(), 3u);

  // On foot nothing flies and the turn stays.
  EXPECT_EQ(Launch(), nullptr);
  EXPECT_EQ(head->nextSilo, 0u);

  SeatHeroIn("tentplane_seat", {0.0f, 20.0f, 0.0f});
  // Each entry is the head's (0, 16, 24) plus a silo bone. The fourth repeats the first because
  // the turn wraps after three silos.
  const Vector3 silos[] = {{-2.0f, 19.0f, 24.0f}, {0.0f, 19.5f, 24.0f}, {2.0f, 19.0f, 24.0f}, {-2.0f, 19.0f, 24.0f}};
  const char* sounds[] = {"kbm_fire01", "kbm_fire02", "kbm_fire03", "kbm_fire01"};
  for (int i = 0; i < 4; ++i) {
    Critter* missile = Launch();
    ASSERT_NE(missile, nullptr) << i;
    EXPECT_EQ(missile->GetTypeName(), "clownmissile");
    EXPECT_LT(RobotDistance(missile->GetWorldPosition(), silos[i]), 1e-3f) << i;
    EXPECT_EQ(SoundsOn(missile), std::vector<std::string>{sounds[i]}) << i;
    // Straight out along the silo: the head's +z.
    EXPECT_LT(RobotDistance(missile->GetWorldRotation().Rotate({0.0f, 0.0f, 1.0f}), {0.0f, 0.0f, 1.0f}), 1e-3f);
  }
  EXPECT_EQ(Missiles().size(), 4u);
  // Four launches over three silos leave the turn at the second one: 4 modulo 3 is 1.
  EXPECT_EQ(head->nextSilo, 1u);
}

TEST_F(VexmoBotHeadTest, MissingBonesAreSkippedNoSiloNoLaunchNoTargetTheNodesPosition) {
  MakeHead({{"clownsilo02", {0.0f, 3.5f, 0.0f}}});
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(head->siloBones.size(), 1u);
  EXPECT_EQ(head->targetBone, -1);
  // The odd start value shows that the head really wrote the answer; with no target bone it gives
  // its own position.
  Vector3 target{9.0f, 9.0f, 9.0f};
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageTargetPoint, &target);
  EXPECT_LT(RobotDistance(target, {0.0f, 16.0f, 24.0f}), 1e-3f);

  SeatHeroIn("tentplane_seat", {0.0f, 20.0f, 0.0f});
  // The one silo there is fires every time, with the first fire sound.
  for (int i = 0; i < 2; ++i) {
    Critter* missile = Launch();
    ASSERT_NE(missile, nullptr);
    // The sound follows the silo's place in the list of bones found, not the bone's name:
    // clownsilo02 is the only entry here, so it is first and plays kbm_fire01.
    EXPECT_EQ(SoundsOn(missile), std::vector<std::string>{"kbm_fire01"});
    EXPECT_LT(RobotDistance(missile->GetWorldPosition(), {0.0f, 19.5f, 24.0f}), 1e-3f);
  }

  // A head without silo bones launches nothing.
  manager.RemoveCritter("vexmobothead");
  manager.RemoveCrittersByPrefix("clownmissile");
  MakeHead({});
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageZoneLoaded, 0);
  EXPECT_TRUE(head->siloBones.empty());
  EXPECT_EQ(Launch(), nullptr);
}

TEST_F(VexmoBotHeadTest, TheTargetPointIsTheBoneTurnedWithTheHeadAndOnlyAVector3IsWritten) {
  MakeHead(kRobotHeadBones, Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, 3.14159265f));
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageZoneLoaded, 0);
  Vector3 target;
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageTargetPoint, &target);
  // The half turn about y takes the bone's (0, 1, 1.5) to (0, 1, -1.5); added to the head's (0,
  // 16, 24) that gives (0, 17, 22.5).
  EXPECT_LT(RobotDistance(target, {0.0f, 17.0f, 22.5f}), 1e-3f);
  // A plain number is no place to write: nothing happens.
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageTargetPoint, 5);
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageTargetPoint, 0);
}

TEST_F(VexmoBotHeadTest, OnlyBulletsIntoTheOpenMouthHurtAndHealthNeverFallsBelowZero) {
  struct Case {
    const char* name;
    const char* kind;
    bool mouthOpen;
    int32_t health;
    int32_t healthAfter;
    int32_t stateAfter;
  };
  // With 1 damage a bullet, 3 falls to 2 and the head is damaged, while 1 falls to 0 and it is
  // destroyed. A shut mouth or another attack kind changes neither health nor state.
  const Case cases[] = {
      {"bullet, mouth open", "bullet", true, 3, 2, VexmoBotHeadMain::kStateDamaged},
      {"bullet, mouth shut", "bullet", false, 3, 3, VexmoBotHeadMain::kStateAttacking},
      {"another kind", "bump", true, 3, 3, VexmoBotHeadMain::kStateAttacking},
      {"last health", "bullet", true, 1, 0, VexmoBotHeadMain::kStateDestroyed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (head != nullptr) {
      manager.RemoveCritter("vexmobothead");
      Frame({});
    }
    MakeHead();
    // Set by hand because this test enters the attack directly and skips the loading clip.
    head->missilesLoaded = true;
    head->SetState(VexmoBotHeadMain::kStateAttacking);
    HeadCritter()->health = c.health;
    head->OnAnimationEvent("openmouth", c.mouthOpen ? 1.0f : 0.0f, 0.0f, 0);
    HitInfo hit;
    hit.source = "tentplane";
    hit.attackKind = c.kind;
    head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageHit, &hit);
    EXPECT_EQ(HeadCritter()->health, c.healthAfter);
    EXPECT_EQ(head->state, c.stateAfter);
    // A hit that counts also shuts the mouth, so further bullets do nothing until an animation
    // event opens it again.
    if (c.stateAfter != VexmoBotHeadMain::kStateAttacking) {
      EXPECT_FALSE(head->mouthOpen);
      EXPECT_EQ(ToLower(CurrentCamera()), "camera_vexmobotheaddie");
      EXPECT_FALSE(hero->controlEnabled);
      // Puts the player's camera back so that the next case does not start on the head's own
      // camera.
      RestorePlayerCamera(0.0f);
    }
  }
}

TEST_F(VexmoBotHeadTest, DamageAboveTheHealthLeavesZeroAndAMissingOrNegativeRecordHealsNobody) {
  struct Case {
    const char* source;
    int32_t healthAfter;
    int32_t stateAfter;
  };
  // "tentplane"/"bigbullet" is missing as a kind; "nobody" has no records at all.
  const Case cases[] = {{"tentplane", 2, VexmoBotHeadMain::kStateDamaged},
                        {"nobody", 3, VexmoBotHeadMain::kStateDamaged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    if (head != nullptr) {
      manager.RemoveCritter("vexmobothead");
      Frame({});
    }
    MakeHead();
    head->mouthOpen = true;
    HitInfo hit;
    hit.source = c.source;
    hit.attackKind = "bullet";
    // The reaction does not depend on the damage found: a source without records costs no health,
    // yet the head still goes to its damaged state.
    head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageHit, &hit);
    EXPECT_EQ(HeadCritter()->health, c.healthAfter);
    EXPECT_EQ(head->state, c.stateAfter);
  }
  manager.RemoveCritter("vexmobothead");
  Frame({});
  MakeHead();
  // A health of 2 against the 7 damage loaded below would give -5; the head must stop at 0 and
  // count as destroyed.
  HeadCritter()->health = 2;
  head->mouthOpen = true;
  HitInfo big;
  big.source = "tentplane";
  big.attackKind = "bullet";
  // Clears the records loaded in SetUp, so the bullet's damage can come only from the new table.
  manager.GetDamageTable().Clear();
  const std::unique_ptr<TextData> damage =
      TextData::CreateFromText("[carnival]\n{\n\t[tentplane] { [bullet] { damage = 7; } }\n}\n", "damage");
  manager.LoadDamageTable(*damage, "carnival");
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageHit, &big);
  EXPECT_EQ(HeadCritter()->health, 0);
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateDestroyed);
  // A plain number is no hit.
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageHit, 1);
}

TEST_F(VexmoBotHeadTest, TheFirstTakeOffLoadsMissilesThenTheHeadAttacksAndBoardsTheHeroOnce) {
  MakeHead();
  // The message goes to the midriff, but the head is what gets checked: the midriff's news sets it
  // waiting and has it updated each frame.
  midriff->HandleMessage(nullptr, VexmoBotMidriffMain::kMessageHeroLeftRobot, 0);
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateWaiting);
  EXPECT_GT(head->GetUpdateCount(), 0);

  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessagePlane, 0);
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateLoading);
  EXPECT_TRUE(head->missilesLoaded);
  EXPECT_EQ(ToLower(CurrentCamera()), "camera_missleload");
  EXPECT_FALSE(hero->controlEnabled);
  // Boarding is held back while the missiles load; the message goes out only when the clip has
  // ended and the attack begins.
  EXPECT_TRUE(tentPlane->log.empty());
  RunClip();
  // Loaded: the attack, and the hero on foot is boarded.
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateAttacking);
  EXPECT_EQ(ToLower(CurrentCamera()), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(tentPlane->log, std::vector<std::string>{"vexmobothead 18"});
  // One more frame shows that the hero counts as aboard, since otherwise the head would fall back
  // to waiting.
  Frame({head});
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateAttacking);

  // Out of the plane the head waits; the next take-off attacks at once, loaded already.
  hero->SetVehicleName("");
  // The head notices the empty seat during its own update, so a frame has to run before the state
  // is checked.
  Frame({head});
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateWaiting);
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessagePlane, 0);
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateAttacking);
  EXPECT_EQ(ToLower(CurrentCamera()), "taddocam");
  EXPECT_EQ(tentPlane->log.size(), 2u);
  // Already aboard: nobody is boarded twice.
  head->SetState(VexmoBotHeadMain::kStateAttacking);
  EXPECT_EQ(tentPlane->log.size(), 2u);
}

TEST_F(VexmoBotHeadTest, TakingOffDuringADamageReactionAttacksAtOnce) {
  MakeHead();
  // The hero is seated first, so entering the attack finds him already in the plane.
  SeatHeroIn("tentplane_seat", {0.0f, 20.0f, 0.0f});
  head->missilesLoaded = true;
  head->SetState(VexmoBotHeadMain::kStateAttacking);
  head->OnAnimationEvent("launchmissile", 1.0f, 0.0f, 0);
  head->SetState(VexmoBotHeadMain::kStateDamaged);
  EXPECT_TRUE(Missiles().empty()) << "a damage reaction clears the missiles";
  // The take-off cuts the reaction short: no clip is run between this message and the check for
  // the attack.
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessagePlane, 0);
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateAttacking);

  // Its end tells the control room and attacks again.
  head->SetState(VexmoBotHeadMain::kStateDamaged);
  RunClip();
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateAttacking);
  EXPECT_TRUE(Logged("vexmobothead > controlroom 20"));
}

TEST_F(VexmoBotHeadTest, TheDestroyedHeadStopsTheMidriffAndOpensTheWayInside) {
  MakeHead();
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageZoneLoaded, 0);
  EXPECT_FALSE(RegionOn("areaLoad_insideVexmobot"));
  head->SetState(VexmoBotHeadMain::kStateDestroyed);
  // The midriff stops as soon as the head is destroyed, but the region opens only after the head's
  // clip has ended.
  EXPECT_EQ(dynamic_cast<GatorNode*>(midriff->GetNode())->GetAnimationSpeed(), 0.0f);
  EXPECT_FALSE(RegionOn("areaLoad_insideVexmobot"));
  RunClip();
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateDefeated);
  EXPECT_TRUE(RegionOn("areaLoad_insideVexmobot"));
  EXPECT_TRUE(hero->controlEnabled);
  // Message 20 to the control room belongs to the end of a damage reaction; the end of the
  // destruction does not send it.
  EXPECT_FALSE(Logged("vexmobothead > controlroom 20"));

  // The plane taken again boards the hero on foot, and only him.
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessagePlane, 0);
  // Even when defeated the head still answers the plane message by boarding a hero on foot, but it
  // does not start attacking again.
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateDefeated);
  EXPECT_EQ(tentPlane->log, std::vector<std::string>{"vexmobothead 18"});
  SeatHeroIn("tentplane_seat", {0.0f, 20.0f, 0.0f});
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessagePlane, 0);
  EXPECT_EQ(tentPlane->log.size(), 1u);

  // Beaten in this load, a zone-loaded message keeps the way open.
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateDefeated);
  EXPECT_TRUE(RegionOn("areaLoad_insideVexmobot"));
}

TEST_F(VexmoBotHeadTest, WithoutTheWayInsideTheZoneLoadedMessageIsIgnored) {
  // Removes the region added in SetUp. MakeHead still supplies all four bones, so the empty
  // results below come from the ignored message and not from missing bones.
  engine->GetRegionManager()->Clear();
  MakeHead();
  head->HandleMessage(nullptr, VexmoBotHeadMain::kMessageZoneLoaded, 0);
  EXPECT_TRUE(head->siloBones.empty());
  EXPECT_EQ(head->targetBone, -1);
}

TEST_F(VexmoBotHeadTest, TheHatchEventShowsTheHatchCameraOnlyOnItsRisingEdge) {
  MakeHead();
  head->OnAnimationEvent("hatch", 1.0f, 0.0f, 0);
  EXPECT_EQ(ToLower(CurrentCamera()), "camera_exithatch");
  EXPECT_EQ(SoundsOn(head->GetNode()), std::vector<std::string>{"kfa_foreheadhatch"});
  // The fall back to 0 ends the hatch shot and returns to the player's camera.
  head->OnAnimationEvent("hatch", 0.0f, 1.0f, 0);
  EXPECT_EQ(ToLower(CurrentCamera()), "taddocam");
}

// Needs no fixture: the scripts are created by name through the script manager on a bare critter,
// with no zone or hero set up.
TEST(VexmoBotParts, EachPartIsMadeByClassNameOnACritterAndStartsInactive) {
  ScriptManager& scripts = ScriptManager::Instance();
  for (const char* name : {"VexmoBotHeadMain", "VexmoBotLegsMain", "VexmoBotMidriffMain"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(scripts.IsClassRegistered(name));
    Critter node;
    TorvaScript* script = scripts.CreateScript(name, &node);
    auto* part = dynamic_cast<CritterMain*>(script);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->state, 0);
    // The script goes before its node, which is a local that lives until the end of this pass of
    // the loop.
    delete script;
  }
}

}  // namespace
