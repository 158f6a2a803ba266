// The grinder: deliveries, the grind sequences, the goo ball and the nose, the funnel
// and the hero's spit out of it, the visit's start and end, and the saved variables.

#include <cmath>
#include <numbers>

#include "SausageGrinderTestSupport.h"
#include "levels/bayou/sausageworks/GrinderFunnelRegionMain.h"
#include "levels/bayou/sausageworks/SausageGibletsMain.h"
#include "levels/bayou/sausageworks/TaddoSpitFromGrinder.h"
#include "foundation/TextData.h"

namespace {

using grinder_test::GrinderFixture;
using grinder_test::RecordingMachine;
using State = SausageGrinderMain::State;

// The tests drive the real grinder through its messages, its frames and a hand-sent "spit" event,
// then read its fields directly. The critters and belts it talks to are mostly RecordingMachines,
// whose logs show what it sent them.
class SausageGrinderTest : public GrinderFixture {
 protected:
  // A scripted stand-in at the hero's top: the switch-pulling state.
  void PutHeroAtSwitch() {
    // A plain script with nothing but its class name to mark it: that name is all the grinder can
    // recognise the switch state by. It goes on top of the hero's base script, so PopScriptsToBase
    // takes it off again.
    auto* atSwitch = new TorvaScript(hero);
    atSwitch->SetClassName("taddoswitch");
    hero->AttachScript(atSwitch);
  }

  RecordingMachine* MakeMachine(const std::string& name, const Vector3& at = Vector3()) {
    return Make<RecordingMachine>(name, at);
  }

  // The critter travels as the message's argument and there is no sender. The handler runs at
  // once, so count, flag and state can be checked without a frame; what starts in an update needs
  // a Frame call afterwards.
  void Deliver(TorvaSceneNode* critter) {
    grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageDelivered, critter);
  }

  // Log lines hold the sender's node name and the number, so this works for a grinder whose node
  // is called "sausagegrinder". The count, rather than a yes or no, also catches a critter sent
  // home twice.
  int32_t CountsSentHome(const RecordingMachine* critter) const {
    int32_t n = 0;
    for (const std::string& line : critter->log) n += line == "sausagegrinder 25" ? 1 : 0;
    return n;
  }
};

TEST_F(SausageGrinderTest, DeliveryDependsOnStateHeroIdleFlagAndFirstCritter) {
  struct Case {
    int32_t state;
    bool heroAtSwitch;
    bool idle;
    bool firstCritter;
    int32_t expectedState;
    int32_t expectedCount;
    bool expectedPending;
    bool sentHome;
  };
  // No row runs a frame, so what changes here is the work of the message alone. In the first two
  // rows the state moves to the first wait and nothing is counted; in the others the state stays
  // and the count goes from 0 to 1. With one critter per goo that 1 is enough to make goo pending,
  // unless the grinder is in one of the last three states.
  const Case cases[] = {
      // The first critter of the save waits where it is for its own sequence.
      {State::kStateIdle, false, true, false, State::kStateFirstWaiting, 0, false, false},
      {State::kStateGrind, false, true, false, State::kStateFirstWaiting, 0, false, false},
      // Not while the hero pulls a switch or a machine holds the works: counted and sent home.
      {State::kStateIdle, true, true, false, State::kStateIdle, 1, true, true},
      {State::kStateIdle, false, false, false, State::kStateIdle, 1, true, true},
      {State::kStateFirstSequence, false, false, false, State::kStateFirstSequence, 1, true, true},
      // Later critters.
      {State::kStateIdle, false, true, true, State::kStateIdle, 1, true, true},
      {State::kStateGrind, false, true, true, State::kStateGrind, 1, true, true},
      // Busy grinding or spitting: counted and sent home, no grind pending.
      {State::kStateSpit, false, true, true, State::kStateSpit, 1, false, true},
      {State::kStateGooInFlight, false, true, true, State::kStateGooInFlight, 1, false, true},
      {State::kStateWaitForCamera, false, true, true, State::kStateWaitForCamera, 1, false, true},
  };
  MakeGrinder();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    // One grinder serves all the rows, so each input is written afresh. Without this a count or a
    // pending flag left by one row would decide the next one's result.
    grinder->state = c.state;
    grinder->critterCount = 0;
    grinder->gooPending = false;
    grinder->firstCritter = c.firstCritter;
    SetSausageWorksIdle(c.idle);
    // Takes off the switch script that an earlier row may have put on the hero.
    hero->PopScriptsToBase();
    if (c.heroAtSwitch) PutHeroAtSwitch();
    // A new name and a new machine for each row: the log starts empty, and lastCritter can't pass
    // by still holding the previous row's node.
    RecordingMachine* critter = MakeMachine("beaver" + std::to_string(index++));
    Deliver(critter->GetNode());
    EXPECT_EQ(grinder->state, c.expectedState);
    EXPECT_EQ(grinder->critterCount, c.expectedCount);
    EXPECT_EQ(grinder->gooPending, c.expectedPending);
    EXPECT_EQ(CountsSentHome(critter), c.sentHome ? 1 : 0);
    // The last critter is remembered on each path, also when it is neither counted nor sent home,
    // since the first sequence has to find it later.
    EXPECT_EQ(grinder->lastCritter.Get(), critter->GetNode());
  }
}

