// The water surface on the OpenGL device, offscreen, read back. Skipped where no GL 4.5
// context can be made.
#include <gtest/gtest.h>

#include "render/effects/WaterSurface.h"
#include "tests/render/EffectGlTestSupport.h"

namespace {

class WaterGl : public EffectGlTest {
 protected:
  // Water at height 0, seen by the active camera, drawn without a material.
  void DrawWater() {
    WaterSurface surface(Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(surface.Update());
    surface.Render(Matrix4{}, nullptr);
  }
};

TEST_F(WaterGl, FromAboveTheWaterFillsTheViewBelowTheHorizon) {
  if (!OpenScene(32)) GTEST_SKIP() << skipReason_;
  Look(Vector3{0.0f, 4.0f, 0.0f}, Vector3{0.0f, -0.25f, 1.0f});
  DrawWater();
  const GlImage image = Image();
  // The water colour leans to green; the sky above the horizon stays clear.
  const GlPixel below = image.At(16, 30);
  EXPECT_GT(Brightness(below), 6.0f) << below;
  EXPECT_GT(below.g, below.r) << below;
  EXPECT_EQ(Brightness(image.At(16, 1)), 0.0f) << image.At(16, 1);
}

TEST_F(WaterGl, FromBelowTheSurfaceHangsOverhead) {
  if (!OpenScene(32)) GTEST_SKIP() << skipReason_;
  Look(Vector3{0.0f, -4.0f, 0.0f}, Vector3{0.0f, 0.25f, 1.0f});
  DrawWater();
  const GlImage image = Image();
  const GlPixel above = image.At(16, 1);
  EXPECT_GT(Brightness(above), 6.0f) << above;
  EXPECT_EQ(Brightness(image.At(16, 30)), 0.0f) << image.At(16, 30);
}

}  // namespace
