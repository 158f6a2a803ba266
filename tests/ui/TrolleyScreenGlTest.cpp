// The trolley map drawn on the OpenGL device offscreen and read back from the scene
// target, with our data's map file and textures: the map picture centred vertically,
// the cursor at the stop where the hero boarded, and the stops' markers fading in only
// while selected. Skips where no OpenGL 4.5 context can be made.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "UiGlSupport.h"
#include "UiTestSupport.h"
#include "core/LevelManager.h"
#include "foundation/TextData.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderTarget.h"
#include "shared/TrolleyRegistry.h"
#include "ui/TrolleyScreen.h"

namespace {

class TrolleyScreenGl : public ui_gl_test::UiGlFixture<ui_test::UiFixture> {
 protected:
  void SetUp() override {
    UiGlFixture::SetUp();
    if (renderer_ == nullptr) return;
    levels_ = LevelManager::Create();
    levels_->currentLevel = std::make_unique<CurrentLevel>();
    levels_->currentLevel->levelPath = "game:\\levels\\frenchQuarter";
    levels_->currentLevel->areaName = "courtyard";
    MakeHud();
  }

  void TearDown() override {
    // The screen holds its textures: it goes before the device.
    TrolleyRegistry::Get().ClearStops();
    TrolleyRegistry::Get().LoadMapStops(*TextData::CreateEmpty());
    hud.reset();
    if (levels_ != nullptr) LevelManager::Destroy();
    UiGlFixture::TearDown();
  }

  // One frame of the HUD's drawing with the screen in its place, read back.
  GlImage Draw() {
    renderer_->BeginFrame(true);
    hud->Render();
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  LevelManager* levels_ = nullptr;
};

TEST_F(TrolleyScreenGl, TheMapShowsTheCursorAtTheBoardingStopAndFadesInOnlyItsMarker) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  TrolleyRegistry& registry = TrolleyRegistry::Get();
  // Our data's map: the courtyard at (420, 200), the market street at (1560, 130) on a
  // 2048 x 360 picture.
  registry.LoadMapStops();
  ASSERT_EQ(registry.GetMapStops().size(), 2u);
  registry.AddStop("courtyard", "game:\\levels\\frenchQuarter", "courtyard", "trolley");
  registry.AddStop("marketstreet", "game:\\levels\\frenchQuarter", "marketstreet", "trolley_market");
  registry.OpenMapScreen();
  auto* screen = dynamic_cast<TrolleyScreen*>(registry.GetOpenScreen());
  ASSERT_NE(screen, nullptr);
  // Half a second of interface time: the selected marker is half faded in.
  for (int i = 0; i < 30; ++i) Frame(1.0f / 60.0f, 0.0f);
  ASSERT_NEAR(screen->GetItems()[0].alpha, 0.5f, 1e-4f);
  ASSERT_EQ(screen->GetItems()[1].alpha, 0.0f);
  EXPECT_EQ(screen->GetMapX(), 0.0f);
  EXPECT_EQ(screen->GetMapTop(), 360.0f);

  const GlImage image = Draw();
  ASSERT_GT(image.width, 0);
  const auto near = [](const GlPixel& p, float r, float g, float b, float tolerance) {
    return std::abs(p.r - r) < tolerance && std::abs(p.g - g) < tolerance && std::abs(p.b - b) < tolerance;
  };
  // Above and below the picture the screen is cleared to black; on it, a brick block and
  // the river.
  for (const float y : {100.0f, 1000.0f}) {
    const GlPixel p = At(image, 960.0f, y);
    EXPECT_LT(p.r + p.g + p.b, 10.0f) << "cleared at y " << y << ": " << p;
  }
  EXPECT_TRUE(near(At(image, 200.0f, 360.0f + 100.0f), 150.0f, 70.0f, 50.0f, 12.0f)) << At(image, 200.0f, 460.0f);
  EXPECT_TRUE(near(At(image, 1000.0f, 360.0f + 320.0f), 40.0f, 80.0f, 150.0f, 12.0f)) << At(image, 1000.0f, 680.0f);

  // The cursor, yellow, stands below and left of the courtyard's point.
  const float cursorX = 420.0f - 80.0f;
  const float cursorY = 360.0f + 200.0f + 40.0f;
  EXPECT_TRUE(near(At(image, cursorX + 32.0f, cursorY + 40.0f), 240.0f, 210.0f, 60.0f, 12.0f))
      << At(image, cursorX + 32.0f, cursorY + 40.0f);

  // The courtyard's marker centre: its white half over the street; the market street's,
  // not selected, shows only the street.
  EXPECT_TRUE(near(At(image, 420.0f, 360.0f + 200.0f), 225.0f, 215.0f, 190.0f, 14.0f)) << At(image, 420.0f, 560.0f);
  EXPECT_TRUE(near(At(image, 1560.0f, 360.0f + 130.0f), 200.0f, 180.0f, 130.0f, 12.0f)) << At(image, 1560.0f, 490.0f);
}

}  // namespace
