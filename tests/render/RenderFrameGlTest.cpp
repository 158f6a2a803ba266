// Whole frames on the OpenGL device, offscreen (SDL's "offscreen" driver over EGL with Mesa),
// read back from the back buffer after they are presented. Skipped where no GL 4.5 context
// can be made.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "tests/render/RenderGlTestSupport.h"

namespace {

using FrameRgba = GlPixel;

// Clip position = p * matrix (row vectors): x halved and moved right by a quarter, so the
// picture shows whether the matrix reached the shader unturned.
Matrix4 SquashRight() {
  Matrix4 m;
  m.m[0][0] = 0.5f;
  m.m[3][0] = 0.25f;
  return m;
}

class RenderFrameGl : public RenderGlTest {
protected:
  // gMatViewProj (registers 0-3), with an identity gWorldMatrix (12-15) and a white
  // gConstColor, which the basic vertex shaders also apply.
  void SetViewProjection(const Matrix4& m) {
    const Matrix4 identity;
    Context().SetShaderConstants(kVSConst, 0, &m.m[0][0], 4);
    Context().SetShaderConstants(kVSConst, 12, &identity.m[0][0], 4);
    Context().SetConstColor(0xFFFFFFFFu);
  }

  // A clockwise red triangle (drawn) and a counter-clockwise green one (culled).
  void DrawTriangles() {
    Context().SelectTechnique(kTechniqueBasicNoTexture);
    Context().SelectPixelShader(kPixelShaderBasicNoTexture);
    SetViewProjection(SquashRight());
    BasicVertices v;
    v.Add(-0.5f, -0.5f, 0.0f, 0xFFFF0000u);
    v.Add(0.0f, 0.5f, 0.0f, 0xFFFF0000u);
    v.Add(0.5f, -0.5f, 0.0f, 0xFFFF0000u);
    v.Add(-0.9f, -0.5f, 0.0f, 0xFF00FF00u);
    v.Add(-0.5f, -0.5f, 0.0f, 0xFF00FF00u);
    v.Add(-0.7f, 0.5f, 0.0f, 0xFF00FF00u);
    Context().DrawPrimitiveUP(4, v.Count(), v.Data(), 24);
  }

  // A 2 x 2 texture, red at the top left, blue top right, green bottom left, white bottom
  // right, on a quad at x -0.9..-0.5, y 0.1..0.9 (clip space, identity matrix).
  void DrawTexturedQuad() {
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 255};
    platform::GpuShaderResourceView* texture = Texture(2, 2, texels);
    ASSERT_NE(texture, nullptr);

    Context().SelectTechnique(kTechniqueBasicOneTexture);
    Context().SelectPixelShader(kPixelShaderBasicOneTexture);
    Context().SetTextureView(0, texture);
    SetViewProjection(Matrix4{});
    BasicVertices v;
    v.Add(-0.9f, 0.9f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f);
    v.Add(-0.5f, 0.9f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f);
    v.Add(-0.9f, 0.1f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f);
    v.Add(-0.5f, 0.9f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f);
    v.Add(-0.5f, 0.1f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f);
    v.Add(-0.9f, 0.1f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f);
    Context().DrawPrimitiveUP(4, v.Count(), v.Data(), 24);
  }

  // A solid unit box seen straight on through an orthographic camera: a quarter-size
  // square centred at clip (0.6, -0.5).
  void DrawDebugBox() {
    Context().viewMatrix = Matrix4{};
    Matrix4 projection;
    projection.m[0][0] = 0.25f;
    projection.m[1][1] = 0.25f;
    projection.m[2][2] = 0.5f;
    projection.m[3][0] = 0.6f;
    projection.m[3][1] = -0.5f;
    projection.m[3][2] = 0.5f;
    Context().projectionMatrix = projection;
    // The camera's projection register, which the box shader takes view space through.
    Context().SetShaderConstants(kVSConst, 4, &projection.m[0][0], 4);
    renderer_->DrawBox(Matrix4{}, BoundingBox(Vector3{-0.5f, -0.5f, -0.5f}, Vector3{0.5f, 0.5f, 0.5f}), 0xFF0000FFu,
                       true);
  }

  // The presented back buffer, read through a staging copy.
  void ReadBack() { image_ = ReadTexture(renderer_->GetSwapChain()->GetBuffer(0)); }

  FrameRgba At(int x, int y) const { return image_.At(x, y); }

