// The hero's main script: its state changes, what a pushed script does to him, and the
// messages it takes.

#include <gtest/gtest.h>

#include "core/TaddoGameOptions.h"
#include "objects/HitInfo.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoDeath.h"
#include "player/TaddoMain.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"

namespace {

// The suites below alias this class or derive from it, and take `hero`, `main` and `ui` from its
// base. GoogleTest builds a new fixture object for each test, so states and counters set on those
// members in one test are not there in the next.
class TaddoMainTest : public hero_test::HeroMainFixture {};

TEST_F(TaddoMainTest, ANewHeroStandsIdleAndReady) {
  EXPECT_EQ(main->state, TaddoMain::kIdle);
  EXPECT_TRUE(hero->idleReady);
  EXPECT_EQ(hero->idleClipName, "taddo_idle01");
  // The range is half open: the countdown may be 4 but stays under 11. These are the same two
  // numbers the idle setting test puts back when it ends.
  EXPECT_GE(main->idleCountdown, 4);
  EXPECT_LT(main->idleCountdown, 11);
}

TEST_F(TaddoMainTest, TheFloatHalvesTheRunSpeedUntilItIsLeft) {
  const float run = hero->runSpeed;
  main->SetState(TaddoMain::kFloat);
  // Entering the float applies the factor to the hero's own `runSpeed`, so the old value has to
  // come back on leaving. That is why the speed from before is kept for the last check.
  EXPECT_FLOAT_EQ(hero->runSpeed, 0.5f * run);
  EXPECT_NE(hero->fields.movesUsed & kMoveFloat, 0u);
  EXPECT_FALSE(hero->idleReady);
  // The same state again runs no entry: the speed stays halved once, not twice.
  main->SetState(TaddoMain::kFloat);
  EXPECT_FLOAT_EQ(hero->runSpeed, 0.5f * run);
  main->SetState(TaddoMain::kAirborne);
  EXPECT_FLOAT_EQ(hero->runSpeed, run);
}

TEST_F(TaddoMainTest, HoveringOnAfterAThrowKeepsTheThrow) {
  main->SetState(TaddoMain::kThrow);
  // With hover held, a request for the float is refused during a throw. Once hover is released the
  // same request from the same state goes through, so it is the held input together with the throw
  // that blocks it.
  SetHover(true);
  main->SetState(TaddoMain::kFloat);
  EXPECT_EQ(main->state, TaddoMain::kThrow);
  SetHover(false);
  main->SetState(TaddoMain::kFloat);
  EXPECT_EQ(main->state, TaddoMain::kFloat);
}

TEST_F(TaddoMainTest, StatesMarkTheMovesUsedAndLeavingTheSlapEndsTheCombo) {
  main->SetState(TaddoMain::kDoubleJump);
  EXPECT_NE(hero->fields.movesUsed & kMoveDoubleJump, 0u);
  main->SetState(TaddoMain::kSlap);
  // The count is set by hand so that the zero after the change to idle can come only from leaving
  // the slap.
  main->slapCount = 2;
  main->SetState(TaddoMain::kIdle);
  EXPECT_EQ(main->slapCount, 0);
  EXPECT_TRUE(hero->idleReady);
  // He is already idle here, so the second request changes no state. `idleReady` is still worked
  // out again, and being frozen is enough to make it false.
  hero->frozen = true;
  main->SetState(TaddoMain::kIdle);
  EXPECT_FALSE(hero->idleReady);
}

TEST_F(TaddoMainTest, ClipEndsMoveTheStatesOn) {
  struct Case {
    int32_t from;
    bool onGround;
    int32_t to;
  };
  // The two spin rows differ only in the ground flag: in the air the end of the clip leads to
  // airborne, on the ground to idle. The last row covers a state whose clip end moves nothing on.
  const Case cases[] = {{TaddoMain::kJumpStart, false, TaddoMain::kAirborne},
                        {TaddoMain::kDoubleJump, false, TaddoMain::kAirborne},
                        {TaddoMain::kHurt, true, TaddoMain::kIdle},
                        {TaddoMain::kSpin, false, TaddoMain::kAirborne},
                        {TaddoMain::kSpin, true, TaddoMain::kIdle},
                        {TaddoMain::kHeadslamStart, false, TaddoMain::kHeadslamFall},
                        {TaddoMain::kAirborne, false, TaddoMain::kAirborne}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    main->SetState(c.from);
    // The flag is set after the state is entered because the handler reads it when the clip ends.
    // The second spin row enters with the flag still false from the row before and must
    // nevertheless end in idle.
    hero->onGround = c.onGround;
    main->OnAnimationFinished();
    EXPECT_EQ(main->state, c.to);
  }
}

TEST_F(TaddoMainTest, AnAcceptedScriptStopsHimWhereHeStands) {
  main->SetState(TaddoMain::kRun);
  hero->currentSpeed = 0.8f;
  // This asks the main script directly, without pushing anything, so the stop comes from accepting
  // and not from the script that would go on top. The state change, the zeroed speed and the
  // hidden prompt all happen before that script exists.
  EXPECT_TRUE(main->AcceptScript("taddohang"));
  EXPECT_EQ(main->state, TaddoMain::kStopped);
  EXPECT_EQ(hero->currentSpeed, 0.0f);
  EXPECT_FALSE(hero->idleReady);
  EXPECT_TRUE(hero->handsFree);
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"HideActionPrompt"}));
}

TEST_F(TaddoMainTest, MessagesHitHimSendHimIdleAndNeverPauseHim) {
  // The damage is looked up by source and then by attack kind, so the record below must name both
  // keys as the table does. Its 3 points take him from 12 to 9.
  std::unique_ptr<TextData> damage = TextData::CreateFromText("[test] { [frog] { [bite] { damage = 3; } } }", "d");
  manager.LoadDamageTable(*damage, "test");
  HitInfo bite;
  bite.source = "frog";
  bite.attackKind = "bite";
  main->HandleMessage(nullptr, TaddoMain::kMessageHit, &bite);
  EXPECT_EQ(hero->health, 9);
  EXPECT_EQ(main->state, TaddoMain::kHurt);
  // A number where a record should be is no record at all.
  main->HandleMessage(nullptr, TaddoMain::kMessageHit, 3);
  EXPECT_EQ(hero->health, 9);
  main->HandleMessage(nullptr, TaddoMain::kMessageGoIdle, 0);
  EXPECT_EQ(main->state, TaddoMain::kIdle);

  // Even with `pausable` set, the pause message leaves the main script running.
  hero->pausable = true;
  main->HandleMessage(nullptr, TaddoShared::kMessagePause, 0);
  EXPECT_FALSE(main->IsPaused());
}