TEST_F(SausageGrinderTest, LaterCritterGrindsOnCameraSpitsAndGoesBackToIdleWhenTheGooIsHandled) {
  MakeGrinder();
  // True means the save's first critter has already had its sequence, so this delivery takes the
  // ordinary path.
  grinder->firstCritter = true;
  RecordingMachine* critter = MakeMachine("mouse01");
  Deliver(critter->GetNode());
  // Waits while the hero is at a switch.
  PutHeroAtSwitch();
  Frame({grinder});
  EXPECT_EQ(grinder->state, State::kStateWaitForCamera);
  // A second frame shows that the wait holds for as long as the switch script is on top, and is
  // not just a state passed through in one frame.
  Frame({grinder});
  EXPECT_EQ(grinder->state, State::kStateWaitForCamera);
  hero->PopScriptsToBase();
  Frame({grinder});
  EXPECT_EQ(grinder->state, State::kStateCameraGrind);
  EXPECT_TRUE(HeroHeld());
  // The fixture's clips all last kClipSeconds; the extra tenth carries the run past the end of the
  // grind clip, which is what moves the grinder on to the spit.
  Run(switch_test::kClipSeconds + 0.1f, {grinder});
  ASSERT_EQ(grinder->state, State::kStateSpit);

  // A quarter turn about y takes the nose's forward axis from +z to +x. The goo speed of 6 must
  // then show up whole in x and leave z at 0, which a ball shot along a fixed world axis would
  // fail.
  nose->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float> / 2.0f));
  // Sent by hand, because the fixture builds its clips without events. The ball leaves on this
  // event, not on entering the spit state.
  grinder->OnAnimationEvent("spit", 0.0f, 0.0f, 0);
  EXPECT_EQ(grinder->state, State::kStateGooInFlight);
  // One goo uses up one critter here: 1 - 1 = 0, which is below the count for another, so nothing
  // stays pending.
  EXPECT_EQ(grinder->critterCount, 0);
  EXPECT_FALSE(grinder->gooPending);
  EXPECT_EQ(grinder->shots, -1);
  Critter* ball = manager.FindCritter("sausagegiblets");
  ASSERT_NE(ball, nullptr);
  // Along the nose's own forward axis at the goo speed.
  EXPECT_NEAR(ball->velocity.x, 6.0f, 1e-4f);
  EXPECT_NEAR(ball->velocity.z, 0.0f, 1e-4f);
  EXPECT_NEAR(ball->GetWorldPosition().y, nose->GetWorldPosition().y, 1e-5f);
  ASSERT_NE(ball->GetScript(), nullptr);
  EXPECT_EQ(ball->GetScript()->GetClassName(), "sausagegibletsmain");

  // Paused first so that the next message has something to undo: handling the goo must both idle
  // the grinder and let it run again.
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessagePause, 0);
  EXPECT_TRUE(grinder->IsPaused());
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageGooHandled, 0);
  EXPECT_EQ(grinder->state, State::kStateIdle);
  EXPECT_FALSE(grinder->IsPaused());
}