  // Back-buffer pixel of a clip-space point in the 4:3 window's letterbox (640 x 360 at y 60).
  static std::array<int, 2> Letterboxed(float x, float y) {
    return {static_cast<int>((x + 1.0f) * 0.5f * 640.0f), 60 + static_cast<int>((1.0f - y) * 0.5f * 360.0f)};
  }
  FrameRgba AtClip(float x, float y) const {
    const auto p = Letterboxed(x, y);
    return At(p[0], p[1]);
  }

  static bool IsBlack(const FrameRgba& c) { return c.r < 8 && c.g < 8 && c.b < 8; }
  static bool Near(const FrameRgba& c, int r, int g, int b, int tolerance = 24) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
  }

  void ExpectBlackBars() {
    for (int x : {5, 320, 635}) {
      for (int y : {2, 30, 57, 423, 450, 477}) {
        EXPECT_TRUE(IsBlack(At(x, y))) << "bar pixel " << x << "," << y << " is " << At(x, y);
      }
    }
  }

  void ExpectTriangle() {
    // The squashed triangle spans clip x 0..0.5; its middle is red.
    EXPECT_TRUE(Near(AtClip(0.25f, -0.1f), 255, 0, 0)) << AtClip(0.25f, -0.1f);
    // Where the unsquashed triangle would be, left of the squashed one, nothing.
    EXPECT_TRUE(IsBlack(AtClip(-0.3f, -0.4f))) << AtClip(-0.3f, -0.4f);
    // The counter-clockwise triangle is culled.
    EXPECT_TRUE(IsBlack(AtClip(-0.1f, -0.2f))) << AtClip(-0.1f, -0.2f);
  }

  GlImage image_;
};

TEST_F(RenderFrameGl, AFullScaleFrameShowsTheTriangleTheTextureAndTheBoxInTheLetterbox) {
  if (!OpenRenderer(2, 640, 480)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  ASSERT_EQ(renderer_->GetSceneWidth(), 640);
  ASSERT_EQ(renderer_->GetSceneHeight(), 360);

  renderer_->BeginFrame(true);
  DrawTriangles();
  DrawTexturedQuad();
  DrawDebugBox();
  ASSERT_TRUE(renderer_->EndFrame());
  EXPECT_TRUE(renderer_->HasUpscaledThisFrame());
  ReadBack();
  ASSERT_EQ(image_.width, 640);
  ASSERT_EQ(image_.height, 480);

  ExpectBlackBars();
  ExpectTriangle();
  // The texture's top-left texel at the quad's top left, and the others where they belong.
  EXPECT_TRUE(Near(AtClip(-0.8f, 0.7f), 255, 0, 0)) << AtClip(-0.8f, 0.7f);
  EXPECT_TRUE(Near(AtClip(-0.6f, 0.7f), 0, 0, 255)) << AtClip(-0.6f, 0.7f);
  EXPECT_TRUE(Near(AtClip(-0.8f, 0.3f), 0, 255, 0)) << AtClip(-0.8f, 0.3f);
  EXPECT_TRUE(Near(AtClip(-0.6f, 0.3f), 255, 255, 255)) << AtClip(-0.6f, 0.3f);
  // The debug box: blue inside its square, nothing just outside it.
  const FrameRgba box = AtClip(0.6f, -0.5f);
  EXPECT_TRUE(box.b > 128 && box.r < 64 && box.g < 64) << box;
  EXPECT_TRUE(IsBlack(AtClip(0.6f, -0.75f))) << AtClip(0.6f, -0.75f);
  EXPECT_TRUE(IsBlack(AtClip(0.9f, -0.5f))) << AtClip(0.9f, -0.5f);
  // The scene target's clear shows between the shapes.
  EXPECT_TRUE(IsBlack(AtClip(0.0f, 0.8f))) << AtClip(0.0f, 0.8f);
}

TEST_F(RenderFrameGl, AReducedScaleFrameIsUpscaledOnceByTheSceneCall) {
  if (!OpenRenderer(1, 640, 480)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  ASSERT_EQ(renderer_->GetSceneWidth(), 384);
  ASSERT_EQ(renderer_->GetSceneHeight(), 216);

  renderer_->BeginFrame(true);
  DrawTriangles();
  renderer_->UpscaleToBackBuffer(false);
  EXPECT_TRUE(renderer_->HasUpscaledThisFrame());
  ASSERT_TRUE(renderer_->EndFrame());
  ReadBack();
  ASSERT_EQ(image_.width, 640);
  ASSERT_EQ(image_.height, 480);

  ExpectBlackBars();
  ExpectTriangle();
}

}  // namespace
