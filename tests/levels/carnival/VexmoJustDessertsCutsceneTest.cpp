// The closing cutscene: its 28 steps (camera, clips, who is seen), advanced only by
// the step camera; the villains' balloons only in the balloon step; the head's texture
// winding down in step 2 only; the fade to black 7 s into the last step; and its end,
// played through or skipped: the achievement, "FINISHED" only with a save slot, the hero
// put away, the credits started and, at their end, the main brain told.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "VexmoJustDessertsTestSupport.h"
#include "ui/FadeToBlack.h"
#include "ui/TaddoCredits.h"

namespace {

using vjd_test::VjdCutscene;
using vjd_test::VjdFixture;

// Compares the cast of a step as one set, so an actor who should be hidden fails the check just as
// a missing one does. An actor without a node counts as not seen. The tests drive the cutscene
// with Start, AdvanceTo and OnStepAnimationFinished, and use Run where the time within a step
// matters.
class VexmoJustDessertsTest : public VjdFixture {
 protected:
  // The actors seen at the moment, of the hero, the head and the twelve made ones.
  std::set<int32_t> Seen(const VjdCutscene& scene) const {
    std::set<int32_t> seen;
    for (int32_t actor = VjdCutscene::kActorHero; actor < VjdCutscene::kActorCount; ++actor) {
      // The main brain is skipped, so its visibility does not enter the expected sets.
      if (actor == VjdCutscene::kActorMainBrain) continue;
      const TorvaSceneNode* node = scene.ActorNode(actor);
      if (node != nullptr && !Hidden(node)) seen.insert(actor);
    }
    return seen;
  }
};

// Walks one cutscene through all its steps. In each, the clips of the other actors are reported
// finished first and must leave the step where it is; then the camera's end moves it on by one.
// The cast is read between the two, which is why step 21 already lists the balloons in place of
// the villains.
TEST_F(VexmoJustDessertsTest, EachStepShowsItsCameraClipsAndActorsAndOnlyTheCameraMovesOn) {
  using C = VjdCutscene;
  // Who is seen once the step has begun (from step 21 on, after the villains' clips ended).
  const std::vector<std::set<int32_t>> seen = {
      {C::kActorHero},
      {C::kActorHero},
      {C::kActorRobotHead, C::kActorAirplane},
      {C::kActorAirplane},
      {C::kActorHeroPlane},
      {C::kActorAirplane},
      {C::kActorHero},
      {C::kActorHero, C::kActorCurio},
      {C::kActorHero, C::kActorCurio},
      {C::kActorHero, C::kActorCurio},
      {C::kActorHero, C::kActorCurio},
      {C::kActorHero, C::kActorCurio, C::kActorVexmo, C::kActorJeb, C::kActorFingers},
      {C::kActorHero, C::kActorCurio, C::kActorVexmo, C::kActorJeb, C::kActorFingers},
      {C::kActorHero, C::kActorCurio, C::kActorVexmo, C::kActorJeb, C::kActorFingers, C::kActorDustMoteVexmo},
      {C::kActorHero, C::kActorCurio, C::kActorVexmo, C::kActorJeb, C::kActorFingers, C::kActorDustMoteVexmo},
      {C::kActorHero, C::kActorCurio, C::kActorVexmo, C::kActorJeb, C::kActorFingers},
      {C::kActorHero, C::kActorCurio, C::kActorVexmo, C::kActorJeb, C::kActorFingers},
      {C::kActorHero, C::kActorCurio, C::kActorVexmo, C::kActorJeb, C::kActorFingers},
      {C::kActorHero, C::kActorCurio, C::kActorVexmo, C::kActorJeb, C::kActorFingers, C::kActorDustMoteCharmain},
      {C::kActorHero, C::kActorCurioBlows, C::kActorVexmo, C::kActorJeb, C::kActorFingers, C::kActorDustMoteCharmain},
      {C::kActorHero, C::kActorCurioBlows, C::kActorVexmo, C::kActorJeb, C::kActorFingers, C::kActorDustMoteCharmain},
      {C::kActorHero, C::kActorCurioBlows, C::kActorDustMoteCharmain, C::kActorVexmoBalloon, C::kActorJebBalloon,
       C::kActorFingersBalloon},
      {C::kActorHero, C::kActorCurio, C::kActorDustMoteCharmain, C::kActorVexmoBalloon, C::kActorJebBalloon,
       C::kActorFingersBalloon},
      {C::kActorHero, C::kActorCurio, C::kActorDustMoteCharmain, C::kActorVexmoBalloon, C::kActorJebBalloon,
       C::kActorFingersBalloon},
      {C::kActorHero, C::kActorCurio, C::kActorDustMoteCharmain, C::kActorVexmoBalloon, C::kActorJebBalloon,
       C::kActorFingersBalloon},
      {C::kActorHero, C::kActorCurio, C::kActorDustMoteCharmain, C::kActorVexmoBalloon, C::kActorJebBalloon,
       C::kActorFingersBalloon},
      {C::kActorHero, C::kActorCurio, C::kActorDustMoteCharmain},
      {C::kActorHero, C::kActorCurio, C::kActorDustMoteCharmain},
  };
  // The loop below indexes both tables by step, so a table of the wrong length has to stop the
  // test here rather than be read past its end.
  ASSERT_EQ(seen.size(), static_cast<size_t>(C::kStepCount));
  ASSERT_EQ(vjd_test::ExpectedSteps().size(), static_cast<size_t>(C::kStepCount));

  // Hidden beforehand, or step 0 would find the hero visible even if the cutscene's start did not
  // show him.
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  VjdCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  // Begin: the hero shown at the pin poke, the brain at its locator, the head at the origin.
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(brain->GetNode()->GetWorldPosition(), Vector3(0.0f, 5.0f, 0.0f));
  EXPECT_EQ(head->GetNode()->GetWorldPosition(), Vector3());
  EXPECT_EQ(scene->ActorNode(C::kActorAirplane)->GetWorldPosition(), Vector3(10.0f, 20.0f, 30.0f));
  EXPECT_EQ(scene->ActorNode(C::kActorHeroPlane)->GetWorldPosition(), Vector3(-10.0f, 20.0f, 30.0f));
  EXPECT_EQ(scene->ActorNode(C::kActorJebBalloon)->GetWorldPosition(), Vector3(4.0f, 0.0f, -6.0f));
  EXPECT_FALSE(scene->stopMusicAtEnd);

  for (int32_t n = 0; n < C::kStepCount; ++n) {
    SCOPED_TRACE(::testing::Message() << "step " << n);
    ASSERT_TRUE(scene->IsAlive());
    ASSERT_EQ(scene->step, n);
    const vjd_test::StepClips& expected = vjd_test::ExpectedSteps()[static_cast<size_t>(n)];
    EXPECT_EQ(CurrentCamera(), ToLower(expected.camera));
    for (const auto& [actor, clip] : expected.clips) {
      EXPECT_EQ(ClipOf(scene->ActorNode(actor)), ToLower(clip)) << "actor " << actor;
    }
    // Every clip but the camera's ends: nothing moves on, villains turn only in step 21.
    for (int32_t actor = C::kActorHero; actor < C::kActorCount; ++actor) scene->OnStepAnimationFinished(actor);
    EXPECT_EQ(scene->step, n);
    EXPECT_EQ(Seen(*scene), seen[static_cast<size_t>(n)]);
    if (n == 3) {
      EXPECT_EQ(scene->ActorNode(C::kActorAirplane)->GetWorldPosition(), Vector3(0.0f, 8.0f, 40.0f));
      EXPECT_EQ(*scene->ActorNode(C::kActorAirplane)->GetRotation(),
                Quaternion::FromDirection(Vector3(0.0f, 0.0f, -1.0f)));
    }
    if (n == 6) {
      EXPECT_EQ(hero->GetWorldPosition(), Vector3(4.0f, 0.0f, -6.0f));
      EXPECT_EQ(*hero->GetRotation(), Quaternion::FromDirection(Vector3(-1.0f, 0.0f, 0.0f)));
    }
    scene->OnStepAnimationFinished(C::kActorCamera);
  }
  // The camera's end in step 27, the last of 28, finishes the cutscene; the last camera stays
  // current and does not hand back to the player's.
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_EQ(CurrentCamera(), "camera_kjd_023");
}

// Five steps times three villains give fifteen cutscenes, each ended before the next starts. The
// end of a villain's clip must have an effect in the balloon step alone: his balloon is shown, its
// inflate clip begins and he is hidden. In the earlier steps he keeps the visibility he had and
// his balloon stays hidden without a clip.
TEST_F(VexmoJustDessertsTest, AVillainTurnsIntoHisBalloonOnlyInTheBalloonStep) {
  struct Case {
    int32_t villain;
    int32_t balloon;
    const char* inflate;
  };
  const Case villains[] = {
      {VjdCutscene::kActorVexmo, VjdCutscene::kActorVexmoBalloon, "vexmoballoon_kjd_01_inflate"},
      {VjdCutscene::kActorJeb, VjdCutscene::kActorJebBalloon, "jebballoon_kjd_01_inflate"},
      {VjdCutscene::kActorFingers, VjdCutscene::kActorFingersBalloon, "fingersballoon_kjd_01_inflate"},
  };
  for (const int32_t step : {11, 13, 16, 20, 21}) {
    for (const Case& c : villains) {
      SCOPED_TRACE(::testing::Message() << "step " << step << " villain " << c.villain);
      VjdCutscene* scene = Start();
      ASSERT_NE(scene, nullptr);
      AdvanceTo(scene, step);
      const bool wasSeen = !Hidden(scene->ActorNode(c.villain));
      scene->OnStepAnimationFinished(c.villain);
      const bool inflated = step == VjdCutscene::kBalloonStep;
      EXPECT_EQ(Hidden(scene->ActorNode(c.balloon)), !inflated);
      EXPECT_EQ(ClipOf(scene->ActorNode(c.balloon)), inflated ? c.inflate : "");
      EXPECT_EQ(Hidden(scene->ActorNode(c.villain)), inflated || !wasSeen);
      // The other villains stay as they were.
      for (const Case& other : villains) {
        if (other.villain != c.villain) {
          EXPECT_TRUE(Hidden(scene->ActorNode(other.balloon)));
        }
      }
      scene->cancelled = true;
      scene->End();
      Frame({});
    }
  }
}

TEST_F(VexmoJustDessertsTest, TheHeadsTextureWindsDownOverThreeSecondsOnlyWhileStepTwoLasts) {
  VjdCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  auto* node = dynamic_cast<GatorNode*>(head->GetNode());
  ASSERT_NE(node, nullptr);
  AdvanceTo(scene, 2);
  // The winding down waits for a second: nothing has happened at 0.9, and at 1.0 the rate becomes
  // 1 / 3 per second, which takes a factor from 1 to 0 in three seconds.
  Run(0.9f, {scene});
  EXPECT_EQ(scene->headTextureFadeRate, 0.0f);
  EXPECT_EQ(node->GetUVScrollScale(0), 1.0f);
  Run(0.1f, {scene});
  EXPECT_NEAR(scene->headTextureFadeRate, 1.0f / 3.0f, 1.0e-6f);
  // Half-way: both factors at a half.
  Run(1.5f, {scene});
  // 1 - 1.5 / 3 = 0.5; the tolerance leaves room for the length of a frame.
  EXPECT_NEAR(node->GetUVScrollScale(0), 0.5f, 0.02f);
  EXPECT_EQ(node->GetUVScrollScale(0), node->GetUVScrollScale(1));
  EXPECT_TRUE(node->IsUVScrolling());
  // 1.5 + 1.6 = 3.1 seconds, past the end. By then the scrolling is switched off and the rate
  // cleared, while the factor keeps a last value above 0.
  Run(1.6f, {scene});
  EXPECT_EQ(scene->headTextureFadeRate, 0.0f);
  EXPECT_FALSE(node->IsUVScrolling());
  EXPECT_GT(node->GetUVScrollScale(0), 0.0f);

  // Step 3 begun first: the factors stay where they were.
  scene->cancelled = true;
  scene->End();
  Frame({});
  // The first part left the node with its scrolling off and its factors run down, so both are put
  // back before the cutscene is played again.
  node->EnableUVScrolling();
  node->SetUVScrollScale(1.0f, 1.0f);
  scene = Start();
  ASSERT_NE(scene, nullptr);
  AdvanceTo(scene, 2);
  // One second of waiting and half a second of winding down bring the factor to about 1 - 0.5 / 3
  // = 0.83.
  Run(1.5f, {scene});
  const float reached = node->GetUVScrollScale(0);
  EXPECT_LT(reached, 1.0f);
  AdvanceTo(scene, 3);
  // Longer than the 2.5 seconds the winding down still had to go, so a factor that kept falling
  // would show.
  Run(3.0f, {scene});
  EXPECT_EQ(node->GetUVScrollScale(0), reached);
  EXPECT_TRUE(node->IsUVScrolling());
}

TEST_F(VexmoJustDessertsTest, TheScreenFadesToBlackOverThreeSecondsFromSevenSecondsIntoTheLastStep) {
  VjdCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  FadeToBlack* fade = scene->GetFade();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->GetParent(), Scene().GetRoot());
  EXPECT_EQ(fade->level, 0.0f);
  EXPECT_EQ(fade->rate, 0.0f);
  // No earlier step starts it, however long it lasts.
  AdvanceTo(scene, VjdCutscene::kStepCount - 2);
  // Eight seconds is more than the seven after which the last step starts the fade, so time alone
  // must not be enough.
  Run(8.0f, {scene});
  EXPECT_EQ(fade->rate, 0.0f);
  AdvanceTo(scene, VjdCutscene::kStepCount - 1);
  Run(6.9f, {scene});
  EXPECT_EQ(fade->rate, 0.0f);
  Run(0.1f, {scene});
  // At 6.9 + 0.1 = 7 seconds the rate has been set, but the level has not moved yet.
  EXPECT_EQ(fade->level, 0.0f);
  EXPECT_NEAR(fade->rate, 1.0f / 3.0f, 1.0e-6f);
  // The end takes it away.
  scene->OnStepAnimationFinished(VjdCutscene::kActorCamera);
  EXPECT_EQ(scene->GetFade(), nullptr);
  // GetFade no longer gives the node, so the pointer taken at the start is used to see that the
  // node was marked dead.
  EXPECT_TRUE(fade->GetFlags() & TorvaSceneNode::kFlagDead);
}

