// The mausoleum's pieces without its zone files: the bell and its ringers, the exit slab,
// the zone's hints, the swarms and the lantern, the net, the urns and the beam's mesh,
// each driven by its messages and the test's clock.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/Globals.h"
#include "foundation/TextData.h"
#include "levels/cryptcity/mausoleum/BellMain.h"
#include "levels/cryptcity/mausoleum/FireFlies.h"
#include "levels/cryptcity/mausoleum/LightBeam.h"
#include "levels/cryptcity/mausoleum/MausoleumNames.h"
#include "levels/cryptcity/mausoleum/MirrorUrnMain.h"
#include "levels/cryptcity/mausoleum/Net.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "shared/SwitchTestSupport.h"

namespace {

using namespace mausoleum;
using switch_test::RecordingTarget;

// A lantern whose lit answer the test sets.
class StubLantern : public CritterMain {
 public:
  explicit StubLantern(TorvaSceneNode* node) : CritterMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number == kLanternAskLit && argument.PointsTo<int32_t>()) {
      argument.WriteInt(lit ? 1 : 0);
    } else if (number == kLanternSwarmOut) {
      ++swarmsOut;
    } else {
      CritterMain::HandleMessage(sender, number, argument);
    }
  }
  bool lit = false;
  int swarmsOut = 0;
};

// An urn or a net that answers the hint questions as the test says.
class StubAnswer : public CritterMain {
 public:
  explicit StubAnswer(TorvaSceneNode* node) : CritterMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if ((number == kUrnAskMoved || number == kNetAskCaught || number == kBellAskSolved) && argument.PointsTo<bool>()) {
      argument.WriteBool(answer);
    } else {
      CritterMain::HandleMessage(sender, number, argument);
    }
  }
  bool answer = false;
};

class Mausoleum : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    savedActivation_ = GetGlobals().fireflyLanternActivation;
    savedTimer_ = GetGlobals().fireflyLanternTimer;
    std::copy(GetGlobals().fireflyLightLanternColor, GetGlobals().fireflyLightLanternColor + 3, savedColour_);
    GetGlobals().fireflyLanternActivation = 3;
    GetGlobals().fireflyLanternTimer = 30.0f;
    const float lantern[3] = {3000.0f, 3000.0f, 0.0f};
    std::copy(lantern, lantern + 3, GetGlobals().fireflyLightLanternColor);
    AddClips({{"bell_ringfromleft", 0.5f}, {"bell_ringfromright", 0.5f}, {"bellringerleft_ring", 0.3f},
              {"doorexit_open", 1.0f}, {"lantern_hitByNet", 0.2f}, {"Net_swipenet", 0.8f}, {"taddo_swipenet", 0.8f}});
    heroBase = new TorvaScript(hero);
    hero->AttachScript(heroBase);
    CreateCameraManager();
    for (const char* name : {"taddocam", "camera_mausoleumCrumble", "camera_mirror0", "camera_mirror1",
                             "camera_mirror2"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
  }

  void TearDown() override {
    DestroyCameraManager();
    SetSavedCameraName("");
    GetGlobals().fireflyLanternActivation = savedActivation_;
    GetGlobals().fireflyLanternTimer = savedTimer_;
    std::copy(savedColour_, savedColour_ + 3,
              GetGlobals().fireflyLightLanternColor);
    SwitchFixture::TearDown();
  }

  // A critter of the zone with its script, its saved lines given as text data.
  template <class Script>
  Script* MakeLoaded(const std::string& name, const std::string& saved) {
    Script* script = Make<Script>(name);
    const std::unique_ptr<TextData> section = TextData::CreateFromText("[s]{" + saved + "}", "saved");
    script->LoadVariables(*section->GetChildren().front());
    return script;
  }

  // A swarm node of the kind the lantern spawns, with its script.
  FireFliesMain* MakeSwarm(const std::string& name, float remaining) {
    auto* swarm = new FireFlies();
    swarm->SetName(name);
    Scene().AddNode(swarm, 0);
    manager.RegisterCritter(name, swarm);
    auto* script = new FireFliesMain(swarm);
    swarm->AttachScript(script);
    script->remaining = remaining;
    return script;
  }

  static void Send(TorvaScript* to, int32_t number, MessageArgument argument = {}) {
    TorvaScript::Deliver(*to, nullptr, number, argument);
  }

  std::vector<std::string> Spoken() const {
    std::vector<std::string> cues;
    for (const VoiceLine& line : hero->voiceLines.GetLines()) cues.push_back(line.cue);
    return cues;
  }

  static int32_t Strikes(const RecordingTarget* ringer) {
    int32_t strikes = 0;
    for (const std::string& line : ringer->log) strikes += line == "bell 22" ? 1 : 0;
    return strikes;
  }

  int32_t savedActivation_ = 0;
  float savedTimer_ = 0.0f;
  float savedColour_[3] = {};
  TorvaScript* heroBase = nullptr;
};