TEST_F(TaddoMainTest, AnIdleSettingWithMaxNotAboveMinCountsMin) {
  // Equal limits leave no range to draw from, and a maximum of 2 under a minimum of 6 would make a
  // negative one. Both settings must give exactly the minimum.
  GetGlobals().taddoAmbientIdleMin = 6;
  GetGlobals().taddoAmbientIdleMax = 6;
  main->ResetIdleCountdown();
  EXPECT_EQ(main->idleCountdown, 6);
  GetGlobals().taddoAmbientIdleMax = 2;
  main->ResetIdleCountdown();
  EXPECT_EQ(main->idleCountdown, 6);
  // The settings live outside the fixture, so they are put back by hand for the tests that run
  // afterwards.
  GetGlobals().taddoAmbientIdleMin = 4;
  GetGlobals().taddoAmbientIdleMax = 11;
}

}  // namespace

namespace {

// Every message a critter's script gets, as "<number> <from main>".
class LoggingScript final : public CritterMain {
 public:
  // The log is held by reference and belongs to the fixture, so it must outlive the script's last
  // message.
  LoggingScript(TorvaSceneNode* node, std::vector<std::string>& log) : CritterMain(node), log_(log) {}
  // Messages are recorded and not passed on to `CritterMain`, so the critter does not react to
  // them. The cast tells who sent them: a null sender or another script type adds no suffix.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument) override {
    log_.push_back(std::to_string(number) + (dynamic_cast<TaddoMain*>(sender) != nullptr ? " from main" : ""));
  }

 private:
  std::vector<std::string>& log_;
};

class TaddoArrival : public TaddoMainTest {
 protected:
  Critter* Logged(const std::string& name) {
    // The name is used for both string arguments, and the spot is away from the places where these
    // tests put the hero, so a critter that has been moved can be told from one that has not.
    Critter* critter = Spawn(name, name, Vector3(5.0f, 0.0f, 5.0f));
    critter->AttachScript(new LoggingScript(critter, log));
    return critter;
  }
  std::vector<std::string> log;
};

TEST_F(TaddoArrival, ArrivingShowsHimAndGivesHimControl) {
  // The four values are set to the opposite of what arriving should leave, so a handler that did
  // nothing would fail each check.
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  hero->controlEnabled = false;
  hero->frozen = true;
  hero->idleReady = false;
  main->HandleMessage(nullptr, TaddoMain::kMessageHeroArrived, 0);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_FALSE(hero->frozen);
  EXPECT_TRUE(hero->idleReady);
}

TEST_F(TaddoArrival, InFrontOfJimmyHeWaitsAndInTheShopOrOnATrolleyNothingHappens) {
  hero->controlEnabled = false;
  // This one location splits the two results of arriving: he is ready to idle but is not given
  // control.
  hero->fields.targetLocation = "LoadInFrontOfJimmy";
  main->HandleMessage(nullptr, TaddoMain::kMessageHeroArrived, 0);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_TRUE(hero->idleReady);

  hero->fields.targetLocation = "dock";
  // Cleared so that the cases below can be told from the waiting one above, which ends with the
  // flag true. If it is still false, the handler left him alone altogether.
  hero->idleReady = false;
  hero->fields.ridingTrolley = true;
  main->HandleMessage(nullptr, TaddoMain::kMessageHeroArrived, 0);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_FALSE(hero->idleReady);
  // The trolley is taken away before the shop is switched on, so the shop alone must hold back his
  // control.
  hero->fields.ridingTrolley = false;
  levels->currentLevel->isShop = true;
  main->HandleMessage(nullptr, TaddoMain::kMessageHeroArrived, 0);
  EXPECT_FALSE(hero->controlEnabled);
}

TEST_F(TaddoArrival, AfterTheLoadHeRejoinsHisTrolleyOrVehicleOrForgetsIt) {
  Logged("trolley1");
  hero->fields.ridingTrolley = true;
  // While he rides a trolley, the target location is the name of the trolley's node. The loaded
  // message finds that critter by name, notifies it and hides the hero.
  hero->fields.targetLocation = "trolley1";
  main->HandleMessage(nullptr, TaddoMain::kMessageZoneLoaded, 0);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(log, (std::vector<std::string>{"22 from main"}));

  log.clear();
  // With the trolley flag off, the vehicle name is what counts, and the log is emptied so that it
  // shows this message alone.
  hero->fields.ridingTrolley = false;
  Critter* plane = Logged("plane1");
  hero->fields.vehicle = "plane1";
  // The plane was spawned at z = 5 and must end at the hero's z = 3: after a load the vehicle is
  // brought to him, not he to it.
  hero->SetWorldPosition(Vector3(1.0f, 2.0f, 3.0f));
  main->HandleMessage(nullptr, TaddoMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"18 from main"}));
  EXPECT_FLOAT_EQ(plane->GetWorldPosition().z, 3.0f);

  // No node has this name. The stored name is cleared so that he does not go on being treated as a
  // rider of something that is not in the zone.
  hero->fields.vehicle = "gone";
  main->HandleMessage(nullptr, TaddoMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(hero->fields.vehicle, "");
}

// Counts how often it is asked to accept a script above it.
class AskedScript final : public TorvaScript {
 public:
  // The answer can be switched between pushes through `accept`, while `asked` shows whether the
  // question was put at all.
  explicit AskedScript(TorvaSceneNode* node) : TorvaScript(node) {}
  bool AcceptScript(const std::string&) override {
    ++asked;
    return accept;
  }
  int asked = 0;
  bool accept = true;
};

// A factory with the signature `RegisterClass` takes. It returns a bare script, enough to test the
// pushing without any state's own effects.
TorvaScript* MakeStateScript(TorvaSceneNode* node) { return new TorvaScript(node); }

