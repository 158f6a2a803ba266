/*
 * Checks what surrounds the driving: where the boat is placed and docked, who may board it, how
 * the hero gets in and out, arrival in a zone, what is saved, and the turn onto an exit. A test
 * sends a script a message or calls it directly, steps it frame by frame where something glides,
 * and then reads the fields of script, boat and hero. The effect of a message depends on the
 * script's state, so tests set that state first when an earlier call has moved it.
 */
#include "levels/bayou/fanboat/FanBoatMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "FanBoatTestSupport.h"
#include "core/ZoneNameMap.h"
#include "foundation/TextData.h"
#include "levels/bayou/fanboat/Activator_FanBoatMain.h"
#include "levels/common/FanBoatExitArea.h"
#include "levels/common/TaddoExitBoat.h"

namespace {

using fanboat_test::kFrame;
using switch_test::RecordingTarget;

constexpr float kBoatQuarter = std::numbers::pi_v<float> * 0.5f;

bool BoatNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// Same turn (either sign of the quaternion).
bool BoatSameTurn(const Quaternion& a, const Quaternion& b) { return std::fabs(std::fabs(a.Dot(b)) - 1.0f) < 1e-4f; }

Quaternion BoatYawBy(float angle) { return Quaternion::FromAxisAngle(Vector3(0, 1, 0), angle); }

// Both turns are about +Y for the docks used here, so their angles add whichever is multiplied
// first: a dock at 0.4 gives a boat yaw of 0.4 + 1.571 = 1.971, facing about (0.92, 0, -0.39).
Quaternion BoatDocked(const Quaternion& dock) {
  Quaternion q = BoatYawBy(kBoatQuarter);
  q.Multiply(dock);
  return q;
}

class FanBoatMainTest : public fanboat_test::BoatFixture {
 protected:
  // The base SetUp must run first because it creates the boat. Home and position are set alike, so
  // pad distances are measured from a known point.
  void SetUp() override {
    BoatFixture::SetUp();
    boat->SetWorldPosition(Vector3(1, 0, 1));
    boat->homePosition = Vector3(1, 0, 1);
  }
  std::string TopScript(TorvaSceneNode* node) {
    TorvaScript* top = node->GetScript();
    return top != nullptr ? top->GetClassName() : std::string();
  }
};

TEST_F(FanBoatMainTest, APadPlacesTheBoatByTheHerosEntryLocator) {
  RecordingTarget* pad = Make<RecordingTarget>("fanBoatPadA", Vector3(3, 0, 1));
  Critter* dockB = Make<RecordingTarget>("fanBoatDockB", Vector3(10, 0, 0))->GetCritter();
  dockB->SetRotation(BoatYawBy(0.4f));
  main->PuzzleStartLoc = Vector3(-5, 0, 2);
  main->PuzzleStartFacing = Vector3(1, 0, 0);
  main->DefaultStartLoc = Vector3(7, 0, 7);
  main->DefaultStartFacing = Vector3(0, 0, -1);
  main->waterLevel = -0.5f;
  // The exit point is an offset in the dock's own frame, turned with the dock: at yaw 0.4 it
  // becomes about (-0.022, 0, 0.619), so the point is (9.978, 0, 0.619). The boat's height there
  // comes from the water level, hence -0.5 in the table.
  const Vector3 dockExit = Vector3(10, 0, 0) + BoatYawBy(0.4f).Rotate(Vector3(-0.261f, 0, 0.562f));
  struct Case {
    const char* target;
    bool flag;
    bool useDefault;
    Vector3 at;
    Vector3 facing;
    bool vehicleCleared;
  };
  // The rows run in order of precedence: the flag sends the boat to the puzzle start even for an
  // unknown target, a recognised target beats UseDefaultStartLoc, the default start comes next,
  // and with none of these the boat goes home. Only a puzzle start takes the hero out of the
  // vehicle.
  const Case cases[] = {
      {"anywhere", true, false, Vector3(-5, 0, 2), Vector3(1, 0, 0), true},
      {"LoadInFrontOfJimmy", false, true, Vector3(-5, 0, 2), Vector3(1, 0, 0), true},
      {"loadFromHurricaneHannah", false, true, Vector3(dockExit.x, -0.5f, dockExit.z),
       BoatDocked(BoatYawBy(0.4f)).Rotate(Vector3(0, 0, 1)), false},
      {"elsewhere", false, true, Vector3(7, 0, 7), Vector3(0, 0, -1), false},
      {"elsewhere", false, false, Vector3(1, 0, 1), Vector3(0, 0, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " flag " << c.flag << " default " << c.useDefault);
    // Every row starts from a place and yaw that no row expects, so a pass can only come from the
    // message moving the boat. The state goes back to parked because a link is ignored while
    // driving.
    boat->SetWorldPosition(Vector3(20, 0, 20));
    boat->SetRotation(BoatYawBy(2.0f));
    boat->homeRotation = Quaternion();
    hero->SetNextEntryLocator(c.target, c.flag);
    hero->SetVehicleName("fanboat");
    main->UseDefaultStartLoc = c.useDefault;
    main->state = FanBoatMain::kStateParked;
    main->HandleMessage(pad, FanBoatMain::kMessageLink, 0);
    EXPECT_TRUE(BoatNear(boat->GetWorldPosition(), c.at));
    EXPECT_TRUE(BoatNear(boat->GetForwardVector(), c.facing));
    EXPECT_EQ(hero->fields.vehicle.empty(), c.vehicleCleared);
  }
}

// Distances from home are 8, 3, 3 and 1. Only a strictly smaller distance replaces the dock, so
// the second pad at 3 loses to the first, and the pad at 1 then wins.
TEST_F(FanBoatMainTest, TheNearestLinkedPadBecomesTheDockAndATieKeepsTheFirst) {
  hero->SetNextEntryLocator("elsewhere", false);
  struct Link {
    const char* pad;
    Vector3 at;
    const char* dock;
  };
  // The boat stays home at (1, 0, 1).
  const Link links[] = {{"padFar", Vector3(1, 0, 9), "padFar"},
                        {"padNear", Vector3(1, 0, 4), "padNear"},
                        {"padSame", Vector3(4, 0, 1), "padNear"},
                        {"padNearest", Vector3(1, 0, 2), "padNearest"}};
  for (const Link& link : links) {
    SCOPED_TRACE(link.pad);
    main->HandleMessage(Make<RecordingTarget>(link.pad, link.at), FanBoatMain::kMessageLink, 0);
    EXPECT_EQ(main->dockName, link.dock);
  }
  EXPECT_FLOAT_EQ(main->nearestDockDistance, 1.0f);

  // While driving a link changes nothing at all.
  main->state = FanBoatMain::kStateIdle;
  // The new pad lies at distance 0 from here and would beat the stored 1 if links still counted.
  boat->SetWorldPosition(Vector3(30, 0, 30));
  main->HandleMessage(Make<RecordingTarget>("padOnTop", Vector3(30, 0, 30)), FanBoatMain::kMessageLink, 0);
  EXPECT_EQ(main->dockName, "padNearest");
  EXPECT_TRUE(BoatNear(boat->GetWorldPosition(), Vector3(30, 0, 30)));
}

TEST_F(FanBoatMainTest, OnlyAParkedBoatCanBeBoardedAndAPadOnlyWithTheBoatWithinFourRadii) {
  const bool expected[] = {false, true, false, false, false, false};
  for (int32_t s = 0; s < 6; ++s) {
    main->state = s;
    EXPECT_EQ(main->IsActivatable(), expected[s]) << "state " << s;
  }
  Critter* padNode = Make<RecordingTarget>("padNode", Vector3())->GetCritter();
  auto* pad = new Activator_FanBoatMain(padNode);
  padNode->AttachScript(pad);
  const float reach = 4.0f * fanboat_test::kBoatRadius;
  struct Case {
    float distance;
    bool usable;
  };
  // The reach is 4 x 0.5 = 2, probed at 1.99 and 2.01. The loop above left the boat in state 5, so
  // the answers here turn on distance alone.
  for (const Case& c : {Case{0.0f, true}, Case{reach - 0.01f, true}, Case{reach + 0.01f, false}}) {
    boat->SetWorldPosition(Vector3(c.distance, 0, 0));
    EXPECT_EQ(pad->IsActivatable(), c.usable) << c.distance;
  }
}

TEST_F(FanBoatMainTest, RaceMessagesHoldThrustAndSteering) {
  struct Case {
    int32_t message;
    bool engineHeld;
    bool inputEnabled;
  };
  // The rows build on each other, since nothing is reset between them. Holding the engine leaves
  // input on, ending the race takes both away, and the last row shows that a start gives back
  // input as well as thrust.
  const Case cases[] = {{FanBoatMain::kMessageHoldEngine, true, true},
                        {FanBoatMain::kMessageRaceStart, false, true},
                        {FanBoatMain::kMessageRaceEnd, true, false},
                        {FanBoatMain::kMessageRaceStart, false, true}};
  for (const Case& c : cases) {
    main->HandleMessage(nullptr, c.message, 0);
    EXPECT_EQ(main->engineHeld, c.engineHeld) << c.message;
    EXPECT_EQ(main->inputEnabled, c.inputEnabled) << c.message;
  }
  // Held: steering works, no thrust; without input neither.
  main->HandleMessage(nullptr, FanBoatMain::kMessageHoldEngine, 0);
  StartDriving(Vector3(), Vector3(0, 0, 2));
  main->Drive({1.0f, 1.0f}, kFrame);
  // With no thrust only drag acts: one frame keeps 1 - (1/60) / (sqrt(2) x 0.5) = 0.976 of the
  // speed, about 1.95.
  EXPECT_LT(boat->velocity.z, 2.0f);
  EXPECT_NE(main->boatHeading.y, 0.0f);
  main->HandleMessage(nullptr, FanBoatMain::kMessageRaceEnd, 0);
  StartDriving(Vector3(), Vector3(0, 0, 2));
  main->throttle = 0.0f;
  main->Drive({1.0f, 1.0f}, kFrame);
  EXPECT_FLOAT_EQ(main->boatHeading.y, 0.0f);
  EXPECT_FLOAT_EQ(main->throttle, 0.0f);
}

TEST_F(FanBoatMainTest, ReseatAndSilenceWaitForTheEngineSounds) {
  // Never seated: no engine sounds, and the two messages leave everything as it was.
  main->throttle = 0.7f;
  // The target yaw of 1.0 differs from the boat's own 0.3, so a reseat that took over the boat's
  // rotation would show up below.
  main->tiltTo = BoatYawBy(1.0f);
  boat->SetRotation(BoatYawBy(0.3f));
  main->HandleMessage(nullptr, FanBoatMain::kMessageReseat, 0);
  main->HandleMessage(nullptr, FanBoatMain::kMessageSilence, 0);
  EXPECT_FLOAT_EQ(main->throttle, 0.7f);
  EXPECT_TRUE(BoatSameTurn(main->tiltTo, BoatYawBy(1.0f)));
}

TEST_F(FanBoatMainTest, ActivatingWithoutADockSeatsTheHeroAtOnceAndWithOneHeClimbsIn) {
  main->Activate();
  EXPECT_EQ(main->state, FanBoatMain::kStateIdle) << "never left waiting in state 2";
  EXPECT_EQ(hero->fields.vehicle, "fanboat");
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_GT(main->GetUpdateCount(), 0);

  // Puts the hero back on foot by undoing what seating did, so the second Activate starts from the
  // same situation and differs only in the dock name.
  hero->SetVehicleName("");
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  hero->PopScriptsToBase();
  main->state = FanBoatMain::kStateParked;
  main->dockName = "fanBoatPadA";
  main->Activate();
  EXPECT_EQ(main->state, FanBoatMain::kStateBoarding);
  EXPECT_EQ(TopScript(hero), "taddoenterboat");
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  // The climb-in ends: the boat seats him.
  hero->GetScript()->OnAnimationFinished();
  EXPECT_EQ(main->state, FanBoatMain::kStateIdle);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(FanBoatMainTest, LeavingAtADockGlidesThereAndTheHeroClimbsOutToANewRespawnPoint) {
  Critter* dock = Make<RecordingTarget>("fanBoatPadB", Vector3(6, 0, 1))->GetCritter();
  dock->SetRotation(BoatYawBy(-0.5f));
  main->waterLevel = 0.0f;
  main->Activate();
  ASSERT_EQ(main->state, FanBoatMain::kStateIdle);
  const std::string dockName = "fanBoatPadB";
  main->HandleMessage(nullptr, FanBoatMain::kMessageLeaveAtDock, dockName.c_str());
  EXPECT_EQ(main->state, FanBoatMain::kStateDockExit);
  const Vector3 exitTo = main->GetDockExitPosition("fanBoatPadB");
  // The dock's yaw of -0.5 turns the offset to about (-0.498, 0, 0.368), so the glide ends near
  // (5.502, 0, 1.368).
  EXPECT_TRUE(BoatNear(exitTo, Vector3(6, 0, 1) + BoatYawBy(-0.5f).Rotate(Vector3(-0.261f, 0, 0.562f))));
  int frames = 0;
  // The limit of 600 frames, ten seconds, turns a glide that never ends into a failed check
  // instead of a hang.
  while (main->state == FanBoatMain::kStateDockExit && frames < 600) {
    main->Step({}, kFrame);
    ++frames;
  }
  EXPECT_EQ(main->state, FanBoatMain::kStateParked);
  EXPECT_TRUE(BoatNear(boat->GetWorldPosition(), exitTo));
  EXPECT_TRUE(BoatSameTurn(*boat->GetRotation(), BoatDocked(BoatYawBy(-0.5f))));
  EXPECT_TRUE(BoatNear(boat->homePosition, exitTo));
  ASSERT_EQ(TopScript(hero), "taddoexitboat");
  hero->SetWorldPosition(Vector3(5, 0.5f, 2));
  hero->GetScript()->OnAnimationFinished();
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(BoatNear(hero->fields.respawnPosition, hero->GetWorldPosition()));
}

TEST_F(FanBoatMainTest, ADockThatNamesNoCritterKeepsTheBoatsRotation) {
  main->Activate();
  boat->SetRotation(BoatYawBy(0.8f));
  const Vector3 at = boat->GetWorldPosition();
  main->HandleMessage(nullptr, FanBoatMain::kMessageLeaveAtDock, "nosuchdock");
  // With no dock to turn to, the boat keeps its yaw of 0.8 and gets no added quarter turn. The
  // exit point is its own x and z, with the height still taken from the water.
  EXPECT_TRUE(BoatSameTurn(main->tiltTo, BoatYawBy(0.8f)));
  EXPECT_TRUE(BoatNear(main->exitTo, Vector3(at.x, main->waterLevel, at.z)));
  // An empty dock name does nothing.
  main->state = FanBoatMain::kStateIdle;
  main->dockName.clear();
  // Called directly because the message would supply a name of its own. The state was set back
  // first, since the message above had started a dock exit.
  main->BeginDockExit();
  EXPECT_EQ(main->state, FanBoatMain::kStateIdle);
}

TEST_F(FanBoatMainTest, AZoneLoadShowsAnUnriddenBoatAndAnArrivalAboardGlidesItIn) {
  RecordingTarget* water = Make<RecordingTarget>("water", Vector3(0, 2.5f, 0));
  AddCritterToNameMap("water", "water");
  main->UseDefaultStartLoc = true;
  main->HandleMessage(nullptr, FanBoatMain::kMessageZoneLoaded, 0);
  EXPECT_FALSE(boat->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(main->UseDefaultStartLoc);
  EXPECT_FLOAT_EQ(main->waterLevel, 2.5f);
  EXPECT_TRUE(BoatNear(boat->GetWorldPosition(), Vector3(1, 2.5f, 1)));
  // The default start keeps the height the boat had before it was raised to the water: 0, not 2.5.
  EXPECT_TRUE(BoatNear(main->DefaultStartLoc, Vector3(1, 0, 1)));
  (void)water;

  // Ridden: hidden until the hero arrives, then three seconds of glide.
  boat->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  hero->SetVehicleName("fanboat");
  boat->SetWorldPosition(Vector3(4, 2.5f, 4));
  main->HandleMessage(nullptr, FanBoatMain::kMessageZoneLoaded, 0);
  EXPECT_TRUE(boat->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(BoatNear(boat->GetWorldPosition(), Vector3(4, 2.5f, 4)));
  main->HandleMessage(nullptr, FanBoatMain::kMessageArrived, 0);
  EXPECT_FALSE(boat->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(main->state, FanBoatMain::kStateGlideIn);
  EXPECT_FLOAT_EQ(main->glideTime, 3.0f);
  main->Step({}, kFrame);
  // The boat trails its goal along z by the square of the seconds left, so it slows to a stop as
  // it arrives. After one frame 2.983 s remain, the offset is 8.90 and z is about -4.90.
  EXPECT_TRUE(BoatNear(boat->GetWorldPosition(), Vector3(4, 2.5f, 4 - (3.0f - kFrame) * (3.0f - kFrame)), 1e-3f));
  // Starts at 1 for the step already taken. Three seconds of 1/60 make 180 frames; the tolerance
  // of one absorbs float rounding in the countdown.
  int frames = 1;
  while (main->state == FanBoatMain::kStateGlideIn && frames < 200) {
    main->Step({}, kFrame);
    ++frames;
  }
  EXPECT_NEAR(frames, 180, 1);
  EXPECT_EQ(main->state, FanBoatMain::kStateIdle);
  EXPECT_TRUE(BoatNear(boat->GetWorldPosition(), Vector3(4, 2.5f, 4), 1e-3f));
}

TEST_F(FanBoatMainTest, OnTheLastLifeTheBoatStartsAtItsDefaultPlaceNextTime) {
  struct Case {
    int32_t lives;
    bool useDefault;
  };
  for (const Case& c : {Case{3, false}, Case{2, false}, Case{1, true}}) {
    // Cleared for each row, so a true can only come from this row's message.
    main->UseDefaultStartLoc = false;
    hero->fields.lives = c.lives;
    main->HandleMessage(nullptr, FanBoatMain::kMessageHeroRespawning, 0);
    EXPECT_EQ(main->UseDefaultStartLoc, c.useDefault) << c.lives;
  }
}

TEST_F(FanBoatMainTest, TheBoatsVariablesSurviveASaveAndLoad) {
  main->UseDefaultStartLoc = true;
  main->DefaultStartLoc = Vector3(1.5f, -2, 3);
  main->PuzzleStartFacing = Vector3(0, 0, -1);
  const std::string saved = main->SaveVariables();
  for (const char* key : {"UseDefaultStartLoc", "DefaultStartLoc", "DefaultStartFacing", "PuzzleStartLoc",
                          "PuzzleStartFacing"}) {
    EXPECT_NE(saved.find(key), std::string::npos) << key;
  }
  Critter* other = Make<RecordingTarget>("otherboat")->GetCritter();
  FanBoatMain copy(other);
  // SaveVariables returns bare entries, so they are wrapped in a section that LoadVariables can be
  // handed.
  const std::unique_ptr<TextData> text = TextData::CreateFromText("[s] { " + saved + " }", "saved");
  ASSERT_TRUE(text->IsLoaded());
  const TextData* section = text->FindSection("s", true);
  ASSERT_NE(section, nullptr);
  copy.LoadVariables(*section);
  EXPECT_TRUE(copy.UseDefaultStartLoc);
  EXPECT_TRUE(BoatNear(copy.DefaultStartLoc, Vector3(1.5f, -2, 3)));
  EXPECT_TRUE(BoatNear(copy.PuzzleStartFacing, Vector3(0, 0, -1)));
  // Saving again and comparing the whole text also covers the two variables not checked one by
  // one.
  EXPECT_EQ(copy.SaveVariables(), saved);
}

TEST_F(FanBoatMainTest, TheExitAreaTurnsTheVehicleOntoTheWayOutInHalfASecond) {
  Critter* gate = Make<RecordingTarget>("exitgate")->GetCritter();
  // The gate's -Y points along +x.
  gate->SetRotation(Quaternion::FromAxisAngle(Vector3(0, 0, 1), kBoatQuarter));
  boat->velocity = Vector3(0, 3, 4);
  FanBoatExitArea area(boat);
  area.HandleMessage(gate->GetScript(), FanBoatExitArea::kMessageExitDirection, 0);
  // The new velocity takes over the horizontal speed only: (0, 3, 4) gives 4 along the exit, not
  // the full length 5.
  EXPECT_TRUE(BoatNear(area.toVelocity, Vector3(4, 0, 0)));
  for (int i = 0; i < 30; ++i) area.Advance(kFrame);
  EXPECT_TRUE(BoatSameTurn(*boat->GetRotation(), Quaternion::FromDirection(Vector3(1, 0, 0))));
  EXPECT_TRUE(BoatNear(boat->velocity, Vector3(4, 0, 0), 0.2f));
  const Vector3 before = boat->GetWorldPosition();
  area.Advance(0.5f);
  // Half a second at 4 covers about 2 units; asking for 1.5 leaves room for the velocity's
  // tolerance.
  EXPECT_GT(boat->GetWorldPosition().x, before.x + 1.5f) << "glides on afterwards";
}

}  // namespace
