// A lightning flash drawn on the OpenGL device into the scene target and read back: a point
// of the 640 x 480 screen lands at the same place on displays of different sizes. Skipped
// where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "RenderGlTestSupport.h"
#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "render/assets/TextureCache.h"
#include "render/effects/TorvaLightningFlash.h"
#include "scene/EngineServices.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {

class LightningGl : public RenderGlTest {
 protected:
  void SetUp() override {
    RenderGlTest::SetUp();
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data_.Path() + "/");
  }
  void TearDown() override {
    Close();
    GetFileSystem().SetDataRoot(previousRoot_);
    RenderGlTest::TearDown();
  }

  bool OpenDisplay(int width, int height) {
    if (!OpenRenderer(2, width, height)) return false;
    EngineServices::Install(nullptr);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    engine_ = TorvaEngine::Create("", false);
    EXPECT_NE(engine_, nullptr);
    cache_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    return engine_ != nullptr;
  }
  void Close() {
    cache_.reset();
    if (engine_ != nullptr) TorvaEngine::Destroy();
    engine_ = nullptr;
    if (renderer_ != nullptr) renderer_->GetContext()->ClearTextureSlots();
    renderer_.reset();
  }

  // The brightness-weighted centre of the flash in the scene target, as fractions of its size.
  std::array<float, 2> FlashCentre(const GlImage& image) {
    double sum = 0.0, sx = 0.0, sy = 0.0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const double v = image.At(x, y).r;
        sum += v;
        sx += v * (x + 0.5);
        sy += v * (y + 0.5);
      }
    }
    if (sum <= 0.0) return {-1.0f, -1.0f};
    return {static_cast<float>(sx / sum / image.width), static_cast<float>(sy / sum / image.height)};
  }

  FileTestFolder data_;
  std::string previousRoot_;
  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<TextureCache> cache_;
};

TEST_F(LightningGl, APointOfTheScreenLandsInPlaceAtTwoDisplaySizes) {
  for (const auto& [w, h] : {std::array{320, 180}, std::array{200, 200}}) {
    SCOPED_TRACE(w);
    if (!OpenDisplay(w, h)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
    engine_->GetInputManager()->gameTime = 10.0;
    TorvaLightningFlash flash(0xFFFFFFFFu, 1.0f, 1.0f);
    // A quarter of the way in, and small: a twentieth of the way to full.
    flash.SetScreenPosition(160.0f, 120.0f);
    engine_->GetInputManager()->gameTime = 10.05;
    flash.LateUpdate();

    renderer_->BeginFrame(true);
    flash.Render(Matrix4());
    const GlImage image = ReadTexture(renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    ASSERT_GT(image.width, 0);

    const std::array<float, 2> centre = FlashCentre(image);
    EXPECT_NEAR(centre[0], 0.25f, 0.02f) << image.width << " x " << image.height;
    EXPECT_NEAR(centre[1], 0.25f, 0.02f) << image.width << " x " << image.height;
    // Lit at its centre, dark far from it.
    EXPECT_GT(image.At(image.width / 4, image.height / 4).r, 8.0f);
    EXPECT_LT(image.At(image.width * 3 / 4, image.height * 3 / 4).r, 1.0f);
    Close();
  }
}

}  // namespace
