// Vexmo's head appears to the hero in the land of rides: the hero walks in and, if his
// walk ends while the first shot lasts, stands listening (three idle variations in
// turn, round and round); the head shows in the second shot and 2.6 s into the fourth
// fades from 204 to nothing over 2 s. The bubbagators are away for the cutscene and
// back after it, skipped or not, and the end hands the hero back with the next
// cutscene's music ready and Zumbo's line queued.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LandORidesTestSupport.h"
#include "levels/carnival/landorides/LandORidesCutscenes.h"
#include "scene/ScriptManager.h"

namespace {

using landorides_test::LandORidesFixture;
using switch_test::RecordingTarget;

class VexmoAppearsLORCutsceneTest : public LandORidesFixture {
 protected:
  void SetUp() override {
    LandORidesFixture::SetUp();
    gators = {Make<RecordingTarget>("bubbagator01"), Make<RecordingTarget>("bubbagator02")};
    other = Make<RecordingTarget>("ferriswheel");
    hero->SetWorldPosition(Vector3(3.0f, 0.0f, -4.0f));
  }

  VexmoAppearsLORCutscene* Start() {
    return dynamic_cast<VexmoAppearsLORCutscene*>(
        ScriptManager::Instance().CreateScript("VexmoAppearsLORCutscene", nullptr));
  }

  TorvaSceneNode* Head(VexmoAppearsLORCutscene* scene) { return scene->headNode.Get(); }

  bool Listening() const { return dynamic_cast<TaddoListeningToVexmoLOR*>(hero->GetScript()) != nullptr; }

  std::vector<RecordingTarget*> gators;
  RecordingTarget* other = nullptr;
};

TEST_F(VexmoAppearsLORCutsceneTest, BeginTakesTheHeroHidesTheGatorsAndWalksHimIn) {
  hero->SetWhammyReady(true);
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  VexmoAppearsLORCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->step, 0);
  EXPECT_EQ(CurrentCamera(), "camera_00");
  EXPECT_EQ(ClipOf(hero), "taddo_walkstop_short");
  // He keeps his place and shows.
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(3.0f, 0.0f, -4.0f));
  EXPECT_FALSE(Hidden(hero));
  EXPECT_FALSE(hero->whammyReady);
  ASSERT_NE(Head(scene), nullptr);
  EXPECT_TRUE(Hidden(Head(scene)));
  for (RecordingTarget* gator : gators) {
    EXPECT_TRUE(Hidden(gator->GetNode()));
    EXPECT_TRUE(gator->IsPaused());
  }
  EXPECT_FALSE(Hidden(other->GetNode()));
  EXPECT_FALSE(other->IsPaused());
}

