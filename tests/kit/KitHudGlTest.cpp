// The HUD's own drawing in the program's frame, on the OpenGL device offscreen with our
// data's fonts, read back from the scene target: an on-screen line with its shadow, a
// subtitle in its grey, the red pulse, the pause darkening around the pause panel and the
// controller message box. Each is told apart by comparing the frame with the same frame without it. Skipped
// where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/BitmapFont.h"
#include "render/assets/SpriteImage.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"

namespace {

struct Band {
  int top = 0;
  int bottom = 0;
};

class KitHudGl : public ::testing::Test {
 protected:
  // The shop the game boots into, loaded and faded in, its HUD up.
  bool StartShop() {
    if (!StartShopOnScreen(kit_, renderer_)) return false;
    hud_ = kit_.Hud();
    EXPECT_NE(hud_, nullptr);
    // The shop's front end hides the HUD; these frames show it over the title flight.
    if (hud_ != nullptr) hud_->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    return hud_ != nullptr;
  }

  // One frame with no game time passing, read back.
  GlImage StillFrame() { return ::StillFrame(kit_, *renderer_); }

  // The hero standing in front of his camera takes a few frames to come to rest even with
  // no game time passing, and a frame compared with another must differ only by what the
  // HUD draws: still frames without the HUD's drawing (its own motion runs on) until two in
  // a row are the same picture (to the level of the comparisons), then one with it.
  GlImage SettledFrame() {
    Globals& globals = GetGlobals();
    const int32_t systemHud = globals.systemHud;
    globals.systemHud = 0;
    GlImage last = StillFrame();
    bool settled = false;
    for (int i = 0; i < 30 && !settled; ++i) {
      GlImage next = StillFrame();
      settled = next.pixels.size() == last.pixels.size() &&
                std::equal(next.pixels.begin(), next.pixels.end(), last.pixels.begin(),
                           [](const GlPixel& a, const GlPixel& b) { return Is(a, b.r, b.g, b.b, 1.0f); });
      last = std::move(next);
    }
    globals.systemHud = systemHud;
    EXPECT_TRUE(settled) << "the world did not come to rest";
    return StillFrame();
  }

  // Layout rows (1920 x 1080 units) to the scene target's rows.
  Band Rows(const GlImage& image, float top, float bottom) const {
    const float scale = static_cast<float>(image.height) / 1080.0f;
    return {std::max(0, static_cast<int>(top * scale)), std::min(image.height, static_cast<int>(std::ceil(bottom * scale)))};
  }

  static bool Is(const GlPixel& p, float r, float g, float b, float tolerance = 2.0f) {
    return std::fabs(p.r - r) <= tolerance && std::fabs(p.g - g) <= tolerance && std::fabs(p.b - b) <= tolerance;
  }

  OffscreenGl gl_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  HUDUI* hud_ = nullptr;
};

TEST_F(KitHudGl, AnOnScreenLineHasItsShadowAndASubtitleItsGrey) {
  if (!StartShop()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  hud_->AddOnScreenText(u"HELLO HUD", 0);
  ASSERT_TRUE(kit_.StepUntil([&] { return hud_->GetOnScreenLines()[0].scaleRate == 0.0f; }, 120));
  hud_->holdOnScreenText = true;
  const GlImage with = SettledFrame();
  hud_->ClearOnScreenText(true);
  const GlImage without = StillFrame();
  ASSERT_EQ(with.pixels.size(), without.pixels.size());

  // The line is centred three quarters of the way down, bobbing 10 units at most.
  const float row = hud_->GetRowHeight();
  const float centre = 1080.0f * HUDUI::kOnScreenTextTop;
  const Band line = Rows(with, centre - row - 14.0f, centre + row + 14.0f);
  int white = 0;
  int shadowed = 0;
  int changedOutside = 0;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      const GlPixel a = with.At(x, y);
      const GlPixel b = without.At(x, y);
      const bool changed = !Is(a, b.r, b.g, b.b, 1.0f);
      if (y < line.top || y >= line.bottom) {
        changedOutside += changed;
        continue;
      }
      // Drawn in white, the "pauseCounters" font's white ink shows white.
      if (Is(a, 255.0f, 255.0f, 255.0f, 1.0f) && changed) ++white;
      // The shadow is black at a quarter of the line's alpha (63 of 255).
      const float lit = b.r + b.g + b.b;
      if (changed && lit > 90.0f && std::fabs((a.r + a.g + a.b) / lit - (192.0f / 255.0f)) < 0.03f) ++shadowed;
    }
  }
  EXPECT_GT(white, 20);
  EXPECT_GT(shadowed, 20);
  EXPECT_EQ(changedOutside, 0);

