// Jimmy's victory dance: only the camera's path ends it, and its end takes the
// dancers away and tells the racing opponent to offer another try.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JimmyTestSupport.h"
#include "levels/bayou/fanboatrace/JimmyVictoryDanceCutscene.h"

namespace {

class JimmyVictoryDanceTest : public jimmy_test::JimmyFixture {};

TEST_F(JimmyVictoryDanceTest, OnlyTheCameraEndsTheDanceAndTheOpponentIsToldOnce) {
  auto* opponent = Make<switch_test::RecordingTarget>("racingopponent");
  auto* scene = dynamic_cast<JimmyVictoryDanceCutscene*>(
      ScriptManager::Instance().CreateScript("JimmyVictoryDanceCutscene", nullptr));
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->step, 0);
  TorvaSceneNode* jimmy = scene->jimmy.Get();
  TorvaSceneNode* controller = scene->controller.Get();
  ASSERT_NE(jimmy, nullptr);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(jimmy->GetFlags() & TorvaSceneNode::kFlagHidden, 0u);
  EXPECT_EQ(controller->GetFlags() & TorvaSceneNode::kFlagHidden, 0u);

  // The dancers' clips may end before or after the camera's: neither ends the scene.
  for (int32_t actor : {JimmyVictoryDanceCutscene::kActorJimmy, JimmyVictoryDanceCutscene::kActorController,
                        JimmyVictoryDanceCutscene::kActorJimmy}) {
    scene->OnStepAnimationFinished(actor);
    EXPECT_TRUE(scene->IsAlive());
    EXPECT_TRUE(opponent->log.empty());
  }
  scene->OnStepAnimationFinished(JimmyVictoryDanceCutscene::kActorCamera);
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_EQ(scene->jimmy.Get(), nullptr);
  EXPECT_EQ(scene->controller.Get(), nullptr);
  EXPECT_EQ(opponent->log, std::vector<std::string>({"JimmyVictoryDanceCutscene 23"}));
}

TEST_F(JimmyVictoryDanceTest, AnEndWithoutTheOpponentStillTakesTheDancersAway) {
  auto* scene = dynamic_cast<JimmyVictoryDanceCutscene*>(
      ScriptManager::Instance().CreateScript("JimmyVictoryDanceCutscene", nullptr));
  ASSERT_NE(scene, nullptr);
  scene->cancelled = true;
  scene->End();
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_EQ(scene->jimmy.Get(), nullptr);
  EXPECT_EQ(scene->controller.Get(), nullptr);
}

}  // namespace
