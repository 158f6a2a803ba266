// The front end drawn on the OpenGL device offscreen with our data's textures and fonts,
// read back from the scene target: a menu line with the swinging navigation arrows, a
// saved-games row with its picture, names and date, and the black fade at half. Skips
// where no OpenGL 4.5 context can be made.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "UiGlSupport.h"
#include "UiTestSupport.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/BitmapFont.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/BuiltInShaders.h"
#include "ui/FadeToBlack.h"
#include "ui/FrontEndMenu.h"
#include "ui/SavedGamesScreen.h"

namespace {

class FrontEndGl : public ui_gl_test::UiGlFixture<ui_test::UiFixture> {
 protected:
  void TearDown() override {
    if (levels_ != nullptr) LevelManager::Destroy();
    UiGlFixture::TearDown();
  }

  // One frame with only the node drawn, over a full-screen rectangle of the colour when
  // one is given, as the interface layer draws it; read back.
  GlImage Draw(TorvaSceneNode& node, uint32_t behind = 0) {
    renderer_->BeginFrame(true);
    RenderContext& context = *renderer_->GetContext();
    context.SelectTechnique(kTechniqueOrthographic);
    context.SelectBasicPixelShader();
    const bool depthTest = context.SetDepthTest(false);
    if (behind != 0) DrawScreenRectangle(0.0f, 0.0f, 1920.0f, 1080.0f, behind);
    node.Render(Matrix4());
    context.SetDepthTest(depthTest);
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  // Layout points in the box with some channel above the level: text over black.
  static int LitPoints(const GlImage& image, float left, float top, float right, float bottom, float level = 60.0f) {
    int count = 0;
    for (float y = top; y < bottom; y += 4.0f) {
      for (float x = left; x < right; x += 4.0f) {
        const GlPixel p = At(image, x, y);
        if (p.r > level || p.g > level || p.b > level) ++count;
      }
    }
    return count;
  }

  static bool Near(const GlPixel& p, float r, float g, float b, float tolerance = 14.0f) {
    return std::abs(p.r - r) < tolerance && std::abs(p.g - g) < tolerance && std::abs(p.b - b) < tolerance;
  }

  LevelManager* levels_ = nullptr;
};

TEST_F(FrontEndGl, MenuLineAndSwungArrows) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  FrontEndMenu menu;
  menu.linesHidden = false;
  menu.SetLine(u"NEW GAME", 5);
  menu.arrowsShown = true;
  // Half a second: the arrows are 50 units out.
  input->step = 0.5f;
  menu.LateUpdate();
  ASSERT_NEAR(menu.GetLeftArrowX(), 50.0f, 1e-3f);
  const GlImage image = Draw(menu);
  ASSERT_GT(image.width, 0);

  // The gold wedges: their broad ends at 50 + 40 and 1650 + 20, the middle of the band.
  EXPECT_TRUE(Near(At(image, 50.0f + 44.0f, 512.0f + 32.0f), 250.0f, 200.0f, 60.0f)) << At(image, 94.0f, 544.0f);
  EXPECT_TRUE(Near(At(image, 1650.0f + 12.0f, 512.0f + 32.0f), 250.0f, 200.0f, 60.0f)) << At(image, 1662.0f, 544.0f);
  // Where the resting arrows' broad ends would be, nothing.
  EXPECT_TRUE(Near(At(image, 100.0f + 50.0f, 512.0f + 32.0f), 0.0f, 0.0f, 0.0f)) << At(image, 150.0f, 544.0f);
  EXPECT_TRUE(Near(At(image, 1600.0f + 10.0f, 512.0f + 32.0f), 0.0f, 0.0f, 0.0f)) << At(image, 1610.0f, 544.0f);

