// The meeting with Vexmo: the puppets at their locator, shown and hidden by the steps,
// and, played through or skipped, the hero handed back at his end locator with his
// whammy state, the puppets gone and alpha nodes drawn first again.

#include "levels/frenchquarter/courtyard/TaddoMeetsVexmoCutscene.h"

#include <gtest/gtest.h>

#include "CourtyardTestSupport.h"
#include "levels/frenchquarter/courtyard/VexmoEnter.h"
#include "render/world/WorldSettings.h"

namespace {

class TaddoMeetsVexmoCutsceneTest : public courtyard_test::CourtyardFixture {
 protected:
  void SetUp() override {
    CourtyardFixture::SetUp();
    if (HasFatalFailure()) return;
    // His own script, which the cutscene's actor script goes on top of.
    base = new switch_test::RecordingTarget(hero);
    hero->AttachScript(base);
  }
  void TearDown() override {
    SetRenderAlphaNodesFirst(false);
    CourtyardFixture::TearDown();
  }

  TaddoMeetsVexmoCutscene* Start() {
    return dynamic_cast<TaddoMeetsVexmoCutscene*>(
        ScriptManager::Instance().CreateScript("TaddoMeetsVexmoCutscene", nullptr));
  }

  TorvaScript* base = nullptr;

  static bool Hidden(const TorvaSceneNode* node) { return (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }
};

TEST_F(TaddoMeetsVexmoCutsceneTest, PlayedOrSkippedTheHeroIsHandedBackAndThePuppetsGo) {
  for (const bool skipped : {false, true}) {
    SCOPED_TRACE(skipped ? "skipped" : "played");
    hero->whammySkills = {"hoodoo"};
    hero->availableWhammies = {"hoodoo"};
    hero->SetWhammyReady(true);
    // placed by hand: this test covers this one behaviour alone
    hero->SetWorldPosition(Vector3(9.0f, 0.0f, 9.0f));
    SetRenderAlphaNodesFirst(true);
    for (courtyard_test::ShotCam* shot : shots) shot->activations = 0;
    TaddoMeetsVexmoCutscene* scene = Start();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(GetWorldSettings().renderAlphaNodesFirst);
    EXPECT_FALSE(hero->whammyReady);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3());
    EXPECT_FLOAT_EQ(GetCutsceneMusicStreamer()->startOffset, 0.35f);
    NodeLink head = scene->vexmoHead;
    NodeLink hand = scene->vexmoHand;
    NodeLink jeb = scene->jebHead;
    for (const NodeLink* puppet : {&head, &hand, &jeb}) {
      TorvaSceneNode* node = puppet->Get();
      ASSERT_NE(node, nullptr);
      EXPECT_TRUE(Hidden(node));
      EXPECT_EQ(node->GetWorldPosition(), Vector3(1.0f, 2.0f, 3.0f));
      EXPECT_FLOAT_EQ(node->GetScale()->y, 0.75f);
    }
    EXPECT_EQ(head.Get()->GetName(), "vexmo");
    EXPECT_NE(dynamic_cast<VexmoEnter*>(head.Get()->GetScript()), nullptr);
    EXPECT_EQ(Shot("camera_01")->activations, 1);

    // Only the step camera moves the scene on.
    scene->OnStepAnimationFinished(TaddoMeetsVexmoCutscene::kActorVexmoHead);
    EXPECT_EQ(scene->step, 0);
    while (scene->step < 8) scene->OnStepAnimationFinished(0);
    EXPECT_TRUE(Hidden(hero));
    EXPECT_FALSE(Hidden(hand.Get()));
    EXPECT_FALSE(Hidden(jeb.Get()));
    scene->OnStepAnimationFinished(0);
    EXPECT_FALSE(Hidden(hero));
    EXPECT_TRUE(Hidden(head.Get()));
    EXPECT_TRUE(Hidden(hand.Get()));
    scene->OnStepAnimationFinished(0);
    EXPECT_FALSE(Hidden(head.Get()));
    EXPECT_TRUE(Hidden(jeb.Get()));
    EXPECT_EQ(Shot("camera_11")->activations, 1);

    if (skipped) {
      // The driver's skip, alone.
      scene->cancelled = true;
      scene->End();
    } else {
      while (scene->IsAlive()) scene->OnStepAnimationFinished(0);
      EXPECT_EQ(Shot("camera_21")->activations, 1);
    }
    EXPECT_FALSE(scene->IsAlive());
    EXPECT_TRUE(GetWorldSettings().renderAlphaNodesFirst);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(5.0f, 0.0f, 6.0f));
    EXPECT_FALSE(Hidden(hero));
    EXPECT_TRUE(hero->whammyReady);
    EXPECT_EQ(hero->GetScript(), base);
    EXPECT_EQ(Shot("camera_22")->activations, skipped ? 0 : 1);
    for (const NodeLink* puppet : {&head, &hand, &jeb}) EXPECT_EQ(puppet->Get(), nullptr);
    Frame({});
  }
}

}  // namespace
