// The tumbler room alone: the floors' turns and orientations, their switches, the arrival's
// "floororientation", the bell, its hanger and the pull cord, the doors and waypoints by the
// level's flags, and the Vexmo head's scene skipped before its fade.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/tumblerroom/BellTrophy.h"
#include "levels/manorhouse/tumblerroom/TumblerDoors.h"
#include "levels/manorhouse/tumblerroom/TumblerFloors.h"
#include "levels/manorhouse/tumblerroom/VexmoAppearsTumblerCutscene.h"
#include "objects/CarriedObject.h"
#include "scene/ScriptManager.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

// Checks the tumbler room's scripts one at a time, with clip ends, contacts and region reports
// called by hand. Floors keep an index from 0 to 7 and an angle of (index + 1) x pi / 4, and
// switches, saves and the arrival text all work on that pair. The bell, its hanger and the pull
// cord form a chain: the hung bell's state decides whether the cord summons the butler, and the
// level main keeps the result as a flag. Doors and the window read such flags at the zone
// broadcast. The last tests step the head's cutscene and its fade directly.
constexpr float kPi = std::numbers::pi_v<float>;

// The hero's own script as far as a drop goes: message 23 puts down what he carries.
class DroppingHero final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  // Message 23 ends here and is not passed to the base class; other numbers are. The drop is
  // counted even when the node is not a Taddo.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number == 23) {
      ++drops;
      if (auto* taddo = dynamic_cast<Taddo*>(GetNode())) taddo->DropCarriedObject(false);
      return;
    }
    TorvaScript::HandleMessage(sender, number, argument);
  }
  int drops = 0;
};

// Names the clips and cameras the room's scripts ask for, and adds helpers that build a floor and
// run it until its turn is over.
class TumblerRoomTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override {
    return {"SwitchA_press", "belltrophy_bellhang", "taddo_bellhang", "pullcord_pull", "taddo_pullTasselRope",
            "doorFoyer_open", "windowToPlayroom_open", "taddo_walkstop_long", "taddo_idle01", "taddo_idle04",
            "vexmoHead_tumblerRoomIntro"};
  }
  std::vector<std::string> Cameras() const override {
    return {"camera_firstFloor", "camera_bellhang", "camera_pullcord", "camera_00", "camera_01", "camera_02",
            "camera_03", "camera_04"};
  }

  // The class is FloorAMain whatever the name, so tests can make floors called B or A2 from it as
  // well.
  TumblerRoomFloorMain* MakeFloor(const std::string& name) { return MakeOn<FloorAMain>(name, ModelHandle()); }
  // Frames until the floor rests again, and how long it turned.
  float TurnToRest(TumblerRoomFloorMain* floor) {
    float turning = 0.0f;
    // The limit of 600 frames ends the loop even if the floor never leaves its turning state.
    for (int frame = 0; frame < 600 && floor->state == TumblerRoomFloorMain::kStateTurning; ++frame) {
      Frame({floor});
      turning += switch_test::kStep;
    }
    return turning;
  }
};

