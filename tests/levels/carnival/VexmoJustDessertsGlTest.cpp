// The closing cutscene's fade drawn on the OpenGL device offscreen over a white
// screen: clear until it starts, half dark 1.5 s into its 3 s, black at the end of
// them, and gone with the cutscene. Skips where no OpenGL 4.5 context can be made.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "core/CutsceneMusic.h"
#include "levels/carnival/insidevexmobot/VexmoJustDessertsCutscene.h"
#include "objects/CameraManager.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/BuiltInShaders.h"
#include "scene/ScriptManager.h"
#include "ui/FadeToBlack.h"
#include "ui/FrontEndMenu.h"
#include "ui/UiGlSupport.h"
#include "ui/UiTestSupport.h"

namespace {

class VexmoJustDessertsGl : public ui_gl_test::UiGlFixture<ui_test::UiFixture> {
 protected:
  VexmoJustDessertsGl() {
    sceneWidth_ = 480;
    sceneHeight_ = 270;
  }

  void SetUp() override {
    UiGlFixture::SetUp();
    CreateCameraManager();
    CreateCutsceneMusicStreamer();
  }

  void TearDown() override {
    DestroyCutsceneMusicStreamer();
    DestroyCameraManager();
    UiGlFixture::TearDown();
  }

  // One frame of a white screen with the node drawn over it, read back.
  GlImage DrawOverWhite(TorvaSceneNode& node) {
    renderer_->BeginFrame(true);
    RenderContext& context = *renderer_->GetContext();
    context.SelectTechnique(kTechniqueOrthographic);
    context.SelectBasicPixelShader();
    const bool depthTest = context.SetDepthTest(false);
    DrawScreenRectangle(0.0f, 0.0f, 1920.0f, 1080.0f, 0xFFFFFFFFu);
    node.Render(Matrix4());
    context.SetDepthTest(depthTest);
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  // Grey of that level at the corners and the middle.
  void ExpectGrey(const GlImage& image, float level) {
    ASSERT_GT(image.width, 0);
    for (const auto& [x, y] : {std::pair{10.0f, 10.0f}, {960.0f, 540.0f}, {1900.0f, 1070.0f}}) {
      const GlPixel p = At(image, x, y);
      EXPECT_NEAR(p.r, level, 4.0f) << x << "," << y;
      EXPECT_NEAR(p.g, level, 4.0f) << x << "," << y;
      EXPECT_NEAR(p.b, level, 4.0f) << x << "," << y;
    }
  }
};

TEST_F(VexmoJustDessertsGl, TheClosingFadeIsHalfDarkHalfWayThroughItsThreeSeconds) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  auto* scene = dynamic_cast<VexmoJustDessertsCutscene*>(
      ScriptManager::Instance().CreateScript("VexmoJustDessertsCutscene", nullptr));
  ASSERT_NE(scene, nullptr);
  while (scene->step < VexmoJustDessertsCutscene::kStepCount - 1) {
    scene->OnStepAnimationFinished(VexmoJustDessertsCutscene::kActorCamera);
  }
  FadeToBlack* fade = scene->GetFade();
  ASSERT_NE(fade, nullptr);
  constexpr float kFrame = 1.0f / 30.0f;
  for (int i = 0; i < 30; ++i) Frame(kFrame, kFrame, fade);
  ExpectGrey(DrawOverWhite(*fade), 255.0f);

  // The 7-s mark of the last step; 1.5 s on the screen is half dark.
  scene->OnTimer(VexmoJustDessertsCutscene::kTimerFadeOut);
  for (int i = 0; i < 45; ++i) Frame(kFrame, kFrame, fade);
  ExpectGrey(DrawOverWhite(*fade), 128.0f);
  for (int i = 0; i < 50; ++i) Frame(kFrame, kFrame, fade);
  ExpectGrey(DrawOverWhite(*fade), 0.0f);

  scene->OnStepAnimationFinished(VexmoJustDessertsCutscene::kActorCamera);
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_EQ(scene->GetFade(), nullptr);
}

}  // namespace