// The state is set by hand to skip the grind. Of two critters the spit uses one, and the one left
// still meets the count of 1 per goo, so another grind is due.
TEST_F(SausageGrinderTest, SpitLeavesGooPendingWhenEnoughCrittersRemain) {
  MakeGrinder();
  grinder->firstCritter = true;
  grinder->state = State::kStateSpit;
  grinder->critterCount = 2;
  grinder->OnAnimationEvent("spit", 0.0f, 0.0f, 0);
  EXPECT_EQ(grinder->critterCount, 1);
  EXPECT_TRUE(grinder->gooPending);
}

TEST_F(SausageGrinderTest, FirstCritterSequenceTurnsBeltFBackAndGrindsOnCamera) {
  MakeGrinder();
  RecordingMachine* belt = MakeMachine("conveyorf");
  // The belt has to answer the speed query for the turn to work: the grinder reads 0.75 and sends
  // back the negated value, which the recorder stores as its new speed.
  belt->answersFloat = true;
  belt->speed = 0.75f;
  RecordingMachine* critter = MakeMachine("raccoon01", Vector3(5.0f, 0.0f, 5.0f));
  Deliver(critter->GetNode());
  ASSERT_EQ(grinder->state, State::kStateFirstWaiting);
  Frame({grinder});
  ASSERT_EQ(grinder->state, State::kStateFirstSequence);
  // Marking the works busy is also what sends the critter's second delivery down the counting path
  // instead of starting the first sequence over.
  EXPECT_FALSE(IsSausageWorksIdle());
  EXPECT_FLOAT_EQ(belt->speed, -0.75f);
  // The sequence moves the critter from where it was delivered, (5, 0, 5), to its own starting
  // point, so that the scene looks the same wherever the critter was.
  const Vector3 placed = critter->GetNode()->GetWorldPosition();
  EXPECT_NEAR(placed.x, 2.7f, 1e-5f);
  EXPECT_NEAR(placed.y, 4.9f, 1e-5f);
  EXPECT_NEAR(placed.z, 2.65f, 1e-5f);
  EXPECT_TRUE(HeroHeld());
  EXPECT_EQ(CountsSentHome(critter), 0);

  // It reaches the funnel again while the works are busy: sent home, and ground.
  Deliver(critter->GetNode());
  EXPECT_EQ(CountsSentHome(critter), 1);
  Frame({grinder});
  ASSERT_EQ(grinder->state, State::kStateFirstGrind);
  // The flag is set once the first grind has played out, not at the delivery. The single counted
  // critter meets the count of 1, so the grinder goes straight on to spit.
  Run(switch_test::kClipSeconds + 0.1f, {grinder});
  EXPECT_TRUE(grinder->firstCritter);
  EXPECT_EQ(grinder->state, State::kStateSpit);
}

TEST_F(SausageGrinderTest, FirstGrindBelowTheGooCountGivesTheHeroBack) {
  // With three critters per goo the deliveries below count like this: the first starts the
  // sequence and adds nothing, the second makes 1, the third 2 and the fourth 3. Grinding alone
  // never lowers the count in this test, and TearDown puts the tuning value back.
  GetGlobals().sausageCrittersPerGoo = 3;
  MakeGrinder();
  RecordingMachine* critter = MakeMachine("beaver01");
  Deliver(critter->GetNode());
  Frame({grinder});
  // The sequence waits for this second delivery; without it the next frame would not reach the
  // first grind.
  Deliver(critter->GetNode());
  Frame({grinder});
  ASSERT_EQ(grinder->state, State::kStateFirstGrind);
  Run(switch_test::kClipSeconds + 0.1f, {grinder});
  EXPECT_EQ(grinder->state, State::kStateIdle);
  EXPECT_TRUE(grinder->firstCritter);
  EXPECT_TRUE(IsSausageWorksIdle());
  // The sequence's script must be gone from the hero's stack and he must be visible again. Below
  // the goo count no spit follows that could release him later.
  EXPECT_EQ(hero->GetTopScript(), heroBase);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  // The next one, still below the count, grinds without the camera.
  Deliver(critter->GetNode());
  Frame({grinder});
  EXPECT_EQ(grinder->state, State::kStateGrind);
  EXPECT_FALSE(HeroHeld());
  Run(switch_test::kClipSeconds + 0.1f, {grinder});
  EXPECT_EQ(grinder->state, State::kStateIdle);
  // The one that makes the count waits for the camera.
  Deliver(critter->GetNode());
  // At a switch the hero can't be taken for the camera grind, so the grinder stays in the wait
  // where it can be checked.
  PutHeroAtSwitch();
  Frame({grinder});
  EXPECT_EQ(grinder->critterCount, 3);
  EXPECT_EQ(grinder->state, State::kStateWaitForCamera);
}

