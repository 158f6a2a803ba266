// A decal drawn on the OpenGL device and read back: its texture at its opacity, fading on
// the game clock. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "RenderGlTestSupport.h"
#include "render/assets/TextureCache.h"
#include "render/effects/Decal.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {

class DecalGl : public RenderGlEngineTest {
 protected:
  void TearDown() override {
    if (decal_ != nullptr) decal_->DeleteNow();
    texture_ = TextureHandle();
    RenderGlEngineTest::TearDown();
  }

  // The decal over a black target, filling the middle half of it.
  std::vector<GlPixel> Draw() {
    BeginTargetFrame();
    Context().Clear(0xFF000000u, true, false, false);
    Context().viewMatrix = Matrix4();
    Context().projectionMatrix = Matrix4();
    Matrix4 world;
    world.m[0][0] = 1.0f;
    world.m[1][1] = 1.0f;
    decal_->Render(world);
    std::vector<GlPixel> pixels = ReadTarget();
    renderer_->EndFrame();
    return pixels;
  }

  TextureHandle texture_;
  Decal* decal_ = nullptr;
};

TEST_F(DecalGl, TheTextureShowsAtTheDecalsOpacityAndFades) {
  if (!OpenWithEngine(32)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  const std::uint8_t green[] = {0, 255, 0, 255};
  texture_ = cache_->CreateCustomTexture(green, 1, 1, platform::GpuFormat::R8G8B8A8_Unorm);
  ASSERT_TRUE(texture_);
  decal_ = new Decal(texture_, 1.0f, 0.8f);

  std::vector<GlPixel> pixels = Draw();
  ASSERT_EQ(pixels.size(), 32u * 32u);
  const auto at = [&pixels](int x, int y) { return pixels[static_cast<std::size_t>(y) * 32 + x]; };
  // Green at 204 / 255 over black inside the square; the outside untouched.
  EXPECT_NEAR(at(16, 16).g, 204.0f, 3.0f) << at(16, 16);
  EXPECT_LT(at(16, 16).r, 4.0f);
  EXPECT_NEAR(at(10, 22).g, 204.0f, 3.0f) << at(10, 22);
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{29, 16}, std::pair{16, 29}}) {
    EXPECT_LT(at(x, y).g, 4.0f) << x << "," << y << " is " << at(x, y);
  }

  // Half its life gone: half the alpha (102).
  engine_->GetInputManager()->step = 0.5f;
  decal_->LateUpdate();
  pixels = Draw();
  EXPECT_NEAR(at(16, 16).g, 102.0f, 3.0f) << at(16, 16);
}

}  // namespace