TEST_F(TumblerRoomTest, AFloorTurnsOneStepAtOneRadianASecondAndFromHomeGoesOnFromNothing) {
  TumblerRoomFloorMain* floor = MakeFloor("FloorA");
  floor->SetState(TumblerRoomFloorMain::kStateIdle);
  // Index 7 is the home position: (7 + 1) x pi / 4 is a full circle of 2 pi.
  EXPECT_EQ(floor->index, 7);
  EXPECT_FLOAT_EQ(floor->angle, 2.0f * kPi);
  TorvaScript::Deliver(*floor, nullptr, TumblerRoomFloorMain::kMessageTurn, 0);
  EXPECT_EQ(floor->state, TumblerRoomFloorMain::kStateTurning);
  EXPECT_EQ(floor->index, 0);
  // Leaving home, the angle restarts at 0 in place of 2 pi, so the turn runs from 0 up to pi / 4
  // and not back through a whole circle.
  EXPECT_FLOAT_EQ(floor->angle, 0.0f);
  EXPECT_TRUE(dynamic_cast<GatorNode*>(floor->GetNode())->IsMovingPlatform());
  // A second press while it turns, or while it settles, changes nothing.
  TorvaScript::Deliver(*floor, nullptr, TumblerRoomFloorMain::kMessageTurn, 0);
  const float turning = TurnToRest(floor);
  // At one radian a second, pi / 4 takes about 0.785 s, and two frames of slack cover the rounding
  // to whole steps.
  EXPECT_NEAR(turning, kPi / 4.0f, 2.0f * switch_test::kStep);
  EXPECT_EQ(floor->state, TumblerRoomFloorMain::kStateSettling);
  EXPECT_FLOAT_EQ(floor->angle, kPi / 4.0f);
  EXPECT_EQ(floor->index, 0);
  TorvaScript::Deliver(*floor, nullptr, TumblerRoomFloorMain::kMessageTurn, 0);
  EXPECT_EQ(floor->state, TumblerRoomFloorMain::kStateSettling);
  // Settling is over within 1.05 s. After that the floor accepts a turn again and is no longer a
  // moving platform.
  Run(1.05f, {floor});
  EXPECT_EQ(floor->state, TumblerRoomFloorMain::kStateIdle);
  EXPECT_FALSE(dynamic_cast<GatorNode*>(floor->GetNode())->IsMovingPlatform());
  TorvaScript::Deliver(*floor, nullptr, TumblerRoomFloorMain::kMessageTurn, 0);
  TurnToRest(floor);
  EXPECT_EQ(floor->index, 1);
  // The second turn ends at (1 + 1) x pi / 4, which is pi / 2.
  EXPECT_FLOAT_EQ(floor->angle, kPi / 2.0f);
}

TEST_F(TumblerRoomTest, AnOrientationOutsideTheTableIsRefused) {
  TumblerRoomFloorMain* floor = MakeFloor("FloorB");
  // The low 32 bits of 1 << 40 are all zero, so a range check made after cutting the value to 32
  // bits would take it for orientation 0.
  const std::pair<int64_t, bool> cases[] = {{0, true}, {7, true}, {3, true}, {-1, false}, {8, false},
                                            {int64_t{1} << 40, false}};
  for (const auto& [orientation, taken] : cases) {
    // Index 5 is put back before each message, so a refused orientation shows as an unchanged 5.
    floor->index = 5;
    TorvaScript::Deliver(*floor, nullptr, TumblerRoomFloorMain::kMessageOrient, static_cast<intptr_t>(orientation));
    EXPECT_EQ(floor->index, taken ? orientation : 5) << orientation;
    if (taken) {
      EXPECT_FLOAT_EQ(floor->angle, (static_cast<float>(orientation) + 1.0f) * kPi / 4.0f);
    }
  }
}

TEST_F(TumblerRoomTest, TheFloorNumberIsTheNamesSixthLetterAndAShortNameNamesNone) {
  // The sixth letter counts from A = 0 in either case, and letters after it are ignored, so
  // "FloorB2" is floor 1. "Floor" has five letters and gives -1.
  const std::pair<const char*, int32_t> cases[] = {{"FloorA", 0}, {"floorc", 2}, {"FloorB2", 1}, {"Floor", -1}, {"", -1}};
  for (const auto& [name, number] : cases) EXPECT_EQ(TumblerRoomFloorMain::FloorNumberOf(name), number) << name;
}

TEST_F(TumblerRoomTest, FloorOrientationReadsTwoDigitsAroundADot) {
  struct Case {
    const char* text;
    bool read;
    const char* floor;
    int32_t index;
  };
  // The first digit picks the floor from A = 0 and the second is one more than the index, so "2.3"
  // is FloorC at index 2. A second digit of 0 wraps round to 7, the same as 8, and 9 is refused.
  const Case cases[] = {{"?.?", false, "", 0},       {"2.3", true, "FloorC", 2}, {"0.0", true, "FloorA", 7},
                        {"1.8", true, "FloorB", 7}, {"9.9", false, "", 0},      {"1.9", false, "", 0},
                        {"0", false, "", 0},        {"", false, "", 0}};
  for (const Case& c : cases) {
    std::string floor;
    int32_t index = 0;
    EXPECT_EQ(AreaLoadTumblerLocatorMain::ParseOrientation(c.text, floor, index), c.read) << c.text;
    if (!c.read) continue;
    EXPECT_EQ(floor, c.floor) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
  }
}