  hud_->QueueSubtitle(u"SUBTITLE WORDS", 100.0f);
  const GlImage subtitle = StillFrame();
  hud_->DropSubtitle();
  const GlImage plain = StillFrame();
  int grey = 0;
  int greyElsewhere = 0;
  const UiLayout layout = GetUiLayout();
  const Band bottom = Rows(subtitle, layout.safeTop + layout.safeHeight - 2.0f * hud_->menusFont->GetFontHeight() - 10.0f,
                           layout.safeTop + layout.safeHeight);
  for (int y = 0; y < subtitle.height; ++y) {
    for (int x = 0; x < subtitle.width; ++x) {
      const bool isGrey = Is(subtitle.At(x, y), 192.0f, 192.0f, 192.0f, 1.0f) && !Is(plain.At(x, y), 192.0f, 192.0f, 192.0f, 1.0f);
      if (!isGrey) continue;
      if (y >= bottom.top && y < bottom.bottom) {
        ++grey;
      } else {
        ++greyElsewhere;
      }
    }
  }
  EXPECT_GT(grey, 20);
  EXPECT_EQ(greyElsewhere, 0);
}

TEST_F(KitHudGl, ThePulseThePauseAndTheMessageBoxColourTheFrame) {
  if (!StartShop()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  const GlImage plain = SettledFrame();
  const int cx = plain.width / 2;
  const int cy = plain.height / 2;

  // A pulse at its peak covers the frame in its red.
  hud_->pulseActive = true;
  hud_->pulseLevel = 1.0f;
  GlImage image = StillFrame();
  for (const auto& [x, y] : {std::pair{1, 1}, std::pair{cx, cy}, std::pair{plain.width - 2, plain.height - 2}}) {
    EXPECT_TRUE(Is(image.At(x, y), 201.0f, 35.0f, 35.0f)) << image.At(x, y);
  }
  hud_->pulseActive = false;

  // The pause darkens the game to 87 of 255 of itself (alpha 0xA8) around its panel,
  // which covers the darkened game with its own colour.
  hud_->OpenPause();
  image = StillFrame();
  hud_->ClosePause();
  SpriteImage panel;
  panel.SetTextureByName("pauseScreenBackground");
  ASSERT_GT(panel.GetWidth(), 0);
  const float sx = static_cast<float>(plain.width) / 1920.0f;
  const float sy = static_cast<float>(plain.height) / 1080.0f;
  const auto onPanel = [&](int x, int y) {
    const float lx = static_cast<float>(x) / sx;
    const float ly = static_cast<float>(y) / sy;
    return lx >= PauseUI::kPanelX - 2.0f && lx < PauseUI::kPanelX + static_cast<float>(panel.GetWidth()) + 2.0f &&
           ly >= PauseUI::kPanelY - 2.0f && ly < PauseUI::kPanelY + static_cast<float>(panel.GetHeight()) + 2.0f;
  };
  int darkened = 0;
  int counted = 0;
  for (int y = 0; y < plain.height; y += 7) {
    for (int x = 0; x < plain.width; x += 7) {
      if (onPanel(x, y)) continue;
      const GlPixel before = plain.At(x, y);
      const float lit = before.r + before.g + before.b;
      if (lit < 90.0f) continue;
      ++counted;
      const GlPixel after = image.At(x, y);
      if (std::fabs((after.r + after.g + after.b) / lit - 87.0f / 255.0f) < 0.03f) ++darkened;
    }
  }
  ASSERT_GT(counted, 100);
  EXPECT_GT(darkened, counted * 9 / 10);

  // The message box: 0x52, 0x08, 0x81 at 240 of 255 over the game, in the margin round its
  // words, straight above or below the centre.
  hud_->modalKind = 1;
  image = StillFrame();
  hud_->modalKind = 0;
  const float keep = 15.0f / 255.0f;
  const float k = 240.0f / 255.0f;
  bool boxed = false;
  for (int dy = -60; dy <= 60 && !boxed; ++dy) {
    const GlPixel under = plain.At(cx, cy + dy);
    boxed = Is(image.At(cx, cy + dy), 82.0f * k + under.r * keep, 8.0f * k + under.g * keep,
               129.0f * k + under.b * keep, 3.0f);
  }
  EXPECT_TRUE(boxed) << image.At(cx, cy);
}

}  // namespace
