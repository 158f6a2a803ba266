// The manor's front porch from our data in a new game, with the real hero by pad: the
// manor's chapter starts on the porch with the arrival scene, watched or skipped by pad A
// (without a jump); then by pad towards the hound, who growls, catches, chews and throws him
// back onto the porch.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KitCarnivalWalk.h"
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "levels/manorhouse/frontporch/ChicoryMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace {

class KitManorPorch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
  }
  void TearDown() override { kit.Shutdown(); }

  // The manor's chapter, which starts on the porch.
  void StartTheChapter(bool seen) {
    // started by hand: the chapter book's manor entry; nothing in play leads to the manor yet
    kit.Levels()->StartChapter("game:\\levels\\manorhouse", "frontporch", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    if (seen) kit.CurrentSaveSlot()->MarkCutsceneSeen("TaddoArrivalFrontPorchCutscene");  // by hand: a save that has seen the scene
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "frontporch" && Hero() != nullptr; }, 1200))
        << kit.Error();
  }
  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  CutsceneDriver* Scene() const {
    Taddo* hero = Hero();
    auto* actor = hero != nullptr ? dynamic_cast<CutsceneAnimationScript*>(hero->GetScript()) : nullptr;
    return actor != nullptr ? actor->GetDriver() : nullptr;
  }
  std::string SceneClass() const {
    CutsceneDriver* scene = Scene();
    return scene != nullptr ? scene->GetClassName() : "";
  }
  static std::string CameraName() {
    CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : "";
  }
  ChicoryMain* Chicory() const {
    Critter* node = kit.FindCritter("chicory");
    return node != nullptr ? dynamic_cast<ChicoryMain*>(node->GetScript()) : nullptr;
  }
  void Press(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit.Pad(0, state);
    ASSERT_TRUE(kit.Step());
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.Step());
  }
  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 60 * 30) {
    return kitcarnival::WalkThrough(kit, *Hero(), points, limit, done);
  }
  bool InControl() const {
    Taddo* hero = Hero();
    return hero != nullptr && Scene() == nullptr && hero->controlEnabled && hero->onGround;
  }

  GameKit kit;
};

TEST_F(KitManorPorch, TheChapterStartsOnThePorchWithTheArrivalSceneWatchedToItsEnd) {
  ASSERT_NO_FATAL_FAILURE(StartTheChapter(false));
  ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "taddoarrivalfrontporchcutscene"; }, 600)) << CameraName();
  std::vector<std::string> shots;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const std::string shot = CameraName();
        if (shot.rfind("camera_", 0) == 0 && (shots.empty() || shots.back() != shot)) shots.push_back(shot);
        return InControl();
      },
      60 * 20));
  // The last shot hands over to the hero's camera in the same frame.
  EXPECT_EQ(shots, (std::vector<std::string>{"camera_01", "camera_01b"}));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 60 * 3)) << CameraName();
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 2.4f, 0.05f);
  ASSERT_NE(Chicory(), nullptr);
  EXPECT_EQ(Chicory()->state, ChicoryMain::kStateAwake);
}

TEST_F(KitManorPorch, ASeenArrivalIsSkippedByPadAWithoutAJump) {
  ASSERT_NO_FATAL_FAILURE(StartTheChapter(true));
  ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "taddoarrivalfrontporchcutscene"; }, 600)) << CameraName();
  ASSERT_TRUE(kit.Step(10));
  Press(1u << TaddoMain::kPadJump);
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 2));
  EXPECT_EQ(CameraName(), "taddocam");
  // No jump came of the skip's press.
  for (int frame = 0; frame < 30; ++frame) {
    ASSERT_TRUE(kit.Step());
    EXPECT_TRUE(Hero()->onGround) << frame;
  }
}

TEST_F(KitManorPorch, WalkingUpToTheHoundShesCaughtChewedAndThrownBackOntoThePorch) {
  ASSERT_NO_FATAL_FAILURE(StartTheChapter(true));
  ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "taddoarrivalfrontporchcutscene"; }, 600));
  Press(1u << TaddoMain::kPadJump);
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 2));
  ChicoryMain* chicory = Chicory();
  ASSERT_NE(chicory, nullptr);
  bool growled = false;
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -1.0f)},
                          [&] {
                            growled = growled || !chicory->growlArmed;
                            return chicory->state == ChicoryMain::kStateChewing;
                          }))
      << Hero()->GetWorldPosition().z;
  kit.Pad(0, platform::GamePadState{});
  EXPECT_TRUE(growled);
  EXPECT_EQ(CameraName(), "camera_taddocaught");
  EXPECT_NE(dynamic_cast<TaddoGettingChewed*>(Hero()->GetScript()), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && dynamic_cast<TaddoGettingChewed*>(Hero()->GetScript()) == nullptr; },
                            60 * 10));
  EXPECT_EQ(chicory->biteCount, 1);
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 1.4f, 0.1f);
  EXPECT_EQ(CameraName(), "taddocam");
}

}  // namespace
