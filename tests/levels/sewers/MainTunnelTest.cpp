// The main tunnel and its armadillo chutes without the zone files: the rock-block count,
// the zone's hints, the switches, the reverse elevator, the water wheel, the box gate and
// its hint, the chutes' release rule and their armadillos.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrialsTestSupport.h"
#include "core/Globals.h"
#include "levels/sewers/maintunnel/ArmorDilloChutes.h"
#include "levels/sewers/maintunnel/MainTunnel.h"
#include "objects/CritterManager.h"
#include "render/models/GatorNode.h"
#include "scene/RegionTrigger.h"

namespace {

class MainTunnel : public trials_test::TrialsFixture {
 protected:
  void SetUp() override {
    TrialsFixture::SetUp();
    maintunnel::ResetRockBlocks();
  }
  void TearDown() override {
    maintunnel::ResetRockBlocks();
    TrialsFixture::TearDown();
  }
};

TEST_F(MainTunnel, TheZonesFirstEntryZeroesTheCountThatEachStandingBlockRaisesAtSetUp) {
  // A count left over from an earlier visit.
  auto* standing = Make<DoorRockBlockMain>("doorrockblock");
  auto* cleared = Make<DoorRockBlockMain>("doorrockblockb");
  cleared->cleared = true;
  standing->HandleMessage(nullptr, 6, 0);  // sent by hand: an earlier visit's set-up
  ASSERT_EQ(maintunnel::RockBlocksStanding(), 1);

  auto* zoneNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  Scene().AddNode(zoneNode, 0);
  auto* zone = new MainTunnelRegionMain(zoneNode);
  zoneNode->AttachScript(zone);
  zone->OnEnter(hero);  // called by hand: the zone load's entry, then its set-up below
  EXPECT_EQ(maintunnel::RockBlocksStanding(), 0);
  for (DoorRockBlockMain* block : {standing, cleared}) block->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  EXPECT_EQ(maintunnel::RockBlocksStanding(), 1);
  EXPECT_EQ(standing->state, DoorRockBlockMain::kStanding);
  EXPECT_FALSE(standing->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden);
  EXPECT_EQ(cleared->state, DoorRockBlockMain::kCleared);
  EXPECT_TRUE(cleared->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden);
  EXPECT_FALSE(cleared->GetCritter()->IsCollisionEnabled());
  // A second entry leaves the count alone.
  zone->OnEnter(hero);  // called by hand: a second entry
  EXPECT_EQ(maintunnel::RockBlocksStanding(), 1);
}

TEST_F(MainTunnel, AnArmadillosBlastCountsABlockOffOnceACanistersNever) {
  struct Case {
    std::vector<int32_t> messages;
    int32_t countAfter;
  };
  const Case cases[] = {
      {{20}, 0},
      {{21}, 1},
      {{20, 20}, 0},
      {{21, 20}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.messages));
    maintunnel::ResetRockBlocks();
    auto* block = Make<DoorRockBlockMain>("doorrockblock");
    block->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
    ASSERT_EQ(maintunnel::RockBlocksStanding(), 1);
    for (int32_t number : c.messages) block->HandleMessage(nullptr, number, 0);  // sent by hand: the blasts alone
    EXPECT_EQ(maintunnel::RockBlocksStanding(), c.countAfter);
    EXPECT_TRUE(block->cleared);
    EXPECT_EQ(block->SaveVariables(), "\t\tcleared = 1;\n");
    block->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(MainTunnel, HintsSpeakOfBlocksWhileOneStandsAndRepeatHintTwoUntilEverySwitchIsPulled) {
  auto* zoneNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  Scene().AddNode(zoneNode, 0);
  auto* zone = new MainTunnelRegionMain(zoneNode);
  zoneNode->AttachScript(zone);
  const ProgressHint hint{"zumbo_h_mt", 1};

  EXPECT_TRUE(zone->ShowProgressHint(0, hint));
  EXPECT_TRUE(voice.lines.empty()) << "no block stands";
  auto* block = Make<DoorRockBlockMain>("doorrockblock");
  block->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  EXPECT_TRUE(zone->ShowProgressHint(1, hint));
  EXPECT_EQ(voice.lines.size(), 1u);

  auto* a = Make<Switch_ReverseElevatorMain>("switch_reverseelevator");
  auto* b = Make<Switch_WheelPlatformAMain>("switch_wheelplatforma");
  voice.lines.clear();
  EXPECT_FALSE(zone->ShowProgressHint(2, hint));
  EXPECT_FALSE(zone->ShowProgressHint(2, hint));
  EXPECT_EQ(voice.lines.size(), 2u) << "repeated while a switch is up";
  a->state = SwitchMain::kStateDown;
  EXPECT_FALSE(zone->ShowProgressHint(2, hint));
  b->state = SwitchMain::kStateDown;
  voice.lines.clear();
  EXPECT_TRUE(zone->ShowProgressHint(2, hint));
  EXPECT_TRUE(zone->ShowProgressHint(3, hint));
  EXPECT_TRUE(voice.lines.empty());

  // The set-up makes every switch one-shot.
  zone->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  EXPECT_TRUE(a->singleUse && b->singleUse);
}

TEST_F(MainTunnel, TheChuteSwitchShowsItsCameraSpeaksAndOpensEveryChute) {
  auto* chuteA = Make<ArmorDilloChuteMain>("ChuteA");
  auto* chuteB = Make<ArmorDilloChuteMain>("ChuteB");
  auto* sw = Make<Switch_ArmorDilloChuteMain>("switch_armordillochute");
  EXPECT_TRUE(sw->singleUse);
  EXPECT_TRUE(sw->matchAllTargets);
  sw->state = SwitchMain::kStateGoingDown;
  sw->OnAnimationFinished();  // called by hand: the end of the pull
  EXPECT_EQ(sw->target, "Chute");
  EXPECT_TRUE(chuteA->open && chuteB->open);
  EXPECT_EQ(chuteA->state, ArmorDilloChuteMain::kOpening);
  EXPECT_EQ(voice.lines, std::vector<std::string>{"zumbo_r_mt_06"});
  EXPECT_TRUE(sw->pulled);
}

TEST_F(MainTunnel, TheWheelReachesFullSpeedAfterThreeSecondsAtAnyFrameRate) {
  for (float dt : {1.0f / 30.0f, 1.0f / 60.0f, 0.1f, 0.25f}) {
    SCOPED_TRACE(dt);
    auto* wheel = Make<WheelPlatformAMain>("wheelPlatformA");
    auto* model = static_cast<GatorNode*>(wheel->GetNode());
    wheel->Activate();
    EXPECT_EQ(wheel->state, WheelPlatformAMain::kSpeedingUp);
    RunFor(3.0f - dt, {wheel}, dt);
    EXPECT_EQ(wheel->state, WheelPlatformAMain::kSpeedingUp);
    EXPECT_NEAR(model->GetAnimationSpeed(), 1.0f - dt / 3.0f, 1e-3f);
    Frame({wheel}, dt);
    EXPECT_EQ(wheel->state, WheelPlatformAMain::kRunning);
    EXPECT_FLOAT_EQ(model->GetAnimationSpeed(), 1.0f);
    // A second use changes nothing.
    wheel->Activate();
    EXPECT_EQ(wheel->state, WheelPlatformAMain::kRunning);
    wheel->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(MainTunnel, ALoadPutsAStartedWheelAndElevatorStraightIntoTheirRunWithoutSound) {
  auto* wheel = Make<WheelPlatformAMain>("wheelPlatformA");
  auto* elevator = Make<ReverseElevatorMain>("reverseElevator");
  wheel->on = true;
  elevator->on = true;
  wheel->HandleMessage(nullptr, 6, 0);     // sent by hand: the set-up
  elevator->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  EXPECT_EQ(wheel->state, WheelPlatformAMain::kRunning);
  EXPECT_FLOAT_EQ(static_cast<GatorNode*>(wheel->GetNode())->GetAnimationSpeed(), 1.0f);
  EXPECT_EQ(wheel->wheelSound.Get(), nullptr);
  EXPECT_EQ(elevator->state, ReverseElevatorMain::kRunning);
  EXPECT_EQ(elevator->grind.Get(), nullptr);
  // Started, the elevator plays its start once and then runs.
  auto* fresh = Make<ReverseElevatorMain>("reverseElevatorB");
  fresh->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  EXPECT_EQ(fresh->state, ReverseElevatorMain::kStill);
  fresh->Activate();
  EXPECT_EQ(fresh->state, ReverseElevatorMain::kStarting);
  RunFor(1.2f, {fresh});
  EXPECT_EQ(fresh->state, ReverseElevatorMain::kRunning);
  EXPECT_EQ(fresh->SaveVariables(), "\t\ton = 1;\n");
}

TEST_F(MainTunnel, TheBoxGateOpenedByItsSwitchStaysOpenAfterARespawn) {
  auto* gate = Make<SwitchBoxGateMain>("SwitchBoxGate");
  gate->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  EXPECT_EQ(gate->state, BasicDoorMain::kStateClosed);
  // Not opened by its switch: a respawn shuts it.
  gate->HandleMessage(nullptr, BasicDoorMain::kMessageSetOpen, 0);  // sent by hand: forced open
  gate->HandleMessage(nullptr, 2, 0);  // sent by hand: the respawn
  EXPECT_EQ(gate->state, BasicDoorMain::kStateClosed);

  gate->Activate();
  EXPECT_TRUE(gate->locked);
  RunFor(1.2f, {gate});
  EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
  gate->HandleMessage(nullptr, 2, 0);  // sent by hand: the respawn
  EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
  gate->HandleMessage(nullptr, 6, 0);  // sent by hand: a later set-up
  EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
}

TEST_F(MainTunnel, TheBoxGateHintSpeaksUnlessTheGateIsOpeningOrOpenedAndThenGoesQuiet) {
  struct Case {
    int32_t gateState;
    bool locked;
    bool spoken;
  };
  const Case cases[] = {
      {BasicDoorMain::kStateClosed, false, true},  {BasicDoorMain::kStateOpen, false, true},
      {BasicDoorMain::kStateOpening, false, false}, {BasicDoorMain::kStateClosing, false, true},
      {BasicDoorMain::kStateOpen, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gateState << (c.locked ? " locked" : ""));
    voice.lines.clear();
    auto* gate = Make<SwitchBoxGateMain>("SwitchBoxGate");
    gate->state = c.gateState;
    gate->locked = c.locked;
    auto* region = new RegionTrigger();
    Scene().AddNode(region, 0);
    auto* hint = new BoxGateHintRegionMain(region);
    region->AttachScript(hint);
    hint->OnEnter(gate->GetNode());  // called by hand: someone else walks in
    EXPECT_TRUE(voice.lines.empty());
    EXPECT_TRUE(region->IsEnabled());
    hint->OnEnter(hero);  // called by hand: the hero walks in
    EXPECT_EQ(voice.lines, c.spoken ? std::vector<std::string>{"zumbo_r_mt_03"} : std::vector<std::string>{});
    EXPECT_FALSE(region->IsEnabled());
    gate->GetNode()->Destroy();
    region->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

class ArmorDilloChutes : public trials_test::TrialsFixture {
 protected:
  void SetUp() override {
    TrialsFixture::SetUp();
    maintunnel::ResetRockBlocks();
  }
  void TearDown() override {
    maintunnel::ResetRockBlocks();
    TrialsFixture::TearDown();
  }
  std::vector<Critter*> Dillos() const {
    std::vector<Critter*> out;
    manager.CollectCrittersByPrefix(out, ArmorDilloChuteMain::kDilloName, 0);
    return out;
  }
};

TEST_F(ArmorDilloChutes, AnOpenChuteKeepsAtMostTwoOutAndReplacesOneAfterAFullCountdown) {
  auto* chute = Make<ArmorDilloChuteMain>("ChuteA");
  RunFor(1.0f, {chute});
  EXPECT_TRUE(Dillos().empty()) << "closed";
  chute->Activate();
  Frame({chute});
  ASSERT_EQ(Dillos().size(), 1u) << "the first on the first frame";
  RunFor(2.9f, {chute});
  EXPECT_EQ(Dillos().size(), 1u);
  RunFor(0.2f, {chute});
  EXPECT_EQ(Dillos().size(), 2u);
  RunFor(10.0f, {chute});
  EXPECT_EQ(chute->dillosOut, 2);
  EXPECT_EQ(Dillos().size(), 2u) << "never a third";

  // One ends: its replacement follows a full countdown later.
  auto* first = dynamic_cast<ChuteKillerDilloMain*>(Dillos().front()->GetScript());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->chuteName, "ChuteA");
  first->HandleMessage(nullptr, KillerDilloMain::kMessageDeath, 0);  // sent by hand: its death
  EXPECT_EQ(chute->dillosOut, 1);
  RunFor(2.9f, {chute});
  EXPECT_EQ(chute->dillosOut, 1);
  RunFor(0.2f, {chute});
  EXPECT_EQ(chute->dillosOut, 2);
}

TEST_F(ArmorDilloChutes, EachArmadilloFreesItsPlaceOnceAndAGoneChuteIsNoFault) {
  auto* chute = Make<ArmorDilloChuteMain>("ChuteA");
  chute->Activate();
  Frame({chute});
  auto* dillo = dynamic_cast<ChuteKillerDilloMain*>(Dillos().front()->GetScript());
  ASSERT_NE(dillo, nullptr);
  EXPECT_FALSE(dillo->GetCritter()->keepAfterDeath);
  EXPECT_EQ(dillo->SaveVariables(), "");
  EXPECT_EQ(dillo->state, KillerDilloMain::kWander);
  EXPECT_FLOAT_EQ(dillo->leashRadius, 1000.0f);
  dillo->HandleMessage(nullptr, KillerDilloMain::kMessageExplode, 0);  // sent by hand: its blast
  EXPECT_EQ(chute->dillosOut, 0);
  dillo->HandleMessage(nullptr, KillerDilloMain::kMessageDeath, 0);  // sent by hand: a death after it
  EXPECT_EQ(chute->dillosOut, 0);

  // The chute gone first: the armadillo's report reaches nothing.
  RunFor(3.1f, {chute});
  auto* orphan = dynamic_cast<ChuteKillerDilloMain*>(Dillos().back()->GetScript());
  ASSERT_NE(orphan, nullptr);
  chute->GetNode()->Destroy();
  scene_delete_test::FlushSceneDeletes();
  orphan->HandleMessage(nullptr, KillerDilloMain::kMessageDeath, 0);  // sent by hand: its death
  EXPECT_TRUE(orphan->chuteName.empty());
}

TEST_F(ArmorDilloChutes, AnArmadillosBlastClearsTheRockBlocksWithinItsReach) {
  const float range = GetGlobals().killerdilloExplosionDamageRange;
  struct Case {
    float distance;
    bool cleared;
  };
  for (const Case& c : {Case{0.9f * range + 1.0f, true}, Case{1.1f * range + 1.0f, false}}) {
    SCOPED_TRACE(c.distance);
    auto* block = Make<DoorRockBlockMain>("doorrockblock", Vector3(c.distance, 0.0f, 0.0f));
    block->GetCritter()->SetRadius(1.0f);
    block->GetCritter()->SetHeight(2.0f);
    block->GetCritter()->SetTypeName("doorrockblock");
    block->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
    auto* dillo = Make<ChuteKillerDilloMain>("chuteKillerDillo");
    dillo->HandleMessage(nullptr, KillerDilloMain::kMessageExplode, 0);  // sent by hand: its blast
    EXPECT_EQ(block->cleared, c.cleared);
    EXPECT_EQ(maintunnel::RockBlocksStanding(), c.cleared ? 0 : 1);
    block->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
    maintunnel::ResetRockBlocks();
  }
}

}  // namespace
