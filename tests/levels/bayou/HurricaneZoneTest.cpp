// The hurricane arena: a fan scores one hit after exactly a second of spin and stops as
// long as it spun, the windmill can be used only while shown and spins up in two
// seconds, the battle starts once the hero lands, and the hero's death in the windmill
// ends with his giblets, the hit on Hannah and the hero held where he jumped in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HurricaneTestSupport.h"
#include "levels/bayou/hurricane/FanHurricaneMain.h"
#include "levels/bayou/hurricane/HurricaneZone.h"
#include "levels/bayou/hurricane/LighthouseMain.h"
#include "render/models/GatorNode.h"
#include "scene/SoundNode.h"
#include "world/AnimationInstance.h"

namespace {

using hurricane_test::HurricaneFixture;
using switch_test::RecordingTarget;

class HurricaneZoneTest : public HurricaneFixture {
 protected:
  // One update of the script with the frame time.
  void Step(TorvaScript* script, float dt) {
    clock.step = dt;
    clock.time += dt;
    if (script->GetUpdateCount() > 0 && script->IsAlive()) script->Update();
  }
};

TEST_F(HurricaneZoneTest, AFanScoresOnceAfterExactlyASecondOfSpin) {
  struct Case {
    float step;
    int frames;  // frames to full speed
  };
  MakeHannah();
  for (const Case& c : {Case{0.25f, 4}, Case{0.125f, 8}, Case{0.0625f, 16}}) {
    SCOPED_TRACE(c.step);
    auto* fan = Make<FanHurricaneMain>("fan" + std::to_string(c.frames));
    fan->Activate();
    EXPECT_EQ(fan->state, FanHurricaneMain::kStateRunning);
    ASSERT_NE(fan->motor.Get(), nullptr);
    EXPECT_FLOAT_EQ(fan->motor->GetPitch(), -2.0f);
    for (int frame = 1; frame < c.frames; ++frame) Step(fan, c.step);
    EXPECT_LT(fan->spin, 1.0f);
    EXPECT_EQ(HannahHeard("fan" + std::to_string(c.frames) + " 20"), 0);
    Step(fan, c.step);
    EXPECT_FLOAT_EQ(fan->spin, 1.0f);
    // Pitch rose by the second, to -1 at most.
    EXPECT_FLOAT_EQ(fan->motor->GetPitch(), -1.0f);
    for (int frame = 0; frame < 3 * c.frames; ++frame) Step(fan, c.step);
    EXPECT_EQ(HannahHeard("fan" + std::to_string(c.frames) + " 20"), 1);
    EXPECT_FLOAT_EQ(dynamic_cast<GatorNode*>(fan->GetNode())->GetAnimationSpeed(), 1.0f);
    bool running = false;
    fan->HandleMessage(nullptr, FanHurricaneMain::kMessageAskRunning, &running);
    EXPECT_TRUE(running);
  }
}

// Switched off part way, a fan spins down as long as it had spun up, tells its switch,
// scores nothing, and loses its motor when it stops.
TEST_F(HurricaneZoneTest, AFanStopsAsLongAsItSpunAndLosesItsMotor) {
  MakeHannah();
  auto* lever = Make<RecordingTarget>("switch_fan01");
  auto* fan = Make<FanHurricaneMain>("fan01");
  fan->HandleMessage(lever, FanHurricaneMain::kMessageLink, 0);
  fan->Activate();
  for (int frame = 0; frame < 2; ++frame) Step(fan, 0.2f);
  EXPECT_FLOAT_EQ(fan->spin, 0.4f);
  fan->HandleMessage(hannah, FanHurricaneMain::kMessageSpinDown, 0);
  EXPECT_EQ(lever->log, std::vector<std::string>{"fan01 20"});
  bool running = true;
  fan->HandleMessage(nullptr, FanHurricaneMain::kMessageAskRunning, &running);
  EXPECT_FALSE(running);
  Step(fan, 0.2f);
  EXPECT_FLOAT_EQ(fan->spin, 0.2f);
  ASSERT_NE(fan->motor.Get(), nullptr);
  Step(fan, 0.2f);
  EXPECT_EQ(fan->spin, 0.0f);
  EXPECT_EQ(fan->motor.Get(), nullptr);
  EXPECT_EQ(fan->GetUpdateCount(), 0);
  EXPECT_FALSE(dynamic_cast<GatorNode*>(fan->GetNode())->GetAnimation());
  EXPECT_EQ(HannahHeard("fan01 20"), 0);

  // Switched on again while it still turns, it keeps its one motor, started low again.
  auto* again = Make<FanHurricaneMain>("fan04");
  const auto motors = [&] {
    int count = 0;
    for (TorvaSceneNode* child : again->GetNode()->GetChildren()) {
      if (dynamic_cast<SoundNode*>(child) != nullptr && child->IsAlive()) ++count;
    }
    return count;
  };
  again->Activate();
  Step(again, 0.5f);
  again->HandleMessage(hannah, FanHurricaneMain::kMessageSpinDown, 0);
  Step(again, 0.25f);
  again->Activate();
  EXPECT_EQ(motors(), 1);
  EXPECT_FLOAT_EQ(again->motor->GetPitch(), -2.0f);
  again->HandleMessage(hannah, FanHurricaneMain::kMessageSpinDown, 0);
  Step(again, 0.5f);
  EXPECT_EQ(motors(), 0);

  // A fan no switch claimed spins down without telling anyone.
  auto* lone = Make<FanHurricaneMain>("fan02");
  lone->Activate();
  Step(lone, 0.5f);
  lone->HandleMessage(hannah, FanHurricaneMain::kMessageSpinDown, 0);
  Step(lone, 0.5f);
  EXPECT_EQ(lone->spin, 0.0f);
  EXPECT_EQ(lever->log.size(), 1u);
}

TEST_F(HurricaneZoneTest, TheWindmillIsUsableOnlyWhileShownAndSpinsUpInTwoSeconds) {
  MakeHannah();
  auto* pad = Make<RecordingTarget>("activator_windmill");
  auto* mill = Make<LighthouseMain>("lighthouse");
  auto* model = dynamic_cast<GatorNode*>(mill->GetNode());
  mill->HandleMessage(pad, LighthouseMain::kMessageLink, 0);
  mill->HandleMessage(nullptr, LighthouseMain::kMessageZoneStart, 0);
  EXPECT_TRUE(mill->IsHidden());
  EXPECT_FALSE(mill->IsActivatable());
  for (int frame = 0; frame < 8; ++frame) Step(mill, 0.25f);
  EXPECT_EQ(model->GetAnimationSpeed(), 0.0f);

  // Shown by Hannah when she is stunned.
  mill->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  EXPECT_TRUE(mill->IsActivatable());
  for (int frame = 0; frame < 7; ++frame) Step(mill, 0.25f);
  EXPECT_FLOAT_EQ(model->GetAnimationSpeed(), 1.75f);
  Step(mill, 0.25f);
  EXPECT_FLOAT_EQ(model->GetAnimationSpeed(), 2.0f);
  Step(mill, 0.25f);
  EXPECT_FLOAT_EQ(model->GetAnimationSpeed(), 2.0f);
  // Hidden again at her blow: it stops at once.
  mill->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  Step(mill, 0.25f);
  EXPECT_EQ(model->GetAnimationSpeed(), 0.0f);

  // Once she is gone the pad goes and the windmill stops looking.
  manager.RemoveCritter("hannah");
  hannah = nullptr;
  Step(mill, 0.25f);
  EXPECT_EQ(manager.FindCritter("activator_windmill"), nullptr);
  EXPECT_TRUE(mill->padName.empty());
  EXPECT_EQ(mill->GetUpdateCount(), 0);

  // Without her at the zone's start it stands shown.
  auto* later = Make<LighthouseMain>("lighthouse2");
  later->HandleMessage(nullptr, LighthouseMain::kMessageZoneStart, 0);
  EXPECT_TRUE(later->IsActivatable());
}

TEST_F(HurricaneZoneTest, TheBattleStartsOnlyOnceTheHeroHasLanded) {
  MakeHannah();
  auto* region = new HannahStartBattleRegionMain(nullptr);
  std::unique_ptr<TorvaScript> owned(region);
  // Someone else entering starts nothing.
  auto* other = Make<RecordingTarget>("crate");
  region->OnEnter(other->GetNode());
  EXPECT_EQ(region->GetUpdateCount(), 0);

  hero->onGround = false;
  region->OnEnter(hero);
  for (int frame = 0; frame < 5; ++frame) Step(region, 0.1f);
  EXPECT_EQ(HannahHeard("- 23"), 0);
  hero->onGround = true;
  Step(region, 0.1f);
  Step(region, 0.1f);
  EXPECT_EQ(hannah->log, std::vector<std::string>{"- 23"});
  region->OnExit(hero);
  EXPECT_EQ(hannah->log, (std::vector<std::string>{"- 23", "- 24"}));
  EXPECT_EQ(region->GetUpdateCount(), 0);

  // With Hannah gone the region does nothing.
  manager.RemoveCritter("hannah");
  hannah = nullptr;
  region->OnEnter(hero);
  Step(region, 0.1f);
  EXPECT_EQ(region->GetUpdateCount(), 0);
  region->OnExit(hero);
}

// The hero jumps in: chopped up at the origin under the windmill's camera, then his
// giblets fly, Hannah takes the hit and he stands where he jumped in, shown but held.
TEST_F(HurricaneZoneTest, TheWindmillChopsTheHeroAndFlingsHisGibletsAtHannah) {
  MakeHannah();
  auto* base = new TorvaScript(hero);
  hero->AttachScript(base);
  auto* mill = Make<LighthouseMain>("lighthouse");
  hero->SetWorldPosition(Vector3(2.0f, 0.0f, 3.0f));
  mill->Activate();
  auto* inMill = dynamic_cast<TaddoInWindmill*>(hero->GetScript());
  ASSERT_NE(inMill, nullptr);
  EXPECT_EQ(inMill->GetClassName(), "taddoinwindmill");
  EXPECT_EQ(hero->GetWorldPosition(), Vector3());
  EXPECT_EQ(GetCameraManager()->GetCurrentName(), "camera_windmill");

  Run(switch_test::kClipSeconds + 0.1f, {inMill});
  EXPECT_EQ(HannahHeard("taddo 0"), 1);
  EXPECT_TRUE(HeroHidden());
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(2.0f, 0.0f, 3.0f));
  Critter* giblets = manager.FindCritter("taddowindmillgiblets");
  ASSERT_NE(giblets, nullptr);
  EXPECT_NE(dynamic_cast<TaddoWindmillGiblets*>(giblets), nullptr);
  auto* flying = dynamic_cast<TaddoWindmillGibletsMain*>(giblets->GetScript());
  ASSERT_NE(flying, nullptr);
  EXPECT_FLOAT_EQ(giblets->GetAnimationSpeed(), TaddoWindmillGibletsMain::kClipSpeed);

  // The giblets' clip runs at a quarter speed.
  Run(switch_test::kClipSeconds * 3.5f, {flying});
  EXPECT_TRUE(flying->IsAlive());
  Run(switch_test::kClipSeconds, {flying});
  EXPECT_FALSE(flying->IsAlive());
  EXPECT_FALSE(HeroHidden());
  TorvaScript* top = hero->GetScript();
  ASSERT_NE(top, nullptr);
  EXPECT_NE(top, base);
  EXPECT_TRUE(top->GetClassName().empty());
  EXPECT_EQ(top->GetScriptBelow(), base);
}

}  // namespace