// The bell's tick comes 3, 1.5 and 1 s apart for one to three urns: a change of the count
// takes hold at the next tick, and a dark lantern lets no ringer strike.
TEST_F(Mausoleum, TheBellTicksFasterWithEachAimedUrnFromTheNextTickAndStrikesOnlyWhileTheLanternIsLit) {
  BellMain* bell = Make<BellMain>("bell");
  auto* left = Make<RecordingTarget>("bellringerleft");
  auto* right = Make<RecordingTarget>("bellringerright");
  StubLantern* lantern = Make<StubLantern>("lantern");
  const std::vector<TorvaScript*> all = {bell, left, right, lantern};
  EXPECT_FLOAT_EQ(BellMain::RingInterval(1), 3.0f);
  EXPECT_FLOAT_EQ(BellMain::RingInterval(2), 1.5f);
  EXPECT_FLOAT_EQ(BellMain::RingInterval(3), 1.0f);

  // Dark: the loop runs, nobody strikes.
  Send(bell, kBellUrnAimed);
  Run(4.0f, all);
  EXPECT_EQ(Strikes(left) + Strikes(right), 0);

  lantern->lit = true;
  // The tick at 6 s (3 s after the one at 3 s) strikes the left ringer first.
  Run(2.1f, all);
  EXPECT_EQ(Strikes(left), 1);
  EXPECT_EQ(Strikes(right), 0);
  // A second urn: the next tick still comes 3 s after the last, those after 1.5 s apart.
  Send(bell, kBellUrnAimed);
  Run(2.8f, all);
  EXPECT_EQ(Strikes(right), 0);
  Run(0.3f, all);
  EXPECT_EQ(Strikes(right), 1);
  Run(1.5f, all);
  EXPECT_EQ(Strikes(left), 2);
}

// Reports that were never matched keep the count at 0: the next aim starts the ringing.
TEST_F(Mausoleum, TheAimedCountNeverDropsBelowNothing) {
  BellMain* bell = Make<BellMain>("bell");
  auto* left = Make<RecordingTarget>("bellringerleft");
  Make<RecordingTarget>("bellringerright");
  Make<StubLantern>("lantern")->lit = true;
  Send(bell, kBellUrnLeft);
  Send(bell, kBellUrnLeft);
  EXPECT_EQ(bell->aimedCount, 0);
  Send(bell, kBellUrnAimed);
  EXPECT_EQ(bell->aimedCount, 1);
  Frame({bell, left});
  Frame({bell, left});
  EXPECT_EQ(Strikes(left), 1);
}