TEST_F(SausageGrinderTest, GooHitsOnTheHeroSpeakTwoLinesThenNone) {
  MakeGrinder();
  // One entry for each hit in order; null stands for a hit that says nothing.
  const char* expected[] = {"taddo_b_sw_04", "taddo_b_sw_05", nullptr};
  for (int hit = 0; hit < 3; ++hit) {
    SCOPED_TRACE(hit);
    // Emptied before each hit so that the queue holds what this hit added and no earlier line.
    hero->ClearVoiceQueue();
    grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageGooHitHero, 0);
    const std::vector<std::string> cues = VoiceCues();
    if (expected[hit] != nullptr) {
      ASSERT_EQ(cues.size(), 1u);
      EXPECT_EQ(cues[0], expected[hit]);
    } else {
      EXPECT_TRUE(cues.empty());
    }
    // The counter goes on rising after the lines run out, which is what keeps the third hit and
    // later ones silent.
    EXPECT_EQ(grinder->taddoHitCount, hit + 1);
  }
}

TEST_F(SausageGrinderTest, MissedBallGivesTheHeroBackAndIdlesTheGrinder) {
  MakeGrinder();
  grinder->firstCritter = true;
  // Run once with no critter left after the shot and once with one left, since that decides
  // whether goo is pending after the miss.
  for (int32_t remaining : {0, 1}) {
    SCOPED_TRACE(remaining);
    grinder->critterCount = 1;
    grinder->gooPending = false;
    Deliver(MakeMachine("mouse" + std::to_string(remaining))->GetNode());
    Frame({grinder});
    Frame({grinder});
    // The camera grind has to start for real: it puts the script on the hero and hides him, and
    // the miss must undo both. The first frame reaches the wait, the second the grind.
    ASSERT_EQ(grinder->state, State::kStateCameraGrind);
    grinder->state = State::kStateSpit;
    // The shot takes one critter, so 1 + remaining leaves exactly remaining when the miss arrives.
    grinder->critterCount = 1 + remaining;
    // Works and controls are put in the held state by hand, so the checks below can't pass on
    // values that were never changed.
    SetSausageWorksIdle(false);
    hero->controlEnabled = false;
    grinder->OnAnimationEvent("spit", 0.0f, 0.0f, 0);
    // With one critter left the spit has just set this flag. Clearing it proves that the miss
    // handler works it out again from the count.
    grinder->gooPending = false;
    ASSERT_EQ(grinder->state, State::kStateGooInFlight);

    grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageGooMissed, 0);
    EXPECT_EQ(grinder->state, State::kStateIdle);
    EXPECT_EQ(hero->GetTopScript(), heroBase);
    EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(IsSausageWorksIdle());
    EXPECT_EQ(grinder->gooPending, remaining > 0);
    // A ball already shot: no line about missing.
    EXPECT_TRUE(VoiceCues().empty());
    if (Critter* ball = manager.FindCritter("sausagegiblets")) ball->Destroy();
  }
}

