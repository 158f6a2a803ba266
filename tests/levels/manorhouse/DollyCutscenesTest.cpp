// Dolly's two scenes driven alone: the steps are moved on and the skip is made by hand; the
// room's critters are recording stand-ins.

#include "levels/manorhouse/captainsroom/DollyCutscenes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "levels/common/LevelLookups.h"
#include "scene/ScriptManager.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

// Built through the scene's own CameraName, one name for each step, so the cameras made for the
// fixture match whatever the mission asks for.
std::vector<std::string> MissionCameras() {
  std::vector<std::string> names;
  for (int i = 0; i < DollGivesMissionCutscene::kStepCount; ++i) names.push_back(DollGivesMissionCutscene::CameraName(i));
  return names;
}

class DollyCutscenesTest : public ManorFixture {
 protected:
  std::vector<std::string> Cameras() const override {
    std::vector<std::string> names = MissionCameras();
    // The bound is inclusive, so there is one camera more than the thanks scene has steps:
    // camera_DTV01 up to number kStepCount + 1.
    for (int i = 0; i <= DollThanksTaddoCutscene::kStepCount; ++i) names.push_back(FormatString("camera_DTV%02d", i + 1));
    return names;
  }
  std::vector<std::string> Clips() const override {
    return {"taddo_dollyIntro01", "taddo_dollyIntro02", "taddo_dollyIntro03", "dolly_dollyIntro", "poodle_dollyIntro",
            "dolly_idle", "poodle_idle", "taddo_dollyThanksTaddo", "dolly_dollyThanksTaddo", "poodle_dollyThanksTaddo",
            "captainBrusque_dollyThanksTaddo"};
  }

  void SetUp() override {
    ManorFixture::SetUp();
    // Both scenes put the hero at the DGM start, z 0.6. The end places differ, 0 0 0.2 for the
    // mission and 0.5 0 0.2 for the thanks, so a wrong locator shows up in the final position
    // check.
    ReadLocators(
        "[Locators]{ [locator_taddoDGMstart]{ Location = 0 0 0.6; K = 0 0 -1; }"
        " [locator_taddoDGMend]{ Location = 0 0 0.2; K = 0 0 -1; }"
        " [locator_taddoDTVend]{ Location = 0.5 0 0.2; K = 1 0 0; } }");
    dolly = Make<RecordingTarget>("dolly");
    poodle = Make<RecordingTarget>("poodle");
    captain = Make<RecordingTarget>("captainbrusque");
    pad = Make<RecordingTarget>("activator_captainBrusque");
    manager.FindCritter("dolly")->SetIdleClip(level_common::Clip("dolly_idle"));
    // Whammy is ready beforehand so that the mission can be seen taking it away and giving it
    // back. Control starts off, so finding it on at the end of a scene means that something during
    // the scene turned it on.
    hero->SetWhammyReady(true);
    hero->controlEnabled = false;
  }

  // The numbers a stand-in heard, whoever sent them.
  static std::vector<std::string> Heard(const RecordingTarget* target) {
    // A log entry is the sender, a space and the number, so "vexmoegg01 0" yields "0". Cutting at
    // the last space keeps this right even if a sender's name has spaces.
    std::vector<std::string> out;
    for (const std::string& entry : target->log) out.push_back(entry.substr(entry.rfind(' ') + 1));
    return out;
  }

  template <class Scene>
  Scene* Start(const char* name) {
    // Null when no script was created or it is of another class, so callers assert on the result
    // before using it.
    return dynamic_cast<Scene*>(ScriptManager::Instance().CreateScript(name, nullptr));
  }

  void ExpectHeroBackAt(const Vector3& at) {
    EXPECT_EQ(hero->GetWorldPosition(), at);
    EXPECT_EQ(hero->GetScript(), heroBase);
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(hero->idleReady);
    EXPECT_TRUE(hero->whammyReady);
    EXPECT_FALSE(Hidden(hero));
    EXPECT_EQ(dolly->GetNode()->GetScript(), dolly);
    EXPECT_EQ(poodle->GetNode()->GetScript(), poodle);
    EXPECT_FALSE(Hidden(dolly->GetNode()));
    EXPECT_FALSE(Hidden(poodle->GetNode()));
  }

  RecordingTarget* dolly = nullptr;
  RecordingTarget* poodle = nullptr;
  RecordingTarget* captain = nullptr;
  RecordingTarget* pad = nullptr;
};

TEST_F(DollyCutscenesTest, TheShotsAreNamedWithTheirLeadingZero) {
  const std::vector<std::string> mission = MissionCameras();
  ASSERT_EQ(mission.size(), 21u);
  EXPECT_EQ(mission[0], "camera_01");
  EXPECT_EQ(mission[8], "camera_09");
  // The zero is a fixed prefix and not padding to two digits: index 9 gives camera_010, where a
  // padded number would give camera_10.
  EXPECT_EQ(mission[9], "camera_010");
  EXPECT_EQ(mission[20], "camera_021");
  EXPECT_EQ(DollThanksTaddoCutscene::CameraName(0), "camera_DTV01");
  EXPECT_EQ(DollThanksTaddoCutscene::CameraName(8), "camera_DTV09");
}