// The solve needs all three urns and a lit lantern; it runs once, opens the slab 5 s later,
// burns the netted swarms out, and the hero celebrates 4 s after that.
TEST_F(Mausoleum, AStrikeWithThreeUrnsAndALitLanternSolvesOnceOpensTheSlabAndEndsInACelebration) {
  achievements_test::ScopedRecordingAchievements achievements;
  BellMain* bell = Make<BellMain>("bell");
  auto* left = Make<BellRingerLeftMain>("bellringerleft");
  Make<BellRingerRightMain>("bellringerright");
  StubLantern* lantern = Make<StubLantern>("lantern");
  DoorExitMain* door = Make<DoorExitMain>("doorexit");
  for (const char* pad : {"activator_A", "activator_B", "activator_C", "activator_lantern",
                          "activator_locator_fireFliesA", "activator_locator_fireFliesB", "net"}) {
    Make<RecordingTarget>(pad);
  }
  FireFliesMain* netted = MakeSwarm("flyball", 0.0f);
  for (int i = 0; i < 3; ++i) Send(bell, kBellUrnAimed);

  // Dark: a strike with three urns solves nothing.
  TorvaScript::Deliver(*bell, left, kBellStrike, MessageArgument());
  EXPECT_EQ(bell->state, BellMain::kWaiting);
  EXPECT_FALSE(bell->done);

  lantern->lit = true;
  EXPECT_TRUE(BellSolved(nullptr));
  TorvaScript::Deliver(*bell, left, kBellStrike, MessageArgument());
  EXPECT_EQ(bell->state, BellMain::kSolved);
  EXPECT_TRUE(bell->done);
  EXPECT_EQ(achievements->AmountsOf(BellMain::kOpenCryptEvent), std::vector<int32_t>{1});
  for (const char* gone : {"activator_A", "activator_lantern", "activator_locator_fireFliesB", "net"}) {
    EXPECT_EQ(manager.FindCritter(gone), nullptr) << gone;
  }
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(GetCameraManager()->GetCurrentName(), "camera_mausoleumcrumble");
  // Every later strike shakes; none solves again.
  TorvaScript::Deliver(*bell, left, kBellStrike, MessageArgument());
  EXPECT_EQ(achievements->AmountsOf(BellMain::kOpenCryptEvent).size(), 1u);

  Run(4.9f, {bell, door, netted});
  EXPECT_EQ(door->state, DoorExitMain::kShut);
  Run(0.2f, {bell, door, netted});
  EXPECT_EQ(door->state, DoorExitMain::kOpen);
  EXPECT_EQ(bell->state, BellMain::kDoorOpened);
  EXPECT_FLOAT_EQ(netted->remaining, BellMain::kSwarmBurnOut);
  EXPECT_FALSE(hero->celebrateRequested);
  Run(4.0f, {bell, door});
  EXPECT_EQ(bell->state, BellMain::kWaiting);
  EXPECT_TRUE(hero->celebrateRequested);
  EXPECT_FALSE(bell->IsSolved() && bell->state == BellMain::kSolved);
}

// Loaded done, the bell never solves again; a loaded open slab stands open at once.
TEST_F(Mausoleum, ALoadedSolvedBellAndOpenSlabStayAsTheyWere) {
  achievements_test::ScopedRecordingAchievements achievements;
  BellMain* bell = MakeLoaded<BellMain>("bell", "state = 0; done = 1;");
  Make<StubLantern>("lantern")->lit = true;
  for (int i = 0; i < 3; ++i) Send(bell, kBellUrnAimed);
  TorvaScript::Deliver(*bell, nullptr, kBellStrike, MessageArgument());
  EXPECT_EQ(bell->state, BellMain::kWaiting);
  EXPECT_TRUE(achievements->events.empty());
  EXPECT_EQ(bell->SaveVariables(), "\tstate = 0;\n\tdone = 1;\n");

  DoorExitMain* door = MakeLoaded<DoorExitMain>("doorexit", "state = 1;");
  EXPECT_EQ(door->state, DoorExitMain::kOpen);
  const AnimationInstanceRef playing = dynamic_cast<GatorNode*>(door->GetNode())->GetAnimation();
  ASSERT_TRUE(playing);
  EXPECT_FLOAT_EQ(playing->GetRate(), 0.0f);
  bool open = false;
  Send(door, kDoorAskOpen, &open);
  EXPECT_TRUE(open);
  EXPECT_EQ(door->SaveVariables(), "\tstate = 1;\n");
}

