// The fan-boat race's texts in the program's frame: the race loaded through the kit with our
// data on the OpenGL device offscreen and read back from the scene target. The countdown's
// figures stand tall enough to read, and the race's timer and its label stand out from the
// water behind them. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "levels/bayou/fanboatrace/RacingHud.h"
#include "levels/bayou/fanboatrace/RacingOpponent.h"
#include "levels/bayou/fanboatrace/RacingOpponentMain.h"
#include "platform/FileTestFolder.h"
#include "platform/GamePad.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/TorvaRenderer.h"
#include "ui/HUDUI.h"

namespace {

// A rectangle in layout units (1920 x 1080).
struct RaceBox {
  float left, top, right, bottom;
};

// Relative luminance of a pixel, 0..1.
float RaceLuminance(const GlPixel& p) {
  const auto channel = [](float c) {
    const float v = c / 255.0f;
    return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * channel(p.r) + 0.7152f * channel(p.g) + 0.0722f * channel(p.b);
}

// The contrast ratio of two luminances, 1 (none) to 21 (white on black).
float RaceContrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

class KitHudRaceGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start() {
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, 960, 540), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    // Tests the race's drawing alone: its zone is loaded by hand.
    EXPECT_TRUE(kit_.LoadLevel("bayou", "jimmysfanboat")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    auto* node = dynamic_cast<RacingOpponent*>(kit_.FindCritter("racingopponent"));
    opponent_ = node != nullptr ? dynamic_cast<RacingOpponentMain*>(node->GetScript()) : nullptr;
    EXPECT_NE(opponent_, nullptr);
    return started && renderer_ != nullptr && kit_.Hud() != nullptr && opponent_ != nullptr;
  }

  // The rows of the frame, from the first to the last, where a pixel of the box passes the
  // test.
  template <typename Test>
  static int Rows(const GlImage& image, const RaceBox& box, Test test) {
    const float sx = static_cast<float>(image.width) / 1920.0f;
    const float sy = static_cast<float>(image.height) / 1080.0f;
    int first = -1;
    int last = -1;
    for (int y = static_cast<int>(box.top * sy); y < std::min(image.height, static_cast<int>(box.bottom * sy)); ++y) {
      for (int x = static_cast<int>(box.left * sx); x < std::min(image.width, static_cast<int>(box.right * sx)); ++x) {
        if (!test(image.At(x, y))) continue;
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
    return first < 0 ? 0 : last - first + 1;
  }

  FileTestFolder folder_;
  OffscreenGl gl_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  RacingOpponentMain* opponent_ = nullptr;
};

TEST_F(KitHudRaceGl, TheCountdownReadsAndTheTimerStandsOutFromTheWater) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  HUDUI* hud = kit_.Hud();

  // The countdown's first figure, once it has popped and settled, against the same frame
  // without it.
  ASSERT_TRUE(kit_.StepUntil([&] { return !hud->GetOnScreenLines().empty(); }, 600));
  ASSERT_TRUE(kit_.StepUntil([&] { return hud->GetOnScreenLines()[0].scaleRate == 0.0f; }, 120));
  hud->holdOnScreenText = true;
  const GlImage figure = StillFrame(kit_, *renderer_);
  hud->ClearOnScreenText(true);
  const GlImage bare = StillFrame(kit_, *renderer_);
  hud->holdOnScreenText = false;
  ASSERT_EQ(figure.pixels.size(), bare.pixels.size());
  // The counters' gold, in the band where on-screen lines stand, three quarters of the way
  // down the screen.
  const auto gold = [](const GlPixel& p) { return p.r > 200.0f && p.g > 150.0f && p.b < 130.0f && p.r > p.b + 100.0f; };
  const RaceBox middle{660.0f, 650.0f, 1260.0f, 970.0f};
  // A figure standing alone reads at a fortieth of the scene's height (18 pixels at 720 rows).
  EXPECT_GE(Rows(figure, middle, gold), renderer_->GetSceneHeight() / 40) << "the countdown's figure";
  EXPECT_EQ(Rows(bare, middle, gold), 0);

  // The race's timer: its label at (122, 470) and its time at (122, 525), left-aligned, each
  // against the water round it. The text's pixels are those the race HUD changes.
  ASSERT_TRUE(kit_.StepUntil([&] { return opponent_->state == RacingOpponentMain::kStateRacing; }, 400));
  ASSERT_TRUE(kit_.Step(30));
  RacingHud* raceHud = opponent_->GetHud();
  ASSERT_NE(raceHud, nullptr);
  const GlImage timers = StillFrame(kit_, *renderer_);
  raceHud->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  const GlImage water = StillFrame(kit_, *renderer_);
  raceHud->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  for (const auto& [what, box] : {std::pair{"label", RaceBox{122.0f, 470.0f, 300.0f, 515.0f}},
                                  std::pair{"time", RaceBox{122.0f, 525.0f, 400.0f, 570.0f}}}) {
    SCOPED_TRACE(what);
    const float sx = static_cast<float>(timers.width) / 1920.0f;
    const float sy = static_cast<float>(timers.height) / 1080.0f;
    const int left = static_cast<int>(box.left * sx);
    const int top = static_cast<int>(box.top * sy);
    const int right = static_cast<int>(box.right * sx);
    const int bottom = static_cast<int>(box.bottom * sy);
    const auto changed = [&](int x, int y) {
      const GlPixel a = timers.At(x, y);
      const GlPixel b = water.At(x, y);
      return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 30.0f;
    };
    std::vector<float> drawn;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (changed(x, y)) drawn.push_back(RaceLuminance(timers.At(x, y)));
      }
    }
    ASSERT_GT(drawn.size(), 20u);
    std::sort(drawn.begin(), drawn.end());
    // The ink: the brightest quarter of what the HUD drew. Each ink pixel against the darkest
    // pixel within two of it, its shadow or the picture behind it: the ink must stand out
    // from what borders it, whatever the water, the dock or the sky behind.
    const float inkFrom = drawn[drawn.size() * 3 / 4];
    std::vector<float> contrasts;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const float ink = RaceLuminance(timers.At(x, y));
        if (!changed(x, y) || ink < inkFrom) continue;
        float darkest = ink;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) {
            const int nx = std::clamp(x + dx, 0, timers.width - 1);
            const int ny = std::clamp(y + dy, 0, timers.height - 1);
            darkest = std::min(darkest, RaceLuminance(timers.At(nx, ny)));
          }
        }
        contrasts.push_back(RaceContrast(ink, darkest));
      }
    }
    ASSERT_FALSE(contrasts.empty());
    std::sort(contrasts.begin(), contrasts.end());
    EXPECT_GE(contrasts[contrasts.size() / 2], 4.5f);
  }
}

}  // namespace
