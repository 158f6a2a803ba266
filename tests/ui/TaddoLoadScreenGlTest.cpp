// The game's load screen drawn on the OpenGL device offscreen and read back, with our
// data's pictures, font and texts: the area's picture, the level and area titles in
// white, and the saving icon with its text at (1710, 810); the titles and the warning
// legible at the program's window sizes. Skips where no OpenGL 4.5 context can be made.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UiGlSupport.h"
#include "UiTestSupport.h"
#include "core/LocalizedStrings.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/LoadScreen.h"
#include "render/device/RenderTarget.h"
#include "ui/TaddoLoadScreen.h"

namespace {

class TaddoLoadScreenGl : public ui_gl_test::UiGlFixture<ui_test::UiFixture> {
 protected:
  // The icon is 32 pixels wide: half the layout's size keeps its dots.
  TaddoLoadScreenGl() {
    sceneWidth_ = 960;
    sceneHeight_ = 540;
  }

  void SetUp() override {
    UiGlFixture::SetUp();
    if (renderer_ == nullptr) return;
    GetLocalizedStrings().LoadGameStrings();
    SetLoadScreenClock([] { return 100.0; });
  }

  void TearDown() override {
    SetLoadScreenClock({});
    UiGlFixture::TearDown();
  }

  GlImage Draw(TaddoLoadScreen& screen, float opacity) {
    renderer_->BeginFrame(true);
    screen.Draw(opacity);
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  // The layout points in the box whose pixels pass the test.
  template <typename Test>
  int Count(const GlImage& image, float left, float top, float right, float bottom, Test test) {
    int count = 0;
    for (float y = top; y < bottom; y += 1.0f) {
      for (float x = left; x < right; x += 1.0f) count += test(At(image, x, y)) ? 1 : 0;
    }
    return count;
  }
};

// Text: light grey to white over the brown paving.
bool White(const GlPixel& p) { return p.r > 170.0f && p.g > 170.0f && p.b > 170.0f; }
// The icon's bright dot (255, 230, 120); the evening sky above the paving is redder.
bool Gold(const GlPixel& p) { return p.r > 225.0f && p.g > 200.0f && p.b > 80.0f && p.b < 170.0f; }

TEST_F(TaddoLoadScreenGl, ThePictureTitlesAndSaveIndicatorAreDrawn) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  input->gameTimeF = 10.0f;
  TaddoLoadScreen screen("game:\\levels\\courtyard", "courtyard", true);
  ASSERT_FALSE(screen.HasTitleWarning());
  ASSERT_FALSE(screen.GetLevelTitle().empty());
  const GlImage image = Draw(screen, 1.0f);
  ASSERT_GT(image.width, 0);

  // Our courtyard picture: evening sky at the top, brown paving at the bottom.
  const GlPixel sky = At(image, 300.0f, 40.0f);
  EXPECT_GT(sky.b, sky.r) << sky;
  EXPECT_GT(sky.b, 150.0f) << sky;
  const GlPixel paving = At(image, 1300.0f, 1040.0f);
  EXPECT_GT(paving.r, paving.b) << paving;
  EXPECT_FALSE(White(paving)) << paving;

  // The level title from x 85 at y 855, the area title under it; nothing white to their right.
  EXPECT_GT(Count(image, 85.0f, 855.0f, 600.0f, 890.0f, White), 20);
  EXPECT_GT(Count(image, 85.0f, 895.0f, 600.0f, 940.0f, White), 20);
  EXPECT_EQ(Count(image, 0.0f, 855.0f, 84.0f, 940.0f, White), 0);
  EXPECT_EQ(Count(image, 1000.0f, 855.0f, 1600.0f, 940.0f, White), 0);

