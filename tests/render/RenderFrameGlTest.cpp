// Whole frames on the OpenGL device, offscreen (SDL's "offscreen" driver over EGL with Mesa),
// read back from the back buffer after they are presented. Skipped where no GL 4.5 context
// can be made.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "platform/FileTestFolder.h"
#include "platform/GpuDevice.h"
#include "platform/ScopedEnv.h"
#include "render/BuiltInShaders.h"
#include "render/DisplayModes.h"
#include "render/RenderContext.h"
#include "render/ShaderConstants.h"
#include "render/TorvaRenderer.h"

namespace {

using platform::GpuFormat;

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// 24-byte records of the basic techniques: position, BGRA colour, texture coordinates.
class BasicVertices {
public:
  void Add(float x, float y, float z, std::uint32_t argb, float u = 0.0f, float v = 0.0f) {
    for (float f : {x, y, z}) PutFloat(f);
    for (int shift : {0, 8, 16, 24}) bytes_.push_back(static_cast<std::uint8_t>(argb >> shift));  // B, G, R, A
    PutFloat(u);
    PutFloat(v);
  }
  const std::uint8_t* Data() const { return bytes_.data(); }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(bytes_.size() / 24); }

private:
  void PutFloat(float f) {
    std::uint8_t raw[4];
    std::memcpy(raw, &f, 4);
    bytes_.insert(bytes_.end(), raw, raw + 4);
  }
  std::vector<std::uint8_t> bytes_;
};

// Clip position = p * matrix (row vectors): x halved and moved right by a quarter, so the
// picture shows whether the matrix reached the shader unturned.
Matrix4 SquashRight() {
  Matrix4 m;
  m.m[0][0] = 0.5f;
  m.m[3][0] = 0.25f;
  return m;
}

class RenderFrameGl : public ::testing::Test {
protected:
  void SetUp() override {
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::OpenGL);
  }
  void TearDown() override {
    if (renderer_ != nullptr && renderer_->GetContext() != nullptr) renderer_->GetContext()->ClearTextureSlots();
    texture_.reset();
    texture2D_.reset();
    renderer_.reset();
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  }

  // A windowed 640 x 480 renderer at the quality's render scale; false (and skipped) without GL.
  bool Open(int quality) {
    SetDisplayModeRequest(kDisplayModeWindowed, quality, 0, 0, 640, 480);
    renderer_ = std::make_unique<TorvaRenderer>();
    if (!renderer_->IsCreated()) {
      skipReason_ = renderer_->GetCreationError();
      renderer_.reset();
      return false;
    }
    return true;
  }

  RenderContext& Context() { return *renderer_->GetContext(); }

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
    platform::GpuTexture2DDesc desc;
    desc.width = 2;
    desc.height = 2;
    desc.format = GpuFormat::R8G8B8A8_Unorm;
    desc.usage = platform::GpuUsage::Immutable;
    desc.bindFlags = platform::GpuBind::ShaderResource;
    platform::GpuSubresourceData initial{texels, 8, 0};
    texture2D_ = renderer_->GetDevice()->CreateTexture2D(desc, &initial);
    ASSERT_NE(texture2D_, nullptr);
    texture_ = renderer_->GetDevice()->CreateShaderResourceView(texture2D_.get(), nullptr);
    ASSERT_NE(texture_, nullptr);

    Context().SelectTechnique(kTechniqueBasicOneTexture);
    Context().SelectPixelShader(kPixelShaderBasicOneTexture);
    Context().SetTextureView(0, texture_.get());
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
  void ReadBack() {
    platform::GpuTexture2D* backBuffer = renderer_->GetSwapChain()->GetBuffer(0);
    ASSERT_NE(backBuffer, nullptr);
    platform::GpuTexture2DDesc desc = backBuffer->GetDesc();
    desc.usage = platform::GpuUsage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccessFlags = platform::GpuCpuAccess::Read;
    desc.miscFlags = 0;
    auto staging = renderer_->GetDevice()->CreateTexture2D(desc, nullptr);
    ASSERT_NE(staging, nullptr);
    platform::GpuDeviceContext* context = renderer_->GetDeviceContext();
    context->CopyResource(staging.get(), backBuffer);
    platform::GpuMappedSubresource mapped;
    ASSERT_EQ(context->Map(staging.get(), 0, platform::GpuMap::Read, 0, mapped), platform::GpuResult::Ok);
    width_ = static_cast<int>(desc.width);
    height_ = static_cast<int>(desc.height);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, Rgba{});
    const auto* bytes = static_cast<const std::uint8_t*>(mapped.data);
    const bool bgra = desc.format == GpuFormat::B8G8R8A8_Unorm || desc.format == GpuFormat::B8G8R8X8_Unorm;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const std::uint8_t* p = bytes + static_cast<std::size_t>(y) * mapped.rowPitch + static_cast<std::size_t>(x) * 4;
        pixels_[static_cast<std::size_t>(y) * width_ + x] =
            bgra ? Rgba{p[2], p[1], p[0], p[3]} : Rgba{p[0], p[1], p[2], p[3]};
      }
    }
    context->Unmap(staging.get(), 0);
  }

  Rgba At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  // Back-buffer pixel of a clip-space point in the 4:3 window's letterbox (640 x 360 at y 60).
  static std::array<int, 2> Letterboxed(float x, float y) {
    return {static_cast<int>((x + 1.0f) * 0.5f * 640.0f), 60 + static_cast<int>((1.0f - y) * 0.5f * 360.0f)};
  }
  Rgba AtClip(float x, float y) const {
    const auto p = Letterboxed(x, y);
    return At(p[0], p[1]);
  }

  static bool IsBlack(const Rgba& c) { return c.r < 8 && c.g < 8 && c.b < 8; }
  static bool Near(const Rgba& c, int r, int g, int b, int tolerance = 24) {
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

  std::unique_ptr<TorvaRenderer> renderer_;
  std::unique_ptr<platform::GpuTexture2D> texture2D_;
  std::unique_ptr<platform::GpuShaderResourceView> texture_;
  std::string skipReason_;
  std::vector<Rgba> pixels_;
  int width_ = 0;
  int height_ = 0;
  FileTestFolder shaderCache_;
  ScopedEnv videoDriver_{"SDL_VIDEODRIVER", "offscreen"};
  ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
  ScopedEnv mesaCache_{"MESA_SHADER_CACHE_DIR", shaderCache_.Path().c_str()};
};

