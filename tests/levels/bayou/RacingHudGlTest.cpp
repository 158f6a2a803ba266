// The race's screens drawn on the OpenGL device offscreen with our data's fonts and
// strings, read back from the scene target: the race HUD (the place growing with its
// pulse, the laps, the clock, a red negative gap, nothing during a fade), the try-again
// screen centred at two window sizes, and the race's rows in the pause. Skips where no
// OpenGL 4.5 context can be made.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/bayou/fanboatrace/FanboatRaceTryAgainMenu.h"
#include "levels/bayou/fanboatrace/RacingHud.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/BuiltInShaders.h"
#include "ui/HUDUI.h"
#include "ui/UiGlSupport.h"
#include "ui/UiTestSupport.h"

namespace {

using PixelTest = std::function<bool(const GlPixel&)>;

// The numbers' font has gold glyphs and the labels' font white ones: white text reads back
// gold or white, and the label colour 0xFF7AACFF as its own light blue.
bool RaceGlWhite(const GlPixel& p) { return p.r > 200.0f && p.g > 160.0f && p.b > 35.0f; }
bool RaceGlRed(const GlPixel& p) { return p.r > 90.0f && p.g < 70.0f && p.r > 3.0f * p.g; }
bool RaceGlLabel(const GlPixel& p) {
  return std::abs(p.r - 122.0f) < 25.0f && std::abs(p.g - 172.0f) < 25.0f && p.b > 215.0f;
}
bool RaceGlLit(const GlPixel& p) { return p.r + p.g + p.b > 90.0f; }

class RaceScreensFixture : public ui_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    GetLocalizedStrings().LoadGameStrings();
    ClearFanboatRaceState();
  }
  void TearDown() override {
    ClearFanboatRaceState();
    UiFixture::TearDown();
  }
};

class RaceScreensGl : public ui_gl_test::UiGlFixture<RaceScreensFixture> {
 protected:
  // One frame with the node drawn as the interface pass draws it, read back.
  GlImage DrawNode(TorvaSceneNode& node) {
    renderer_->BeginFrame(true);
    RenderContext* context = renderer_->GetContext();
    context->Clear(0, true, true, true);
    context->SelectTechnique(kTechniqueOrthographic);
    context->SelectBasicPixelShader();
    const bool depth = context->SetDepthTest(false);
    node.Render(Matrix4());
    context->SetDepthTest(depth);
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  // Pixels passing the test inside a box of the 1920 x 1080 layout.
  int Count(const GlImage& image, float left, float top, float right, float bottom, const PixelTest& test) const {
    const float scale = static_cast<float>(image.width) / 1920.0f;
    int count = 0;
    for (int y = static_cast<int>(top * scale); y < static_cast<int>(bottom * scale); ++y) {
      for (int x = static_cast<int>(left * scale); x < static_cast<int>(right * scale); ++x) {
        if (test(image.At(x, y))) ++count;
      }
    }
    return count;
  }
};

class RacingHudGl : public RaceScreensGl {
 protected:
  RacingHudGl() {
    sceneWidth_ = 960;
    sceneHeight_ = 540;
  }
  void SetUp() override {
    RaceScreensGl::SetUp();
    if (renderer_ == nullptr) return;
    racingHud = new RacingHud();
    engine->GetSceneManager()->AddNode(racingHud, 0);
  }
  RacingHud* racingHud = nullptr;
};

TEST_F(RacingHudGl, PlaceLapsClockAndARedNegativeGap) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  FanboatRaceState& race = GetFanboatRaceState();
  racingHud->hudRaceTime = 75.5f;
  racingHud->hudLastLap = 24.25f;
  racingHud->shownGap = -1.25f;
  racingHud->gapFade = 2.0f;
  racingHud->place = 2;
  racingHud->shownPlace = 2;