  // The saving icon: one 32-pixel frame of the strip at (1710, 810), its bright dot in
  // the frame the clock gives (the first draw shows frame 6: the dot on the left), and
  // the save text under it.
  const int icon = Count(image, 1710.0f, 810.0f, 1742.0f, 842.0f, Gold);
  EXPECT_GT(icon, 0);
  EXPECT_GT(Count(image, 1710.0f, 810.0f, 1726.0f, 842.0f, Gold), 0);
  EXPECT_EQ(Count(image, 1742.0f, 800.0f, 1900.0f, 842.0f, Gold), 0);
  EXPECT_EQ(Count(image, 1600.0f, 800.0f, 1708.0f, 842.0f, Gold), 0);
  EXPECT_GT(Count(image, 1690.0f, 845.0f, 1780.0f, 880.0f, White), 5);

  // Once the save has ended and 3 s have passed, the indicator is gone.
  screen.EndSaving();
  input->gameTimeF = 13.5f;
  const GlImage later = Draw(screen, 1.0f);
  EXPECT_EQ(Count(later, 1710.0f, 810.0f, 1742.0f, 842.0f, Gold), 0);
  EXPECT_EQ(Count(later, 1690.0f, 845.0f, 1780.0f, 880.0f, White), 0);
}

struct WindowSize {
  int width;
  int height;
};

// The load screen at one of the window sizes the program offers.
class TaddoLoadScreenSizeGl : public TaddoLoadScreenGl, public ::testing::WithParamInterface<WindowSize> {
 protected:
  TaddoLoadScreenSizeGl() {
    sceneWidth_ = GetParam().width;
    sceneHeight_ = GetParam().height;
  }

  // The rows from the first to the last with a white pixel in the band of layout rows, in
  // the frame's pixels; 0 when none has one.
  static int InkHeight(const GlImage& image, float top, float bottom) {
    const float scale = static_cast<float>(image.height) / GetUiLayout().height;
    int first = -1;
    int last = -1;
    for (int y = static_cast<int>(top * scale); y < static_cast<int>(bottom * scale) && y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (!White(image.At(x, y))) continue;
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
    return first < 0 ? 0 : last - first + 1;
  }
};

// A text line reads when its letters stand at least a sixtieth of the scene's height (12
// pixels at 720 rows).
TEST_P(TaddoLoadScreenSizeGl, TheTitlesAndTheWarningStandTallEnoughToRead) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  // A 4:3 window shows the 16:9 scene across its width: the scene's rows are what counts.
  const int legible = renderer_->GetSceneHeight() / 60;
  input->gameTimeF = 10.0f;
  TaddoLoadScreen screen("game:\\levels\\courtyard", "courtyard", false);
  ASSERT_FALSE(screen.GetLevelTitle().empty());
  ASSERT_FALSE(screen.GetAreaTitle().empty());
  const GlImage titles = Draw(screen, 1.0f);
  // The level title from row 855 at three quarters, the area title from 895 at full size.
  EXPECT_GE(InkHeight(titles, 850.0f, 894.0f), legible);
  EXPECT_GE(InkHeight(titles, 894.0f, 960.0f), legible);

  // An area without a picture shows the warning once, over black, from row 850.
  TaddoLoadScreen warning("game:\\levels\\courtyard", "nosuchplace", false);
  ASSERT_TRUE(warning.HasTitleWarning());
  warning.RenderFrame(false, 0.5f);
  ASSERT_TRUE(warning.IsWarningDone());
  const GlImage shown = Draw(warning, 1.0f);
  const float rowScale = static_cast<float>(shown.height) / GetUiLayout().height;
  // Its first line: the rows from its top down to the first row without ink.
  int line = 0;
  for (int y = static_cast<int>(845.0f * rowScale); y < shown.height; ++y) {
    bool ink = false;
    for (int x = 0; x < shown.width && !ink; ++x) ink = White(shown.At(x, y));
    if (ink) {
      ++line;
    } else if (line > 0) {
      break;
    }
  }
  EXPECT_GE(line, legible);
}

INSTANTIATE_TEST_SUITE_P(Windows, TaddoLoadScreenSizeGl,
                         ::testing::Values(WindowSize{1280, 720}, WindowSize{1024, 768}, WindowSize{1280, 800}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
