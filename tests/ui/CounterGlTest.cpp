// The health counter drawn on the OpenGL device offscreen and read back from the scene
// target: the bags stand where the layout puts them. Skips where no OpenGL 4.5 context
// can be made.

#include <gtest/gtest.h>

#include <memory>

#include "CounterTestSupport.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderTarget.h"
#include "ui/HealthUI.h"

namespace {

using counter_test::CounterFixture;

class CounterGl : public CounterFixture {
 protected:
  void SetUp() override {
    CounterFixture::SetUp();
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::OpenGL);
    SetDisplayModeRequest(kDisplayModeWindowed, 2, 0, 0, 480, 270);
    renderer_ = std::make_unique<TorvaRenderer>();
    if (!renderer_->IsCreated()) {
      skipReason_ = renderer_->GetCreationError();
      renderer_.reset();
      return;
    }
    // The bags' textures are not in our data: they draw with the white default texture.
    textures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
  }

  void TearDown() override {
    textures_.reset();
    renderer_.reset();
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    CounterFixture::TearDown();
  }

  // One frame with only the widget drawn, as the HUD layer draws it, read back.
  GlImage Draw(UINode& widget) {
    renderer_->BeginFrame(true);
    Matrix4 local;
    widget.GetLocalMatrix(local);
    widget.Render(local);
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  OffscreenGl gl_;
  std::unique_ptr<TorvaRenderer> renderer_;
  std::unique_ptr<TextureCache> textures_;
  std::string skipReason_;
};

TEST_F(CounterGl, NoHealthShowsTheBigEmptyBagThenTheSmallOnesInARow) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  auto* health = Widget<HealthUI>("health");
  health->maxHealth = 16;
  Send("health", 25, 0);
  // Flown on and at rest.
  for (int i = 0; i < 30; ++i) Frame(0.1f);
  ASSERT_EQ(*health->GetPosition(), Vector3());

  const GlImage image = Draw(*health);
  ASSERT_GT(image.width, 0);
  const UiLayout layout = GetUiLayout();
  const float scale = static_cast<float>(image.width) / layout.width;
  const auto pixel = [&](float x, float y) {
    return image.At(static_cast<int>(x * scale), static_cast<int>(y * scale));
  };
  const float left = layout.safeLeft + 20.0f;
  const float centreY = layout.safeTop + 84.0f;
  // Big bag 62 wide, then three small ones 42 wide, each a unit over the last.
  const float centres[4] = {left + 31.0f, left + 61.0f + 21.0f, left + 102.0f + 21.0f, left + 143.0f + 21.0f};
  for (float x : centres) {
    const GlPixel p = pixel(x, centreY);
    EXPECT_GT(p.r + p.g + p.b, 600.0f) << "a bag at " << x << ": " << p;
    const GlPixel top = pixel(x, centreY - 60.0f);
    EXPECT_GT(top.r + top.g + top.b, 600.0f) << "128 high at " << x << ": " << top;
  }
  for (const auto& [x, y] : {std::pair{left + 185.0f + 12.0f, centreY}, std::pair{left + 31.0f, centreY - 80.0f},
                             std::pair{left + 31.0f, centreY + 80.0f}, std::pair{left - 12.0f, centreY}}) {
    const GlPixel p = pixel(x, y);
    EXPECT_LT(p.r + p.g + p.b, 30.0f) << "nothing at " << x << ", " << y << ": " << p;
  }
}

}  // namespace
