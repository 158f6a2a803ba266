// The HUD's counters in the program's frame at a wide and a square screen: the hero's yard
// on the OpenGL device offscreen with our data, the health bags, the bead wheel and
// the power skulls read back from the scene target against the same frame without the HUD.
// Each shows the colours of its own pictures and no plain white box. Skipped where no GL 4.5
// context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/Globals.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "player/Taddo.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/TorvaRenderer.h"
#include "ui/BeadsUI.h"
#include "ui/HUDUI.h"
#include "ui/HealthUI.h"
#include "ui/SkullUI.h"

namespace {

struct HudScreenSize {
  int width;
  int height;
};

// A rectangle in layout units (1920 x 1080).
struct HudBox {
  float left, top, right, bottom;
};

using HudPixelTest = std::function<bool(const GlPixel&)>;

class KitHudCountersGl : public ::testing::TestWithParam<HudScreenSize> {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start() {
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, GetParam().width, GetParam().height), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    // Tests the counters' drawing alone, in the test yard loaded by hand.
    EXPECT_TRUE(kit_.LoadLevel("taddo_base", "yard")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    return started && renderer_ != nullptr && kit_.Hud() != nullptr;
  }

  // Still frames without the HUD until two in a row are the same picture, then the same
  // frame with it: the two differ only by what the HUD draws.
  void Frames(GlImage& with, GlImage& without) {
    Globals& globals = GetGlobals();
    const int32_t systemHud = globals.systemHud;
    globals.systemHud = 0;
    without = StillFrame(kit_, *renderer_);
    for (int i = 0; i < 30; ++i) {
      GlImage next = StillFrame(kit_, *renderer_);
      const bool same = next.pixels.size() == without.pixels.size() &&
                        std::equal(next.pixels.begin(), next.pixels.end(), without.pixels.begin(), Close);
      without = std::move(next);
      if (same) break;
    }
    globals.systemHud = systemHud;
    with = StillFrame(kit_, *renderer_);
  }

  static bool Close(const GlPixel& a, const GlPixel& b) {
    return std::fabs(a.r - b.r) <= 1.0f && std::fabs(a.g - b.g) <= 1.0f && std::fabs(a.b - b.b) <= 1.0f;
  }

  // The pixels of the box that the HUD changed and that pass the test.
  static int Count(const GlImage& with, const GlImage& without, const HudBox& box, const HudPixelTest& test) {
    const float sx = static_cast<float>(with.width) / 1920.0f;
    const float sy = static_cast<float>(with.height) / 1080.0f;
    int count = 0;
    for (int y = std::max(0, static_cast<int>(box.top * sy)); y < std::min(with.height, static_cast<int>(box.bottom * sy)); ++y) {
      for (int x = std::max(0, static_cast<int>(box.left * sx)); x < std::min(with.width, static_cast<int>(box.right * sx)); ++x) {
        if (!Close(with.At(x, y), without.At(x, y)) && test(with.At(x, y))) ++count;
      }
    }
    return count;
  }

  FileTestFolder folder_;
  OffscreenGl gl_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_P(KitHudCountersGl, TheBagsTheBeadWheelAndTheSkullsAreDrawnFromTheirPictures) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  auto* hero = dynamic_cast<Taddo*>(kit_.FindCritter("Taddo"));
  ASSERT_NE(hero, nullptr);
  HUDUI* hud = kit_.Hud();
  auto* health = dynamic_cast<HealthUI*>(hud->FindWidget("health"));
  auto* beads = dynamic_cast<BeadsUI*>(hud->FindWidget("beads"));
  auto* skulls = dynamic_cast<SkullUI*>(hud->FindWidget("skulls"));
  ASSERT_TRUE(health != nullptr && beads != nullptr && skulls != nullptr);

  // Tests the drawing alone: two skull slots, one skull and half the next in beads, set by
  // hand; every counter flown on and held there.
  hero->SetBeadBarCount(2);
  hero->fields.beads = 75;
  beads->displayedBeads = 75;
  for (UINode* counter : {static_cast<UINode*>(health), static_cast<UINode*>(beads), static_cast<UINode*>(skulls)}) {
    counter->displayTime = 1000.0f;
    counter->FlyOn();
  }
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        return *health->GetPosition() == Vector3() && *beads->GetPosition() == Vector3() &&
               *skulls->GetPosition() == Vector3();
      },
      300));
  ASSERT_EQ(health->displayedHealth, 12.0f);
  ASSERT_EQ(skulls->fullSkulls, 1);

  GlImage with;
  GlImage without;
  Frames(with, without);
  ASSERT_EQ(with.pixels.size(), without.pixels.size());

  const UiLayout layout = GetUiLayout();
  const float right = layout.safeLeft + layout.safeWidth - (2.0f * 53.0f + 28.0f);
  const HudBox bags{layout.safeLeft + 15.0f, layout.safeTop + 20.0f, layout.safeLeft + 190.0f, layout.safeTop + 150.0f};
  const HudBox wheel{right - 114.0f, layout.safeTop + 21.0f, right - 20.0f, layout.safeTop + 149.0f};
  const HudBox skullRow{right - 20.0f, layout.safeTop + 20.0f, right + 120.0f, layout.safeTop + 150.0f};

  const HudPixelTest white = [](const GlPixel& p) { return p.r > 245.0f && p.g > 245.0f && p.b > 245.0f; };
  const HudPixelTest any = [](const GlPixel&) { return true; };
  const HudPixelTest gold = [](const GlPixel& p) { return p.r > 215.0f && p.g > 160.0f && p.g < 230.0f && p.b < 110.0f; };
  const HudPixelTest burlap = [](const GlPixel& p) {
    return p.r > 160.0f && p.r < 230.0f && p.g > 120.0f && p.g < 190.0f && p.b > 60.0f && p.b < 130.0f && p.r > p.g + 20.0f;
  };
  const HudPixelTest violet = [](const GlPixel& p) { return p.b > p.r + 8.0f && p.b > p.g + 25.0f && p.b > 60.0f; };
  const HudPixelTest green = [](const GlPixel& p) { return p.g > 150.0f && p.g > p.r + 40.0f && p.g > p.b + 40.0f; };
  const HudPixelTest bone = [](const GlPixel& p) { return p.r > 210.0f && p.g > 195.0f && p.b > 150.0f && p.b < p.r - 25.0f; };
  const HudPixelTest red = [](const GlPixel& p) { return p.r > 180.0f && p.g < 90.0f && p.b < 90.0f; };

  // Each counter shows two colours of its pictures; a picture missing draws a white box.
  struct Case {
    const char* what;
    HudBox box;
    HudPixelTest colours[2];
  };
  const Case cases[] = {{"the health bags: gold dust in burlap", bags, {gold, burlap}},
                        {"the bead wheel: green beads in a violet tube", wheel, {green, violet}},
                        {"the power skulls: bone with red eyes", skullRow, {bone, red}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int drawn = Count(with, without, c.box, any);
    ASSERT_GT(drawn, 50);
    for (const HudPixelTest& colour : c.colours) EXPECT_GT(Count(with, without, c.box, colour), drawn / 50) << "of " << drawn;
    EXPECT_LE(Count(with, without, c.box, white), drawn / 50) << "plain white of " << drawn;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, KitHudCountersGl, ::testing::Values(HudScreenSize{640, 360}, HudScreenSize{480, 360}),
                         [](const ::testing::TestParamInfo<HudScreenSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