// The hint table: 0 while the net never caught, 1 and 2 until an urn was moved (2 repeats),
// nothing once solved.
TEST_F(Mausoleum, TheHintsFollowTheNetTheUrnsAndTheSolve) {
  auto* zone = Make<GwistlethorpeMausoleumRegionMain>("gwistlethorpemausoleum");
  StubAnswer* net = Make<StubAnswer>("net");
  StubAnswer* urn = Make<StubAnswer>("B");
  StubAnswer* bell = Make<StubAnswer>("bell");
  const ProgressHint hint{"zumbo_cc_mau_h01", 3};
  struct Case {
    int32_t index;
    bool caught, moved, solved;
    bool next, spoken;
  };
  const Case cases[] = {
      {0, false, false, false, false, true}, {0, true, false, false, true, false},
      {1, false, false, false, true, true},  {1, false, true, false, true, false},
      {2, false, false, false, false, true}, {2, true, true, false, true, false},
      {3, false, false, false, true, false}, {0, false, false, true, true, false},
      {2, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << c.caught << c.moved << c.solved);
    net->answer = c.caught;
    urn->answer = c.moved;
    bell->answer = c.solved;
    hero->voiceLines.Clear(false, 0.0f);
    EXPECT_EQ(zone->ShowProgressHint(c.index, hint), c.next);
    EXPECT_EQ(!Spoken().empty(), c.spoken);
  }
}

// Three swarms burning at once light the lantern and start the tour; one that burns out
// before the third comes lowers the count again, and the dark line is said once.
TEST_F(Mausoleum, ThreeSwarmsAtOnceLightTheLanternAndABurnOutBeforeTheThirdKeepsItDark) {
  LanternMain* lantern = Make<LanternMain>("lantern");
  Make<RecordingTarget>("net");
  auto* urnA = Make<RecordingTarget>("A");
  FireFliesMain* first = MakeSwarm("flyball", 0.0f);
  FireFliesMain* second = MakeSwarm("flyball1", 0.0f);
  lantern->AddFireflies(first->GetSwarm());
  lantern->AddFireflies(second->GetSwarm());
  EXPECT_EQ(lantern->burning, 2);
  EXPECT_FLOAT_EQ(first->remaining, 30.0f);
  EXPECT_FALSE(lantern->IsLit());
  // The first burns out alone.
  first->remaining = 0.01f;
  Frame({first});
  EXPECT_EQ(lantern->burning, 1);
  FireFliesMain* third = MakeSwarm("flyball2", 0.0f);
  lantern->AddFireflies(third->GetSwarm());
  EXPECT_FALSE(lantern->IsLit());
  EXPECT_EQ(lantern->state, LanternMain::kNeverLit);
  FireFliesMain* fourth = MakeSwarm("flyball3", 0.0f);
  lantern->AddFireflies(fourth->GetSwarm());
  EXPECT_TRUE(lantern->IsLit());
  EXPECT_EQ(lantern->state, LanternMain::kLitFirst);
  EXPECT_EQ(urnA->log, std::vector<std::string>{"lantern 20"});
  // The tour: three shots 1.5 s apart, then control back.
  Frame({lantern});
  Frame({lantern});
  EXPECT_EQ(GetCameraManager()->GetCurrentName(), "camera_mirror0");
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(Spoken(), std::vector<std::string>{"zumbo_cc_dcc_03"});
  Run(4.6f, {lantern});
  EXPECT_TRUE(hero->controlEnabled);

  // All burn out: dark, the line once.
  hero->voiceLines.Clear(false, 0.0f);
  for (FireFliesMain* swarm : {second, third, fourth}) {
    swarm->remaining = 0.01f;
    Frame({swarm});
  }
  EXPECT_EQ(lantern->burning, 0);
  EXPECT_EQ(lantern->state, LanternMain::kGoneOut);
  EXPECT_TRUE(lantern->lineSpoken);
  EXPECT_EQ(Spoken(), std::vector<std::string>{"zumbo_cc_dcc_04"});
  // A stray report leaves the count at nothing.
  Send(lantern, kLanternSwarmOut);
  EXPECT_EQ(lantern->burning, 0);
}

// Loaded lit, the lantern counts nothing and plays no tour; without the net the dark line is
// never said, though it counts as used.
TEST_F(Mausoleum, ALoadedLanternIsDarkAndTheDarkLineStaysSilentWithoutTheNet) {
  LanternMain* lantern = MakeLoaded<LanternMain>("lantern", "state = 2;");
  EXPECT_EQ(lantern->state, LanternMain::kLitFirst);
  EXPECT_EQ(lantern->burning, 0);
  EXPECT_FALSE(lantern->IsLit());
  FireFliesMain* swarm = MakeSwarm("flyball", 0.0f);
  lantern->AddFireflies(swarm->GetSwarm());
  Frame({lantern});
  EXPECT_EQ(GetCameraManager()->GetCurrentName(), "taddocam");
  swarm->remaining = 0.01f;
  Frame({swarm});
  EXPECT_TRUE(lantern->lineSpoken);
  EXPECT_TRUE(Spoken().empty());
  // The two wild swarms it spawned are not saved with the zone.
  for (const char* wild : {"flies0", "flies1"}) {
    Critter* spawned = manager.FindCritter(wild);
    ASSERT_NE(spawned, nullptr) << wild;
    EXPECT_FALSE(spawned->savedInZoneState);
  }
}

