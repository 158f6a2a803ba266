// The square drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: the sky over
// it follows the clock, darker at 22:00 than at noon. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <string>

#include "kit/KitGlSupport.h"
#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "objects/CameraManager.h"
#include "player/Taddo.h"

namespace {

// The summed channels of the frame's mean colour.
float MeanBrightness(const GlImage& image) {
  const GlPixel mean = MeanAround(image, image.width / 2, image.height / 2, std::max(image.width, image.height));
  return mean.r + mean.g + mean.b;
}

class KitFrenchQuarterSquareGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool LoadSquare(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, 1, renderer_)) return false;
    // by hand: the square alone; the way in is played in KitFrenchQuarterMainStreet
    EXPECT_TRUE(kit_.LoadLevel("frenchQuarter", "thesquare")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.Step(30)) << kit_.Error();
    return true;
  }

  ClockPlatformMain* Platform() const {
    Critter* platform = kit_.FindCritter("ClockPlatform");
    return platform != nullptr && !platform->GetScriptStack().empty()
               ? dynamic_cast<ClockPlatformMain*>(platform->GetScriptStack().front())
               : nullptr;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitFrenchQuarterSquareGl, TheSkyIsDarkerAtTwentyTwoHundredThanAtNoon) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!LoadSquare(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    ClockPlatformMain* platform = Platform();
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(platform->skyNode, nullptr);
    Critter* hero = kit_.FindCritter("taddo");
    ASSERT_NE(hero, nullptr);
    // placed by hand: a camera looking up from the hero reads the sky alone
    const Vector3 eye = hero->GetWorldPosition() + Vector3(0.0f, 1.5f, 0.0f);
    AimTestCamera(*renderer_, "squareskycam", eye, eye + Vector3(0.2f, 10.0f, 1.0f));

    // set by hand: the clock turned by walking is played in KitFrenchQuarterSquare
    platform->SetTimeOfDay(12.0f);
    StillFrame(kit_, *renderer_);
    const float noon = MeanBrightness(StillFrame(kit_, *renderer_));
    platform->SetTimeOfDay(22.0f);
    StillFrame(kit_, *renderer_);
    const float night = MeanBrightness(StillFrame(kit_, *renderer_));
    EXPECT_LT(night, noon * 0.5f) << "noon " << noon << ", 22:00 " << night;
    EXPECT_GT(noon, 150.0f);
  }
}

}  // namespace
