// The bumper car's speedometer drawn on the OpenGL device offscreen with our data's dial and
// needle, read back from the scene target: at rest the needle points right of the dial's
// centre, at full scale (and beyond) a little past pointing left. Skips where no OpenGL 4.5
// context can be made.

#include <gtest/gtest.h>

#include <functional>

#include "levels/carnival/bumpoff/BumperCarHud.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/BuiltInShaders.h"
#include "ui/UiGlSupport.h"
#include "ui/UiTestSupport.h"

namespace {

bool SpeedometerNeedleRed(const GlPixel& p) { return p.r > 150.0f && p.g < 80.0f && p.b < 80.0f; }
bool SpeedometerRim(const GlPixel& p) { return p.r > 150.0f && p.g > 150.0f && p.b > 140.0f; }

class BumperCarHudGl : public ui_gl_test::UiGlFixture<ui_test::UiFixture> {
 protected:
  BumperCarHudGl() {
    sceneWidth_ = 960;
    sceneHeight_ = 540;
  }

  GlImage Draw(BumperCarHud& hud) {
    hud.LateUpdate();
    renderer_->BeginFrame(true);
    RenderContext* context = renderer_->GetContext();
    context->Clear(0, true, true, true);
    context->SelectTechnique(kTechniqueOrthographic);
    context->SelectBasicPixelShader();
    const bool depth = context->SetDepthTest(false);
    hud.Render(Matrix4());
    context->SetDepthTest(depth);
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  // Pixels passing the test inside a box of the 1920 x 1080 layout.
  static int Count(const GlImage& image, float left, float top, float right, float bottom,
                   const std::function<bool(const GlPixel&)>& test) {
    const float scale = static_cast<float>(image.width) / 1920.0f;
    int count = 0;
    for (int y = static_cast<int>(top * scale); y < static_cast<int>(bottom * scale); ++y) {
      for (int x = static_cast<int>(left * scale); x < static_cast<int>(right * scale); ++x) {
        if (test(image.At(x, y))) ++count;
      }
    }
    return count;
  }
};

TEST_F(BumperCarHudGl, TheNeedleRestsRightAndStopsPastLeftAtFullScale) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  auto* hud = new BumperCarHud();
  engine->GetSceneManager()->AddNode(hud, 0);
  hud->fullScaleSpeed = 8.5f;
  // The dial, 96 wide (128 scaled 0.75), centred on (1500, 843).
  const float left = 1452.0f;
  const float right = 1548.0f;
  const float top = 795.0f;
  const float bottom = 891.0f;

  hud->speed = 0.0f;
  const GlImage rest = Draw(*hud);
  ASSERT_GT(rest.width, 0);
  EXPECT_GT(Count(rest, left, top, right, bottom, SpeedometerRim), 40) << "the dial's rim";
  EXPECT_EQ(Count(rest, 0.0f, 0.0f, 1400.0f, 1080.0f, SpeedometerRim), 0) << "nothing outside it";
  const int restRight = Count(rest, 1506.0f, top, right, bottom, SpeedometerNeedleRed);
  EXPECT_GT(restRight, 10);
  EXPECT_EQ(Count(rest, left, top, 1494.0f, bottom, SpeedometerNeedleRed), 0);

  for (float speed : {8.5f, 30.0f}) {
    hud->speed = speed;
    const GlImage full = Draw(*hud);
    const int fullLeft = Count(full, left, top, 1494.0f, bottom, SpeedometerNeedleRed);
    EXPECT_GT(fullLeft, 10) << speed;
    EXPECT_EQ(Count(full, 1506.0f, top, right, bottom, SpeedometerNeedleRed), 0) << speed;
    EXPECT_NEAR(fullLeft, restRight, restRight / 4 + 2) << "the same needle, turned";
  }
}

}  // namespace