// An open slab sends every swarm away on its next update; a solved bell only stops the tick.
TEST_F(Mausoleum, AnOpenSlabSendsEverySwarmAway) {
  DoorExitMain* door = Make<DoorExitMain>("doorexit");
  StubLantern* lantern = Make<StubLantern>("lantern");
  FireFliesMain* wild = MakeSwarm("flies0", 0.0f);
  FireFliesMain* burning = MakeSwarm("flyball", 20.0f);
  lantern->GetNode()->AddChild(burning->GetNode());
  Frame({wild, burning});
  EXPECT_TRUE(wild->IsAlive());
  Send(door, kDoorOpen);
  Frame({wild, burning});
  EXPECT_FALSE(wild->IsAlive());
  EXPECT_FALSE(burning->IsAlive());
  EXPECT_EQ(lantern->swarmsOut, 1);
}

// The swarm's time crosses 10 s from above; one given 10 s or less never started the tick.
TEST_F(Mausoleum, ASwarmsTimeAnswersAndIsSetThroughItsMessages) {
  FireFliesMain* swarm = MakeSwarm("flyball", 0.0f);
  float time = 12.0f;
  Send(swarm, kSwarmSetTime, &time);
  float read = 0.0f;
  Send(swarm, kSwarmAskTime, &read);
  EXPECT_FLOAT_EQ(read, 12.0f);
  Run(1.0f, {swarm});
  Send(swarm, kSwarmAskTime, &read);
  EXPECT_NEAR(read, 11.0f, 0.05f);
  // A number in place of a pointer is no place to write.
  Send(swarm, kSwarmAskTime, 5);
  Send(swarm, kSwarmSetTime, 5);
  Send(swarm, kSwarmAskTime, &read);
  EXPECT_NEAR(read, 11.0f, 0.05f);
}

// The net catches only within 0.8 of a wild swarm that is not burning, one at a time; it lets
// its swarm go when put down; "caughtflies" is saved, the swarm is not.
TEST_F(Mausoleum, TheNetCatchesNearAWildSwarmOneAtATimeAndLetsItGoWhenPutDown) {
  auto* net = new Net();
  net->SetName("net");
  Scene().AddNode(net, 0);
  manager.RegisterCritter("net", net);
  auto* script = new NetMain(net);
  net->AttachScript(script);
  FireFliesMain* far = MakeSwarm("flies0", 0.0f);
  far->GetNode()->SetPosition(Vector3(2.0f, 0.0f, 0.0f));
  FireFliesMain* near = MakeSwarm("flies1", 0.0f);
  near->GetNode()->SetPosition(Vector3(0.5f, 0.0f, 0.0f));
  net->Update(0);
  // A burning swarm in reach is not caught.
  near->remaining = 5.0f;
  EXPECT_EQ(script->FindSwarmInReach(), nullptr);
  script->OnTimer(NetMain::kCatchTimer);
  EXPECT_EQ(net->GetHeldSwarm(), nullptr);
  near->remaining = 0.0f;
  script->OnTimer(NetMain::kCatchTimer);
  FireFlies* held = net->GetHeldSwarm();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetParent(), net);
  EXPECT_TRUE(near->IsAlive());
  EXPECT_TRUE(script->caughtFlies);
  bool holds = false;
  Send(script, kNetAskHolds, &holds);
  EXPECT_TRUE(holds);
  // Full: no second catch.
  script->OnTimer(NetMain::kCatchTimer);
  EXPECT_EQ(net->GetHeldSwarm(), held);
  // Put down: the swarm leaves.
  auto* heldScript = dynamic_cast<FireFliesMain*>(held->GetScript());
  ASSERT_NE(heldScript, nullptr);
  Send(script, CarriedObjectMain::kMessagePutDown);
  EXPECT_EQ(net->GetHeldSwarm(), nullptr);
  EXPECT_FALSE(heldScript->IsAlive());
  EXPECT_NE(script->SaveVariables().find("caughtflies"), std::string::npos);
  const std::unique_ptr<TextData> section = TextData::CreateFromText("[s]{caughtflies = 1;}", "saved");
  auto* other = Make<NetMain>("net2");
  other->LoadVariables(*section->GetChildren().front());
  EXPECT_TRUE(other->caughtFlies);
}

