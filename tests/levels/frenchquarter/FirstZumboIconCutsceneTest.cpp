// The first icon's cutscene: the icon is told once, by the pickup event or at the end,
// the hero is handed back at his locator, and the view comes back with the closing
// shot only when the scene played through.

#include "levels/frenchquarter/courtyard/FirstZumboIconCutscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CourtyardTestSupport.h"
#include "foundation/Strings.h"

namespace {

class FirstZumboIconCutsceneTest : public courtyard_test::CourtyardFixture {
 protected:
  void SetUp() override {
    CourtyardFixture::SetUp();
    if (HasFatalFailure()) return;
    // His own script, which the cutscene's actor script goes on top of.
    base = new switch_test::RecordingTarget(hero);
    hero->AttachScript(base);
  }

  FirstZumboIconCutscene* Start() {
    return dynamic_cast<FirstZumboIconCutscene*>(
        ScriptManager::Instance().CreateScript("FirstZumboIconCutscene", nullptr));
  }

  TorvaScript* base = nullptr;
};

TEST_F(FirstZumboIconCutsceneTest, TheIconIsToldOnceAndTheHeroHandedBack) {
  struct Case {
    const char* name;
    bool icon;
    std::vector<float> events;  // values of "trigger_pickupicon" from the hero
    bool skipped;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"played", true, {1.0f}, false, {"FirstZumboIconCutscene 21"}},
      {"a second event", true, {1.0f, 1.0f}, false, {"FirstZumboIconCutscene 21"}},
      {"a zero event, then played", true, {0.0f}, false, {"FirstZumboIconCutscene 22"}},
      {"skipped before the event", true, {}, true, {"FirstZumboIconCutscene 22"}},
      {"skipped after the event", true, {1.0f}, true, {"FirstZumboIconCutscene 21"}},
      {"no icon", false, {1.0f}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switch_test::RecordingTarget* icon = nullptr;
    if (c.icon) {
      // Each case its own icon: the last one was granted.
      icon = Make<switch_test::RecordingTarget>("pinPowerIcon");
    }
    for (courtyard_test::ShotCam* shot : shots) shot->activations = 0;
    // placed by hand: this test covers this one behaviour alone
    hero->SetWorldPosition(Vector3(9.0f, 0.0f, 9.0f));
    hero->velocity = Vector3(1.0f, 0.0f, 0.0f);
    hero->whammyReady = false;
    FirstZumboIconCutscene* scene = Start();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3());
    EXPECT_EQ(Shot("camera_FZI01")->activations, 1);
    // Events from the camera say nothing to the icon.
    // sent by hand: this test covers this one behaviour alone
    scene->OnAnimationEvent(0, "trigger_pickupicon", 1.0f, 0.0f, -1);
    // sent by hand: this test covers this one behaviour alone
    for (float value : c.events) scene->OnAnimationEvent(1, "trigger_pickupicon", value, 0.0f, -1);
    if (c.skipped) {
      // The driver's skip, alone.
      scene->cancelled = true;
      scene->End();
    } else {
      scene->OnStepAnimationFinished(1);
      EXPECT_TRUE(scene->IsAlive());
      scene->OnStepAnimationFinished(0);
    }
    EXPECT_FALSE(scene->IsAlive());
    if (icon != nullptr) {
      EXPECT_EQ(icon->log, c.told);
    }
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(hero->velocity, Vector3());
    EXPECT_FALSE(hero->GetFlags() & TorvaSceneNode::kFlagHidden);
    EXPECT_EQ(hero->GetScript(), base);
    EXPECT_EQ(Shot("camera_FZI02")->activations, c.skipped ? 0 : 1);
    EXPECT_EQ(ToLower(GetFileName(PreparedMusic())), "taddomeetsvexmocutscene.wav");
    if (icon != nullptr) {
      manager.UnregisterCritter("pinpowericon", icon->GetCritter());
      icon->GetNode()->Destroy();
    }
    Frame({});
  }
}

}  // namespace