TEST_F(RenderFrameGl, AFullScaleFrameShowsTheTriangleTheTextureAndTheBoxInTheLetterbox) {
  if (!Open(2)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  ASSERT_EQ(renderer_->GetSceneWidth(), 640);
  ASSERT_EQ(renderer_->GetSceneHeight(), 360);

  renderer_->BeginFrame(true);
  DrawTriangles();
  DrawTexturedQuad();
  DrawDebugBox();
  ASSERT_TRUE(renderer_->EndFrame());
  EXPECT_TRUE(renderer_->HasUpscaledThisFrame());
  ReadBack();
  ASSERT_EQ(width_, 640);
  ASSERT_EQ(height_, 480);

  ExpectBlackBars();
  ExpectTriangle();
  // The texture's top-left texel at the quad's top left, and the others where they belong.
  EXPECT_TRUE(Near(AtClip(-0.8f, 0.7f), 255, 0, 0)) << AtClip(-0.8f, 0.7f);
  EXPECT_TRUE(Near(AtClip(-0.6f, 0.7f), 0, 0, 255)) << AtClip(-0.6f, 0.7f);
  EXPECT_TRUE(Near(AtClip(-0.8f, 0.3f), 0, 255, 0)) << AtClip(-0.8f, 0.3f);
  EXPECT_TRUE(Near(AtClip(-0.6f, 0.3f), 255, 255, 255)) << AtClip(-0.6f, 0.3f);
  // The debug box: blue inside its square, nothing just outside it.
  const Rgba box = AtClip(0.6f, -0.5f);
  EXPECT_TRUE(box.b > 128 && box.r < 64 && box.g < 64) << box;
  EXPECT_TRUE(IsBlack(AtClip(0.6f, -0.75f))) << AtClip(0.6f, -0.75f);
  EXPECT_TRUE(IsBlack(AtClip(0.9f, -0.5f))) << AtClip(0.9f, -0.5f);
  // The scene target's clear shows between the shapes.
  EXPECT_TRUE(IsBlack(AtClip(0.0f, 0.8f))) << AtClip(0.0f, 0.8f);
}

TEST_F(RenderFrameGl, AReducedScaleFrameIsUpscaledOnceByTheSceneCall) {
  if (!Open(1)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  ASSERT_EQ(renderer_->GetSceneWidth(), 384);
  ASSERT_EQ(renderer_->GetSceneHeight(), 216);

  renderer_->BeginFrame(true);
  DrawTriangles();
  renderer_->UpscaleToBackBuffer(false);
  EXPECT_TRUE(renderer_->HasUpscaledThisFrame());
  ASSERT_TRUE(renderer_->EndFrame());
  ReadBack();
  ASSERT_EQ(width_, 640);
  ASSERT_EQ(height_, 480);

  ExpectBlackBars();
  ExpectTriangle();
}

}  // namespace
