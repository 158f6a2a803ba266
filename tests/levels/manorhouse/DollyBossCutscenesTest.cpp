// The doll boss's prelude and destruction driven alone: the steps and skips are made by
// hand; the doll, the hatch and the lights are recording stand-ins.

#include "levels/manorhouse/boltroidbattle/DollyBossCutscenes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "scene/ScriptManager.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

// Both tests play their scene twice, first watched and then skipped, and check both passes against
// the same end state. Creating a scene by its class name starts it. After that the test either
// reports the end of each camera shot or sets cancelled and calls End, so no real time has to
// pass.
class DollyBossCutscenesTest : public ManorFixture {
 protected:
  std::vector<std::string> Cameras() const override {
    std::vector<std::string> names;
    // The two-digit padding gives camera_DP01 up to camera_DP10. The checks compare in lower case,
    // as in camera_dd01.
    for (int i = 1; i <= 10; ++i) names.push_back(FormatString("camera_DP%02d", i));
    for (int i = 1; i <= 6; ++i) names.push_back(FormatString("camera_DD%02d", i));
    return names;
  }
  std::vector<std::string> Clips() const override {
    return {"dolly_prelude", "poodle_prelude", "vexmoHeadSmall_prelude", "vexmoHandLSmall_prelude", "dollyBoss_prelude",
            "poodleGrenade_prelude"};
  }

  void SetUp() override {
    ManorFixture::SetUp();
    // Each place is distinct so that a check can tell which locator was used: the prelude puts the
    // hero at z = 3 and leaves him at z = 4.5, and the destruction leaves him at x = 1, z = 3.
    ReadLocators(
        "[Locators]{ [locator_taddoCutScene]{ Location = 0 0 3; K = 0 0 -1; }"
        " [locator_DPend]{ Location = 0 0 4.5; K = 0 0 -1; }"
        " [locator_dollyDestruction]{ Location = 0 0 -2; K = 0 0 1; }"
        " [locator_taddoddend]{ Location = 1 0 3; K = 0 0 -1; } }");
    doll = Make<RecordingTarget>("dollyboss", Vector3(0.0f, 0.0f, -2.0f));
    doll->GetCritter()->homePosition = Vector3(0.0f, 0.0f, -2.0f);
    hatch = Make<RecordingTarget>("entryhatch");
    lights = {Make<RecordingTarget>("crashLight01"), Make<RecordingTarget>("crashLightB")};
    Make<RecordingTarget>("castle");
    hero->SetWhammyReady(true);
    // Control starts off, so finding it on afterwards shows that the scene gave it back.
    hero->controlEnabled = false;
  }

  // Keeps what follows the last space of each log entry. An entry with no space is kept whole,
  // because npos + 1 wraps round to 0.
  static std::vector<std::string> Heard(const RecordingTarget* target) {
    std::vector<std::string> out;
    for (const std::string& entry : target->log) out.push_back(entry.substr(entry.rfind(' ') + 1));
    return out;
  }
  void ExpectHeroBackAt(const Vector3& at) {
    EXPECT_EQ(hero->GetWorldPosition(), at);
    EXPECT_EQ(hero->GetScript(), heroBase);
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(hero->whammyReady);
    EXPECT_EQ(CurrentCamera(), "taddocam");
  }

  RecordingTarget* doll = nullptr;
  RecordingTarget* hatch = nullptr;
  std::vector<RecordingTarget*> lights;
};