TEST_F(TaddoArrival, AStateScriptIsPushedOnceAskedAndOnlyWhenItsClassExists) {
  ScriptManager::Instance().RegisterClass("HeroTestState", &MakeStateScript);
  auto* asked = new AskedScript(hero);
  // This script goes on top of the main script, so it is the one asked about a push and the one
  // found below the pushed script.
  hero->AttachScript(asked);
  // The class is resolved before the question is put. An unknown name therefore returns null with
  // the counter still at 0, and the script on top has not been stopped for a push that cannot
  // happen.
  EXPECT_EQ(hero->PushStateScript("NoSuchHeroState"), nullptr);
  EXPECT_EQ(asked->asked, 0);
  TorvaScript* pushed = hero->PushStateScript("HeroTestState");
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(asked->asked, 1);
  EXPECT_EQ(hero->GetScript(), pushed);
  EXPECT_EQ(pushed->GetScriptBelow(), asked);
  // The pushed script is removed first, so that the refusing script is on top again and the next
  // push is put to it. A refusal returns null and leaves the stack as it was.
  pushed->Kill();
  asked->accept = false;
  EXPECT_EQ(hero->PushStateScript("HeroTestState"), nullptr);
  EXPECT_EQ(hero->GetScript(), asked);
}

TEST_F(TaddoArrival, AScriptedCameraTakesControlAndPutsOutHisFire) {
  hero->burnTime = 2.0f;
  auto* trail = new TorvaSceneNode(0);
  hero->AddChild(trail);
  hero->attackEffect = trail;
  // Taking control must also drop the effect pointer, not just lock the input, or the trail would
  // go on through the scripted shot.
  hero->TakeControlForCamera();
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_TRUE(hero->cameraHoldsHero);
  EXPECT_EQ(hero->attackEffect, nullptr);
  hero->RestoreControlAfterCamera();
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_FALSE(hero->cameraHoldsHero);
}

TEST_F(TaddoArrival, ChildrenDestroyedUnderHimAreForgotten) {
  auto* trail = new TorvaSceneNode(0);
  hero->AddChild(trail);
  hero->attackEffect = trail;
  auto* shimmer = new TorvaSceneNode(0);
  hero->AddChild(shimmer);
  hero->heatShimmer = shimmer;
  // The checks come before the flush on purpose: the hero must let go of both pointers when the
  // nodes are destroyed, because the flush then deletes them and a kept pointer would dangle.
  trail->Destroy();
  shimmer->Destroy();
  EXPECT_EQ(hero->attackEffect, nullptr);
  EXPECT_EQ(hero->heatShimmer, nullptr);
  Flush();
}

}  // namespace

namespace {

using TaddoLocomotion = TaddoMainTest;

TEST_F(TaddoLocomotion, SpeedPicksIdleWalkAndRunOnTheGround) {
  // Run speed 0.855: running from above 0.641, walking again below 0.4275.
  struct Case {
    int32_t from;
    bool onGround;
    float speed;
    int32_t to;
  };
  // The gap between the two run limits keeps him from flickering: 0.6 does not start a run from a
  // walk, yet 0.5 does not end one. Between idle and walk the limit lies between 0.03 and 0.05.
  // Off the ground an airborne hero keeps his state at walking speed, while a stopped one still
  // goes to idle.
  const Case cases[] = {
      {TaddoMain::kIdle, true, 0.03f, TaddoMain::kIdle},   {TaddoMain::kIdle, true, 0.05f, TaddoMain::kWalk},
      {TaddoMain::kWalk, true, 0.03f, TaddoMain::kIdle},   {TaddoMain::kWalk, true, 0.6f, TaddoMain::kWalk},
      {TaddoMain::kWalk, true, 0.7f, TaddoMain::kRun},     {TaddoMain::kRun, true, 0.5f, TaddoMain::kRun},
      {TaddoMain::kRun, true, 0.4f, TaddoMain::kWalk},     {TaddoMain::kAirborne, true, 0.05f, TaddoMain::kWalk},
      {TaddoMain::kFloat, true, 0.0f, TaddoMain::kIdle},   {TaddoMain::kAirborne, false, 0.05f, TaddoMain::kAirborne},
      {TaddoMain::kStopped, false, 0.0f, TaddoMain::kIdle}, {TaddoMain::kStopped, true, 0.05f, TaddoMain::kWalk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " at " << c.speed);
    // The state is entered first so that nothing its entry does can disturb the ground flag and
    // speed of the row. A stop, for one, goes with a zeroed speed.
    main->SetState(c.from);
    hero->onGround = c.onGround;
    hero->currentSpeed = c.speed;
    main->UpdateLocomotionState();
    EXPECT_EQ(main->state, c.to);
  }
  // Dropping to idle from a walk stops him dead.
  EXPECT_EQ(hero->currentSpeed, 0.05f);
  // The last row moved him to a walk and kept its 0.05. At 0.01 he is under the idle limit, and
  // the rest of the speed is dropped so that he does not creep along while standing.
  main->SetState(TaddoMain::kWalk);
  hero->currentSpeed = 0.01f;
  main->UpdateLocomotionState();
  EXPECT_EQ(hero->currentSpeed, 0.0f);
}

TEST_F(TaddoLocomotion, SpeedRisesToTheRunSpeedScaledByTheInputAndBrakesWithout) {
  hero->onGround = true;
  hero->currentSpeed = 0.0f;
  // A first small step is lifted to the minimum walk speed.
  hero->UpdateSpeed(1.0f, 0.01f);
  EXPECT_FLOAT_EQ(hero->currentSpeed, 0.04f);
  // Full input adds 1 per second, so a tenth of a second takes 0.04 to 0.14. The step before would
  // have come to only 0.01 and was raised to 0.04.
  hero->UpdateSpeed(1.0f, 0.1f);
  EXPECT_FLOAT_EQ(hero->currentSpeed, 0.14f);
  // Half input also halves the top speed: 0.5 * 0.855 = 0.4275. Twenty steps are more than enough
  // to get there, so the check is on the cap and not on the rate.
  for (int i = 0; i < 20; ++i) hero->UpdateSpeed(0.5f, 0.1f);
  EXPECT_FLOAT_EQ(hero->currentSpeed, 0.5f * hero->runSpeed);
  // On the floor 20 per second: a tenth of a second takes all of it.
  hero->UpdateSpeed(0.0f, 0.1f);
  EXPECT_FLOAT_EQ(hero->currentSpeed, 0.0f);
  // The same tenth of a second without input takes only 0.4 in the air, where on the floor it
  // would have taken the whole 0.8. Letting go in mid-jump therefore does not stop him dead.
  hero->currentSpeed = 0.8f;
  hero->onGround = false;
  hero->UpdateSpeed(0.0f, 0.1f);
  EXPECT_FLOAT_EQ(hero->currentSpeed, 0.4f);
}

TEST_F(TaddoLocomotion, WithoutControlHeStopsAndReadsNoInput) {
  hero->currentSpeed = 0.5f;
  hero->controlEnabled = false;
  hero->UpdateMovement(0.1f);
  EXPECT_EQ(hero->currentSpeed, 0.0f);
  // Control is given back so that the lock time alone must stop him. Either condition is enough on
  // its own.
  hero->controlEnabled = true;
  hero->currentSpeed = 0.5f;
  hero->movementLockTime = 0.1f;
  hero->UpdateMovement(0.1f);
  EXPECT_EQ(hero->currentSpeed, 0.0f);
}

}  // namespace