// Pitch is refused where the axis would reach a vertical part of 0.45; yaw is never limited.
TEST_F(Mausoleum, AnUrnsPitchStopsShortOfTheLimitWhileItsYawTurnsFreely) {
  struct Case {
    float pitch;
    bool kept;
  };
  const Case cases[] = {{0.2f, true}, {0.44f, true}, {-0.44f, true}, {0.47f, false}, {-0.47f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    const Quaternion turned = MirrorUrnMain::Turn(Quaternion(), 0.0f, -c.pitch, 1.0f);
    const float y = turned.Rotate(Vector3(0.0f, 0.0f, 1.0f)).y;
    if (c.kept) {
      EXPECT_NEAR(std::fabs(y), std::sin(std::fabs(c.pitch)), 1e-4f);
    } else {
      EXPECT_NEAR(y, 0.0f, 1e-6f);
    }
  }
  // A whole turn of yaw in steps.
  Quaternion q;
  for (int i = 0; i < 64; ++i) q = MirrorUrnMain::Turn(q, 1.0f, 0.0f, 6.2831853f / 64.0f);
  const Vector3 axis = q.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(axis.z, 1.0f, 1e-3f);
}

// An urn set up pointing at the bell counts once the zone has loaded; the first use of any
// urn shows the instructions and marks all three moved.
TEST_F(Mausoleum, APreAimedUrnCountsAfterTheZoneLoadsAndTheFirstUseMarksEveryUrnMoved) {
  BellMain* bell = Make<BellMain>("bell");
  bell->GetNode()->SetPosition(Vector3(0.0f, 0.0f, 3.0f));
  MirrorUrnMain* a = Make<MirrorUrnMain>("A");
  MirrorUrnMain* b = Make<MirrorUrnMain>("B");
  b->GetNode()->SetPosition(Vector3(5.0f, 0.0f, 0.0f));
  MirrorUrnMain* c = Make<MirrorUrnMain>("C");
  c->GetNode()->SetPosition(Vector3(-5.0f, 0.0f, 0.0f));
  for (MirrorUrnMain* urn : {a, b, c}) Send(urn, 6);
  EXPECT_TRUE(a->aimed);
  EXPECT_FALSE(b->aimed);
  EXPECT_EQ(bell->aimedCount, 1);
  Send(a, 6);
  EXPECT_EQ(bell->aimedCount, 1);

  EXPECT_FALSE(b->IsActivatable());
  Send(b, kUrnUsable);
  EXPECT_TRUE(b->IsActivatable());
  b->Activate();
  EXPECT_EQ(b->state, MirrorUrnMain::kAiming);
  EXPECT_EQ(GetCameraManager()->GetCurrentName(), "mirrorcam");
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  for (MirrorUrnMain* urn : {a, b, c}) EXPECT_TRUE(urn->wasMoved);
  EXPECT_EQ(c->SaveVariables(), "\tstate = 0;\n\twasmoved = 1;\n");
  // The bell's solve takes the camera away by name; leaving finds none and still ends well.
  GetCameraManager()->RemoveCamera("mirrorcam");
  b->LeaveAiming();
  EXPECT_EQ(b->state, MirrorUrnMain::kUsable);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(hero->controlEnabled);
}

// The cone: 31 rings of 64, one strip of 3958 indices joined by repeated indices, its first
// and last radii and how far behind it the sides meet.
TEST_F(Mausoleum, TheBeamsConeHasItsRingsItsStripAndItsApex) {
  const LightBeamGeometry g = LightBeamGeometry::Build();
  ASSERT_EQ(g.vertices.size(), 1984u);
  ASSERT_EQ(g.indices.size(), 3958u);
  const float s = std::sin(0.125f);
  const auto radius = [](const LightBeamVertex& v) { return std::hypot(v.position[0], v.position[1]); };
  EXPECT_NEAR(radius(g.vertices[0]), 0.02f * s * 40.0f, 1e-5f);
  EXPECT_NEAR(radius(g.vertices[30 * 64]), s * 40.0f, 1e-4f);
  EXPECT_NEAR(g.vertices[30 * 64].position[2], 40.0f, 1e-4f);
  EXPECT_FLOAT_EQ(g.vertices[5].alpha, 0.95f);
  // The first pair ends on (0, 64); the second begins with that 64 twice, then 64, 128.
  EXPECT_EQ(g.indices[128], 0);
  EXPECT_EQ(g.indices[129], 64);
  EXPECT_EQ(g.indices[130], 64);
  EXPECT_EQ(g.indices[131], 64);
  EXPECT_EQ(g.indices[132], 64);
  EXPECT_EQ(g.indices[133], 128);
  const float r0 = 0.02f * s * 40.0f;
  EXPECT_NEAR(g.apexOffset, r0 * 40.0f / (s * 40.0f - r0), 1e-5f);
  EXPECT_NEAR(g.cosHalfAngle, std::cos(0.125f), 1e-7f);
}

// Inside or outside the cone, and the colours scaled to their largest part.
TEST_F(Mausoleum, TheBeamTellsInsideFromOutsideAndScalesItsColour) {
  const LightBeamGeometry g = LightBeamGeometry::Build();
  struct Case {
    Vector3 eye;
    bool inside;
  };
  const Case cases[] = {{Vector3(0.0f, 0.0f, 0.0f), true},
                        {Vector3(0.0f, 0.0f, 10.0f), true},
                        {Vector3(0.5f, 0.0f, 10.0f), true},
                        {Vector3(5.0f, 0.0f, 10.0f), false},
                        {Vector3(0.0f, 0.0f, -5.0f), false},
                        {Vector3(0.0f, 3.0f, 1.0f), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(LightBeam::EyeInside(c.eye, g.apexOffset, g.cosHalfAngle), c.inside) << c.eye.x << " " << c.eye.z;
  }
  const auto direction = LightBeam::OutsideEyeDirection(Vector3(3.0f, 4.0f, 9.0f));
  EXPECT_FLOAT_EQ(direction[0], 0.6f);
  EXPECT_FLOAT_EQ(direction[1], 0.8f);
  EXPECT_FLOAT_EQ(direction[3], 1.0f);

  const float blue[3] = {100.0f, 200.0f, 400.0f};
  const Vector3 b = LightBeam::NormalisedColour(blue);
  EXPECT_FLOAT_EQ(b.z, 1.0f);
  EXPECT_FLOAT_EQ(b.x, 0.25f);
  const float green[3] = {0.0f, 50.0f, 10.0f};
  EXPECT_FLOAT_EQ(LightBeam::NormalisedColour(green).y, 1.0f);
  const float black[3] = {0.0f, 0.0f, 0.0f};
  const Vector3 k = LightBeam::NormalisedColour(black);
  EXPECT_EQ(k.x + k.y + k.z, 0.0f);
}

// The mesh lives from the first beam to the last and is built again for a new one.
TEST_F(Mausoleum, TheLastBeamFreesTheMeshAndANewOneBuildsIt) {
  const int32_t builds = LightBeamMesh::GetBuildCount();
  auto* first = new LightBeam();
  Scene().AddNode(first, 0);
  auto* second = new LightBeam();
  Scene().AddNode(second, 0);
  EXPECT_EQ(LightBeamMesh::GetBuildCount(), builds + 1);
  EXPECT_NE(LightBeamMesh::Get(), nullptr);
  first->Destroy();
  scene_delete_test::FlushSceneDeletes();
  EXPECT_NE(LightBeamMesh::Get(), nullptr);
  second->Destroy();
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(LightBeamMesh::Get(), nullptr);
  auto* third = new LightBeam();
  Scene().AddNode(third, 0);
  EXPECT_EQ(LightBeamMesh::GetBuildCount(), builds + 2);
  EXPECT_NE(LightBeamMesh::Get(), nullptr);
}

}  // namespace
