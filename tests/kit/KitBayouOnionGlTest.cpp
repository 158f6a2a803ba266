// The onion counter in the program's frame, on the OpenGL device offscreen with our data:
// the onion zone loaded, its counter read back from the scene target against the same
// frame with the HUD's level counters suppressed. Skipped where no GL 4.5 context can be
// made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "levels/bayou/bogwallow/OnionHud.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/TorvaRenderer.h"
#include "ui/HUDUI.h"

namespace {

// A rectangle in layout units (1920 x 1080).
struct OnionArea {
  float left, top, right, bottom;
};

class KitBayouOnionGl : public ::testing::Test {
 protected:
  bool StartZone() {
    bool started = false;
    renderer_ = StartOnScreen(kit_, {}, started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    EXPECT_TRUE(kit_.LoadLevel("bayou", "oniontest")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    return started && renderer_ != nullptr && kit_.Hud() != nullptr;
  }

  // Still frames until two in a row are the same picture, so two frames compared differ
  // only by what the test changed in between.
  GlImage SettledFrame() {
    GlImage last = StillFrame(kit_, *renderer_);
    for (int i = 0; i < 30; ++i) {
      GlImage next = StillFrame(kit_, *renderer_);
      const bool same = Same(next, last);
      last = std::move(next);
      if (same) break;
    }
    return last;
  }

  static bool Close(const GlPixel& a, const GlPixel& b) {
    return std::fabs(a.r - b.r) <= 1.0f && std::fabs(a.g - b.g) <= 1.0f && std::fabs(a.b - b.b) <= 1.0f;
  }
  static bool Same(const GlImage& a, const GlImage& b) {
    return a.pixels.size() == b.pixels.size() && std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin(), Close);
  }
  static bool Inside(const GlImage& image, int x, int y, const OnionArea& area) {
    const float lx = static_cast<float>(x) * 1920.0f / static_cast<float>(image.width);
    const float ly = static_cast<float>(y) * 1080.0f / static_cast<float>(image.height);
    return lx >= area.left && lx < area.right && ly >= area.top && ly < area.bottom;
  }

  OffscreenGl gl_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitBayouOnionGl, TheCounterShowsItsIconAndNumberAndNothingWhileSuppressed) {
  if (!StartZone()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ASSERT_NE(kit_.FindNode("onionhud"), nullptr);
  HUDUI* hud = kit_.Hud();
  const GlImage shown = SettledFrame();
  hud->suppressed = true;
  const GlImage suppressed = StillFrame(kit_, *renderer_);
  ASSERT_EQ(shown.pixels.size(), suppressed.pixels.size());

  // The icon's 64 x 64 picture at (162, 855); the count to the right of it at (360, 900).
  const OnionArea icon{162.0f, 855.0f, 226.0f, 919.0f};
  const OnionArea number{358.0f, 895.0f, 480.0f, 1000.0f};
  int iconChanged = 0;
  int purple = 0;
  int numberChanged = 0;
  int changedElsewhere = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const GlPixel a = shown.At(x, y);
      if (Close(a, suppressed.At(x, y))) continue;
      if (Inside(shown, x, y, icon)) {
        ++iconChanged;
        // The bulb's purple (140, 70, 140).
        if (std::fabs(a.r - 140.0f) <= 3.0f && std::fabs(a.g - 70.0f) <= 3.0f && std::fabs(a.b - 140.0f) <= 3.0f) {
          ++purple;
        }
      } else if (Inside(shown, x, y, number)) {
        ++numberChanged;
      } else {
        ++changedElsewhere;
      }
    }
  }
  EXPECT_GT(iconChanged, 50);
  EXPECT_GT(purple, 50);
  EXPECT_GT(numberChanged, 20);
  EXPECT_EQ(changedElsewhere, 0);

  // Suppressed, the counter draws nothing: the frame is the one without the counter.
  kit_.FindNode("onionhud")->Destroy();
  const GlImage without = SettledFrame();
  ASSERT_EQ(kit_.FindNode("onionhud"), nullptr);
  EXPECT_TRUE(Same(without, suppressed));
}

}  // namespace
