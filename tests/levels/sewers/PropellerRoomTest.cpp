// The propeller room without its zone files: the vents slowing the propeller in any order,
// the slow-down's length and cues, letters and states that change nothing, the drop switch,
// the drop that solves the room and sends the hero to Ethel, a reload of a solved room, the
// elevator, the platforms and the hints.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TrialsTestSupport.h"
#include "levels/sewers/propellerroom/PropellerRoom.h"
#include "render/models/GatorNode.h"

namespace {

class PropellerRoom : public trials_test::TrialsFixture {
 protected:
  PropellerMain* MakePropeller() {
    propeller = Make<PropellerMain>("propeller");
    return propeller;
  }
  float Speed() const { return static_cast<GatorNode*>(propeller->GetNode())->GetAnimationSpeed(); }
  // Frames until the slow-down in hand has ended; the seconds it took.
  float SlowDown() {
    float seconds = 0.0f;
    Frame({propeller});
    while (propeller->slowing && seconds < 30.0f) {
      Frame({propeller});
      seconds += switch_test::kStep;
    }
    return seconds;
  }

  PropellerMain* propeller = nullptr;
};

TEST_F(PropellerRoom, VentsInAnyOrderSlowItByAQuarterEachOverFiveSecondsWithNumberedCues) {
  const std::vector<std::string> orders = {"ABCD", "DCBA", "BDAC"};
  for (const std::string& order : orders) {
    SCOPED_TRACE(order);
    MakePropeller();
    EXPECT_FLOAT_EQ(Speed(), PropellerMain::kFullSpeed);
    const float targets[] = {1.5f, 1.0f, 0.5f, 0.0f};
    for (size_t i = 0; i < order.size(); ++i) {
      propeller->HandleMessage(nullptr, PropellerMain::kMessageVentOff, MessageArgument(order[i]));  // sent by hand: the vent switch's report
      EXPECT_FLOAT_EQ(propeller->targetSpeed, targets[i]);
      const float seconds = SlowDown();
      EXPECT_EQ(propeller->slowDowns, static_cast<int32_t>(i + 1));
      if (i + 1 < order.size()) {
        EXPECT_NEAR(seconds, 5.0f, 0.1f);
        EXPECT_NEAR(Speed(), targets[i], 1e-4f);
        EXPECT_TRUE(hero->controlEnabled) << "control back after the slow-down";
      }
    }
    EXPECT_EQ(propeller->state, PropellerMain::kStopped);
    EXPECT_TRUE(propeller->AllVentsOff());
    EXPECT_EQ(propeller->SaveVariables(),
              "\t\tventAOff = 1;\n\t\tventBOff = 1;\n\t\tventCOff = 1;\n\t\tventDOff = 1;\n");
    // Control comes back 2 s after the stop.
    EXPECT_FALSE(hero->controlEnabled);
    RunFor(2.1f, {propeller});
    EXPECT_TRUE(hero->controlEnabled);
    propeller->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(PropellerRoom, ALetterOutsideTheVentsOnlyRecomputesAndAStoppedPropellerHearsNothing) {
  MakePropeller();
  propeller->targetSpeed = 1.75f;
  for (char letter : {'E', 'a', '@', '\0'}) {
    propeller->HandleMessage(nullptr, PropellerMain::kMessageVentOff, MessageArgument(letter));  // sent by hand: a stray letter
    EXPECT_FLOAT_EQ(propeller->targetSpeed, PropellerMain::kFullSpeed) << static_cast<int>(letter);
    EXPECT_FALSE(propeller->AnyVentOff());
  }
  propeller->SetState(PropellerMain::kStopped);
  propeller->HandleMessage(nullptr, PropellerMain::kMessageVentOff, MessageArgument('A'));  // sent by hand: a late report
  EXPECT_FALSE(propeller->ventAOff);
  EXPECT_FLOAT_EQ(propeller->targetSpeed, PropellerMain::kFullSpeed);
}

TEST_F(PropellerRoom, TheDropSwitchWaitsForEveryVentThenTheDropSolvesTheRoomAndLeavesForEthel) {
  MakePropeller();
  auto* drop = Make<Switch_PropellerMain>("switch_propeller");
  auto* pad = Make<switch_test::RecordingTarget>(PropellerMain::kPadName);
  drop->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  for (char letter : {'A', 'B', 'C'}) {
    propeller->HandleMessage(nullptr, PropellerMain::kMessageVentOff, MessageArgument(letter));  // sent by hand: the vent switches
    EXPECT_FALSE(drop->IsActivatable()) << letter;
  }
  propeller->HandleMessage(nullptr, PropellerMain::kMessageVentOff, MessageArgument('D'));  // sent by hand: the last vent switch
  EXPECT_TRUE(drop->IsActivatable());
  // The propeller found again at each use: gone, it blocks nothing.
  EXPECT_FALSE(propeller->IsActivatable()) << "still turning down";
  RunFor(25.0f, {propeller});
  ASSERT_EQ(propeller->state, PropellerMain::kStopped);

  propeller->Activate();
  EXPECT_EQ(propeller->state, PropellerMain::kFalling);
  RunFor(1.1f, {propeller});
  EXPECT_EQ(propeller->state, PropellerMain::kDropped);
  EXPECT_TRUE(level->solvedPR);
  EXPECT_TRUE(level->pendingDelivery);
  RunFor(2.0f, {propeller});
  EXPECT_NE(std::find(pad->log.begin(), pad->log.end(), "propeller 20"), pad->log.end()) << "the pad fades";
  EXPECT_FALSE(levels->changeRequested);
  RunFor(3.0f, {propeller});
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextArea, "wrathofjanice");
  EXPECT_EQ(hero->fields.targetLocation, "loadInFrontOfEthel");
}

TEST_F(PropellerRoom, AReloadOfTheSolvedRoomShowsNoPropellerAndNoPad) {
  level->solvedPR = true;
  MakePropeller();
  auto* pad = Make<switch_test::RecordingTarget>(PropellerMain::kPadName);
  propeller->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  EXPECT_TRUE(propeller->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden);
  EXPECT_EQ(pad->log, std::vector<std::string>{"propeller 21"});
  EXPECT_EQ(propeller->GetSound(), nullptr);
  // Unsolved, with every vent shut: stopped at once.
  level->solvedPR = false;
  auto* again = Make<PropellerMain>("propellerb");
  again->ventAOff = again->ventBOff = again->ventCOff = again->ventDOff = true;
  again->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  EXPECT_EQ(again->state, PropellerMain::kStopped);
  EXPECT_FALSE(again->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden);
}

TEST_F(PropellerRoom, TheSecondHintRepeatsUntilAVentIsShutAndThenNoneIsSpoken) {
  auto* zoneNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  Scene().AddNode(zoneNode, 0);
  auto* zone = new PropellerRoomRegionMain(zoneNode);
  zoneNode->AttachScript(zone);
  const ProgressHint hint{"zumbo_s_pr_h02", 1};
  EXPECT_TRUE(zone->ShowProgressHint(1, hint)) << "no propeller: passed over";
  EXPECT_TRUE(voice.lines.empty());
  MakePropeller();
  EXPECT_TRUE(zone->ShowProgressHint(0, hint));
  EXPECT_FALSE(zone->ShowProgressHint(1, hint));
  EXPECT_FALSE(zone->ShowProgressHint(1, hint));
  EXPECT_EQ(voice.lines.size(), 3u);
  propeller->HandleMessage(nullptr, PropellerMain::kMessageVentOff, MessageArgument('C'));  // sent by hand: a vent switch
  EXPECT_TRUE(zone->ShowProgressHint(1, hint));
  EXPECT_EQ(voice.lines.size(), 3u);
}

TEST_F(PropellerRoom, TheElevatorRunsOnceStartedAndTheVentAndPlatformScriptsAreWhatTheRoomNeeds) {
  auto* elevator = Make<ElevatorPropellorRoomMain>("elevatorPropellorRoom");
  EXPECT_EQ(elevator->state, ElevatorPropellorRoomMain::kStanding);
  elevator->Activate();
  EXPECT_EQ(elevator->state, ElevatorPropellorRoomMain::kRunning);
  EXPECT_FALSE(hero->controlEnabled);
  RunFor(2.1f, {elevator});
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(elevator->SaveVariables(), "\t\ton = 1;\n");
  auto* reloaded = Make<ElevatorPropellorRoomMain>("elevatorPropellorRoomB");
  reloaded->on = true;
  reloaded->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  EXPECT_EQ(reloaded->state, ElevatorPropellorRoomMain::kRunning);

  auto* platform = Make<PlatformsCMain>("platformsC");
  EXPECT_TRUE(platform->GetCritter()->pausable);
  auto* vent = Make<Switch_ShimmerBMain>("switch_shimmerB");
  EXPECT_EQ(vent->letter, 'B');
  EXPECT_TRUE(vent->singleUse);
  MakePropeller();
  vent->state = SwitchMain::kStateGoingDown;
  vent->OnAnimationFinished();  // called by hand: the end of the pull
  EXPECT_TRUE(propeller->ventBOff);
}

}  // namespace