namespace {

class TaddoJump : public TaddoMainTest {
 protected:
  void TearDown() override {
    // The key is released before the base class tears down, while the engine can still be asked
    // for its input manager.
    Press(false);
    TaddoMainTest::TearDown();
  }
  void Press(bool pressed) {
    if (InputManager* input = engine->GetInputManager()) {
      input->keyPressed[static_cast<size_t>(GetGameOptions().keyJump)] = pressed;
    }
  }
  // One jump-input update in the state, with the jump pressed or not.
  void Update(int32_t state, bool jump) {
    // The state is set before the update because what a press does depends on it. The key is
    // written each time, so a press from an earlier call cannot linger.
    main->SetState(state);
    Press(jump);
    main->UpdateJumpAndHits();
  }
};

TEST_F(TaddoJump, AJumpRisesAtTheTakeOffSpeedRaisedWithHisRunningSpeed) {
  hero->onGround = true;
  Update(TaddoMain::kIdle, true);
  EXPECT_EQ(main->state, TaddoMain::kJumpStart);
  // The speed that reaches height h is sqrt(2 * g * h). With gravity 6.5, the 11.7 under the root
  // is 2 * 6.5 * 0.9, a standing jump 0.9 high.
  EXPECT_FLOAT_EQ(hero->velocity.y, std::sqrt(11.7f));

  GetGlobals().taddoRunningJumpHeight = 1.6f;
  // The take-off speeds are computed ahead of the jump, so a new height setting counts only after
  // this call.
  hero->ComputeJumpVelocities();
  // Half the run speed gives the midpoint of the two take-off speeds: about 3.42 standing and 4.56
  // at a full run, so 3.99 here. It is the speeds that are blended, not the heights.
  hero->currentSpeed = 0.5f * hero->runSpeed;
  main->StartJump();
  EXPECT_FLOAT_EQ(hero->velocity.y, 0.5f * (std::sqrt(11.7f) + std::sqrt(2.0f * 1.6f * 6.5f)));
}

TEST_F(TaddoJump, AJumpJustAfterLeavingAnEdgeStillWorksButNotLater) {
  hero->onGround = false;
  // The grace time after leaving the ground lies between this 0.05 and the 0.2 below. Within it a
  // jump starts as if he still stood; past it the press gives no upward speed.
  main->airborneTime = 0.05f;
  Update(TaddoMain::kWalk, true);
  EXPECT_EQ(main->state, TaddoMain::kJumpStart);

  main->airborneTime = 0.2f;
  hero->velocity.y = 0.0f;
  Update(TaddoMain::kFreeFall, true);
  EXPECT_EQ(main->state, TaddoMain::kFreeFall);
  EXPECT_EQ(hero->velocity.y, 0.0f);
  // Out of the grace time hover floats instead.
  SetHover(true);
  Update(TaddoMain::kFreeFall, false);
  EXPECT_EQ(main->state, TaddoMain::kFloat);
  SetHover(false);
  // Letting go of hover ends the float in the next input update, and he goes on as airborne, not
  // back into the free fall he came from.
  Update(TaddoMain::kFloat, false);
  EXPECT_EQ(main->state, TaddoMain::kAirborne);
}

TEST_F(TaddoJump, TheDoubleJumpComesOnlyWhileRisingAndOncePerFlight) {
  hero->onGround = false;
  // Falling at 1, the press is ignored although the double jump is still unspent. The same press
  // while rising at 1 uses it up.
  hero->velocity.y = -1.0f;
  Update(TaddoMain::kAirborne, true);
  EXPECT_EQ(main->state, TaddoMain::kAirborne);
  hero->velocity.y = 1.0f;
  Update(TaddoMain::kAirborne, true);
  EXPECT_EQ(main->state, TaddoMain::kDoubleJump);
  EXPECT_FLOAT_EQ(hero->velocity.y, hero->doubleJumpSpeed);
  EXPECT_FALSE(hero->doubleJumpAvailable);
  // He is set rising again, so the spent flag is the one thing left that can refuse the second
  // press.
  hero->velocity.y = 1.0f;
  Update(TaddoMain::kAirborne, true);
  EXPECT_EQ(main->state, TaddoMain::kAirborne);
}

TEST_F(TaddoJump, WithoutControlHeStandsIdleAndAPushLetsAJumpThroughAtTheEdge) {
  hero->controlEnabled = false;
  Update(TaddoMain::kWalk, true);
  EXPECT_EQ(main->state, TaddoMain::kIdle);

  hero->controlEnabled = true;
  // The lock and the push timer would normally hold his input back. With no time in the air the
  // jump is let through all the same, and starting it clears both, so the push does not hamper the
  // flight.
  hero->movementLockTime = 0.1f;
  hero->firstPushTimer = 0.1f;
  main->airborneTime = 0.0f;
  Update(TaddoMain::kIdle, true);
  EXPECT_EQ(main->state, TaddoMain::kJumpStart);
  EXPECT_EQ(hero->movementLockTime, 0.0f);
  EXPECT_EQ(hero->firstPushTimer, 0.0f);

  // A frozen hero does not jump at all.
  hero->frozen = true;
  // The vertical speed left by the jump above is wiped so that the check can show that a frozen
  // hero gains none.
  hero->velocity.y = 0.0f;
  main->StartJump();
  EXPECT_EQ(hero->velocity.y, 0.0f);
}

}  // namespace