  const GlImage still = DrawNode(*racingHud);
  ASSERT_GT(still.width, 0);
  // The place and its word, white, top left; nothing white below them to the labels.
  const int placeStill = Count(still, 100.0f, 20.0f, 500.0f, 220.0f, RaceGlWhite);
  EXPECT_GT(placeStill, 20);
  EXPECT_EQ(Count(still, 100.0f, 230.0f, 500.0f, 310.0f, RaceGlLit), 0);
  // The lap and race labels in the label colour, each time below it in white.
  EXPECT_GT(Count(still, 110.0f, 315.0f, 500.0f, 375.0f, RaceGlLabel), 10);
  EXPECT_GT(Count(still, 110.0f, 375.0f, 500.0f, 440.0f, RaceGlWhite), 10);
  EXPECT_GT(Count(still, 110.0f, 460.0f, 500.0f, 520.0f, RaceGlLabel), 10);
  EXPECT_GT(Count(still, 110.0f, 520.0f, 500.0f, 590.0f, RaceGlWhite), 10);
  // The lap counter top right: its label, then the count in white.
  EXPECT_GT(Count(still, 1540.0f, 30.0f, 1715.0f, 200.0f, RaceGlLabel), 10);
  EXPECT_GT(Count(still, 1715.0f, 30.0f, 1920.0f, 200.0f, RaceGlWhite), 10);
  // The gap, red, around the middle of the top.
  const int red = Count(still, 650.0f, 170.0f, 1050.0f, 260.0f, RaceGlRed);
  EXPECT_GT(red, 10);
  EXPECT_EQ(Count(still, 650.0f, 170.0f, 1050.0f, 260.0f, RaceGlWhite), 0);

  // Mid-pulse the place is drawn a quarter larger.
  racingHud->placePulse = std::numbers::pi_v<float> / 2.0f;
  const GlImage pulsing = DrawNode(*racingHud);
  EXPECT_GT(Count(pulsing, 100.0f, 20.0f, 500.0f, 220.0f, RaceGlWhite), placeStill + placeStill / 4);

  // The lap count stops at 3/3; a positive gap is white; a faded gap is gone.
  race.heroFurthestLap = 2;
  const GlImage third = DrawNode(*racingHud);
  race.heroFurthestLap = 7;
  racingHud->shownGap = 0.0f;
  const GlImage beyond = DrawNode(*racingHud);
  EXPECT_EQ(Count(third, 1715.0f, 30.0f, 1920.0f, 200.0f, RaceGlWhite),
            Count(beyond, 1715.0f, 30.0f, 1920.0f, 200.0f, RaceGlWhite));
  EXPECT_NE(Count(still, 1715.0f, 30.0f, 1920.0f, 200.0f, RaceGlWhite),
            Count(third, 1715.0f, 30.0f, 1920.0f, 200.0f, RaceGlWhite));
  EXPECT_EQ(Count(beyond, 650.0f, 170.0f, 1050.0f, 260.0f, RaceGlRed), 0);
  EXPECT_GT(Count(beyond, 650.0f, 170.0f, 1050.0f, 260.0f, RaceGlWhite), 10);
  racingHud->gapFade = 0.0f;
  const GlImage faded = DrawNode(*racingHud);
  EXPECT_EQ(Count(faded, 650.0f, 170.0f, 1050.0f, 260.0f, RaceGlLit), 0);
}

TEST_F(RacingHudGl, NothingIsDrawnWhileTheScreenFades) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  MakeHud();
  racingHud->place = 1;
  ASSERT_GT(Count(DrawNode(*racingHud), 0.0f, 0.0f, 1920.0f, 1080.0f, RaceGlLit), 0);
  hud->fadeActive = true;
  EXPECT_EQ(Count(DrawNode(*racingHud), 0.0f, 0.0f, 1920.0f, 1080.0f, RaceGlLit), 0);
}

// The try-again screen: two lines of text around 35% and 50% of the screen's
// height, centred, and nothing elsewhere, whatever the window's size.
class FanboatRaceTryAgainGl : public RaceScreensGl {
 protected:
  void ExpectCentredLines(int width) {
    auto* menu = new FanboatRaceTryAgainMenu(nullptr, false);
    engine->GetSceneManager()->AddNode(menu, 0);
    const GlImage image = DrawNode(*menu);
    ASSERT_EQ(image.width, width);
    EXPECT_GT(Count(image, 0.0f, 340.0f, 1920.0f, 420.0f, RaceGlLit), 10);
    EXPECT_GT(Count(image, 0.0f, 520.0f, 1920.0f, 600.0f, RaceGlLit), 10);
    EXPECT_EQ(Count(image, 0.0f, 0.0f, 1920.0f, 330.0f, RaceGlLit), 0);
    EXPECT_EQ(Count(image, 0.0f, 620.0f, 1920.0f, 1080.0f, RaceGlLit), 0);
    for (const float top : {340.0f, 520.0f}) {
      const int left = Count(image, 0.0f, top, 960.0f, top + 80.0f, RaceGlLit);
      const int right = Count(image, 960.0f, top, 1920.0f, top + 80.0f, RaceGlLit);
      EXPECT_GT(left, 0);
      EXPECT_GT(right, 0);
      EXPECT_NEAR(static_cast<float>(left) / static_cast<float>(left + right), 0.5f, 0.12f) << "line at " << top;
    }
  }
};