TEST_F(SausageGrinderTest, GooBallOutcomesDependOnWhatItStrikes) {
  RecordingMachine* grinderStandIn = MakeMachine("sausagegrinder");
  RecordingMachine* maker = MakeMachine("sausagemaker");
  // Attached above the hero's base script, so this recorder is at the top of his stack and
  // receives the hit.
  RecordingMachine* heroScript = new RecordingMachine(hero);
  hero->AttachScript(heroScript);
  auto* wall = new Critter();
  wall->SetName("wall");
  Scene().AddNode(wall, 0);
  struct Case {
    TorvaSceneNode* other;
    bool ballLives;
    std::vector<std::string> makerLog;
    std::vector<std::string> grinderLog;
    bool heroHit;
  };
  // The grinder's own node is ignored, as the ball starts out beside it, and the maker takes the
  // ball without any message. Any other row sends 21 to the maker and 25 to the grinder, also when
  // there is no node at all. For the hero a 24 follows the 25, and he gets a hit of his own.
  const Case cases[] = {
      {grinderStandIn->GetNode(), true, {}, {}, false},
      {maker->GetNode(), false, {}, {}, false},
      {wall, false, {"sausagegiblets 21"}, {"sausagegiblets 25"}, false},
      {nullptr, false, {"sausagegiblets 21"}, {"sausagegiblets 25"}, false},
      {hero, false, {"sausagegiblets 21"}, {"sausagegiblets 25", "sausagegiblets 24"}, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    maker->log.clear();
    grinderStandIn->log.clear();
    heroScript->log.clear();
    // A fresh ball for each row, since most strikes end the one that made them.
    auto* ball = Make<SausageGibletsMain>("sausagegiblets");
    ball->OnCollision(0, c.other, nullptr);
    EXPECT_EQ(ball->IsAlive(), c.ballLives);
    EXPECT_EQ(maker->log, c.makerLog);
    EXPECT_EQ(grinderStandIn->log, c.grinderLog);
    EXPECT_EQ(heroScript->log.size(), c.heroHit ? 1u : 0u);
    if (c.heroHit) {
      EXPECT_EQ(heroScript->lastHit.source, "SausageGoo");
      EXPECT_EQ(heroScript->lastHit.attackKind, "hit");
      EXPECT_FLOAT_EQ(heroScript->lastHit.damageFactor, 1.0f);
      EXPECT_EQ(heroScript->lastHit.blockable, 1);
    }
    ball->GetNode()->Destroy();
    // Deletes are queued, so they are run here to clear this row's ball away before the next one
    // takes the same name.
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(SausageGrinderTest, NoseAimsAtTheMakerWithinItsLimits) {
  struct Case {
    const char* what;
    float homeYaw;
    Vector3 makerOffset;  // from the nose, before the half unit of aim height
    float dt;
    float pitch;
    float yaw;
  };
  // These repeat the fixture's two limits: h bounds the pitch and v the yaw, whatever the letters
  // suggest.
  const float h = 0.196f;
  const float v = 0.393f;
  // Upward pitch is negative. For "slightly aside" the half unit of aim height cancels the -0.5,
  // leaving (0.1, 0, 1) of length sqrt(1.01), so the yaw is asin(0.1 / 1.005), about 0.0998 and
  // inside the limit. In the row with dt 0.01 the turn is cut to 3 * 0.01 = 0.03. With a home yaw
  // of a quarter turn, world +x is straight ahead and needs no turn.
  const Case cases[] = {
      {"straight ahead", 0.0f, {0.0f, -0.5f, 5.0f}, 1.0f, 0.0f, 0.0f},
      {"far to the side", 0.0f, {10.0f, -0.5f, 0.1f}, 1.0f, 0.0f, v},
      {"far to the other side", 0.0f, {-10.0f, -0.5f, 0.1f}, 1.0f, 0.0f, -v},
      {"high above", 0.0f, {0.0f, 9.5f, 1.0f}, 1.0f, -h, 0.0f},
      {"below", 0.0f, {0.0f, -10.5f, 1.0f}, 1.0f, h, 0.0f},
      {"slightly aside", 0.0f, {0.1f, -0.5f, 1.0f}, 1.0f, 0.0f, std::asin(0.1f / std::sqrt(1.01f))},
      {"turned at most 3 radians a second", 0.0f, {10.0f, -0.5f, 0.1f}, 0.01f, 0.0f, 0.03f},
      {"ahead in the home frame", std::numbers::pi_v<float> / 2.0f, {5.0f, -0.5f, 0.0f}, 1.0f, 0.0f, 0.0f},
      {"straight up in the home frame", 0.0f, {0.0f, 4.5f, 0.0f}, 1.0f, -h, 0.0f},
  };
  MakeGrinder();
  Critter* maker = new Critter();
  maker->SetName("sausagemaker");
  Scene().AddNode(maker, 0);
  manager.RegisterCritter("sausagemaker", maker);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grinder->noseHomeRotation = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), c.homeYaw);
    // Each row starts from zero angles because the turn is limited by rate: the same target from
    // another start would end elsewhere in the 0.01 s row.
    grinder->nosePitch = 0.0f;
    grinder->noseYaw = 0.0f;
    maker->SetPosition(nose->GetWorldPosition() + c.makerOffset);
    grinder->AimNose(c.dt);
    EXPECT_NEAR(grinder->nosePitch, c.pitch, 1e-5f);
    EXPECT_NEAR(grinder->noseYaw, c.yaw, 1e-5f);
  }
  // A maker exactly at the aim point gives no direction: the angles stay.
  grinder->nosePitch = 0.1f;
  grinder->noseYaw = -0.2f;
  // Half a unit below the nose, so the added aim height brings the target exactly onto it and the
  // direction has no length to normalise.
  maker->SetPosition(nose->GetWorldPosition() - Vector3(0.0f, 0.5f, 0.0f));
  grinder->AimNose(1.0f);
  EXPECT_FLOAT_EQ(grinder->nosePitch, 0.1f);
  EXPECT_FLOAT_EQ(grinder->noseYaw, -0.2f);
  // The nose's rotation is its home one turned by the angles.
  grinder->noseHomeRotation = Quaternion();
  maker->SetPosition(nose->GetWorldPosition() + Vector3(10.0f, -0.5f, 0.1f));
  grinder->noseYaw = 0.0f;
  grinder->nosePitch = 0.0f;
  grinder->AimNose(1.0f);
  // A yaw of v turns +z into (sin v, 0, cos v), about (0.383, 0, 0.924), which also fixes the
  // sign: positive yaw is towards +x.
  const Vector3 forward = nose->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(forward.x, std::sin(v), 1e-5f);
  EXPECT_NEAR(forward.z, std::cos(v), 1e-5f);
}