TEST_F(TumblerRoomTest, ASaveMidTurnReloadsIdleWithItsAngleAndIndexAndRefusesABadIndex) {
  TumblerRoomFloorMain* floor = MakeFloor("FloorA");
  // Starts at index 0 and pi / 4, so the turn that follows heads for index 1 and pi / 2.
  floor->SetOrientation(0);
  TorvaScript::Deliver(*floor, nullptr, TumblerRoomFloorMain::kMessageTurn, 0);
  for (int frame = 0; frame < 10; ++frame) Frame({floor});
  const std::string lines = floor->SaveVariables();
  // The index already names the step being turned to, although the saved angle is still on its way
  // there.
  EXPECT_NE(lines.find("\t\tindex = 1;\n"), std::string::npos) << lines;
  // A different name keeps both floors registered at once, and its sixth letter is still A.
  TumblerRoomFloorMain* again = MakeFloor("FloorA2");
  const std::unique_ptr<TextData> block = TextData::CreateFromText(lines, "FloorA");
  ASSERT_NE(block, nullptr);
  again->LoadVariables(*block);
  EXPECT_EQ(again->state, TumblerRoomFloorMain::kStateIdle);
  EXPECT_EQ(again->index, 1);
  EXPECT_NEAR(again->angle, floor->angle, 1e-5f);
  // Saving the reloaded floor gives the same text, so nothing is lost or rounded differently on
  // the way through.
  EXPECT_EQ(again->SaveVariables(), lines);
  // An index past 7 and an angle that is not a number: the index loaded before must stay and the
  // angle must remain finite.
  const std::unique_ptr<TextData> bad = TextData::CreateFromText("index = 12; angle = nan;", "FloorA");
  ASSERT_NE(bad, nullptr);
  again->LoadVariables(*bad);
  EXPECT_EQ(again->index, 1);
  EXPECT_TRUE(std::isfinite(again->angle));
}

TEST_F(TumblerRoomTest, ASwitchHoldsTheHeroTwoSecondsWhileItsFloorTurnsThenPopsUpAfterTheLastContact) {
  TumblerRoomFloorMain* floor = MakeFloor("FloorA");
  floor->SetState(TumblerRoomFloorMain::kStateIdle);
  auto* button = MakeOn<SwitchAMain>("SwitchA", ModelHandle());
  button->OnCollidedBy(0, hero, nullptr);  // by hand: the hero's step onto it
  EXPECT_EQ(button->state, TumblerRoomSwitchMain::kStatePressed);
  Run(0.1f, {button});
  EXPECT_FALSE(hero->controlEnabled);
  // The press clip's end turns the floor under its camera.
  Run(manor_test::kClipSeconds, {button});
  EXPECT_EQ(floor->state, TumblerRoomFloorMain::kStateTurning);
  EXPECT_EQ(CurrentCamera(), "camera_firstfloor");
  // He stays on it: at 2 s the view and control come back, and it stays down.
  for (float t = 0.0f; t < 1.6f; t += switch_test::kStep) {
    button->OnCollidedBy(0, hero, nullptr);  // by hand: his contact this frame
    Frame({button, floor});
  }
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(button->state, TumblerRoomSwitchMain::kStatePressed);
  // Standing still on it he makes no contacts; it stays down all the same.
  Run(1.0f, {button});
  EXPECT_EQ(button->state, TumblerRoomSwitchMain::kStatePressed);
  hero->SetPosition(Vector3(2.0f, 0.0f, 0.0f));  // by hand: he walks off it
  // Once he stands clear of the switch, 0.15 s without contact is enough for it to come up.
  Run(0.15f, {button});
  EXPECT_EQ(button->state, TumblerRoomSwitchMain::kStateUp);
  // Someone else's touch presses nothing.
  auto* other = new Critter();
  Scene().AddNode(other, 0);
  button->OnCollidedBy(0, other, nullptr);  // by hand: a critter's contact
  EXPECT_EQ(button->state, TumblerRoomSwitchMain::kStateUp);
}