namespace {

using TaddoLandingTest = TaddoMainTest;

TEST_F(TaddoLandingTest, ALandingHoldsHimUntilItsClipEndsOrAnotherScriptComes) {
  for (const char* landing : {"TaddoSoftLanding", "TaddoHardLanding"}) {
    SCOPED_TRACE(landing);
    hero->currentSpeed = 0.6f;
    TorvaScript* script = hero->PushStateScript(landing);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(main->state, TaddoMain::kStopped);
    EXPECT_EQ(hero->currentSpeed, 0.0f);
    EXPECT_FALSE(hero->controlEnabled);
    // The end of the clip gives back control and takes the landing script off the stack. The next
    // round of the loop depends on this, since its push must be put to the main script again.
    script->OnAnimationFinished();
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_EQ(hero->GetScript(), main);
  }
  TorvaScript* landing = hero->PushStateScript("TaddoSoftLanding");
  ASSERT_NE(landing, nullptr);
  // The landing agrees to be covered and ends itself in the same call, handing control back first.
  // Otherwise he would stay locked with no clip end coming to free him.
  EXPECT_TRUE(landing->AcceptScript("taddodeath"));
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_FALSE(landing->IsAlive());
}

}  // namespace

namespace {

class TaddoMotionStep : public TaddoMainTest {
 protected:
  // A frame of motion from just above the ground at that vertical speed.
  void LandAt(float verticalSpeed) {
    // He starts 0.01 up and marked as off the ground, so touching the floor counts as a landing.
    // The speed is the one before the frame's gravity is added.
    hero->SetWorldPosition(Vector3(0.0f, 0.01f, 0.0f));
    hero->onGround = false;
    hero->velocity = Vector3(0.0f, verticalSpeed, 0.0f);
    main->SetState(TaddoMain::kAirborne);
    main->UpdateMotion();
  }
  std::string TopClass() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }
};

TEST_F(TaddoMotionStep, FloatingFallsAtAConstantTwelfthOfGravity) {
  hero->SetWorldPosition(Vector3(0.0f, 5.0f, 0.0f));
  main->SetState(TaddoMain::kFloat);
  hero->velocity = Vector3(0.0f, -0.1f, 0.0f);
  for (int frame = 0; frame < 3; ++frame) {
    main->UpdateMotion();
    // The fall speed is set, not built up: the -0.1 he came in with is replaced by -0.52 in the
    // first frame and stays there. Three frames of it lower him by 0.052.
    EXPECT_FLOAT_EQ(hero->velocity.y, -0.08f * 6.5f);
  }
  EXPECT_NEAR(hero->GetWorldPosition().y, 5.0f - 3.0f * 0.08f * 6.5f / 30.0f, 1e-4f);
  EXPECT_NEAR(main->airborneTime, 0.1f, 1e-6f);
}

TEST_F(TaddoMotionStep, LandingsAreSoftOrHardByTheFallSpeed) {
  SetWorld(collide_test::MakeFloor(0.0f, 10.0f, 1));
  const float soft = hero->softLandingSpeed;
  const float hard = hero->hardLandingSpeed;
  struct Case {
    float speed;
    const char* pushed;
  };
  // The factors lie just on either side of the soft limit and on either side of the hard one, so
  // the rows hold whatever speeds the hero's settings give.
  const Case cases[] = {{-0.95f * soft, "taddomain"}, {-1.01f * soft, "taddosoftlanding"},
                        {-0.99f * hard, "taddosoftlanding"}, {-1.5f * hard, "taddohardlanding"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // Started above zero so that the reset by a quiet landing shows.
    main->airborneTime = 0.5f;
    LandAt(c.speed);
    EXPECT_TRUE(hero->onGround);
    EXPECT_EQ(TopClass(), c.pushed);
    if (hero->GetScript() != main) {
      EXPECT_EQ(hero->velocity.y, 0.0f);
      // The landing script is ended here, or it would still be on top when the next row lands.
      hero->GetScript()->OnAnimationFinished();
    } else {
      // A quiet landing ends the flight: the double jump comes back.
      EXPECT_EQ(main->airborneTime, 0.0f);
      EXPECT_TRUE(hero->doubleJumpAvailable);
    }
  }
}

TEST_F(TaddoMotionStep, AKillSurfaceSendsHimIntoTheFallOfDoomUnlessImmortal) {
  // Bit 0x400 marks the surface as deadly. Immortality is checked at the contact: the same landing
  // leaves his health at 12 with the setting on and takes it to 0 with it off.
  SetWorld(collide_test::MakeFloor(0.0f, 10.0f, 1 | 0x400));
  GetGlobals().taddoImmortal = 1;
  LandAt(-0.1f);
  EXPECT_EQ(hero->health, 12);
  EXPECT_NE(main->state, TaddoMain::kFallOfDoom);
  GetGlobals().taddoImmortal = 0;
  LandAt(-0.1f);
  EXPECT_EQ(hero->health, 0);
  EXPECT_EQ(main->state, TaddoMain::kFallOfDoom);
}

TEST_F(TaddoMotionStep, FallingFastInTheAirIsAFreeFallButNotRightAfterWalkingOff) {
  hero->SetWorldPosition(Vector3(0.0f, 5.0f, 0.0f));
  // The limit for a free fall lies below the soft landing speed, since 0.6 of it is already
  // enough. In the first frame after a walk the state is kept all the same, so a small drop does
  // not flash the falling pose.
  hero->velocity = Vector3(0.0f, -0.6f * hero->softLandingSpeed, 0.0f);
  main->SetState(TaddoMain::kWalk);
  main->airborneTime = 0.0f;
  main->UpdateMotion();
  EXPECT_EQ(main->state, TaddoMain::kWalk);
  main->SetState(TaddoMain::kAirborne);
  main->UpdateMotion();
  EXPECT_EQ(main->state, TaddoMain::kFreeFall);
}

TEST_F(TaddoMotionStep, HeTurnsTowardTheWantedHeadingAtHisTurnRateAndMovesAlongIt) {
  SetWorld(collide_test::MakeFloor(0.0f, 10.0f, 1));
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 0.0f));
  hero->onGround = true;
  main->SetState(TaddoMain::kWalk);
  hero->targetRotation = Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f));
  hero->currentSpeed = 0.3f;
  main->UpdateMotion();
  // 12 radians a second for a thirtieth: 0.4 of the quarter turn's 1.57.
  const Vector3 facing = hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(std::atan2(facing.x, facing.z), 0.4f, 1e-3f);
  // The sideways speed of about 0.117 belongs to the heading after this frame's turn, so he turns
  // first and then moves along the new direction, not straight toward the target.
  EXPECT_NEAR(hero->velocity.x, 0.3f * std::sin(0.4f), 1e-3f);
  // At 0.4 a frame the quarter turn needs four frames. The extra ones show that he stops at the
  // wanted heading and does not swing past it.
  for (int frame = 0; frame < 10; ++frame) main->UpdateMotion();
  EXPECT_NEAR(hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)).x, 1.0f, 1e-4f);
}

}  // namespace