// Four runs, played or skipped and with the whammy flag on or off, must end alike but for the
// camera and the music. What a run changes is put back at its end or set anew, because the next
// one starts on the same hero, head and brain.
TEST_F(VexmoJustDessertsTest, TheEndRecordsTheWinAndStartsTheCreditsPlayedOrSkipped) {
  for (const bool skipped : {false, true}) {
    for (const bool whammy : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (skipped ? "skipped" : "played") << (whammy ? " ready" : ""));
      achievements->events.clear();
      // An earlier run left "FINISHED" here; set back, the check below sees this run's own write.
      levels->saveSlots[0].highestLevel = "carnival";
      hero->SetWhammyReady(whammy);
      ASSERT_EQ(hero->whammyReady, whammy);
      VjdCutscene* scene = Start();
      ASSERT_NE(scene, nullptr);
      // The start clears the flag and the end has to give back the value from before, which is why
      // both values are tried.
      EXPECT_FALSE(hero->whammyReady);
      for (FireFlyNode* effect : endSceneEffects) {
        EXPECT_TRUE(effect->IsStarted());
        EXPECT_EQ(effect->GetFlags() & TorvaSceneNode::kFlagUpdateWhenDrawn, 0u);
      }
      std::vector<TorvaSceneNode*> made;
      for (int32_t actor = VjdCutscene::kFirstMadeActor; actor < VjdCutscene::kActorCount; ++actor) {
        made.push_back(scene->ActorNode(actor));
        ASSERT_NE(made.back(), nullptr);
      }
      if (skipped) {
        AdvanceTo(scene, 5);
        scene->cancelled = true;
        scene->End();
      } else {
        AdvanceTo(scene, VjdCutscene::kStepCount);
      }
      EXPECT_FALSE(scene->IsAlive());
      const std::vector<std::pair<int32_t, int32_t>> events = {{25, 1}, {41, 100}};
      EXPECT_EQ(achievements->events, events);
      EXPECT_EQ(levels->saveSlots[0].highestLevel, "FINISHED");
      // The hero put away where the credits leave him, his flag given back.
      EXPECT_TRUE(Hidden(hero));
      EXPECT_EQ(hero->GetWorldPosition(), Vector3(7.0f, 0.0f, 7.0f));
      EXPECT_EQ(hero->whammyReady, whammy);
      EXPECT_TRUE(Hidden(head->GetNode()));
      for (TorvaSceneNode* node : made) EXPECT_TRUE(node->GetFlags() & TorvaSceneNode::kFlagDead);
      for (FireFlyNode* effect : endSceneEffects) EXPECT_FALSE(effect->IsStarted());
      // An inert script on top of each own script.
      for (TorvaSceneNode* node : {static_cast<TorvaSceneNode*>(hero), brain->GetNode(), head->GetNode()}) {
        // The two entries are the node's own script below and the inert one above; a cutscene
        // script left on the stack would make it three.
        ASSERT_EQ(node->GetScriptStack().size(), 2u) << node->GetName();
        EXPECT_EQ(node->GetScript()->GetClassName(), "") << node->GetName();
        EXPECT_EQ(dynamic_cast<CutsceneAnimationScript*>(node->GetScript()), nullptr);
      }
      TorvaSceneNode* creditsNode = CreditsNode();
      ASSERT_NE(creditsNode, nullptr);
      auto* credits = dynamic_cast<TaddoCredits*>(creditsNode->GetScript());
      ASSERT_NE(credits, nullptr);
      if (skipped) {
        EXPECT_NE(CurrentCamera(), "camera_kjd_023");
        EXPECT_FALSE(GetCutsceneMusicStreamer()->IsActive());
      } else {
        EXPECT_EQ(CurrentCamera(), "camera_kjd_023");
        GameCam* last = GetCameraManager()->FindCamera("camera_KJD_023");
        ASSERT_NE(last, nullptr);
        EXPECT_NE(dynamic_cast<KJDFinalCamera*>(last->GetScript()), nullptr);
      }
      // The credits' end takes the inert script off the brain and tells the brain.
      brain->log.clear();
      credits->Kill();
      EXPECT_EQ(brain->GetNode()->GetScript(), brain);
      EXPECT_EQ(brain->log, std::vector<std::string>{"TaddoCredits 24"});
      Frame({});
      // Back as the next run finds them.
      for (TorvaSceneNode* node : {static_cast<TorvaSceneNode*>(hero), head->GetNode()}) node->PopScript();
      GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
      Frame({});
    }
  }
}

