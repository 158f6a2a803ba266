// Vexmo's head in the courtyard's meeting, drawn on the OpenGL device offscreen at 16:9 and
// 4:3 and read back: nothing of it while it waits, the glowing billboard at 0.4 of its
// opacity halfway through its fade and at 0.8 at its end, the frame round it unchanged.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/KitGlSupport.h"
#include "levels/frenchquarter/courtyard/TaddoMeetsVexmoCutscene.h"
#include "levels/frenchquarter/courtyard/VexmoEnter.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "scene/ScriptManager.h"

namespace {

constexpr KitWindow kVexmoWindows[] = {{"16:9", 320, 180}, {"4:3", 320, 240}};

class KitFrenchQuarterVexmoGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // A still frame through a camera of the test at `eye` looking at `at`; the cutscene's own
  // camera takes the view back at its next step.
  GlImage Shot(const Vector3& eye, const Vector3& at, GameCam*& camera) {
    const std::string before = GetCameraManager()->GetCurrentName();
    // placed by hand: this tests the head's drawing alone
    GlImage image = ShotThrough(kit_, *renderer_, camera, "vexmoglcam" + std::to_string(++shots_), eye, at);
    GetCameraManager()->SetCurrentCamera(before, 0.0f);
    return image;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitFrenchQuarterVexmoGl, TheHeadFadesInAsAGlowingBillboard) {
  for (const KitWindow& window : kVexmoWindows) {
    SCOPED_TRACE(window.name);
    kit_.Shutdown();
    if (!StartShopOnScreen(kit_, renderer_, InWindow(folder_, window.width, window.height))) {
      GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    }
    // Loaded straight and the meeting started by hand: this reads the head's picture alone.
    ASSERT_TRUE(kit_.LoadLevel("frenchQuarter", "courtyard")) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    auto* meeting = dynamic_cast<TaddoMeetsVexmoCutscene*>(
        ScriptManager::Instance().CreateScript("TaddoMeetsVexmoCutscene", nullptr));
    ASSERT_NE(meeting, nullptr);
    TorvaSceneNode* head = meeting->vexmoHead.Get();
    ASSERT_NE(head, nullptr);
    const Vector3 at = head->GetWorldPosition();
    const Vector3 eye = at + Vector3(2.0f, 0.3f, 0.0f);

    // Hidden while it waits.
    ASSERT_TRUE(kit_.Step(8 * 60));
    ASSERT_TRUE(head->TestFlags(TorvaSceneNode::kFlagHidden));
    GameCam* camera = nullptr;
    const GlImage hidden = Shot(eye, at, camera);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ProjectToScene(*camera, *renderer_, at, x, y));
    ASSERT_TRUE(x >= 0 && y >= 0 && x < hidden.width && y < hidden.height);

    // Shown at nine seconds; 1.5 s later it is at 0.4, 1.5 s after that at 0.8.
    ASSERT_TRUE(kit_.StepUntil([&] { return !head->TestFlags(TorvaSceneNode::kFlagHidden); }, 3 * 60));
    ASSERT_TRUE(kit_.Step(90));
    EXPECT_NEAR(static_cast<float>(head->GetParamInt(0)), 0.4f * 255.5f, 8.0f);
    const GlImage faint = Shot(eye, at, camera);
    ASSERT_TRUE(kit_.Step(100));
    EXPECT_EQ(head->GetParamInt(0), static_cast<uint32_t>(0.8f * 255.5f));
    const GlImage full = Shot(eye, at, camera);

    const int half = std::max(2, window.height / 60);
    const float faintChange = DifferenceAround(hidden, faint, x, y, half);
    const float fullChange = DifferenceAround(hidden, full, x, y, half);
    EXPECT_GT(faintChange, 500.0f) << "nothing of the head at 0.4";
    EXPECT_GT(fullChange, 500.0f) << "nothing of the head at 0.8";
    // Away from the head the frame stays as it was.
    EXPECT_LT(DifferenceAround(hidden, faint, x / 4, y / 4, half), faintChange * 0.2f + 1.0f);
    EXPECT_LT(DifferenceAround(hidden, full, x / 4, y / 4, half), fullChange * 0.2f + 1.0f);
  }
}

}  // namespace