TEST_F(TumblerRoomTest, TheBellIsHungFromTheHeroesHeadAndTheCordThenSummonsTheButler) {
  ReadLocators("[Locators]{ }");
  // The pad's position is where the hero ends up after hanging the bell, so it differs from the
  // origin where he starts.
  RecordingTarget* hangerPad = Make<RecordingTarget>("activator_bellhanger", Vector3(1.0f, 2.0f, 0.5f));
  RecordingTarget* cordPad = Make<RecordingTarget>("activator_pullcord", Vector3(-1.0f, 2.0f, 0.5f));
  RecordingTarget* butler = Make<RecordingTarget>("ButlerTumblerRoom");
  auto* hung = MakeOn<BellTrophyHungMain>("BellTrophyHung", ModelHandle());
  hung->SetState(BellTrophyHungMain::kStateHidden);
  // In his hands (by hand: the carry code's work).
  auto* trophyNode = new BellTrophy();
  trophyNode->SetName("belltrophy");
  hero->AddChild(trophyNode);
  manager.RegisterCritter("belltrophy", trophyNode);
  auto* trophy = new BellTrophyMain(trophyNode);
  trophyNode->AttachScript(trophy);
  auto* cord = MakeOn<PullCordMain>("pullcord", ModelHandle());
  auto* heroScript = new DroppingHero(hero);
  // Put on top of his base script so that the hanger's message 23 really makes him let go of the
  // trophy.
  hero->AttachScript(heroScript);
  // The hanger has no node here, so its messages show up in the logs with "-" as the sender.
  BellCMain hanger(nullptr);
  EXPECT_FALSE(hanger.IsActivatable());
  hero->carriedObject = trophyNode;
  EXPECT_TRUE(hanger.IsActivatable());
  hanger.Activate();
  EXPECT_EQ(heroScript->drops, 1);
  EXPECT_EQ(CurrentCamera(), "camera_bellhang");
  EXPECT_EQ(hangerPad->log, std::vector<std::string>{"- 20"});
  auto* hang = dynamic_cast<TaddoHangBell*>(hero->GetScript());
  ASSERT_NE(hang, nullptr);
  EXPECT_EQ(hang->heroPosition, Vector3(1.0f, 2.0f, 0.5f));
  // Hero and trophy both stay at the origin while the clips play; the pad's position is kept in
  // heroPosition until the end.
  EXPECT_EQ(hero->GetWorldPosition(), Vector3());
  EXPECT_EQ(trophy->GetNode()->GetWorldPosition(), Vector3());
  EXPECT_EQ(ClipOf(trophy->GetNode()), "belltrophy_bellhang");
  EXPECT_EQ(ClipOf(hero), "taddo_bellhang");
  hang->OnAnimationFinished();  // by hand: his clip's end
  // The trophy's removal is queued, so the deletes are carried out before the manager is asked for
  // it.
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(manager.FindCritter("belltrophy"), nullptr);
  EXPECT_FALSE(Hidden(hung->GetNode()));
  EXPECT_EQ(hung->SaveVariables(), "\t\tstate = 1;\n");
  // He is moved to the pad's place when his clip ends, not when the hanging begins.
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(1.0f, 2.0f, 0.5f));
  // Putting the trophy down popped his scripts to his base one.
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_EQ(CurrentCamera(), "taddocam");

  ASSERT_TRUE(cord->IsActivatable());
  cord->Activate();
  EXPECT_FALSE(cord->IsActivatable());
  EXPECT_EQ(CurrentCamera(), "camera_pullcord");
  EXPECT_EQ(ClipOf(cord->GetNode()), "pullcord_pull");
  EXPECT_NE(dynamic_cast<TaddoPullCord*>(hero->GetScript()), nullptr);
  cord->OnAnimationFinished();  // by hand: the cord's clip's end
  EXPECT_EQ(butler->log, std::vector<std::string>{"pullcord 20"});
  EXPECT_TRUE(Flag(ManorHouseLevelMain::kAskButlerSummoned));
  EXPECT_EQ(cordPad->log, std::vector<std::string>{"pullcord 20"});
  // The view stays on the cord after a successful pull, unlike the pulls below that find no bell
  // or no butler.
  EXPECT_EQ(CurrentCamera(), "camera_pullcord");  // the butler gives the view back
  EXPECT_EQ(cord->state, PullCordMain::kStateReady);
}

// The hanger accepts the object as usable whatever the case of its name, but Activate then stops
// at the spoken line: no drop is asked for and no hanging script starts.
TEST_F(TumblerRoomTest, ATrophyNamedInAnotherCaseOnlyDrawsALine) {
  GiveHero("BellTrophy");
  BellCMain hanger(nullptr);
  EXPECT_TRUE(hanger.IsActivatable());
  hanger.Activate();
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_bm_ff_02"});
  EXPECT_EQ(CountDeliveries(heroBase, 23), 0u);
  EXPECT_EQ(hero->GetScript(), heroBase);
}

