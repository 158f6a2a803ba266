// A dialogue hint met through the kit in the hero's yard: walking into the region cuts to
// its camera and holds him thinking aloud, and the view comes back to him when his line
// ends, whether its end is reported or, for a line that never plays, when it must be over.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KitHeroYard.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "player/TaddoThinkAloud.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/WaveAsset.h"

namespace {

// Clear running lane north of the start, short of the music region.
const Vector3 kApproach{5.0f, 0.0f, 11.0f};
const Vector3 kHintRegion{5.0f, 0.5f, 15.0f};

class KitThinkAloud : public hero_yard::KitHeroYard {
 protected:
  // A hint region ahead of him on the lane, with the camera "hintcam" beside it.
  void AddHint(const std::string& cue) {
    CameraManager* cameras = GetCameraManager();
    ASSERT_NE(cameras, nullptr);
    if (cameras->FindCamera("hintcam") == nullptr) {
      auto* camera = new GameCam();
      camera->SetPosition(Vector3(9.0f, 2.0f, 15.0f));
      TorvaEngine::Instance()->GetSceneManager()->AddNode(camera, 0);
      ASSERT_TRUE(cameras->AddCamera("hintcam", camera));
    }
    const std::unique_ptr<TextData> section = TextData::CreateFromText(
        FormatString("type = cube; Location = %g %g %g; Scale = 2 2 2; Rotation = 0 0 0 1; dialogue = %s; "
                     "camera = hintcam;",
                     kHintRegion.x, kHintRegion.y, kHintRegion.z, cue.c_str()),
        "hint");
    ASSERT_NE(TorvaEngine::Instance()->GetRegionManager()->CreateRegion("hint_" + cue, "Dialogue", section.get()),
              nullptr);
  }

  // Runs him north into the region; true once he stands thinking aloud.
  bool WalkIntoHint() {
    Place(kApproach);
    if (HasFailure()) return false;
    kit_.Pad(0, StickToward(0.0f, 1.0f));
    const bool held = kit_.StepUntil([&] { return dynamic_cast<TaddoThinkAloud*>(hero_->GetScript()) != nullptr; }, 240);
    kit_.Pad(0, platform::GamePadState{});
    return held;
  }

  std::string CurrentCamera() const {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? cameras->GetCurrentName() : std::string();
  }
};

TEST_F(KitThinkAloud, HisLineEndingCutsBackToHim) {
  SoundManager* sounds = SoundManager::Instance();
  ASSERT_NE(sounds, nullptr);
  // A shared sound of the game's data stands in for a line.
  const std::string cue = "game:\\sounds\\jump.wav";
  const AssetHandle<WaveAsset> wave = sounds->Get(cue);
  ASSERT_TRUE(wave);
  AddHint(cue);
  const std::string playerCamera = CurrentCamera();
  ASSERT_TRUE(WalkIntoHint());
  EXPECT_EQ(CurrentCamera(), "hintcam");
  EXPECT_FALSE(hero_->controlEnabled);
  // He stands: the stick does nothing while he thinks aloud.
  kit_.Pad(0, StickToward(0.0f, 1.0f));
  const Vector3 at = hero_->GetWorldPosition();
  ASSERT_TRUE(kit_.Step(6));
  EXPECT_NEAR(hero_->GetWorldPosition().x, at.x, 1e-4f);
  EXPECT_NEAR(hero_->GetWorldPosition().z, at.z, 1e-4f);
  kit_.Pad(0, platform::GamePadState{});
  // Nothing he said lately holds the line back: it plays at once and its own end releases
  // him, well before the region's hold of its length and half a second would.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->GetScript() == main_; },
                             static_cast<int>((wave->duration + 0.3f) * 60.0f)));
  EXPECT_EQ(CurrentCamera(), playerCamera);
  EXPECT_TRUE(hero_->controlEnabled);
}

TEST_F(KitThinkAloud, ALineThatNeverEndsIsCutShortWhenItMustBeOver) {
  AddHint("no_such_line");
  const std::string playerCamera = CurrentCamera();
  ASSERT_TRUE(WalkIntoHint());
  EXPECT_EQ(CurrentCamera(), "hintcam");
  // A line of unknown length is held 5 s.
  ASSERT_TRUE(kit_.Step(4 * 60 + 45));
  EXPECT_NE(dynamic_cast<TaddoThinkAloud*>(hero_->GetScript()), nullptr);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->GetScript() == main_; }, 30));
  EXPECT_EQ(CurrentCamera(), playerCamera);
  EXPECT_TRUE(hero_->controlEnabled);
}

}  // namespace