TEST_F(VexmoAppearsLORCutsceneTest, TheHeroListensOnlyWhenHisWalkEndsInTheFirstShot) {
  struct Case {
    const char* name;
    int32_t cameraEndsFirst;  // step-camera ends before the hero's clip ends
    int32_t actor;
    bool listening;
  };
  const Case cases[] = {
      {"walk ends in the first shot", 0, VexmoAppearsLORCutscene::kActorHero, true},
      {"walk ends in the second shot", 1, VexmoAppearsLORCutscene::kActorHero, false},
      {"the head's clip ends in the first shot", 0, VexmoAppearsLORCutscene::kActorHead, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VexmoAppearsLORCutscene* scene = Start();
    ASSERT_NE(scene, nullptr);
    for (int32_t n = 0; n < c.cameraEndsFirst; ++n) scene->OnStepAnimationFinished(VexmoAppearsLORCutscene::kActorCamera);
    scene->OnStepAnimationFinished(c.actor);
    EXPECT_EQ(Listening(), c.listening);
    EXPECT_EQ(scene->step, c.cameraEndsFirst);
    if (c.listening) {
      EXPECT_EQ(ClipOf(hero), "taddo_idle01");
    }
    scene->cancelled = true;
    scene->End();
    // Whatever was on top of him is gone, and nothing below it.
    EXPECT_EQ(hero->GetScript(), heroBase);
    EXPECT_TRUE(hero->IsAlive());
  }
}

TEST_F(VexmoAppearsLORCutsceneTest, TheHeadShowsInTheSecondShotAndFadesFrom204OverTwoSeconds) {
  VexmoAppearsLORCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  TorvaSceneNode* head = Head(scene);
  ASSERT_NE(head, nullptr);
  scene->OnStepAnimationFinished(VexmoAppearsLORCutscene::kActorCamera);
  EXPECT_EQ(CurrentCamera(), "camera_01");
  EXPECT_FALSE(Hidden(head));
  EXPECT_EQ(ClipOf(dynamic_cast<GatorNode*>(head)), "vexmohead_landrides001");
  scene->OnStepAnimationFinished(VexmoAppearsLORCutscene::kActorCamera);
  EXPECT_EQ(CurrentCamera(), "camera_02");
  scene->OnStepAnimationFinished(VexmoAppearsLORCutscene::kActorCamera);
  EXPECT_EQ(CurrentCamera(), "camera_03");
  EXPECT_EQ(scene->step, 3);

  // Nothing fades for 2.6 s into the shot.
  Run(2.5f, {scene});
  EXPECT_FALSE(scene->headFading);
  Run(0.2f, {scene});
  EXPECT_TRUE(scene->headFading);

  // The fade itself, step by step: 0.8 down at 0.4 a second, times 255.5 cut to whole.
  scene->OnTimer(VexmoHeadCutscene::kFadeTimer);
  struct Point {
    float seconds;
    int opacity;  // -1: hidden, the fade over
  };
  const Point timeline[] = {{0.0f, 204}, {0.5f, 153}, {0.5f, 102}, {0.5f, 51}, {0.25f, 25}, {0.3f, -1}};
  for (const Point& p : timeline) {
    SCOPED_TRACE(p.opacity);
    scene->AdvanceFade(p.seconds);
    if (p.opacity < 0) {
      EXPECT_TRUE(Hidden(head));
      EXPECT_FALSE(scene->headFading);
    } else {
      EXPECT_FALSE(Hidden(head));
      EXPECT_EQ(head->GetParamInt(0), static_cast<uint32_t>(p.opacity));
    }
  }
  // Once over, further frames change nothing.
  scene->AdvanceFade(1.0f);
  EXPECT_TRUE(Hidden(head));
}

TEST_F(VexmoAppearsLORCutsceneTest, TheFadeRunsOnTheFramesOfTheCutscene) {
  VexmoAppearsLORCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  TorvaSceneNode* head = Head(scene);
  ASSERT_NE(head, nullptr);
  for (int n = 0; n < 3; ++n) scene->OnStepAnimationFinished(VexmoAppearsLORCutscene::kActorCamera);
  Run(2.6f + switch_test::kStep, {scene});
  ASSERT_TRUE(scene->headFading);
  Run(1.0f, {scene});
  const uint32_t halfway = head->GetParamInt(0);
  EXPECT_GE(halfway, 95u);
  EXPECT_LE(halfway, 110u);
  EXPECT_FALSE(Hidden(head));
  Run(1.1f, {scene});
  EXPECT_TRUE(Hidden(head));
  EXPECT_FALSE(scene->headFading);
}

TEST_F(VexmoAppearsLORCutsceneTest, TheEndHandsTheHeroBackAndBringsTheGatorsBack) {
  for (const bool skipped : {false, true}) {
    for (const bool whammy : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (skipped ? "skipped" : "played") << (whammy ? ", whammy ready" : ""));
      voice.lines.clear();
      hero->SetWhammyReady(whammy);
      hero->controlEnabled = false;
      hero->frozen = true;
      VexmoAppearsLORCutscene* scene = Start();
      ASSERT_NE(scene, nullptr);
      TorvaSceneNode* head = Head(scene);
      ASSERT_NE(head, nullptr);
      scene->OnStepAnimationFinished(VexmoAppearsLORCutscene::kActorHero);
      ASSERT_TRUE(Listening());
      if (skipped) {
        scene->cancelled = true;
        scene->End();
      } else {
        for (int n = 0; n < VexmoAppearsLORCutscene::kStepCount; ++n) {
          scene->OnStepAnimationFinished(VexmoAppearsLORCutscene::kActorCamera);
        }
      }
      EXPECT_FALSE(scene->IsAlive());
      EXPECT_EQ(scene->headNode.Get(), nullptr);
      EXPECT_FALSE(head->IsAlive());
      EXPECT_EQ(hero->GetScript(), heroBase);
    EXPECT_TRUE(hero->IsAlive());
      EXPECT_FALSE(Hidden(hero));
      EXPECT_TRUE(hero->controlEnabled);
      EXPECT_FALSE(hero->frozen);
      EXPECT_TRUE(hero->idleReady);
      EXPECT_EQ(hero->whammyReady, whammy);
      EXPECT_EQ(CurrentCamera(), "taddocam");
      for (RecordingTarget* gator : gators) {
        EXPECT_FALSE(Hidden(gator->GetNode()));
        EXPECT_FALSE(gator->IsPaused());
      }
      EXPECT_TRUE(MusicIs("taddoRidesChopper"));
      EXPECT_EQ(voice.lines, std::vector<std::string>{"zumbo_cd_lr_01"});
      Frame({});
    }
  }
}

// The listening state: the idle loops; each 4 s one variation plays once, in turn;
// after the third the turn starts again and the timer keeps coming.
TEST_F(VexmoAppearsLORCutsceneTest, TheListeningStateWrapsAfterItsThirdVariation) {
  hero->AttachScriptByName("TaddoListeningToVexmoLOR");
  auto* listening = dynamic_cast<TaddoListeningToVexmoLOR*>(hero->GetScript());
  ASSERT_NE(listening, nullptr);
  EXPECT_EQ(ClipOf(hero), "taddo_idle01");
  const char* expected[] = {"taddo_idle02", "taddo_idle04", "taddo_idle12", "taddo_idle02", "taddo_idle04"};
  for (const char* clip : expected) {
    SCOPED_TRACE(clip);
    Run(3.9f, {});
    EXPECT_EQ(ClipOf(hero), "taddo_idle01");
    Run(0.2f, {});
    EXPECT_EQ(ClipOf(hero), clip);
    EXPECT_TRUE(listening->playingVariation);
    // A timer while a variation plays changes nothing.
    listening->OnTimer(TaddoListeningToVexmoLOR::kVariationTimer);
    EXPECT_EQ(ClipOf(hero), clip);
    listening->OnAnimationFinished();
    EXPECT_FALSE(listening->playingVariation);
    EXPECT_EQ(ClipOf(hero), "taddo_idle01");
  }
  EXPECT_EQ(listening->idleVariation, 2);
  // The end of the looping idle is no variation's end.
  listening->OnAnimationFinished();
  EXPECT_FALSE(listening->playingVariation);
}

}  // namespace
