// The closing cutscene from our data, inside the robot in a new game, with the real hero,
// camera and HUD: the main brain, ended, starts it (the zone readied its song); played through,
// its 28 shots run in order, the dying head's face winds down, and the last shot follows;
// skipped, that shot never shows.
// Either way the robot achievement is reported, the slot's furthest level reads "FINISHED",
// the credits roll, and when they are skipped the brain saves and the game goes back to
// the shop, where the save reads "FINISHED" from disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/CutsceneMusic.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "levels/carnival/insidevexmobot/MainBrainMain.h"
#include "levels/carnival/insidevexmobot/VexmoJustDessertsCutscene.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "platform/VirtualKeys.h"
#include "render/models/GatorNode.h"
#include "scene/SoundStreamer.h"
#include "ui/TaddoCredits.h"

namespace {

constexpr char kFinaleCutscene[] = "VexmoJustDessertsCutscene";

using FinaleAchievements = achievements_test::RecordingAchievements;

class KitCarnivalFinale : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: inside the robot alone; the way in is played in KitCarnivalMainLine.
    ASSERT_TRUE(kit.LoadLevel("carnival", "insidevexmobot")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    achievements = std::make_shared<FinaleAchievements>();
    AchievementsManager::Install(achievements);
  }

  void TearDown() override {
    AchievementsManager::Install(nullptr);
    kit.Shutdown();
  }

  VexmoJustDessertsCutscene* Running() const {
    TorvaSceneNode* node = kit.FindNode(kFinaleCutscene);
    if (node == nullptr || !node->IsAlive()) return nullptr;
    auto* script = dynamic_cast<VexmoJustDessertsCutscene*>(node->GetScript());
    return script != nullptr && script->IsAlive() ? script : nullptr;
  }

  TaddoCredits* Credits() const {
    TorvaSceneNode* node = kit.FindNode("TaddoCredits");
    return node != nullptr && node->IsAlive() ? dynamic_cast<TaddoCredits*>(node->GetScript()) : nullptr;
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  // The brain told its fight is over; the cutscene follows a frame later.
  ::testing::AssertionResult EndTheBrain() {
    Critter* brain = kit.FindCritter("mainbrain");
    auto* script = brain != nullptr ? dynamic_cast<MainBrainMain*>(brain->GetScript()) : nullptr;
    if (script == nullptr) return ::testing::AssertionFailure() << "no main brain";
    TorvaScript::Deliver(*script, nullptr, MainBrainMain::kMessageForceEnd, 0);
    if (!kit.StepUntil([&] { return Running() != nullptr; }, 30)) {
      return ::testing::AssertionFailure() << "no cutscene";
    }
    return ::testing::AssertionSuccess();
  }

  void Tap(int key) {
    kit.Key(key, true);
    ASSERT_TRUE(kit.Step(1));
    kit.Key(key, false);
    ASSERT_TRUE(kit.Step(1));
  }

  // What the end leaves, played or skipped.
  void ExpectTheWinRecordedAndTheCreditsRolling() {
    EXPECT_NE(std::find(achievements->events.begin(), achievements->events.end(), std::make_pair(25, 1)),
              achievements->events.end());
    ASSERT_NE(kit.CurrentSaveSlot(), nullptr);
    EXPECT_EQ(kit.CurrentSaveSlot()->highestLevel, "FINISHED");
    EXPECT_TRUE(kit.CurrentSaveSlot()->HasSeenCutscene(kFinaleCutscene));
    EXPECT_NE(Credits(), nullptr);
    Critter* hero = kit.FindCritter("taddo");
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->GetFlags() & TorvaSceneNode::kFlagHidden);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(6.0f, 0.0f, 1.5f));
    // The brain waits under the credits' inert script.
    Critter* brain = kit.FindCritter("mainbrain");
    ASSERT_NE(brain, nullptr);
    const std::vector<std::string> stack = kit.ScriptStack(*brain);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(ToLower(stack[0]), "mainbrainmain");
  }

  // The credits skipped: the brain saves and the game goes back to the shop.
  void ExpectTheGameBackInTheShopFinished() {
    ASSERT_TRUE(kit.Step(10));
    Tap(platform::VK_SPACE);
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "zumboshop"; }, 60 * 60)) << kit.CurrentZone();
    EXPECT_EQ(Credits(), nullptr);
    LevelManager* levels = kit.Levels();
    ASSERT_NE(levels, nullptr);
    levels->LoadSaveSlots();
    ASSERT_FALSE(levels->saveSlots.empty());
    EXPECT_EQ(levels->saveSlots[0].highestLevel, "FINISHED");
    EXPECT_TRUE(levels->saveSlots[0].HasSeenCutscene(kFinaleCutscene));
  }

  GameKit kit;
  std::shared_ptr<FinaleAchievements> achievements;
};

