// The hero in his yard on the OpenGL device offscreen, loaded through the kit and seen
// through his own camera, read back from the scene target: his model is drawn where that
// camera projects him, on a frame of the blink that follows a hit he is drawn at half
// opacity over what stands behind him, and once the camera has settled behind him the
// whole of him is in the frame. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>

#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "platform/OffscreenGl.h"
#include "player/Taddo.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaCamera.h"

namespace {

float Difference(const GlPixel& a, const GlPixel& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The kit on screen in the hero's yard, the hero arrived and standing on the ground.
class KitHeroYardGl : public ::testing::Test {
 protected:
  void SetUp() override {
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, 640, 360), started);
    if (!started && renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    ASSERT_TRUE(started) << kit_.Error();
    ASSERT_TRUE(kit_.LoadLevel("taddo_base", "yard")) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    ASSERT_TRUE(kit_.StepUntilHeroArrived());
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("Taddo"));
    ASSERT_NE(hero_, nullptr);
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  Taddo* hero_ = nullptr;
};

TEST_F(KitHeroYardGl, TheHeroIsDrawnWhereHisCameraProjectsHimAndAtHalfOpacityOnABlinkFrame) {
  ASSERT_TRUE(kit_.Step(2));

  // Where his own camera puts his body in the scene target.
  TorvaCamera* camera = kit_.CurrentCamera();
  ASSERT_NE(camera, nullptr);
  int x = 0;
  int y = 0;
  ASSERT_TRUE(ProjectToScene(*camera, *renderer_, hero_->GetWorldPosition() + Vector3(0.0f, 0.1f, 0.0f), x, y));
  ASSERT_GE(x, 0);
  ASSERT_LT(x, renderer_->GetSceneWidth());
  ASSERT_GE(y, 0);
  ASSERT_LT(y, renderer_->GetSceneHeight());

  const GlPixel shown = ReadSceneTarget(*renderer_).At(x, y);
  // Behind him: the same frame without him.
  hero_->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  ASSERT_TRUE(kit_.Step());
  const GlPixel behind = ReadSceneTarget(*renderer_).At(x, y);
  hero_->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // His clothes (data-src/media/taddo_cloth.dds.tdf) are blue; the ground behind is not.
  EXPECT_GT(Difference(shown, behind), 60.0f) << shown << " over " << behind;
  EXPECT_GT(shown.b, shown.r) << shown;

  // After a hit he blinks: every other twentieth of a second he is drawn at half opacity.
  hero_->invincibilityTime = 1.0f;
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->GetParamInt(0) == 127; }, 12));
  ASSERT_GT(hero_->invincibilityTime, 0.0f);
  const GlPixel blink = ReadSceneTarget(*renderer_).At(x, y);
  for (const auto& [seen, over, under] : {std::tuple{blink.r, shown.r, behind.r}, std::tuple{blink.g, shown.g, behind.g},
                                          std::tuple{blink.b, shown.b, behind.b}}) {
    EXPECT_NEAR(seen, 0.5f * (over + under), 16.0f) << blink << " between " << shown << " and " << behind;
  }
  // And opaque again on the blink's other frames.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->GetParamInt(0) == 255; }, 12));
  EXPECT_LT(Difference(ReadSceneTarget(*renderer_).At(x, y), shown), 24.0f);
}

TEST_F(KitHeroYardGl, OnceHisCameraSettlesTheWholeHeroIsInFrameWithGroundAboveAndBelowHim) {
  // Two seconds standing still: the camera trails him at a limited speed.
  ASSERT_TRUE(kit_.Step(120));

  // He is what differs between the frame and the same frame without him.
  const GlImage shown = StillFrame(kit_, *renderer_);
  hero_->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  const GlImage behind = StillFrame(kit_, *renderer_);
  hero_->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  ASSERT_EQ(shown.width, behind.width);
  ASSERT_EQ(shown.height, behind.height);
  ASSERT_GT(shown.height, 0);
  int top = shown.height;
  int bottom = -1;
  int pixels = 0;
  int blue = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const GlPixel& a = shown.pixels[static_cast<std::size_t>(y) * shown.width + x];
      if (Difference(a, behind.pixels[static_cast<std::size_t>(y) * shown.width + x]) <= 30.0f) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      ++pixels;
      // His clothes (data-src/media/taddo_cloth.dds.tdf) are blue.
      if (a.b > a.r + 20.0f && a.b > a.g) ++blue;
    }
  }
  ASSERT_GT(pixels, 0) << "he is nowhere in the frame";
  EXPECT_GT(blue, pixels / 10) << blue << " of " << pixels;
  // Head and feet both inside the frame, with rows of the yard above and below him.
  const int margin = shown.height / 20;
  EXPECT_GT(top, margin) << "rows " << top << ".." << bottom << " of " << shown.height;
  EXPECT_LT(bottom, shown.height - 1 - margin) << "rows " << top << ".." << bottom << " of " << shown.height;
  const float share = static_cast<float>(bottom - top + 1) / static_cast<float>(shown.height);
  EXPECT_GT(share, 0.1f) << "rows " << top << ".." << bottom << " of " << shown.height;
  EXPECT_LT(share, 0.6f) << "rows " << top << ".." << bottom << " of " << shown.height;
}

}  // namespace