TEST_F(VexmoJustDessertsTest, FinishedIsWrittenOnlyWhileASaveSlotIsInUse) {
  struct Case {
    int32_t slot;
    const char* expected;
  };
  // There is one slot, so 0 is the only index that exists: -1 lies before it, 1 just past the end
  // and 7 well past it. For these the write must be left out, but not the rest of the end.
  const Case cases[] = {{0, "FINISHED"}, {-1, "carnival"}, {1, "carnival"}, {7, "carnival"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    levels->saveSlots.assign(1, SaveSlot());
    levels->saveSlots[0].highestLevel = "carnival";
    levels->currentSlot = c.slot;
    achievements->events.clear();
    VjdCutscene* scene = Start();
    ASSERT_NE(scene, nullptr);
    scene->cancelled = true;
    scene->End();
    EXPECT_EQ(levels->saveSlots[0].highestLevel, c.expected);
    // The rest of the end runs all the same.
    EXPECT_EQ(achievements->events.size(), 2u);
    EXPECT_NE(CreditsNode(), nullptr);
    // The credits are removed instead of being brought to their end, so the brain's inert script
    // has to be popped below along with the other two.
    CreditsNode()->Destroy();
    Frame({});
    for (TorvaSceneNode* node : {static_cast<TorvaSceneNode*>(hero), brain->GetNode(), head->GetNode()}) {
      node->PopScript();
    }
    Frame({});
  }
}

TEST_F(VexmoJustDessertsTest, TheFinalCameraShowsSubtitlesUntilItsPathEnds) {
  struct Case {
    const char* event;
    float value;
    std::vector<std::string> log;
  };
  // The event's name without "trigger_" is the subtitle's. A value above 0 drops the current
  // subtitle before it queues the new one; 0 or less only drops. "trigger_sub" shows that sharing
  // the first letters is not enough to count as a subtitle event.
  const Case cases[] = {
      {"trigger_subtitle_kjd_23", 1.0f, {"drop", "queue subtitle_kjd_23 held"}},
      {"trigger_subtitle_kjd_23", 0.0f, {"drop"}},
      {"trigger_subtitle_kjd_23", -1.0f, {"drop"}},
      {"screenshake", 1.0f, {}},
      {"trigger_sub", 1.0f, {}},
  };
  GameCam* camera = GetCameraManager()->FindCamera("camera_KJD_023");
  ASSERT_NE(camera, nullptr);
  auto* script = new KJDFinalCamera(camera);
  camera->AttachScript(script);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    subtitles.log.clear();
    script->OnAnimationEvent(c.event, c.value, 0.0f, 0);
    EXPECT_EQ(subtitles.log, c.log);
  }
  subtitles.log.clear();
  // The end of the path drops a subtitle that may still be held, and the script ends itself.
  script->OnAnimationFinished();
  EXPECT_EQ(subtitles.log, std::vector<std::string>{"drop"});
  EXPECT_FALSE(script->IsAlive());
  Frame({});
}

}  // namespace