TEST_F(KitCarnivalFinale, PlayedThroughItsShotsRunInOrderThenTheLastShotAndTheCredits) {
  ASSERT_TRUE(EndTheBrain());
  std::vector<std::string> shots;
  // Whoever a shot shows plays a clip of our data, and a made actor wears its model.
  std::vector<std::string> bare;
  std::vector<bool> headScrolling;
  const auto record = [&] {
    const std::string name = CameraName();
    if (!shots.empty() && shots.back() == name) return;
    shots.push_back(name);
    VexmoJustDessertsCutscene* scene = Running();
    if (scene == nullptr) return;
    // The head's face scrolls as it starts to die and has wound down by the next shot.
    if (auto* head = dynamic_cast<GatorNode*>(kit.FindCritter("vexmobotHead_KJD"))) {
      if (name == "camera_v_01") headScrolling.push_back(head->IsUVScrolling());
      if (name == "camera_v_02") headScrolling.push_back(head->IsUVScrolling());
    }
    for (int32_t actor = VexmoJustDessertsCutscene::kActorHero; actor < VexmoJustDessertsCutscene::kActorCount;
         ++actor) {
      auto* node = dynamic_cast<GatorNode*>(scene->ActorNode(actor));
      if (node == nullptr || (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0) continue;
      // The brain stands still until its death in the second shot.
      if (actor == VexmoJustDessertsCutscene::kActorMainBrain && name == "camera_ik_01") continue;
      if (!node->GetAnimation() || (actor >= VexmoJustDessertsCutscene::kFirstMadeActor && !node->GetModel())) {
        bare.push_back(name + " actor " + std::to_string(actor));
      }
    }
  };
  // 27 shots of 1.5 to 2 s and the last of 10.5 s.
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        record();
        return Running() == nullptr;
      },
      60 * 90));
  record();
  std::vector<std::string> expected = {"camera_ik_01", "camera_ik_02", "camera_v_01", "camera_v_02",
                                       "camera_v_03",  "camera_v_04"};
  for (int n = 1; n <= 22; ++n) expected.push_back("camera_kjd_0" + std::to_string(n));
  expected.emplace_back("camera_kjd_023");
  EXPECT_EQ(shots, expected);
  EXPECT_EQ(bare, std::vector<std::string>{});
  EXPECT_EQ(headScrolling, (std::vector<bool>{true, false}));
  ExpectTheWinRecordedAndTheCreditsRolling();
  GameCam* last = kit.FindCamera("camera_KJD_023");
  ASSERT_NE(last, nullptr);
  EXPECT_NE(dynamic_cast<KJDFinalCamera*>(last->GetScript()), nullptr);
  // Its path run, the last shot's script goes.
  ASSERT_TRUE(kit.StepUntil([&] { return dynamic_cast<KJDFinalCamera*>(last->GetScript()) == nullptr; }, 60 * 5));
  ExpectTheGameBackInTheShopFinished();
}

TEST_F(KitCarnivalFinale, SkippedItStillRecordsTheWinAndRollsTheCredits) {
  ASSERT_NE(kit.CurrentSaveSlot(), nullptr);
  kit.CurrentSaveSlot()->MarkCutsceneSeen(kFinaleCutscene);
  ASSERT_TRUE(EndTheBrain());
  ASSERT_TRUE(Running()->skippable);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_v_01"; }, 60 * 5));
  // The song was still playing: the skip stops it.
  ASSERT_TRUE(GetCutsceneMusicStreamer()->IsActive());
  Tap(platform::VK_SPACE);
  EXPECT_EQ(Running(), nullptr);
  EXPECT_NE(CameraName(), "camera_kjd_023");
  EXPECT_FALSE(GetCutsceneMusicStreamer()->IsActive());
  ExpectTheWinRecordedAndTheCreditsRolling();
  ExpectTheGameBackInTheShopFinished();
}

}  // namespace