namespace {

using TaddoFrame = TaddoMainTest;

TEST_F(TaddoFrame, AFrameWithoutGroundDropsHimIntoAFreeFallAndAPushedScriptStopsHisMotion) {
  hero->SetWorldPosition(Vector3(0.0f, 5.0f, 0.0f));
  for (int frame = 0; frame < 30; ++frame) main->Update();
  EXPECT_EQ(main->state, TaddoMain::kFreeFall);
  EXPECT_LT(hero->GetWorldPosition().y, 4.0f);
  // The fall is capped at the hard landing speed before each move, which adds its frame
  // of gravity.
  EXPECT_FLOAT_EQ(hero->velocity.y, -hero->hardLandingSpeed - 6.5f / 30.0f);

  // The main script still gets its update with a script above it but must not move him, or two
  // scripts would drive the same body. His height therefore has to stay exactly the same.
  ASSERT_NE(hero->PushStateScript("TaddoSoftLanding"), nullptr);
  const float y = hero->GetWorldPosition().y;
  main->Update();
  EXPECT_EQ(hero->GetWorldPosition().y, y);
}

}  // namespace

namespace {

using TaddoDoom = TaddoMainTest;

TEST_F(TaddoDoom, TheFallOfDoomLastsThreeSecondsThenAsksForARespawnWithTheFadeIn) {
  hero->SetWorldPosition(Vector3(0.0f, 50.0f, 0.0f));
  // Entering this state does the whole change at once: it empties his health, takes his control
  // and pushes the falling script on top.
  main->SetState(TaddoMain::kFallOfDoom);
  EXPECT_EQ(hero->health, 0);
  EXPECT_TRUE(hero->fallingToDoom);
  EXPECT_FALSE(hero->controlEnabled);
  TorvaScript* fall = hero->GetScript();
  ASSERT_NE(fall, main);
  EXPECT_EQ(fall->GetClassName(), "taddofallofdoom");
  // 90 frames of a thirtieth come to 3 s; the time must run below zero.
  for (int frame = 0; frame < 90; ++frame) fall->Update();
  EXPECT_EQ(hero->GetScript(), fall);
  EXPECT_FALSE(hero->fields.respawnPending);
  // Three seconds of unchecked gravity come to 0.5 * 6.5 * 9 = 29.25, so he must be below 21.75
  // with 1 of slack. The fall speed is not capped here as it is in an ordinary fall.
  EXPECT_LT(hero->GetWorldPosition().y, 50.0f - 0.5f * 6.5f * 9.0f + 1.0f);
  fall->Update();
  EXPECT_EQ(hero->GetScript(), main);
  EXPECT_TRUE(hero->fields.respawnPending);
  EXPECT_TRUE(hero->respawnWithFadeIn);
  EXPECT_TRUE(hero->controlEnabled);
}

}  // namespace

namespace {

using TaddoBump = TaddoMainTest;

TEST_F(TaddoBump, WalkingIntoAMonsterPushesHimBackAndHoldsOffItsAttacks) {
  Critter* frog = Spawn("frog", "frog", Vector3(0.0f, 0.0f, 1.0f));
  frog->kind = kCritterCreature;
  // Standing still: away from the monster.
  main->OnCollision(1, frog, nullptr);
  // He is at the origin and the monster at z = 1, so away from it is -z, at a push speed of 3.
  EXPECT_FLOAT_EQ(hero->velocity.z, -3.0f);
  EXPECT_FLOAT_EQ(hero->movementLockTime, 0.1f);
  EXPECT_FLOAT_EQ(hero->firstPushTimer, 0.1f);
  EXPECT_FLOAT_EQ(hero->secondPushTimer, 0.2f);
  EXPECT_FALSE(hero->CanBeDamaged());
  // The lock and the timers run out with the frames (a thirtieth each): input after 0.1 s,
  // hits after 0.2 s.
  for (int frame = 0; frame < 4; ++frame) hero->LateUpdate();
  EXPECT_EQ(hero->movementLockTime, 0.0f);
  EXPECT_FALSE(hero->CanBeDamaged());
  // Seven frames come to about 0.233 s, past the second timer's 0.2. After the first four, 0.133
  // s, only the lock and the first timer had run out.
  for (int frame = 0; frame < 3; ++frame) hero->LateUpdate();
  EXPECT_TRUE(hero->CanBeDamaged());
  hero->velocity = Vector3();

  // Moving: along his own motion, whatever the monster's side.
  hero->velocity = Vector3(2.0f, 0.0f, 0.0f);
  // His speed of 2 along x becomes 3 along x. The push keeps his direction and sets the speed, so
  // running past a monster throws him onward and not aside.
  main->OnCollision(1, frog, nullptr);
  EXPECT_FLOAT_EQ(hero->velocity.x, 3.0f);

  // A plain prop or another contact kind pushes nothing (a headslam hits instead).
  hero->velocity = Vector3();
  frog->kind = kCritterProp;
  main->OnCollision(1, frog, nullptr);
  frog->kind = kCritterCreature;
  main->OnCollision(0, frog, nullptr);
  EXPECT_EQ(hero->velocity.z, 0.0f);
  EXPECT_EQ(hero->velocity.x, 0.0f);

  // Nor does a monster marked as one he may stand on.
  hero->movementLockTime = 0.0f;
  // The lock was cleared just before, so a zero afterwards shows that no new push was started and
  // not merely that the speed stayed the same.
  frog->SetNoPush(true);
  main->OnCollision(1, frog, nullptr);
  EXPECT_EQ(hero->velocity.z, 0.0f);
  EXPECT_EQ(hero->movementLockTime, 0.0f);
}

}  // namespace

