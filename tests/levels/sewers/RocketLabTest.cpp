// The rocket lab without its zone files: the flames' geometry and their sound, the clip
// name data gives, the gas canister's put-down, fall, fire and delivery, the rock block it
// reaches, the lifts' numbers, cues and cycle, and boarding the airplane.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TrialsTestSupport.h"
#include "core/Globals.h"
#include "levels/sewers/maintunnel/MainTunnel.h"
#include "levels/sewers/rocketlab/RocketLab.h"
#include "render/models/GatorNode.h"
#include "levels/common/LevelLookups.h"
#include "world/collision/CollisionHit.h"

namespace {

using rocketlab::HeroInsidePipeJet;
using rocketlab::InsideJet;
using rocketlab::InsideUpwardJet;

TEST(RocketLabFlames, AJetHoldsWhatLiesAlongItUpToItsLengthAndInsideItsRadius) {
  const Vector3 origin(1.0f, 0.5f, 1.0f);
  const Vector3 d(0.0f, 0.0f, 1.0f);
  const float L = 2.0f;
  const float R = 0.2f;
  const float eps = 1e-3f;
  struct Case {
    Vector3 offset;
    bool inside;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, false},       // t = 0: the nozzle itself
      {{0.0f, 0.0f, L}, true},           // t = L
      {{0.0f, 0.0f, L + eps}, false},    // past the end
      {{0.0f, 0.0f, -0.5f}, false},      // behind the nozzle
      {{R - eps, 0.0f, 1.0f}, true},     // just inside the radius
      {{R, 0.0f, 1.0f}, false},          // on the radius
      {{0.0f, R - eps, 1.0f}, true},     // above the axis, inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.y << " " << c.offset.z);
    EXPECT_EQ(InsideJet(origin, d, L, R, origin + c.offset), c.inside);
  }
  // The hero is measured level with the nozzle, but only within his height of it.
  const float height = 0.125f;
  EXPECT_TRUE(HeroInsidePipeJet(origin, d, L, R, origin + Vector3(0.0f, height - eps, 1.0f), height));
  EXPECT_FALSE(HeroInsidePipeJet(origin, d, L, R, origin + Vector3(0.0f, height + eps, 1.0f), height));
  EXPECT_FALSE(HeroInsidePipeJet(origin, d, L, R, origin + Vector3(0.0f, -height - eps, 1.0f), height));
  // The wall's jet points up.
  EXPECT_TRUE(InsideUpwardJet(origin, 1.0f, 1.0f, origin + Vector3(0.5f, 1.0f, 0.0f)));
  EXPECT_FALSE(InsideUpwardJet(origin, 1.0f, 1.0f, origin + Vector3(0.5f, 0.0f, 0.0f)));
  EXPECT_FALSE(InsideUpwardJet(origin, 1.0f, 1.0f, origin + Vector3(1.0f, 0.5f, 0.0f)));
}