class FanboatRaceTryAgainSmallGl : public FanboatRaceTryAgainGl {
 protected:
  FanboatRaceTryAgainSmallGl() {
    sceneWidth_ = 640;
    sceneHeight_ = 360;
  }
};

class FanboatRaceTryAgainLargeGl : public FanboatRaceTryAgainGl {
 protected:
  FanboatRaceTryAgainLargeGl() {
    sceneWidth_ = 1280;
    sceneHeight_ = 720;
  }
};

TEST_F(FanboatRaceTryAgainSmallGl, TheResultAndTheQuestionAreCentred) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  ExpectCentredLines(640);
}

TEST_F(FanboatRaceTryAgainLargeGl, TheResultAndTheQuestionAreCentred) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  ExpectCentredLines(1280);
}

class FanboatRacePauseGl : public RaceScreensGl {
 protected:
  FanboatRacePauseGl() {
    sceneWidth_ = 960;
    sceneHeight_ = 540;
  }
  void SetUp() override {
    RaceScreensGl::SetUp();
    if (renderer_ == nullptr) return;
    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levels->currentLevel->levelPath = "game:\\levels\\bayou";
    levels->currentLevel->areaName = "jimmysfanboat";
    levels->FindAreaProgress("bayou", "jimmysfanboat");
    MakeHud();
    hud->OpenPause();
  }
  void TearDown() override {
    hud.reset();
    if (levels != nullptr) {
      levels->currentLevel.reset();
      LevelManager::Destroy();
    }
    RaceScreensGl::TearDown();
  }
  GlImage DrawPause() {
    renderer_->BeginFrame(true);
    hud->Render();
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }
  LevelManager* levels = nullptr;
};

TEST_F(FanboatRacePauseGl, TheRowsMoveDownAndTheOptionsGoOnceTheRaceIsDone) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  FanboatRaceState& race = GetFanboatRaceState();
  race.bestRace = 83.5f;
  const GlImage running = DrawPause();
  ASSERT_GT(running.width, 0);
  // The record labels at 450 in the label colour; the options below them, in white.
  EXPECT_GT(Count(running, 380.0f, 430.0f, 1120.0f, 490.0f, RaceGlLabel), 10);
  EXPECT_GT(Count(running, 380.0f, 495.0f, 1120.0f, 545.0f, RaceGlWhite), 10);
  EXPECT_GT(Count(running, 600.0f, 590.0f, 940.0f, 720.0f, RaceGlWhite), 10);

  // Finished: the labels 68 lower and no options.
  race.heroLap = 3;
  const GlImage finished = DrawPause();
  EXPECT_EQ(Count(finished, 380.0f, 430.0f, 1120.0f, 495.0f, RaceGlLabel), 0);
  EXPECT_GT(Count(finished, 380.0f, 500.0f, 1120.0f, 560.0f, RaceGlLabel), 10);
  const int finishedLower = Count(finished, 600.0f, 640.0f, 940.0f, 900.0f, RaceGlWhite);

  // Over but not finished: the rows stay, the options go.
  race.heroLap = 2;
  race.raceOver = true;
  const GlImage over = DrawPause();
  EXPECT_GT(Count(over, 380.0f, 430.0f, 1120.0f, 490.0f, RaceGlLabel), 10);
  EXPECT_EQ(Count(over, 600.0f, 590.0f, 940.0f, 720.0f, RaceGlWhite), 0);
  EXPECT_LT(finishedLower, Count(running, 600.0f, 590.0f, 940.0f, 900.0f, RaceGlWhite));
}

}  // namespace