TEST_F(SausageGrinderTest, MissingNoseMakerAndBeltAreSkipped) {
  // Made directly, not through MakeGrinder, so no nose is in the scene when the zone-loaded
  // message looks for it.
  grinder = Make<SausageGrinderMain>("sausagegrinder");
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(grinder->nose.Get(), nullptr);
  grinder->AimNose(1.0f);
  RecordingMachine* critter = MakeMachine("beaver01");
  Deliver(critter->GetNode());
  Frame({grinder});
  EXPECT_EQ(grinder->state, State::kStateFirstSequence);
  // The critter itself goes while the sequence waits for it.
  critter->GetNode()->Destroy();
  scene_delete_test::FlushSceneDeletes();
  // The grinder's reference to the critter empties when the node is deleted, so later code finds
  // null and not a dead pointer.
  EXPECT_EQ(grinder->lastCritter.Get(), nullptr);
  grinder->state = State::kStateSpit;
  grinder->critterCount = 1;
  grinder->OnAnimationEvent("spit", 0.0f, 0.0f, 0);
  // Without a nose the ball leaves from the grinder itself.
  EXPECT_NE(manager.FindCritter("sausagegiblets"), nullptr);
}

TEST_F(SausageGrinderTest, ArrivalSpeaksTheHintOncePerSave) {
  MakeGrinder();
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageHeroArrived, 0);
  EXPECT_EQ(VoiceCues(), std::vector<std::string>{"taddo_b_sw_01"});
  // The flag starts true and the first arrival clears it. It is among the saved variables, which
  // is what makes the hint once per save and not once per visit.
  EXPECT_FALSE(grinder->virginTaddo);
  hero->ClearVoiceQueue();
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageHeroArrived, 0);
  EXPECT_TRUE(VoiceCues().empty());
}

TEST_F(SausageGrinderTest, CelebrationEndsTheVisitOnlyOnceTheSausageIsFound) {
  MakeGrinder();
  hero->SetVehicleName("fanboat");
  // The same message is sent twice in this test with just the sausage flag changed in between, so
  // the flag alone accounts for the different outcome.
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageCelebrationEnded, 0);
  EXPECT_TRUE(achievements->events.empty());
  EXPECT_TRUE(levels->nextArea.empty());
  EXPECT_EQ(hero->fields.vehicle, "fanboat");

  SetFlags({BayouLevelMain::kSausageFound});
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageCelebrationEnded, 0);
  ASSERT_EQ(achievements->events.size(), 1u);
  EXPECT_EQ(achievements->events[0], std::make_pair(11, 1));
  EXPECT_EQ(levels->nextArea, "crawdadjimmys");
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_EQ(hero->fields.targetLocation, "loadInFrontOfJimmy");
}