namespace {

class TaddoDeathTest : public TaddoMainTest {
 protected:
  TaddoDeath* Die() {
    // GoogleTest's `ASSERT` macros work only in functions returning void, so the helper uses
    // `EXPECT` and the callers check the pointer before they use it.
    auto* death = dynamic_cast<TaddoDeath*>(hero->PushStateScript("TaddoDeath"));
    EXPECT_NE(death, nullptr);
    return death;
  }
};

TEST_F(TaddoDeathTest, ADrowningAsksForTheRespawnAsSoonAsItsClipEnds) {
  hero->fields.waterDeath = true;
  // These flags are set so that the script can be seen to clear them. They come back at the end of
  // the test, when message 2 arrives while he has lives left.
  hero->SetFlags(0x30, true, false);
  TaddoDeath* death = Die();
  ASSERT_NE(death, nullptr);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_FALSE(hero->TestFlags(0x30));
  EXPECT_TRUE(hero->fields.playedDrownComment);
  ASSERT_EQ(hero->voiceLines.GetLines().size(), 1u);
  EXPECT_EQ(hero->voiceLines.GetLines().front().cue, "zumbo_q_d_01");

  // Pulses at 1.5 s, then 0.25 s and 0.5 s after the one before (frames of a thirtieth).
  for (int frame = 0; frame < 44; ++frame) death->Update();
  EXPECT_EQ(death->rumbleCount, 0);
  // 44 frames are 1.467 s, just short of the first pulse, and 46 are 1.533 s, just past it. Eight
  // more reach 1.8 s, past the second pulse but well before the third.
  for (int frame = 0; frame < 2; ++frame) death->Update();
  EXPECT_EQ(death->rumbleCount, 1);
  for (int frame = 0; frame < 8; ++frame) death->Update();
  EXPECT_EQ(death->rumbleCount, 2);

  // After a drowning the end of the clip asks for the respawn directly, with no fade and no timer
  // between. The other death fades first.
  death->OnAnimationFinished();
  EXPECT_TRUE(hero->fields.respawnPending);
  EXPECT_FALSE(death->fading);
  EXPECT_TRUE(hero->controlEnabled);

  // Lives left: the node flags come back before the respawn.
  hero->fields.lives = 2;
  death->HandleMessage(nullptr, 2, 0);
  EXPECT_TRUE(hero->TestFlags(0x30));
}

TEST_F(TaddoDeathTest, TheDrowningRemarkIsMadeOncePerSave) {
  hero->fields.waterDeath = true;
  hero->fields.playedDrownComment = true;
  ASSERT_NE(Die(), nullptr);
  EXPECT_TRUE(hero->voiceLines.GetLines().empty());
}

TEST_F(TaddoDeathTest, DrowningRumblesWeakenByATenthDownToAHundredth) {
  // Each pulse takes a tenth off, counted from 1, so pulse n gives 1 - 0.1 * n. Pulse 10 would
  // come to 0, and from there on the floor of 0.01 holds.
  const float expected[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.01f, 0.01f};
  for (int pulse = 1; pulse <= 11; ++pulse) {
    EXPECT_NEAR(TaddoDeath::DrownRumbleStrength(pulse), expected[pulse - 1], 1e-6f) << pulse;
  }
}

TEST_F(TaddoDeathTest, AfterTheDeathClipHeFadesOutOverTwoSecondsAndNothingIsPushedOverIt) {
  TaddoDeath* death = Die();
  ASSERT_NE(death, nullptr);
  // Cleared so that the exact list below holds only the calls made when the clip ends, not those
  // of the push itself.
  ui.calls.clear();
  EXPECT_EQ(hero->PushStateScript("TaddoSoftLanding"), nullptr);
  EXPECT_EQ(hero->GetScript(), death);
  death->OnAnimationFinished();
  EXPECT_TRUE(death->fading);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagTranslucent));
  // The counters fade out with him.
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"SetWidgetFollowsHeroOpacity health 1",
                                                "SetWidgetFollowsHeroOpacity beads 1",
                                                "SetWidgetFollowsHeroOpacity lives 1"}));
  // 30 of the fade's 60 frames bring the opacity to a half. The 31 after them go one past the end,
  // so rounding cannot leave a remainder and the value must stop at exactly 0.
  for (int frame = 0; frame < 30; ++frame) death->Update();
  EXPECT_NEAR(death->opacity, 0.5f, 1e-4f);
  for (int frame = 0; frame < 31; ++frame) death->Update();
  EXPECT_EQ(death->opacity, 0.0f);
  EXPECT_EQ(hero->GetParamInt(0), 0u);
  // The timer after the clip asks for the respawn and gives control back.
  EXPECT_FALSE(hero->fields.respawnPending);
  // The timer is fired by hand. Until then nothing has asked for the respawn, although the fade
  // itself is already complete.
  death->OnTimer(0);
  EXPECT_TRUE(hero->fields.respawnPending);
  EXPECT_TRUE(hero->respawnWithFadeIn);
  EXPECT_TRUE(hero->controlEnabled);
}

