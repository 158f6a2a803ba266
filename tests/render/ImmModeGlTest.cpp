// An immediate-mode sphere on the OpenGL device, lit from the viewer by the debug light and
// read back: the side facing the viewer is drawn, the far side culled.
#include <gtest/gtest.h>

#include "RenderGlTestSupport.h"
#include "foundation/math/Vector3.h"
#include "render/device/CRenderImmMode.h"
#include "render/lights/LightLists.h"

namespace {

using ImmModeGlTest = RenderGlTest;

TEST_F(ImmModeGlTest, ASphereShowsItsLitNearSide) {
  if (!Open(64)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  plix::CRenderImmMode imm(nullptr, 4096);
  ResetLightLists();
  BeginTargetFrame();
  Context().Clear(0xFF000000, true, false, false);
  Context().viewMatrix = Matrix4();
  Context().projectionMatrix = Matrix4();
  imm.ImmResetState();
  // What the frame sets around it: fog far away, no alpha test, no maps.
  SetFloats(kPSConst, 33, {0, 0, 0, 0});    // gMaterial
  SetFloats(kPSConst, 34, {0, 0, 0, 0});    // gAlphaTest
  SetFloats(kPSConst, 45, {0, 0, 100, 200});  // gFogParams
  // The viewer looks along +z; the light shines the same way.
  CreateDebugLight(Vector3(0.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
  imm.ImmPushMatrix(Matrix4::FromTranslation(Vector3(0.0f, 0.0f, 0.5f)));  // inside the depth range
  imm.DrawImmSphere(0.5f, 16, 16);
  imm.ImmResetMatrixStack();
  ClearDebugLight();

  const std::vector<GlPixel> pixels = ReadTarget();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  const GlPixel centre = pixels[32 * 64 + 32];
  const GlPixel corner = pixels[2 * 64 + 2];
  const GlPixel outside = pixels[32 * 64 + 5];  // left of the sphere's edge at x = 16
  EXPECT_GT(centre.r, 200.0f) << centre;
  EXPECT_NEAR(centre.r, centre.b, 2.0f) << centre;  // white light on a white sphere
  EXPECT_EQ(corner.r, 0.0f) << corner;
  EXPECT_EQ(outside.g, 0.0f) << outside;
  // Towards the rim the surface turns from the light.
  const GlPixel rim = pixels[32 * 64 + 18];
  EXPECT_GT(rim.r, 0.0f) << rim;
  EXPECT_LT(rim.r, centre.r) << rim;
  ResetLightLists();
}

}  // namespace