  // The line centred on the screen below y 864; nothing above it or off to the sides.
  const float height = FontManager::Get().GetFont("menus")->GetFontHeight();
  EXPECT_GT(LitPoints(image, 760.0f, 864.0f, 1160.0f, 864.0f + height), 10);
  EXPECT_EQ(LitPoints(image, 0.0f, 600.0f, 1920.0f, 860.0f), 0);
  EXPECT_EQ(LitPoints(image, 0.0f, 864.0f, 600.0f, 864.0f + height), 0);
  EXPECT_EQ(LitPoints(image, 1320.0f, 864.0f, 1920.0f, 864.0f + height), 0);
}

TEST_F(FrontEndGl, SavedGamesRowShowsItsPictureNamesAndDate) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  GetLocalizedStrings().LoadGameStrings();
  levels_ = LevelManager::Create();
  SaveSlot slot;
  slot.level = "game:\\levels\\frenchQuarter";
  slot.area = "courtyard";
  slot.gameTime = 3725;
  slot.folderTime = 1426345766ull * 1000000000ull;
  levels_->saveSlots.push_back(slot);
  SavedGamesScreen screen;
  input->step = 1.0f / 60.0f;
  screen.LateUpdate();
  ASSERT_EQ(screen.GetPictureName(0), "savescreen_courtyard");
  const GlImage image = Draw(screen);
  ASSERT_GT(image.width, 0);

  // Row 0 at y 59; bx = 910. The picture at (490, 75), twice its 128 x 96: the sky at
  // the top, the brick wall and the yard below.
  EXPECT_TRUE(Near(At(image, 520.0f, 100.0f), 120.0f, 170.0f, 230.0f)) << At(image, 520.0f, 100.0f);
  EXPECT_TRUE(Near(At(image, 520.0f, 75.0f + 110.0f), 160.0f, 80.0f, 60.0f)) << At(image, 520.0f, 185.0f);
  EXPECT_TRUE(Near(At(image, 520.0f, 75.0f + 170.0f), 70.0f, 140.0f, 60.0f)) << At(image, 520.0f, 245.0f);
  // The selected frame's white rim at (479, 59).
  EXPECT_TRUE(Near(At(image, 700.0f, 60.0f), 255.0f, 255.0f, 255.0f, 20.0f)) << At(image, 700.0f, 60.0f);

  // Names and play time centred at x 1040, the date right-aligned at 1505 on yb; past the
  // frame's rim at 1535, nothing.
  const float h = FontManager::Get().GetFont("pausecounters")->GetFontHeight();
  const float yb = 2.0f * h + 140.0f;
  EXPECT_GT(LitPoints(image, 900.0f, 90.0f, 1180.0f, 90.0f + h), 4);
  EXPECT_GT(LitPoints(image, 1100.0f, yb, 1505.0f, yb + h), 10);
  EXPECT_EQ(LitPoints(image, 1544.0f, yb, 1900.0f, yb + h), 0);
  // The hint line at 960.
  EXPECT_GT(LitPoints(image, 700.0f, 960.0f, 1220.0f, 960.0f + h), 4);
}

TEST_F(FrontEndGl, FadeToBlackAtHalfDarkensTheScreenByHalf) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  FadeToBlack fade;
  fade.level = 0.5f;
  const GlImage half = Draw(fade, 0xFFFFFFFFu);
  ASSERT_GT(half.width, 0);
  for (const auto& [x, y] : {std::pair{10.0f, 10.0f}, {960.0f, 540.0f}, {1900.0f, 1070.0f}}) {
    const GlPixel p = At(half, x, y);
    // 255 x (1 - 127 / 255).
    EXPECT_TRUE(Near(p, 128.0f, 128.0f, 128.0f, 3.0f)) << x << "," << y << ": " << p;
  }
  fade.level = 0.0f;
  EXPECT_TRUE(Near(At(Draw(fade, 0xFFFFFFFFu), 960.0f, 540.0f), 255.0f, 255.0f, 255.0f, 2.0f));
  fade.level = 1.0f;
  EXPECT_TRUE(Near(At(Draw(fade, 0xFFFFFFFFu), 960.0f, 540.0f), 0.0f, 0.0f, 0.0f, 2.0f));
}

}  // namespace