TEST(RocketLabLifts, TheNumberInALiftsNameChoosesItsCueAndItsModelItsClip) {
  struct Case {
    const char* name;
    int32_t number;
    const char* cue;
  };
  const Case cases[] = {
      {"lift3", 3, "rrl_lift01"}, {"lift4", 4, "rrl_lift00"}, {"lift5", 5, "rrl_lift02"},
      {"liftX", 0, "rrl_lift00"}, {"lift", 0, "rrl_lift00"},  {"lift1", 1, "rrl_lift02"},
      {"lift12", 12, "rrl_lift00"}, {"lift-1", 0, "rrl_lift00"}, {"lift-7", 0, "rrl_lift00"},
      {"lift99999999999", 1000000, "rrl_lift00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rocketlab::LiftNumber(c.name), c.number);
    EXPECT_EQ(rocketlab::LiftCue(rocketlab::LiftNumber(c.name)), c.cue);
  }
  EXPECT_EQ(rocketlab::LiftOpenClipName("lift_base"), "lift_activate");
  EXPECT_EQ(rocketlab::LiftOpenClipName("rocket_lift_base"), "rocket_lift_activate");
  EXPECT_EQ(rocketlab::LiftOpenClipName("lift"), "");
}

class RocketLab : public trials_test::TrialsFixture {
 protected:
  void SetUp() override {
    TrialsFixture::SetUp();
    maintunnel::ResetRockBlocks();
    hero->SetHeight(0.125f);
    hero->SetRadius(0.04f);
  }
  void TearDown() override {
    maintunnel::ResetRockBlocks();
    TrialsFixture::TearDown();
  }

  GasCanisterMain* MakeCanister(const Vector3& at = Vector3()) {
    auto* node = new GasCanister();
    node->SetName(rocketlab::kCanisterName);
    node->SetTypeName(rocketlab::kCanisterName);
    node->SetPosition(at);
    node->homePosition = at;
    Scene().AddNode(node, 0);
    manager.RegisterCritter(rocketlab::kCanisterName, node);
    canister = new GasCanisterMain(node);
    node->AttachScript(canister);
    node->onGround = true;
    return canister;
  }
  bool Hidden() const { return (canister->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }
  // The hero puts it down where he stands.
  void CarryIt() { hero->PickUpObject(static_cast<CarriedObject*>(canister->GetNode())); }
  // Frames of the canister with it resting on the ground.
  void Rest(float seconds) {
    const int frames = static_cast<int>(seconds / switch_test::kStep + 0.5f);
    for (int i = 0; i < frames; ++i) {
      if (auto* critter = canister->GetCritter()) critter->onGround = true;
      Frame({canister});
    }
  }

  GasCanisterMain* canister = nullptr;
};

TEST_F(RocketLab, ASetDownCanisterBlowsAfterTheDelayThenTheRemarkAndItsReturnHome) {
  MakeCanister(Vector3(1.0f, 0.0f, 1.0f));
  canister->HandleMessage(nullptr, CarriedObjectMain::kMessagePutDown, 0);  // sent by hand: the hero's put-down
  EXPECT_TRUE(canister->armed);
  const float delay = GetGlobals().rocketlabCanisterDropDelay;
  Rest(delay - 0.1f);
  EXPECT_FALSE(Hidden()) << "not yet";
  Rest(0.2f);
  EXPECT_TRUE(Hidden()) << "the blast";
  EXPECT_FALSE(canister->armed);
  EXPECT_TRUE(voice.lines.empty());
  canister->GetNode()->SetPosition(Vector3(5.0f, 0.0f, 5.0f));
  Rest(1.0f);
  EXPECT_FALSE(Hidden());
  EXPECT_NEAR(canister->GetNode()->GetWorldPosition().x, 1.0f, 1e-4f) << "back home";
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_r_rl_02"});
  // The second and third set-down blasts: one more remark, then none.
  for (int i = 0; i < 2; ++i) {
    canister->HandleMessage(nullptr, CarriedObjectMain::kMessagePutDown, 0);  // sent by hand: the hero's put-down
    Rest(delay + 1.2f);
  }
  EXPECT_EQ(voice.lines, (std::vector<std::string>{"taddo_r_rl_02", "taddo_r_rl_03"}));
}

TEST_F(RocketLab, FallingFasterThanTheThresholdArmsTheCarriedCanisterAndItBlowsOnLanding) {
  struct Case {
    float vy;
    bool armed;
  };
  for (const Case& c : {Case{-1.6f, true}, Case{-1.4f, false}}) {
    SCOPED_TRACE(c.vy);
    MakeCanister();
    CarryIt();
    ASSERT_TRUE(canister->CarriedByHero(hero));
    hero->onGround = false;
    hero->velocity = Vector3(0.0f, c.vy, 0.0f);
    Frame({canister});
    EXPECT_EQ(canister->armed, c.armed);
    hero->onGround = true;
    hero->velocity = Vector3();
    Frame({canister});
    EXPECT_EQ(Hidden(), c.armed) << "blown in his hands as he lands";
    EXPECT_EQ(canister->CarriedByHero(hero), !c.armed);
    EXPECT_FALSE(canister->armed);
    if (hero->carriedObject.Get() != nullptr) hero->DropCarriedObject(true);
    canister->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(RocketLab, ABlastInHisHandsKeepsItsOrderThePutDownFirstThenDisarmedWithOnlyItsOwnTimers) {
  MakeCanister(Vector3(2.0f, 0.0f, 2.0f));
  CarryIt();
  // A set-down blast was pending when he picked it up again.
  canister->PostTimedMessage(GasCanisterMain::kTimerBlast, 5.0f, false);
  canister->Explode();
  EXPECT_FALSE(canister->CarriedByHero(hero)) << "dropped";
  EXPECT_FALSE(canister->armed) << "the put-down armed it; the blast disarms it after";
  EXPECT_TRUE(Hidden());
  // The put-down cleared the pending blast: nothing goes off again, it only comes home.
  Rest(6.0f);
  EXPECT_FALSE(Hidden());
  EXPECT_TRUE(voice.lines.empty());
}

TEST_F(RocketLab, CaughtInFireItBurstsAtOnceAndADeliveredOneMakesNoBlast) {
  MakeCanister(Vector3(1.0f, 0.0f, 10.25f));
  auto* block = Make<DoorRockBlockMain>("doorrockblock", Vector3(1.0f, 0.0f, 12.0f));
  block->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  canister->HandleMessage(nullptr, GasCanisterMain::kMessageDelivered, 0);  // sent by hand: the airplane
  canister->HandleMessage(nullptr, rocketlab::kMessageIgnite, 0);  // sent by hand: a flame
  EXPECT_TRUE(Hidden());
  EXPECT_FALSE(block->cleared) << "delivered: no blast";
  EXPECT_FALSE(canister->delivered);
  Rest(1.1f);
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_r_rl_04"});
  // The burning hero walks into it.
  hero->SetOnFire(5.0f, false);
  ASSERT_TRUE(hero->IsOnFire());
  canister->OnCollidedBy(1, hero, nullptr);  // called by hand: his contact
  EXPECT_TRUE(Hidden());
  EXPECT_TRUE(block->cleared) << "within 2 of the block";
  EXPECT_EQ(maintunnel::RockBlocksStanding(), 1) << "a canister's blast leaves the count";
}

TEST_F(RocketLab, TheRockBlockIsBlownOnlyWithinTwoOfTheBlast) {
  for (float distance : {1.9f, 2.1f}) {
    SCOPED_TRACE(distance);
    MakeCanister();
    auto* block = Make<DoorRockBlockMain>("doorrockblock", Vector3(distance, 0.0f, 0.0f));
    canister->Explode();
    EXPECT_EQ(block->cleared, distance < 2.0f);
    canister->GetNode()->Destroy();
    block->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(RocketLab, AFlameBanksSoundFollowsItsLitPipesAndAnEmptyOrPathNameGetsNoClips) {
  auto* pipes = Make<FlamePipesMain>("flamePipes1");
  const int32_t first = pipes->cueCounter;
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 5);
  pipes->OnAnimationEvent("flamea", 1.0f, 0.0f, 0);  // sent by hand: the clip's event
  EXPECT_EQ(pipes->flameMask, 1);
  EXPECT_GT(pipes->GetUpdateCount(), 0);
  pipes->OnAnimationEvent("flameb", 1.0f, 0.0f, 0);  // sent by hand: the clip's event
  EXPECT_EQ(pipes->flameMask, 3);
  EXPECT_EQ(pipes->cueCounter, (first + 2) % 5);
  pipes->OnAnimationEvent("flamea", 0.0f, 1.0f, 0);  // sent by hand: the first goes out
  EXPECT_EQ(pipes->flameMask, 2);
  EXPECT_GT(pipes->GetUpdateCount(), 0) << "one still burns";
  pipes->OnAnimationEvent("flameb", 1.0f, 1.0f, 0);  // sent by hand: an unchanged value puts it out
  EXPECT_EQ(pipes->flameMask, 0);
  EXPECT_EQ(pipes->GetUpdateCount(), 0);
  pipes->OnAnimationEvent("flamez", 1.0f, 0.0f, 0);  // sent by hand: another name
  EXPECT_EQ(pipes->flameMask, 0);

  AddClips({{"flamePipes_burn001", 1.0f}, {"flamePipes_burn002", 1.0f}});
  struct Case {
    const char* animname;
    size_t clips;
  };
  for (const Case& c : {Case{"", 0}, Case{"flamePipes_burn", 2}, Case{"../flamePipes_burn", 0}, Case{"nothing", 0}}) {
    SCOPED_TRACE(c.animname);
    auto* bank = Make<FlamePipesMain>("flamePipes2");
    const std::string text = std::string("[s] { animname = ") + c.animname + "; }";
    const std::unique_ptr<TextData> data = TextData::CreateFromText(text, "zone");
    bank->LoadVariables(*data->FindSection("s"));
    EXPECT_EQ(bank->clips.size(), c.clips);
    bank->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
    EXPECT_EQ(static_cast<GatorNode*>(bank->GetNode())->GetAnimation() != nullptr, c.clips > 0);
    bank->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(RocketLab, ALiftRisesForAHeroLandingOnItWaitsWhileHeStaysAndSinksOnceHeLeaves) {
  auto* lift = Make<LiftMain>("lift3");
  EXPECT_EQ(lift->cue, "rrl_lift01");
  lift->openClip = level_common::Clip("lift_activate");
  lift->HandleMessage(nullptr, 6, 0);  // sent by hand: the set-up
  ASSERT_EQ(lift->state, BasicDoorMain::kStateClosed);
  hero->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
  CollisionHit side;
  side.plane = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
  lift->OnCollidedBy(1, hero, &side);  // called by hand: his contact from the side
  RunFor(0.5f, {lift});
  EXPECT_EQ(lift->state, BasicDoorMain::kStateClosed) << "a side contact starts nothing";
  CollisionHit top;
  top.plane = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
  lift->OnCollidedBy(1, hero, &top);  // called by hand: his landing on it
  RunFor(0.1f, {lift});
  EXPECT_EQ(lift->state, BasicDoorMain::kStateClosed) << "0.2 s later";
  RunFor(0.2f, {lift});
  EXPECT_EQ(lift->state, BasicDoorMain::kStateOpening);
  RunFor(1.0f, {lift});
  ASSERT_EQ(lift->state, BasicDoorMain::kStateOpen);
  EXPECT_TRUE(lift->HeroOnLift());
  RunFor(3.0f, {lift});
  EXPECT_EQ(lift->state, BasicDoorMain::kStateOpen) << "waits while he stays on";
  hero->SetPosition(Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_FALSE(lift->HeroOnLift());
  RunFor(1.1f, {lift});
  ASSERT_EQ(lift->state, BasicDoorMain::kStateClosing);
  // Back on while it sinks: it rises again.
  hero->SetPosition(Vector3(0.3f, 0.0f, 0.0f));
  Frame({lift});
  EXPECT_EQ(lift->state, BasicDoorMain::kStateOpening);
}

TEST_F(RocketLab, TheAirplaneTakesOnlyTheCanisterAndBoardingSolvesTheLabAndLeavesForTheRide) {
  auto* plane = Make<Airplane_RocketLabMain>("airplane_RocketLab");
  EXPECT_FALSE(plane->IsActivatable()) << "empty-handed";
  auto* other = new HeavyObject();
  other->SetName("crate");
  other->SetTypeName("crate");
  Scene().AddNode(other, 0);
  other->AttachScript(new HeavyObjectMain(other));
  hero->PickUpObject(other);
  EXPECT_FALSE(plane->IsActivatable()) << "another object";
  hero->DropCarriedObject(true);

  MakeCanister();
  CarryIt();
  ASSERT_TRUE(plane->IsActivatable());
  plane->Activate();
  EXPECT_FALSE(canister->CarriedByHero(hero));
  EXPECT_TRUE(level->solvedRL);
  EXPECT_FALSE(level->pendingDelivery);
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextArea, "throttleup");
  EXPECT_EQ(hero->fields.targetLocation, "loadfromrocketlab");
  EXPECT_EQ(hero->fields.targetVehicle, "ThrottleUpAirplane");
}

}  // namespace
