// The docks' arrival cutscene alone: its steps are ended and its skip made by hand; the
// way in is played in KitFrenchQuarterDocks.

#include "levels/frenchquarter/docks/VexmoPigCutscene.h"

#include <gtest/gtest.h>

#include "DocksTestSupport.h"
#include "scene/ScriptManager.h"

namespace {

using docks_test::DocksFixture;

// Plays the docks arrival as two shots, the hero's walk and then the head's, by reporting each
// shot's end by hand. Starting the scene puts the hero at the first locator, and either a skip or
// the second report leaves him at the other. Only the fade test needs time to pass within a shot,
// so it alone steps the scene with Run.
class VexmoPigCutsceneTest : public DocksFixture {
 protected:
  void SetUp() override {
    DocksFixture::SetUp();
    ReadLocators(
        "[Locators]{ [locator_taddoenter]{ Location = 1 0 1; K = 0 0 1; } "
        "[locator_taddo]{ Location = 2 0 6; K = 1 0 0; } }");
  }
  VexmoPigCutscene* Start() {
    return dynamic_cast<VexmoPigCutscene*>(ScriptManager::Instance().CreateScript("VexmoPigCutscene", nullptr));
  }
};

TEST_F(VexmoPigCutsceneTest, TheHeroWalksInAndTheHeadIsThereFromTheStart) {
  // Set first, so the false below shows that the scene took it away.
  hero->SetWhammyReady(true);
  VexmoPigCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(CurrentCamera(), "camera_taddowalkstop");
  EXPECT_EQ(ClipOf(hero), "taddo_docks_enter");
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(1.0f, 0.0f, 1.0f));
  EXPECT_FALSE(hero->whammyReady);
  // The head is already made and visible in the first shot, though its camera and clip come with
  // the second.
  ASSERT_NE(scene->headNode.Get(), nullptr);
  EXPECT_FALSE(Hidden(scene->headNode.Get()));
  scene->OnStepAnimationFinished(0);
  EXPECT_EQ(CurrentCamera(), "camera_vexmobigpig");
  EXPECT_EQ(ClipOf(scene->headNode.Get()), "vexmohead_pigdoomintro");
  scene->cancelled = true;
  scene->End();
}

TEST_F(VexmoPigCutsceneTest, TheHeadStartsFadingAtSeventeenAndAHalfSecondsAndIsGoneAfterOnePointSix) {
  VexmoPigCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  scene->OnStepAnimationFinished(0);
  TorvaSceneNode* head = scene->headNode.Get();
  ASSERT_NE(head, nullptr);
  // Stops one frame short of 17.5 seconds into the second shot; the two frames that follow cross
  // the mark.
  Run(17.5f - switch_test::kStep, {scene});
  EXPECT_FALSE(scene->headFading);
  Run(2.0f * switch_test::kStep, {scene});
  ASSERT_TRUE(scene->headFading);
  // The fade starts from 0.8, and the tolerance allows for the frame or so already run.
  EXPECT_NEAR(scene->headFade, 0.8f, 0.04f);
  EXPECT_GT(head->GetParamInt(0), 190u);
  // About 1.5 seconds in, the head must still show; the next 0.15 carries it past 1.6.
  Run(1.5f, {scene});
  EXPECT_FALSE(Hidden(head));
  Run(0.15f, {scene});
  EXPECT_TRUE(Hidden(head));
  EXPECT_FALSE(scene->headFading);
}

TEST_F(VexmoPigCutsceneTest, SkippedOrPlayedTheHeroEndsAtHisLocatorWithControlAndTheHeadGone) {
  for (const bool skipped : {true, false}) {
    SCOPED_TRACE(skipped ? "skipped in the second shot" : "played");
    // Reset on each pass, because the pass before ends with control and whammy both given back.
    hero->SetWhammyReady(true);
    hero->controlEnabled = false;
    VexmoPigCutscene* scene = Start();
    ASSERT_NE(scene, nullptr);
    scene->OnStepAnimationFinished(0);
    TorvaSceneNode* head = scene->headNode.Get();
    if (skipped) {
      scene->cancelled = true;
      scene->End();
    } else {
      // Ends the second and last shot, so the scene finishes without a call to End from here.
      scene->OnStepAnimationFinished(0);
    }
    EXPECT_FALSE(scene->IsAlive());
    EXPECT_FALSE(head->IsAlive());
    EXPECT_EQ(hero->GetScript(), heroBase);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(2.0f, 0.0f, 6.0f));
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(hero->whammyReady);
    EXPECT_EQ(hero->velocity, Vector3());
    EXPECT_EQ(CurrentCamera(), "taddocam");
    if (!skipped) {
      EXPECT_GT(GetCameraManager()->GetBlendRemaining(), 0.0f);
    }
    // Comes after the last reads of the ended scene and head, whose pointers are not used again.
    Frame({});
  }
}

}  // namespace
