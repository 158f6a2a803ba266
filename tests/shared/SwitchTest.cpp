#include "shared/SwitchMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SwitchTestSupport.h"
#include "foundation/TextData.h"
#include "objects/ActivatorMain.h"
#include "objects/CarriedObject.h"

namespace {

using switch_test::RecordingTarget;
using switch_test::SwitchFixture;

using SwitchTest = SwitchFixture;

AnimationInstance* Playing(TorvaScript* script) {
  return static_cast<GatorNode*>(script->GetNode())->GetAnimation().Get();
}

TEST_F(SwitchTest, AWallSwitchPlacesTheHeroAndReturnsOnceItsTargetAnswers) {
  auto* pad = Make<ActivatorMain>("activator_gate", Vector3(2.0f, 0.0f, 1.0f));
  auto* wall = Make<BasicWallSwitchMain>("gateswitch", Vector3(2.0f, 0.0f, 3.0f));
  auto* gate = Make<RecordingTarget>("gate");
  wall->target = "gate";
  wall->HandleMessage(pad, SwitchMain::kMessageLink, 0);
  EXPECT_EQ(wall->usePadName, "activator_gate");
  EXPECT_TRUE(wall->GetNode()->TestFlags(SwitchMain::kSwitchNodeFlag));

  hero->SetPosition(Vector3(2.0f, 0.0f, -1.0f));
  wall->Activate();
  EXPECT_EQ(wall->state, SwitchMain::kStateGoingDown);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(2.0f, 0.0f, 1.0f));
  // He turned to the switch from where he stood, then stepped onto the pad.
  const Vector3 forward = hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(forward.z, 1.0f, 1e-5f);
  ASSERT_NE(hero->GetScript(), nullptr);
  EXPECT_EQ(hero->GetScript()->GetClassName(), "taddoswitch");
  EXPECT_FALSE(hero->handsFree);
  ASSERT_NE(Playing(wall), nullptr);
  EXPECT_EQ(Playing(wall)->GetClip(), wall->downClip);
  // Thrown: not usable again.
  EXPECT_FALSE(wall->IsActivatable());

  Run(switch_test::kClipSeconds + 0.1f, {wall});
  EXPECT_EQ(wall->state, SwitchMain::kStateDown);
  EXPECT_EQ(gate->log, (std::vector<std::string>{"activate"}));
  // The target holds the switch down as long as it does not answer.
  Run(2.0f, {wall});
  EXPECT_EQ(wall->state, SwitchMain::kStateDown);

  gate->log.clear();
  wall->HandleMessage(gate, SwitchMain::kMessageMayReturn, 0);
  Run(0.15f, {wall});
  EXPECT_EQ(wall->state, SwitchMain::kStateReturning);
  EXPECT_EQ(gate->log, (std::vector<std::string>{"gateswitch 8"}));
  // No up clip: the down clip runs backwards.
  ASSERT_NE(Playing(wall), nullptr);
  EXPECT_EQ(Playing(wall)->GetClip(), wall->downClip);
  EXPECT_FALSE(Playing(wall)->IsForward());
  Run(switch_test::kClipSeconds + 0.1f, {wall});
  EXPECT_EQ(wall->state, SwitchMain::kStateUp);
}

TEST_F(SwitchTest, ASwitchWithoutTargetReturnsRightAfterItsDownClip) {
  auto* lever = Make<SwitchMain>("lever");
  lever->target = "nothing_here";
  lever->Activate();
  Run(switch_test::kClipSeconds + 0.1f, {lever});
  EXPECT_EQ(lever->state, SwitchMain::kStateReturning);
  ASSERT_NE(Playing(lever), nullptr);
  EXPECT_EQ(Playing(lever)->GetClip(), lever->upClip);
  Run(switch_test::kClipSeconds + 0.1f, {lever});
  EXPECT_EQ(lever->state, SwitchMain::kStateUp);
  EXPECT_TRUE(lever->IsActivatable());
}

