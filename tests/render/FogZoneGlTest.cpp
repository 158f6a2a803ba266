// Fog zones on the OpenGL device, offscreen, read back: the fog measures the stretch of each
// ray inside the volume against the depth the scene left. Skipped where no GL 4.5 context
// can be made.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/TextData.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/FogZone.h"
#include "tests/render/EffectGlTestSupport.h"

namespace {

class FogZoneGl : public EffectGlTest {
 protected:
  // A red 4 x 4 x 4 box around (0, 0, 10), thick enough that 4 units inside are opaque.
  std::unique_ptr<FogZone> RedBox() {
    auto section = TextData::CreateFromText("Scale = 4 4 4;\nLocation = 0 0 10;\nColor = 1 0 0;\n", "Red");
    return std::make_unique<FogZone>(*section);
  }
};

TEST_F(FogZoneGl, FromOutsideOnlyTheVolumeIsFogged) {
  if (!OpenScene(32)) GTEST_SKIP() << skipReason_;
  std::unique_ptr<FogZone> zone = RedBox();
  Look(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f});
  FogZone::RenderFogZones({zone.get()});
  EXPECT_FALSE(zone->IsCameraInside());
  const GlImage image = Image();
  const GlPixel centre = image.At(16, 16);
  EXPECT_GT(centre.r, 200.0f) << centre;
  EXPECT_LT(centre.g + centre.b, 20.0f) << centre;
  EXPECT_EQ(Brightness(image.At(1, 1)), 0.0f) << image.At(1, 1);
  EXPECT_EQ(Context().GetCurrentTarget(), target_.get());
}

TEST_F(FogZoneGl, FromInsideTheWholeViewIsFogged) {
  if (!OpenScene(32)) GTEST_SKIP() << skipReason_;
  std::unique_ptr<FogZone> zone = RedBox();
  Look(Vector3{0.0f, 0.0f, 10.0f}, Vector3{0.0f, 0.0f, 1.0f});
  FogZone::RenderFogZones({zone.get()});
  EXPECT_TRUE(zone->IsCameraInside());
  const GlImage image = Image();
  for (const auto& [x, y] : {std::pair{16, 16}, std::pair{1, 1}, std::pair{30, 30}}) {
    const GlPixel p = image.At(x, y);
    EXPECT_GT(p.r, 200.0f) << x << "," << y << " " << p;
  }
}

TEST_F(FogZoneGl, WhatStandsInsideSinksIntoTheFog) {
  if (!OpenScene(32)) GTEST_SKIP() << skipReason_;
  std::unique_ptr<FogZone> zone = RedBox();
  Look(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f});
  // An opaque white wall over the right half, one unit into the box.
  Matrix4 viewProj;
  Matrix4::Multiply(Context().viewMatrix, Context().projectionMatrix, viewProj);
  const Matrix4 identity;
  Context().SetShaderConstants(kVSConst, 0, &viewProj.m[0][0], 4);
  Context().SetShaderConstants(kVSConst, 12, &identity.m[0][0], 4);
  Context().SetConstColor(0xFFFFFFFFu);
  Context().SetCullMode(RenderContext::kCullNone);
  Context().SelectTechnique(kTechniqueBasicNoTexture);
  Context().SelectPixelShader(kPixelShaderBasicNoTexture);
  BasicVertices wall;
  for (const auto& [x, y] : {std::pair{0.0f, 10.0f}, std::pair{10.0f, 10.0f}, std::pair{0.0f, -10.0f},
                             std::pair{10.0f, 10.0f}, std::pair{10.0f, -10.0f}, std::pair{0.0f, -10.0f}}) {
    wall.Add(x, y, 9.0f, 0xFFFFFFFFu);
  }
  Context().DrawPrimitiveUP(platform::GpuTopology::TriangleList, wall.Count(), wall.Data(), 24);
  Context().SetCullMode(RenderContext::kCullCounterClockwise);

  FogZone::RenderFogZones({zone.get()});
  const GlImage image = Image();
  // Half the fog's strength over the wall (thickness 1/4, density 2, one unit), full beside it.
  const GlPixel over = image.At(19, 16);
  EXPECT_GT(over.r, 240.0f) << over;
  EXPECT_NEAR(over.g, 127.0f, 12.0f) << over;
  const GlPixel beside = image.At(13, 16);
  EXPECT_GT(beside.r, 200.0f) << beside;
  EXPECT_LT(beside.g, 10.0f) << beside;
}

}  // namespace
