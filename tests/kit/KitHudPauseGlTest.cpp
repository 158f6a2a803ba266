// The pause page's pictures in the program's frame: the hero's yard with our data on the
// OpenGL device offscreen, the pause opened and read back from the scene target. The power
// icon and the dust bag beside the counters show their own colours, not a plain white
// figure. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <functional>

#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/TorvaRenderer.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"

namespace {

class KitHudPauseGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start() {
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, 640, 360), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    // Tests the pause page's drawing alone, in the test yard loaded by hand.
    EXPECT_TRUE(kit_.LoadLevel("taddo_base", "yard")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    return started && renderer_ != nullptr && kit_.Hud() != nullptr;
  }

  FileTestFolder folder_;
  OffscreenGl gl_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitHudPauseGl, ThePowerIconAndTheDustBagShowTheirOwnColours) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  HUDUI* hud = kit_.Hud();
  hud->OpenPause();
  ASSERT_TRUE(kit_.Step(30));
  const GlImage image = StillFrame(kit_, *renderer_);

  struct Case {
    const char* what;
    Vector3 body;  // in the HUD camera's space, where the pause stands its icons
    std::function<bool(const GlPixel&)> colour;
  };
  const Case cases[] = {
      {"the power icon's violet doll", Vector3(0.31f, -0.27f + 0.2f, -3.85f),
       [](const GlPixel& p) { return p.b > p.g + 30.0f && p.r > p.g + 10.0f; }},
      {"the dust bag's burlap", Vector3(0.85f, -0.27f + 0.02f, -3.85f),
       [](const GlPixel& p) { return p.r > p.g + 10.0f && p.g > p.b + 10.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ProjectToScene(hud->GetHudCamera(), *renderer_, c.body, x, y));
    ASSERT_TRUE(x >= 2 && y >= 2 && x < image.width - 2 && y < image.height - 2) << x << ", " << y;
    int coloured = 0;
    int white = 0;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const GlPixel p = image.At(x + dx, y + dy);
        coloured += c.colour(p) ? 1 : 0;
        white += p.r > 235.0f && p.g > 235.0f && p.b > 235.0f ? 1 : 0;
      }
    }
    EXPECT_GE(coloured, 13) << image.At(x, y);
    EXPECT_EQ(white, 0) << image.At(x, y);
  }
  hud->ClosePause();
}

}  // namespace