TEST_F(TumblerRoomTest, TheCordBeforeTheBellClanksGivesTheViewBackAndStaysUsable) {
  auto* hung = MakeOn<BellTrophyHungMain>("BellTrophyHung", ModelHandle());
  // A hidden bell is what makes the pull fail: neither the butler nor the pad hears anything, and
  // the flag stays unset.
  hung->SetState(BellTrophyHungMain::kStateHidden);
  RecordingTarget* butler = Make<RecordingTarget>("ButlerTumblerRoom");
  RecordingTarget* cordPad = Make<RecordingTarget>("activator_pullcord");
  auto* cord = MakeOn<PullCordMain>("pullcord", ModelHandle());
  cord->Activate();
  cord->OnAnimationFinished();  // by hand: the cord's clip's end
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_bm_ff_01"});
  EXPECT_TRUE(butler->log.empty());
  EXPECT_TRUE(cordPad->log.empty());
  EXPECT_FALSE(Flag(ManorHouseLevelMain::kAskButlerSummoned));
  EXPECT_TRUE(cord->IsActivatable());
}

TEST_F(TumblerRoomTest, ASuccessfulPullWithoutTheButlerGivesTheViewBack) {
  auto* hung = MakeOn<BellTrophyHungMain>("BellTrophyHung", ModelHandle());
  hung->SetState(BellTrophyHungMain::kStateShown);
  auto* cord = MakeOn<PullCordMain>("pullcord", ModelHandle());
  cord->Activate();
  cord->OnAnimationFinished();  // by hand: the cord's clip's end
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // The flag is set even though no butler stands in the room to hear the message.
  EXPECT_TRUE(Flag(ManorHouseLevelMain::kAskButlerSummoned));
}