TEST_F(DollyCutscenesTest, TheMissionShowsDollyAndThePoodleAtStepSevenAndEndsWithThePassage) {
  // Hidden first, so that finding the pad visible at the end proves the scene showed it.
  pad->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  auto* scene = Start<DollGivesMissionCutscene>("DollGivesMissionCutscene");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, 0.6f));
  EXPECT_FALSE(hero->whammyReady);
  EXPECT_EQ(ClipOf(dolly->GetNode()), "dolly_idle");
  for (int step = 0; step < DollGivesMissionCutscene::kStepCount; ++step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(scene->step, step);
    EXPECT_EQ(CurrentCamera(), ToLower(DollGivesMissionCutscene::CameraName(step)));
    EXPECT_EQ(Hidden(dolly->GetNode()), step < DollGivesMissionCutscene::kShowStep);
    EXPECT_EQ(Hidden(poodle->GetNode()), step < DollGivesMissionCutscene::kShowStep);
    // Counted from zero, so this is the seventh shot, where all three actors must be playing their
    // intro clips.
    if (step == 6) {
      EXPECT_EQ(ClipOf(hero), "taddo_dollyintro03");
      EXPECT_EQ(ClipOf(dolly->GetNode()), "dolly_dollyintro");
      EXPECT_EQ(ClipOf(poodle->GetNode()), "poodle_dollyintro");
    }
    // Only the camera's end moves the scene on. An actor's clip may finish earlier, and the step
    // has to stay put when it does.
    scene->OnStepAnimationFinished(DollySceneBase::kActorDolly);  // reported by hand: an actor's clip
    ASSERT_EQ(scene->step, step);
    scene->OnStepAnimationFinished(DollySceneBase::kActorCamera);  // reported by hand: the shot's end
  }
  // The camera report for the last step ended the scene by itself; End is not called here.
  EXPECT_FALSE(scene->IsAlive());
  ExpectHeroBackAt(Vector3(0.0f, 0.0f, 0.2f));
  // The whole list is compared, so a message sent twice fails as surely as a missing one.
  EXPECT_EQ(Heard(dolly), std::vector<std::string>{"20"});
  EXPECT_FALSE(Hidden(pad->GetNode()));
  EXPECT_EQ(PreparedMusic(), "dollythankstaddo");
}

TEST_F(DollyCutscenesTest, ASkippedMissionSendsTheSameAndCutsBackAtOnce) {
  pad->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  auto* scene = Start<DollGivesMissionCutscene>("DollGivesMissionCutscene");
  ASSERT_NE(scene, nullptr);
  // Three shots in, the scene stands at step 3, so the skip has to bring about the remaining
  // results without the later steps having run.
  for (int step = 0; step < 3; ++step) scene->OnStepAnimationFinished(DollySceneBase::kActorCamera);  // by hand
  scene->cancelled = true;  // skipped by hand
  scene->End();
  // Checked with no frame run in between: the hero's camera must be back as soon as End returns.
  EXPECT_EQ(CurrentCamera(), "taddocam");
  ExpectHeroBackAt(Vector3(0.0f, 0.0f, 0.2f));
  EXPECT_EQ(Heard(dolly), std::vector<std::string>{"20"});
  EXPECT_FALSE(Hidden(pad->GetNode()));
  EXPECT_EQ(PreparedMusic(), "dollythankstaddo");
}

TEST_F(DollyCutscenesTest, TheThanksTakesThePadAtOnceAndReleasesDollyAtTheEnd) {
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    dolly->log.clear();
    captain->log.clear();
    pad->log.clear();
    auto* scene = Start<DollThanksTaddoCutscene>("DollThanksTaddoCutscene");
    ASSERT_NE(scene, nullptr);
    // Sent while the scene is being created, before any step is reported finished.
    EXPECT_EQ(Heard(pad), std::vector<std::string>{"21"});
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, 0.6f));
    EXPECT_EQ(ClipOf(captain->GetNode()), "captainbrusque_dollythankstaddo");
    EXPECT_FALSE(Hidden(dolly->GetNode()));
    if (skipped) {
      scene->cancelled = true;  // skipped by hand
      scene->End();
    } else {
      for (int step = 0; step < DollThanksTaddoCutscene::kStepCount; ++step) {
        ASSERT_EQ(CurrentCamera(), ToLower(DollThanksTaddoCutscene::CameraName(step)));
        scene->OnStepAnimationFinished(DollySceneBase::kActorCamera);  // reported by hand: the shot's end
      }
    }
    EXPECT_FALSE(scene->IsAlive());
    ExpectHeroBackAt(Vector3(0.5f, 0.0f, 0.2f));
    // The captain acts only in this scene, so the shared check leaves him out and his script is
    // checked here.
    EXPECT_EQ(captain->GetNode()->GetScript(), captain);
    EXPECT_EQ(Heard(dolly), std::vector<std::string>{"21"});
    EXPECT_EQ(Heard(captain), std::vector<std::string>{"20"});
    hero->SetWhammyReady(true);
  }
}

}  // namespace