TEST_F(SwitchTest, ASingleUseSwitchStaysDownFadesItsPadAndLoadsDown) {
  auto* pad = Make<ActivatorMain>("activator_bridge");
  auto* lever = Make<SwitchMain>("bridgeswitch");
  auto* bridge = Make<RecordingTarget>("bridge");
  lever->target = "bridge";
  lever->resetTime = -1.0f;
  lever->HandleMessage(nullptr, SwitchMain::kMessageSingleUse, 0);
  lever->HandleMessage(pad, SwitchMain::kMessageLink, 0);
  lever->Activate();
  Run(3.0f, {lever});
  EXPECT_EQ(lever->state, SwitchMain::kStateDown);
  EXPECT_TRUE(lever->pulled);
  EXPECT_EQ(pad->state, ActivatorMain::kStateFading);
  // The target is used once and never told to let the switch go.
  EXPECT_EQ(bridge->log, (std::vector<std::string>{"activate"}));

  // Saved and loaded into a fresh switch: down at once, with its clip held at the end.
  const std::string saved = lever->SaveVariables();
  EXPECT_NE(saved.find("Target = bridge;"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Pulled = 1;"), std::string::npos) << saved;
  auto* reloaded = Make<SwitchMain>("bridgeswitch2");
  const std::unique_ptr<TextData> block = TextData::CreateFromText(saved, "saved");
  ASSERT_NE(block, nullptr);
  reloaded->LoadVariables(*block);
  bridge->log.clear();
  reloaded->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(reloaded->state, SwitchMain::kStateDown);
  EXPECT_EQ(bridge->log, (std::vector<std::string>{"bridgeswitch2 7"}));
  AnimationInstance* pose = Playing(reloaded);
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->GetClip(), reloaded->downClip);
  EXPECT_EQ(pose->GetRate(), 0.0f);
  Run(1.0f, {reloaded});
  EXPECT_EQ(reloaded->state, SwitchMain::kStateDown);
  EXPECT_FALSE(reloaded->IsActivatable());
}

TEST_F(SwitchTest, AFloorPlateStaysDownWhileStoodOnAndReturnsOneSecondAfter) {
  auto* plate = Make<FloorSwitchMain>("plate");
  Critter* other = manager.FindCritter("plate");
  other->SetRadius(0.15f);
  other->SetHeight(0.12f);
  hero->SetRadius(0.04f);
  hero->SetHeight(0.25f);
  // Side contacts and other movers do nothing.
  plate->OnCollidedBy(0, hero, nullptr);
  plate->OnCollidedBy(1, other, nullptr);
  EXPECT_EQ(plate->state, SwitchMain::kStateUp);
  plate->OnCollidedBy(1, hero, nullptr);
  EXPECT_EQ(plate->state, SwitchMain::kStateGoingDown);
  // He stands on it for 3 s: it never comes up, though after the first second he stands
  // still and his moves touch it no more.
  for (float t = 0.0f; t < 3.0f; t += switch_test::kStep) {
    if (t < 1.0f) plate->OnCollidedBy(1, hero, nullptr);
    Frame({plate});
    ASSERT_NE(plate->state, SwitchMain::kStateReturning) << "at " << t;
  }
  EXPECT_EQ(plate->state, SwitchMain::kStateDown);
  // He steps off, touching it as he goes: still down just before 1 s, returning just after.
  plate->OnCollidedBy(1, hero, nullptr);
  hero->SetPosition(Vector3(1.0f, 0.0f, 0.0f));  // by hand: where his steps take him
  Run(0.9f, {plate});
  EXPECT_EQ(plate->state, SwitchMain::kStateDown);
  Run(0.2f, {plate});
  EXPECT_EQ(plate->state, SwitchMain::kStateReturning);
}

TEST_F(SwitchTest, APlateThatReturnsAtOnceStaysDownWhenHisContactComesFirstInTheFrame) {
  auto* plate = Make<FloorSwitchMain>("plate");
  ASSERT_EQ(plate->resetTime, 0.0f);
  ASSERT_TRUE(plate->target.empty());
  auto* node = static_cast<Critter*>(plate->GetNode());
  // The game's frame: the nodes' animations, his move (the contact), the plate's messages,
  // then the timers, once.
  const auto frame = [&](bool touching) {
    clock.step = switch_test::kStep;
    clock.time += switch_test::kStep;
    ++clock.frame;
    node->Update(0);
    if (touching) plate->OnCollidedBy(1, hero, nullptr);
    plate->PumpMessages();
    ScriptManager::Instance().DispatchTimedMessages();
  };
  frame(true);
  EXPECT_EQ(plate->state, SwitchMain::kStateGoingDown);
  for (float t = 0.0f; t < 3.0f; t += switch_test::kStep) {
    frame(true);
    ASSERT_TRUE(plate->state == SwitchMain::kStateGoingDown || plate->state == SwitchMain::kStateDown)
        << "state " << plate->state << " at " << t;
  }
  EXPECT_EQ(plate->state, SwitchMain::kStateDown);
  for (float t = 0.0f; t < 0.9f; t += switch_test::kStep) frame(false);
  EXPECT_EQ(plate->state, SwitchMain::kStateDown);
  for (float t = 0.0f; t < 0.2f; t += switch_test::kStep) frame(false);
  EXPECT_EQ(plate->state, SwitchMain::kStateReturning);
}

TEST_F(SwitchTest, LinkAndStateQueryStartNothingAndTheQueryAnswersTheState) {
  auto* lever = Make<SwitchMain>("lever");
  auto* pad = Make<ActivatorMain>("activator_lever");
  int32_t answer = -1;
  lever->HandleMessage(nullptr, SwitchMain::kMessageQueryState, &answer);
  EXPECT_EQ(answer, SwitchMain::kStateUp);
  lever->HandleMessage(pad, SwitchMain::kMessageLink, 0);
  EXPECT_EQ(Playing(lever), nullptr);

  lever->Activate();
  AnimationInstance* thrown = Playing(lever);
  lever->HandleMessage(nullptr, SwitchMain::kMessageQueryState, &answer);
  EXPECT_EQ(answer, SwitchMain::kStateGoingDown);
  lever->HandleMessage(pad, SwitchMain::kMessageLink, 0);
  EXPECT_EQ(Playing(lever), thrown) << "the same clip plays on";
  // A query without a place for the answer writes nothing.
  lever->HandleMessage(nullptr, SwitchMain::kMessageQueryState, 0);
}

TEST_F(SwitchTest, WhatTheHeroCarriesDecidesWhetherASwitchCanBeUsed) {
  auto* lever = Make<SwitchMain>("lever");
  // What he carries is a child of his.
  auto* carried = new CarriedObject();
  carried->SetName("thing");
  hero->AddChild(carried);
  auto* boomerang = new Critter();
  Scene().AddNode(boomerang, 0);
  struct Case {
    const char* what;
    bool carrying;
    bool worn;
    bool isBoomerang;
    bool usable;
  };
  const Case cases[] = {
      {"nothing", false, false, false, true},
      {"a crate", true, false, false, false},
      {"a worn object", true, true, false, true},
      {"his boomerang", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero->carriedObject = c.carrying ? carried : nullptr;
    carried->allowsSwitchUse = c.worn;
    hero->boomerang = c.isBoomerang ? static_cast<Critter*>(carried) : boomerang;
    EXPECT_EQ(lever->IsActivatable(), c.usable);
    EXPECT_EQ(lever->CanActivate(), c.usable);
    lever->Activate();
    EXPECT_EQ(lever->state, c.usable ? SwitchMain::kStateGoingDown : SwitchMain::kStateUp);
    lever->state = SwitchMain::kStateUp;
  }
  hero->carriedObject = nullptr;
  hero->boomerang = nullptr;
}

TEST_F(SwitchTest, TheAllMatchingFlagReachesEveryCritterWhoseNameBeginsWithTheTarget) {
  auto* lever = Make<SwitchMain>("chuteswitch");
  std::vector<RecordingTarget*> matches = {Make<RecordingTarget>("chute_a"), Make<RecordingTarget>("chute_b"),
                                           Make<RecordingTarget>("chutes")};
  auto* chute = Make<RecordingTarget>("chute");
  auto* other = Make<RecordingTarget>("door_chute");
  lever->target = "Chute";

  // Off by default: only the critter of that very name.
  EXPECT_TRUE(lever->ActivateTarget());
  EXPECT_EQ(chute->log, (std::vector<std::string>{"activate"}));
  EXPECT_TRUE(matches[0]->log.empty());

  chute->log.clear();
  lever->matchAllTargets = true;
  EXPECT_TRUE(lever->ActivateTarget());
  EXPECT_TRUE(lever->SendToTarget(SwitchMain::kMessageMayReturn));
  for (RecordingTarget* target : {matches[0], matches[1], matches[2], chute}) {
    SCOPED_TRACE(target->GetNode()->GetName());
    EXPECT_EQ(target->log, (std::vector<std::string>{"activate", "chuteswitch 8"}));
  }
  EXPECT_TRUE(other->log.empty());

  lever->target = "gate";
  EXPECT_FALSE(lever->ActivateTarget());
  EXPECT_FALSE(lever->SendToTarget(SwitchMain::kMessageMayReturn));
}

}  // namespace

namespace {

using SwitchEdgeTest = switch_test::SwitchFixture;

TEST_F(SwitchEdgeTest, WithoutAPadOrALinkingSenderTheSwitchOnlyDoesItsOwnPart) {
  // A link without a sender keeps the pad name.
  auto* wall = Make<BasicWallSwitchMain>("wall", Vector3(0.0f, 0.0f, 2.0f));
  wall->HandleMessage(nullptr, SwitchMain::kMessageLink, 0);
  EXPECT_EQ(wall->usePadName, "activator_Switch");

  // No pad of that name: the hero turns to the switch where he stands.
  hero->SetPosition(Vector3(2.0f, 0.0f, 2.0f));
  wall->Activate();
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(2.0f, 0.0f, 2.0f));
  const Vector3 forward = hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(forward.x, -1.0f, 1e-5f);
  EXPECT_EQ(wall->state, SwitchMain::kStateGoingDown);

  // A single-use switch whose pad never linked still stays down, pulled.
  auto* lever = Make<SwitchMain>("lever");
  lever->singleUse = true;
  lever->Activate();
  Run(switch_test::kClipSeconds + 0.1f, {lever});
  EXPECT_EQ(lever->state, SwitchMain::kStateDown);
  EXPECT_TRUE(lever->pulled);
}

// A switch of a level whose clips are missing from the data still goes down and returns.
TEST_F(SwitchEdgeTest, MissingClipsEndAtOnce) {
  auto* lever = Make<SwitchMain>("lever");
  lever->SetDownAnimation("no_such_clip");
  lever->SetUpAnimation("");
  EXPECT_EQ(lever->downClipName, "no_such_clip");
  EXPECT_FALSE(lever->downClip);
  lever->Activate();
  Frame({lever});
  EXPECT_EQ(lever->state, SwitchMain::kStateDown);
  Frame({lever});
  Frame({lever});
  EXPECT_EQ(lever->state, SwitchMain::kStateUp);
}

}  // namespace