TEST_F(DollyBossCutscenesTest, ThePreludeShowsItsActorsStepByStepAndBeginsTheBattleWatchedOrSkipped) {
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    doll->log.clear();
    hatch->log.clear();
    hero->controlEnabled = false;
    auto* scene = dynamic_cast<DollyPreludeCutscene*>(ScriptManager::Instance().CreateScript("DollyPreludeCutscene", nullptr));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, 3.0f));
    EXPECT_TRUE(Hidden(hatch->GetNode()));
    for (RecordingTarget* light : lights) EXPECT_TRUE(Hidden(light->GetNode()));
    if (skipped) {
      scene->cancelled = true;  // skipped by hand
      scene->End();
    } else {
      for (int step = 0; step < DollyPreludeCutscene::kStepCount; ++step) {
        SCOPED_TRACE(step);
        // The checks below depend on the step, so a scene that is out of step stops the test here.
        ASSERT_EQ(scene->step, step);
        EXPECT_EQ(CurrentCamera(), ToLower(DollyPreludeCutscene::CameraName(step)));
        // The toys show at step 2 only; the doll and the grenade from step 3.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Hidden(scene->made[i].Get()), step != 2) << i;
        EXPECT_EQ(Hidden(scene->made[4].Get()), step < DollyPreludeCutscene::kDollStep);
        EXPECT_EQ(Hidden(doll->GetNode()), step < DollyPreludeCutscene::kDollStep);
        scene->OnStepAnimationFinished(DollyPreludeCutscene::kActorCamera);  // reported by hand: the shot's end
      }
    }
    EXPECT_FALSE(scene->IsAlive());
    ExpectHeroBackAt(Vector3(0.0f, 0.0f, 4.5f));
    EXPECT_EQ(doll->GetNode()->GetWorldPosition(), Vector3(0.0f, 0.0f, -2.0f));
    EXPECT_FALSE(Hidden(doll->GetNode()));
    EXPECT_EQ(doll->GetNode()->GetScript(), doll);
    EXPECT_FALSE(Hidden(hatch->GetNode()));
    for (RecordingTarget* light : lights) EXPECT_FALSE(Hidden(light->GetNode()));
    // Comparing whole lists also fails on a repeated or an extra message, not only on a missing
    // one.
    EXPECT_EQ(Heard(hatch), std::vector<std::string>{"21"});
    EXPECT_EQ(Heard(doll), std::vector<std::string>{"22"});
    EXPECT_EQ(PreparedMusic(), "dollydestruction");
    // A failed EXPECT does not stop the loop, so this keeps a failure in the first pass from
    // spoiling the second.
    hero->SetWhammyReady(true);
  }
}

TEST_F(DollyBossCutscenesTest, TheDestructionKillsTheDollAtOnceAndEndsTheBattleWatchedOrSkipped) {
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    doll->log.clear();
    hero->controlEnabled = false;
    auto* scene =
        dynamic_cast<DollyDestructionCutscene*>(ScriptManager::Instance().CreateScript("DollyDestructionCutscene", nullptr));
    ASSERT_NE(scene, nullptr);
    // The doll hears 23 from the creation alone, before any shot has ended. The 24 may come only
    // by the end, as the last check of the pass shows.
    EXPECT_EQ(Heard(doll), std::vector<std::string>{"23"});
    EXPECT_EQ(CurrentCamera(), "camera_dd01");
    if (skipped) {
      scene->cancelled = true;  // skipped by hand
      scene->End();
    } else {
      for (int step = 0; step < DollyDestructionCutscene::kStepCount; ++step) {
        if (step == 2) {
          // A killed critter may still be found by name, so either a null or a dead one counts as
          // gone. The castle is made once in SetUp, and only the watched pass, which runs first,
          // looks for it.
          const Critter* castle = manager.FindCritter("castle");
          EXPECT_TRUE(castle == nullptr || !castle->IsAlive());
        }
        if (step == 5) {
          EXPECT_EQ(hero->GetWorldPosition(), Vector3());
        }
        scene->OnStepAnimationFinished(DollyDestructionCutscene::kActorCamera);  // reported by hand: the shot's end
      }
    }
    EXPECT_FALSE(scene->IsAlive());
    ExpectHeroBackAt(Vector3(1.0f, 0.0f, 3.0f));
    EXPECT_EQ(Heard(doll), (std::vector<std::string>{"23", "24"}));
    hero->SetWhammyReady(true);
  }
}

}  // namespace