TEST_F(TumblerRoomTest, AHungBellLoadsShownAndANewGameHidesIt) {
  // A save with no state at all, as in a new game, counts as hidden just like a stored 0.
  const std::pair<const char*, bool> cases[] = {{"state = 1;", false}, {"", true}, {"state = 0;", true}};
  for (const auto& [saved, hidden] : cases) {
    auto* hung = MakeOn<BellTrophyHungMain>("BellTrophyHung", ModelHandle());
    const std::unique_ptr<TextData> block = TextData::CreateFromText(saved, "BellTrophyHung");
    ASSERT_NE(block, nullptr);
    hung->LoadVariables(*block);
    EXPECT_EQ(Hidden(hung->GetNode()), hidden) << saved;
    // The node is destroyed and flushed in each round because the next one registers another
    // critter under the same name.
    hung->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(TumblerRoomTest, TheFoyerDoorAndThePlayroomWindowOpenByTheirFlags) {
  RegionTrigger* hint = MakeRegion("Dialogue", "DialogueUGDoorHint");
  ASSERT_NE(hint, nullptr);
  struct Case {
    bool secondFloor;
    bool exitedTR;
  };
  // The closed case runs first because both rounds share one level script and nothing here takes a
  // flag back once it is set.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    // Switched on again each round, so a hint found disabled afterwards was disabled by the door's
    // broadcast.
    hint->SetEnabled(true);
    if (c.secondFloor) level->HandleMessage(nullptr, ManorHouseLevelMain::kSecondFloorUnlocked, 0);
    if (c.exitedTR) level->HandleMessage(nullptr, ManorHouseLevelMain::kExitedTR, 0);
    auto* door = MakeOn<DoorFoyerMain>("doorFoyer", ModelHandle());
    auto* window = MakeOn<WindowToPlayroomMain>("windowToPlayroom", ModelHandle());
    // Both start closed, so an open state after message 6 can only come from the flags.
    door->SetState(BasicDoorMain::kStateClosed);
    window->SetState(BasicDoorMain::kStateClosed);
    TorvaScript::Deliver(*door, nullptr, 6, 0);    // by hand: the zone load's broadcast
    TorvaScript::Deliver(*window, nullptr, 6, 0);  // by hand: the zone load's broadcast
    EXPECT_EQ(door->state, c.secondFloor ? BasicDoorMain::kStateOpen : BasicDoorMain::kStateClosed);
    EXPECT_EQ(window->state, c.exitedTR ? BasicDoorMain::kStateOpen : BasicDoorMain::kStateClosed);
    EXPECT_EQ(hint->IsEnabled(), !c.secondFloor);
    door->GetNode()->Destroy();
    window->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(TumblerRoomTest, OnlyTheHeroLeavingAThirdFloorWaypointTellsTheButler) {
  RecordingTarget* butler = Make<RecordingTarget>("ButlerTumblerRoom");
  // The waypoint needs no node, since the exit is reported by calling it directly. Its message
  // then reaches the butler without a sender's name.
  HWThirdFloorDRegionMain waypoint(nullptr);
  auto* monster = new Critter();
  Scene().AddNode(monster, 0);
  waypoint.OnExit(monster);  // by hand: the region's report
  EXPECT_TRUE(butler->log.empty());
  waypoint.OnExit(hero);  // by hand: the region's report
  EXPECT_EQ(butler->log, std::vector<std::string>{"- 23"});
}

TEST_F(TumblerRoomTest, TheHeadSceneSkippedBeforeItsFadeStillTakesTheHeadAway) {
  // Set beforehand so the end of the test can show that the scene leaves it standing.
  hero->SetWhammyReady(true);
  auto* scene = dynamic_cast<VexmoAppearsTumblerCutscene*>(
      ScriptManager::Instance().CreateScript("VexmoAppearsTumblerCutscene", nullptr));
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(CurrentCamera(), "camera_00");
  EXPECT_EQ(ClipOf(hero), "taddo_walkstop_long");
  TorvaSceneNode* head = scene->headNode.Get();
  ASSERT_NE(head, nullptr);
  EXPECT_TRUE(Hidden(head));
  scene->OnStepAnimationFinished(0);  // by hand: the shot's end
  EXPECT_FALSE(Hidden(head));
  EXPECT_EQ(ClipOf(head), "vexmohead_tumblerroomintro");
  // Index 0 stands for the shot and index 1 for the hero. Just the shot's end moves the scene on,
  // so step stays at 1.
  scene->OnStepAnimationFinished(1);  // by hand: the hero's clip's end moves nothing on
  EXPECT_EQ(scene->step, 1);
  scene->OnStepAnimationFinished(0);  // by hand: the shot's end
  scene->OnStepAnimationFinished(0);  // by hand: the shot's end
  // Three ends of the shot have been reported, so the scene is at step 3 with the fade not yet
  // begun.
  EXPECT_EQ(scene->step, 3);
  EXPECT_FALSE(scene->headFading);
  // The link is copied out because the scene's own member cannot be read after End, and it turns
  // null once the head is deleted.
  const NodeLink headLink = scene->headNode;  // the scene goes with its end
  scene->cancelled = true;  // by hand: the player's skip
  scene->End();
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(headLink.Get(), nullptr);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_EQ(voice.lines, std::vector<std::string>{"zumbo_bm_tr_01"});
}

TEST_F(TumblerRoomTest, TheHeadFadesFromFourFifthsAtTwoFifthsASecond) {
  auto* scene = dynamic_cast<VexmoAppearsTumblerCutscene*>(
      ScriptManager::Instance().CreateScript("VexmoAppearsTumblerCutscene", nullptr));
  ASSERT_NE(scene, nullptr);
  TorvaSceneNode* head = scene->headNode.Get();
  ASSERT_NE(head, nullptr);
  // The head starts hidden and the steps that would show it are skipped here, so it is shown by
  // hand.
  level_common::SetHidden(head, false);
  scene->OnTimer(VexmoHeadCutscene::kFadeTimer);  // by hand: the fade's timer
  scene->AdvanceFade(1.0f);
  // After one second 0.8 - 0.4 = 0.4 is left, and 0.4 x 255.5 = 102.2 is cut to 102.
  EXPECT_EQ(head->GetParamInt(0), static_cast<uint32_t>(0.4f * 255.5f));
  EXPECT_FALSE(Hidden(head));
  scene->AdvanceFade(1.0f);
  // The second second brings the fade down to 0, which hides the head and ends the fading.
  EXPECT_TRUE(Hidden(head));
  EXPECT_FALSE(scene->headFading);
}

}  // namespace