TEST_F(SausageGrinderTest, SavedVariablesRoundTripAndTheWorksStartIdle) {
  // Left busy on purpose, so that the idle check after MakeGrinder shows the grinder resetting it.
  SetSausageWorksIdle(false);
  MakeGrinder();
  EXPECT_TRUE(IsSausageWorksIdle());
  EXPECT_TRUE(grinder->virginTaddo);
  EXPECT_FALSE(grinder->firstCritter);
  EXPECT_EQ(grinder->taddoHitCount, 0);
  // All three are moved off their starting values, so a load that did nothing would fail the
  // checks on the second grinder.
  grinder->virginTaddo = false;
  grinder->firstCritter = true;
  grinder->taddoHitCount = 2;
  const std::string lines = grinder->SaveVariables();
  EXPECT_NE(lines.find("VirginTaddo"), std::string::npos);
  EXPECT_NE(lines.find("FirstCritter"), std::string::npos);
  EXPECT_NE(lines.find("TaddoHitCount"), std::string::npos);
  auto* again = Make<SausageGrinderMain>("sausagegrinder2");
  // SaveVariables returns bare lines without a section, so they are wrapped in one here for the
  // parser to find.
  const std::unique_ptr<TextData> data = TextData::CreateFromText("[s] {\n" + lines + "}\n", "saved");
  again->LoadVariables(*data->FindSection("s"));
  EXPECT_FALSE(again->virginTaddo);
  EXPECT_TRUE(again->firstCritter);
  EXPECT_EQ(again->taddoHitCount, 2);
}

TEST_F(SausageGrinderTest, FunnelHandsCrittersToTheGrinderAndSpitsTheHeroOut) {
  MakeGrinder();
  grinder->firstCritter = true;
  // Made without a node, so no node owns it and the test deletes it at the end.
  auto* funnel = new GrinderFunnelRegionMain(nullptr);
  BeaverMain* beaver = MakeBeaver("beaver01", Vector3(3.0f, 0.0f, 0.0f));
  RecordingMachine* other = MakeMachine("crate01");
  funnel->OnEnter(other->GetNode());
  EXPECT_EQ(grinder->critterCount, 0);
  // The beaver is passed on and the crate before it was not: the funnel tells critters from other
  // nodes. The grinder gets no frames in this test, so the count just adds up.
  funnel->OnEnter(beaver->GetNode());
  EXPECT_EQ(grinder->critterCount, 1);

  // Empty-handed he is flung out all the same.
  funnel->OnEnter(hero);
  ASSERT_NE(hero->GetTopScript(), heroBase);
  EXPECT_EQ(hero->GetTopScript()->GetClassName(), "taddospitfromgrinder");
  EXPECT_EQ(grinder->critterCount, 1);
  Run(TaddoSpitFromGrinder::kDuration + 0.1f, {hero->GetTopScript()});
  ASSERT_EQ(hero->GetTopScript(), heroBase);

  // The hero carrying a beaver drops it in and is flung out.
  hero->PickUpObject(dynamic_cast<CarriedObject*>(beaver->GetNode()));
  ASSERT_NE(hero->carriedObject.Get(), nullptr);
  funnel->OnEnter(hero);
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_EQ(grinder->critterCount, 2);
  EXPECT_EQ(grinder->lastCritter.Get(), beaver->GetNode());
  // Kept so that the later checks can tell this same script from any other on the stack.
  TorvaScript* top = hero->GetTopScript();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetClassName(), "taddospitfromgrinder");
  EXPECT_FALSE(hero->controlEnabled);
  const Vector3 v = hero->velocity;
  EXPECT_NEAR(v.y, 4.0f, 1e-5f);
  // The fling is 4 up and 2 across. The sideways part is checked by its length, so the direction
  // he is thrown in is left open.
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 2.0f, 1e-5f);
  // No ground anywhere: the state ends when its two seconds run out.
  Run(1.9f, {top});
  // 1.9 s is just short of the limit and the next 0.2 s carries it past, so the end is pinned to
  // within that gap.
  EXPECT_EQ(hero->GetTopScript(), top);
  Run(0.2f, {top});
  EXPECT_EQ(hero->GetTopScript(), heroBase);
  EXPECT_TRUE(hero->controlEnabled);
  delete funnel;
}

}  // namespace
