// The aiming crosshair in the program's frame, on the OpenGL device offscreen: an aiming
// camera made in the shop the game boots into changes only the 64-pixel square from
// (w / 2 - 35, h / 2 - 29) to (w / 2 + 29, h / 2 + 35) of the 1920 x 1080 layout, scaled to
// the scene target. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "platform/OffscreenGl.h"
#include "player/AimingCam.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"

namespace {

class KitAimingGl : public ::testing::Test {
 protected:
  // One frame with no game time passing, read back.
  GlImage StillFrame() { return ::StillFrame(kit_, *renderer_); }

  static bool Same(const GlImage& a, const GlImage& b) {
    return a.pixels.size() == b.pixels.size() &&
           std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin(), [](const GlPixel& p, const GlPixel& q) {
             return std::fabs(p.r - q.r) <= 1.0f && std::fabs(p.g - q.g) <= 1.0f && std::fabs(p.b - q.b) <= 1.0f;
           });
  }

  // Still frames until two in a row are the same picture.
  GlImage SettledFrame() {
    GlImage last = StillFrame();
    for (int i = 0; i < 30; ++i) {
      GlImage next = StillFrame();
      if (Same(next, last)) return next;
      last = std::move(next);
    }
    ADD_FAILURE() << "the world did not come to rest";
    return last;
  }

  OffscreenGl gl_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitAimingGl, TheCrosshairCoversItsSquareOffTheScreenCentreAndNothingElse) {
  bool started = false;
  renderer_ = StartOnScreen(kit_, {}, started);
  if (!started && renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ASSERT_TRUE(started) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilLoaded());

  const GlImage without = SettledFrame();
  auto* aim = new AimingCam();
  TorvaEngine::Instance()->GetSceneManager()->AddNode(aim, 0);
  ASSERT_NE(aim->crosshair, nullptr);
  const GlImage with = StillFrame();
  ASSERT_EQ(with.pixels.size(), without.pixels.size());
  ASSERT_GT(with.width, 0);

  // The square in the target's pixels, a pixel of filtering either side.
  const float sx = static_cast<float>(with.width) / 1920.0f;
  const float sy = static_cast<float>(with.height) / 1080.0f;
  const float left = (960.0f - 35.0f) * sx - 1.0f;
  const float right = (960.0f + 29.0f) * sx + 1.0f;
  const float top = (540.0f - 29.0f) * sy - 1.0f;
  const float bottom = (540.0f + 35.0f) * sy + 1.0f;
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      const GlPixel a = with.At(x, y);
      const GlPixel b = without.At(x, y);
      const bool changed = std::fabs(a.r - b.r) > 1.0f || std::fabs(a.g - b.g) > 1.0f || std::fabs(a.b - b.b) > 1.0f;
      if (!changed) continue;
      const bool in = x >= left && x < right && y >= top && y < bottom;
      (in ? inside : outside) += 1;
    }
  }
  // Most of the square changes (the crosshair's own transparent parts may not).
  EXPECT_GT(inside, static_cast<int>(0.25f * 64.0f * sx * 64.0f * sy)) << with.width << " x " << with.height;
  EXPECT_EQ(outside, 0);

  aim->Destroy();
  const GlImage after = StillFrame();
  EXPECT_TRUE(Same(after, without));
}

}  // namespace
