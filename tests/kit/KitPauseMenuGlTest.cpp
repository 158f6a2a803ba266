// The pause and its options menu on the OpenGL device offscreen, in the demo courtyard with
// the real interface and our data's pictures: the pause darkens the game with 0xA8000000
// around its panel, and the audio page's slider markers stand where the volumes put them
// and move with them. Skips where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "ui/HUDUI.h"
#include "ui/OptionsMenuGuts.h"
#include "ui/PauseUI.h"

namespace {

// The mean colour of a rectangle of 1920 x 1080 layout units.
GlPixel MeanOf(const GlImage& image, float left, float top, float width, float height) {
  const float sx = static_cast<float>(image.width) / 1920.0f;
  const float sy = static_cast<float>(image.height) / 1080.0f;
  GlPixel sum;
  int count = 0;
  for (int y = static_cast<int>(top * sy); y < static_cast<int>((top + height) * sy); ++y) {
    for (int x = static_cast<int>(left * sx); x < static_cast<int>((left + width) * sx); ++x) {
      const GlPixel p = image.At(x, y);
      sum.r += p.r;
      sum.g += p.g;
      sum.b += p.b;
      ++count;
    }
  }
  if (count > 0) {
    sum.r /= static_cast<float>(count);
    sum.g /= static_cast<float>(count);
    sum.b /= static_cast<float>(count);
  }
  return sum;
}

GlPixel At(const GlImage& image, float x, float y) {
  return image.At(static_cast<int>(x * static_cast<float>(image.width) / 1920.0f),
                  static_cast<int>(y * static_cast<float>(image.height) / 1080.0f));
}

// The slider marker's yellow (250, 210, 60).
bool IsMarker(const GlPixel& p) { return p.r > 200.0f && p.g > 160.0f && p.b < 110.0f; }

class KitPauseMenuGl : public ::testing::Test {
 protected:
  // False (the test skips) where there is no OpenGL device.
  bool Start() {
    WriteWindowOptions(folder_.Path(), 960, 540);
    KitOptions options;
    options.folder = folder_.Path();
    bool started = false;
    renderer_ = StartOnScreen(kit_, options, started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.LoadLevel("frenchQuarter", "courtyard")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded());
    hud_ = HUDUI::Get();
    EXPECT_NE(hud_, nullptr);
    return started && renderer_ != nullptr && hud_ != nullptr;
  }
  void TearDown() override {
    GetGlobals().systemHud = 1;
    kit_.Shutdown();
  }
  GlImage Frame() {
    EXPECT_TRUE(kit_.Step(1));
    return ReadSceneTarget(*renderer_);
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  HUDUI* hud_ = nullptr;
};

TEST_F(KitPauseMenuGl, ThePauseDarkensTheGameAroundItsPanel) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  // The window's keys do not reach an on-screen kit: the pages are set as the keys would
  // (the headless kit tests drive them by keys).
  hud_->OpenPause();
  ASSERT_TRUE(hud_->pauseOpen);
  // The game clock stands still, so the world is the same picture in both frames: one
  // without the HUD's drawing, one with it.
  GetGlobals().systemHud = 0;
  const GlImage plain = Frame();
  GetGlobals().systemHud = 1;
  const GlImage paused = Frame();
  ASSERT_GT(plain.width, 0);

  // Left of the panel: black at alpha 0xA8 over the world leaves 87/255 of it.
  const GlPixel world = MeanOf(plain, 20.0f, 100.0f, 200.0f, 800.0f);
  const GlPixel dark = MeanOf(paused, 20.0f, 100.0f, 200.0f, 800.0f);
  ASSERT_GT(world.r + world.g + world.b, 60.0f) << "a lit world to darken";
  const float kept = 1.0f - 168.0f / 255.0f;
  EXPECT_NEAR(dark.r, world.r * kept, 3.0f);
  EXPECT_NEAR(dark.g, world.g * kept, 3.0f);
  EXPECT_NEAR(dark.b, world.b * kept, 3.0f);

  // On the panel, clear of its texts and icons: its violet (40, 16, 64 at 230/255) over
  // the darkened world.
  const GlPixel panel = At(paused, 1240.0f, 800.0f);
  const GlPixel under = At(plain, 1240.0f, 800.0f);
  const float cover = 230.0f / 255.0f;
  EXPECT_NEAR(panel.r, 40.0f * cover + under.r * kept * (1.0f - cover), 4.0f);
  EXPECT_NEAR(panel.g, 16.0f * cover + under.g * kept * (1.0f - cover), 4.0f);
  EXPECT_NEAR(panel.b, 64.0f * cover + under.b * kept * (1.0f - cover), 4.0f);
}

TEST_F(KitPauseMenuGl, TheAudioSlidersMarkersStandAtTheirVolumesAndMoveWithThem) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  GetGameOptions().SetSoundVolume(0.5f);
  hud_->OpenPause();
  auto* pause = dynamic_cast<PauseUI*>(hud_->FindWidget("pause"));
  ASSERT_NE(pause, nullptr);
  pause->page = PauseUI::kPageOptions;
  OptionsMenuGuts& options = *pause->GetOptionsMenu();
  options.page = OptionsMenuGuts::kPageAudio;
  ASSERT_EQ(options.sliderSpan, 256.0f - 18.0f) << "our data's slider bar is 256 wide";

  // Bars at x 790 (the panel at 250, the centre column 530 in, 10 right of it), 75 apart
  // from y 512; markers 3 below the bar's top, centred on the volume's place along it.
  const float barX = 790.0f;
  const float music = barX + 1.0f * options.sliderSpan;
  const float sound = barX + 0.5f * options.sliderSpan;
  const float markerY = 512.0f + 3.0f;
  GlImage image = Frame();
  EXPECT_TRUE(IsMarker(At(image, music, markerY))) << At(image, music, markerY);
  EXPECT_TRUE(IsMarker(At(image, sound, markerY + 75.0f))) << At(image, sound, markerY + 75.0f);
  EXPECT_FALSE(IsMarker(At(image, music, markerY + 75.0f))) << "the sound marker is not at full volume";
  // The bar's grey track between them.
  const GlPixel track = At(image, barX + 60.0f, 512.0f + 12.0f);
  EXPECT_NEAR(track.r, 150.0f, 6.0f);
  EXPECT_NEAR(track.b, 160.0f, 6.0f);

  // Three steps down take the music marker 3/8 of the span to the left.
  GetGameOptions().SetMusicVolume(0.625f);
  image = Frame();
  EXPECT_FALSE(IsMarker(At(image, music, markerY)));
  EXPECT_TRUE(IsMarker(At(image, barX + 0.625f * options.sliderSpan, markerY)));
  GetGameOptions().SetMusicVolume(1.0f);
  GetGameOptions().SetSoundVolume(1.0f);
}

}  // namespace