TEST_F(TaddoDeathTest, TheFadeInEndsAfterTwoSecondsWithControlBack) {
  auto* fadeIn = dynamic_cast<TaddoFadeIn*>(hero->PushStateScript("TaddoFadeIn"));
  ASSERT_NE(fadeIn, nullptr);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagTranslucent));
  for (const char* widget : {"health", "beads", "lives"}) {
    EXPECT_EQ(ui.Count(std::string("SetWidgetFollowsHeroOpacity ") + widget + " 1"), 1u) << widget;
  }
  for (int frame = 0; frame < 59; ++frame) fadeIn->Update();
  EXPECT_EQ(hero->GetScript(), fadeIn);
  // The opacity goes to the node as a whole number up to 255: after 59 of 60 frames it is 59 / 60
  // * 255 = 250.75, hence the tolerance of 1.
  EXPECT_NEAR(hero->GetParamInt(0), 250u, 1u);
  EXPECT_EQ(ui.Count("SetWidgetFollowsHeroOpacity health 0"), 0u);
  // Adding up thirtieths may reach two seconds a frame early or late, so the loop runs until the
  // script is gone and counts its frames. The widget counts below are compared with that number.
  int frames = 59;
  for (; frames < 62 && hero->GetScript() == fadeIn; ++frames) fadeIn->Update();
  EXPECT_EQ(hero->GetScript(), main);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagTranslucent));
  // Health and lives fly on every frame of it; the counters stop following him at its end.
  EXPECT_EQ(ui.Count("FlyOnWidget health"), static_cast<size_t>(frames));
  EXPECT_EQ(ui.Count("FlyOnWidget lives"), static_cast<size_t>(frames));
  EXPECT_EQ(ui.Count("FlyOnWidget beads"), 0u);
  for (const char* widget : {"health", "beads", "lives"}) {
    EXPECT_EQ(ui.Count(std::string("SetWidgetFollowsHeroOpacity ") + widget + " 0"), 1u) << widget;
  }
}

}  // namespace

namespace {

using TaddoRespawn = TaddoMainTest;

TEST_F(TaddoRespawn, OverEmptinessHeHangsHalfHisHeightLessHisRadiusAboveThePoint) {
  hero->fields.respawnPosition = Vector3(1.0f, 5.0f, 2.0f);
  hero->health = 0;
  // The respawn is asked for together with a fade-in, which is why the fade-in script is on top
  // afterwards. The test that calls `Respawn` without asking stays with the main script.
  hero->RequestRespawn(true, true);
  hero->Respawn(true);
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_FLOAT_EQ(at.x, 1.0f);
  // Half his height of 0.25 less his radius of 0.04 puts him at 5.085. With nothing below to rest
  // on, he keeps this height instead of being set down.
  EXPECT_NEAR(at.y, 5.0f + 0.125f - 0.04f, 1e-5f);
  EXPECT_FLOAT_EQ(at.z, 2.0f);
  EXPECT_EQ(hero->health, 12);
  EXPECT_FALSE(hero->fields.respawnPending);
  EXPECT_EQ(hero->GetScript()->GetClassName(), "taddofadein");
  EXPECT_NE(std::find(hud->messages.begin(), hud->messages.end(), "health 25 12"), hud->messages.end());
  EXPECT_EQ(ui.Count("FlyOnWidget health"), 1u);
  EXPECT_EQ(ui.Count("FlyOnWidget lives"), 1u);
}

TEST_F(TaddoRespawn, OnGroundHisFeetRestOnItAndAMonsterOnTheSpotIsKilled) {
  SetWorld(collide_test::MakeFloor(0.0f, 10.0f, 1));
  hero->fields.respawnPosition = Vector3(0.0f, 0.0f, 0.0f);
  Critter* frog = Spawn("frog", "frog", Vector3(0.0f, 0.0f, 0.0f));
  frog->kind = kCritterCreature;
  // The crate keeps the kind it was spawned with and shares the spot, so it shows that the respawn
  // kills by kind and not everything it overlaps.
  Critter* prop = Spawn("crate", "crate", Vector3(0.0f, 0.0f, 0.0f));
  hero->Respawn(true);
  EXPECT_NEAR(hero->GetWorldPosition().y, 0.0f, 1e-4f);
  EXPECT_TRUE(frog->killDone);
  EXPECT_FALSE(prop->killDone);
  // No fade-in was asked for.
  EXPECT_EQ(hero->GetScript(), main);
}

TEST_F(TaddoRespawn, RidingAVehicleMovesTheVehicleAndSkipsTheFadeIn) {
  Critter* plane = Spawn("plane1", "plane", Vector3(9.0f, 9.0f, 9.0f));
  hero->fields.vehicle = "plane1";
  hero->fields.respawnPosition = Vector3(1.0f, 2.0f, 3.0f);
  // His own position differs from the respawn point and from the vehicle's, so the checks can tell
  // which of the two was moved. The fade-in is dropped even though it was asked for.
  hero->SetWorldPosition(Vector3(5.0f, 5.0f, 5.0f));
  hero->RequestRespawn(true, true);
  hero->Respawn(true);
  EXPECT_FLOAT_EQ(plane->GetWorldPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(hero->GetWorldPosition().x, 5.0f);
  EXPECT_EQ(hero->GetScript(), main);
}

}  // namespace

namespace {

using TaddoCelebration = TaddoMainTest;

TEST_F(TaddoCelebration, RequestsInOneFrameStartOneCelebrationThatGivesControlBackAtItsEnd) {
  // A request only sets a flag, so two in one frame are the same as one. `StartCelebration` takes
  // the flag down as it pushes the script.
  hero->RequestCelebrate();
  hero->RequestCelebrate();
  main->StartCelebration();
  TorvaScript* celebrate = hero->GetScript();
  ASSERT_NE(celebrate, main);
  EXPECT_EQ(celebrate->GetClassName(), "taddocelebrate");
  EXPECT_FALSE(hero->celebrateRequested);
  EXPECT_FALSE(hero->controlEnabled);

  // A request while he celebrates is cleared without a second celebration.
  hero->RequestCelebrate();
  // The flag is cleared even though nothing new is pushed. Left set, it would start another
  // celebration as soon as this one ended.
  main->StartCelebration();
  EXPECT_EQ(hero->GetScript(), celebrate);
  EXPECT_FALSE(hero->celebrateRequested);

  celebrate->OnAnimationFinished();
  EXPECT_EQ(hero->GetScript(), main);
  EXPECT_TRUE(hero->controlEnabled);
}

}  // namespace
