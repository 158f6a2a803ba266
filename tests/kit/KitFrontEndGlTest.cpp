// The press-start title as the game draws it on the OpenGL device offscreen, with our
// data's logo and fonts, read back from the scene target: the logo's gold in the middle
// of the screen and the press-start line near the bottom, each told apart by comparing
// the frame with the same frame without it. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "objects/AnimCam.h"
#include "ui/FrontEndMenu.h"
#include "ui/FrontEndUI.h"
#include "ui/TitleHud.h"
#include "ui/ZumboShopLevelMain.h"

namespace {

// Pixels of the rows [top, bottom) of 1080 that differ between the frames.
int DifferingPixels(const GlImage& a, const GlImage& b, float top, float bottom) {
  const float scale = static_cast<float>(a.height) / 1080.0f;
  const int first = std::max(0, static_cast<int>(top * scale));
  const int last = std::min(a.height, static_cast<int>(std::ceil(bottom * scale)));
  int count = 0;
  for (int y = first; y < last; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const GlPixel& p = a.pixels[static_cast<size_t>(y * a.width + x)];
      const GlPixel& q = b.pixels[static_cast<size_t>(y * b.width + x)];
      if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 30.0f) ++count;
    }
  }
  return count;
}

// Pixels of the rows near the logo's gold (250, 200, 60).
int GoldPixels(const GlImage& image, float top, float bottom) {
  const float scale = static_cast<float>(image.height) / 1080.0f;
  int count = 0;
  for (int y = static_cast<int>(top * scale); y < std::min(image.height, static_cast<int>(bottom * scale)); ++y) {
    for (int x = 0; x < image.width; ++x) {
      const GlPixel& p = image.pixels[static_cast<size_t>(y * image.width + x)];
      if (std::fabs(p.r - 250.0f) < 25.0f && std::fabs(p.g - 200.0f) < 25.0f && std::fabs(p.b - 60.0f) < 25.0f) {
        ++count;
      }
    }
  }
  return count;
}

TEST(KitFrontEndGl, ThePressStartTitleShowsTheLogoAndItsLine) {
  FirstTitle() = true;
  OffscreenGl gl;
  GameKit kit;
  TorvaRenderer* renderer = nullptr;
  if (!StartShopOnScreen(kit, renderer)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit.Error();
  ASSERT_NE(renderer, nullptr);
  // The flight jumps to its end, as a skip makes it.
  auto* titleCamera = dynamic_cast<AnimCam*>(kit.FindCamera("camera_continue"));
  ASSERT_NE(titleCamera, nullptr);
  titleCamera->animationSpeed = 1000.0f;
  ASSERT_TRUE(kit.StepUntil([] { return CurrentMenuState() == ZumboShopLevelMain::kWaitForStart; }, 10));
  // The logo fades in at one unit a second.
  ASSERT_TRUE(kit.Step(70));

  const GlImage title = StillFrame(kit, *renderer);
  EXPECT_GT(GoldPixels(title, 440.0f, 640.0f), 2000) << "the logo's gold in the middle of the screen";

  // The same frame without the overlay and without the front end's line.
  const auto* levels = kit.Levels();
  ASSERT_NE(levels, nullptr);
  auto* shop = dynamic_cast<ZumboShopLevelMain*>(levels->currentLevel->levelScript);
  ASSERT_NE(shop, nullptr);
  ASSERT_NE(shop->GetTitleOverlay(), nullptr);
  shop->GetTitleOverlay()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  shop->GetFrontEnd()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  const GlImage bare = StillFrame(kit, *renderer);
  EXPECT_EQ(GoldPixels(bare, 440.0f, 640.0f), 0);
  EXPECT_GT(DifferingPixels(title, bare, 440.0f, 640.0f), 2000) << "the logo";
  EXPECT_GT(DifferingPixels(title, bare, 820.0f, 920.0f), 200) << "the press-start line";
}

}  // namespace
