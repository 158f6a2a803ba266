#pragma once

// A renderer on the OpenGL device, offscreen, and the read-back of what it drew: a small
// colour target of the test's own, the scene target or the back buffer. Opening is false
// (with the reason) where no GL 4.5 context can be made, and the test skips.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "foundation/math/Matrix4.h"
#include "platform/FileTestFolder.h"
#include "platform/GpuDevice.h"
#include "platform/OffscreenGl.h"
#include "render/assets/TextureCache.h"
#include "render/device/DisplayModes.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/ShaderConstants.h"
#include "render/device/TorvaRenderer.h"
#include "scene/EngineServices.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/TorvaEngine.h"

// Vertex records built field by field, little-endian.
class VertexBytes {
public:
  void Float(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Uint(bits);
  }
  void Floats(std::initializer_list<float> values) {
    for (float f : values) Float(f);
  }
  void Uint(std::uint32_t value) {
    for (int shift : {0, 8, 16, 24}) bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  void Bytes(std::initializer_list<std::uint8_t> values) { bytes_.insert(bytes_.end(), values); }
  const std::vector<std::uint8_t>& Data() const { return bytes_; }

private:
  std::vector<std::uint8_t> bytes_;
};

// 24-byte records of the basic techniques: position, BGRA colour, texture coordinates.
class BasicVertices {
public:
  void Add(float x, float y, float z, std::uint32_t argb, float u = 0.0f, float v = 0.0f) {
    bytes_.Floats({x, y, z});
    bytes_.Uint(argb);  // B, G, R, A
    bytes_.Floats({u, v});
  }
  // Two clockwise triangles over the clip rectangle, at depth 0.
  void AddQuad(float left, float top, float right, float bottom, std::uint32_t argb) {
    Add(left, top, 0.0f, argb);
    Add(right, top, 0.0f, argb);
    Add(left, bottom, 0.0f, argb);
    Add(right, top, 0.0f, argb);
    Add(right, bottom, 0.0f, argb);
    Add(left, bottom, 0.0f, argb);
  }
  const std::uint8_t* Data() const { return bytes_.Data().data(); }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(bytes_.Data().size() / 24); }

private:
  VertexBytes bytes_;
};

// The whole target as six 56-byte white Phong vertices facing -z.
inline std::vector<std::uint8_t> PhongQuadBytes(float depth) {
  VertexBytes v;
  const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};
  for (const auto& c : corners) {
    v.Floats({c[0], c[1], depth, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f});
    v.Bytes({255, 255, 255, 255});
    v.Floats({0.0f, 0.0f, 0.0f, 0.0f});
  }
  return v.Data();
}

// A read-back pixel, channels 0..255.
struct GlPixel {
  float r = 0, g = 0, b = 0, a = 0;
};

inline std::ostream& operator<<(std::ostream& out, const GlPixel& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// A texture read back: rows top first, RGBA whatever order the texture holds.
struct GlImage {
  int width = 0;
  int height = 0;
  std::vector<GlPixel> pixels;

  GlPixel At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      ADD_FAILURE() << "pixel " << x << "," << y << " outside the " << width << " x " << height << " image";
      return {};
    }
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
};

// Mip 0 of the texture through a staging copy; empty (and a failure) if it cannot be read.
inline GlImage ReadGpuTexture(TorvaRenderer& renderer, platform::GpuTexture2D* texture) {
  GlImage image;
  EXPECT_NE(texture, nullptr);
  if (texture == nullptr) return image;
  platform::GpuTexture2DDesc desc = texture->GetDesc();
  desc.usage = platform::GpuUsage::Staging;
  desc.bindFlags = 0;
  desc.cpuAccessFlags = platform::GpuCpuAccess::Read;
  desc.miscFlags = 0;
  auto staging = renderer.GetDevice()->CreateTexture2D(desc, nullptr);
  EXPECT_NE(staging, nullptr);
  if (staging == nullptr) return image;
  platform::GpuDeviceContext* context = renderer.GetDeviceContext();
  context->CopyResource(staging.get(), texture);
  platform::GpuMappedSubresource mapped;
  EXPECT_EQ(context->Map(staging.get(), 0, platform::GpuMap::Read, 0, mapped), platform::GpuResult::Ok);
  if (mapped.data == nullptr) return image;
  image.width = static_cast<int>(desc.width);
  image.height = static_cast<int>(desc.height);
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  const bool bgra = desc.format == platform::GpuFormat::B8G8R8A8_Unorm ||
                    desc.format == platform::GpuFormat::B8G8R8X8_Unorm;
  for (int y = 0; y < image.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(mapped.data) + static_cast<std::size_t>(y) * mapped.rowPitch;
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      image.pixels.push_back(bgra ? GlPixel{float(p[2]), float(p[1]), float(p[0]), float(p[3])}
                                  : GlPixel{float(p[0]), float(p[1]), float(p[2]), float(p[3])});
    }
  }
  context->Unmap(staging.get(), 0);
  return image;
}

class RenderGlTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::OpenGL);
  }
  void TearDown() override {
    if (renderer_ != nullptr && renderer_->GetContext() != nullptr) {
      renderer_->GetContext()->ClearTextureSlots();
      if (target_ != nullptr) renderer_->GetContext()->SetRenderTarget(nullptr, true, false);
    }
    target_.reset();
    views_.clear();
    textures_.clear();
    buffers_.clear();
    renderer_.reset();
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  }

  // A windowed renderer of the window size at the quality's render scale.
  bool OpenRenderer(int quality, int width, int height) {
    SetDisplayModeRequest(kDisplayModeWindowed, quality, 0, 0, width, height);
    renderer_ = std::make_unique<TorvaRenderer>();
    if (!renderer_->IsCreated()) {
      skipReason_ = renderer_->GetCreationError();
      renderer_.reset();
      return false;
    }
    return true;
  }

  // A small renderer and a size x size RGBA8 colour target to draw into.
  bool Open(int size) {
    if (!OpenRenderer(2, 64, 64)) return false;
    size_ = size;
    target_ = std::make_unique<RenderTarget>(renderer_->GetDevice(), renderer_->GetDeviceContext(), size, size,
                                             platform::GpuFormat::R8G8B8A8_Unorm, RenderTarget::kColor);
    if (target_->GetColorTargetView() == nullptr) {
      ADD_FAILURE() << "no " << size << " x " << size << " colour target";
      return false;
    }
    return true;
  }

  RenderContext& Context() { return *renderer_->GetContext(); }

  // A frame drawing into the colour target: no blending, no culling (mode 1), identity
  // gMatViewProj and gWorldMatrix.
  void BeginTargetFrame() {
    renderer_->BeginFrame(true);
    Context().SetRenderTarget(target_.get(), true, false);
    Context().SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);
    Context().SetCullMode(1);
    const Matrix4 identity;
    Context().SetShaderConstants(kVSConst, 0, &identity.m[0][0], 4);
    Context().SetShaderConstants(kVSConst, 12, &identity.m[0][0], 4);
  }

  void SetFloats(int buffer, int reg, std::array<float, 4> values) {
    Context().SetShaderConstants(buffer, reg, values.data(), 1);
  }
  void SetInts(int buffer, int reg, std::array<int, 4> values) {
    float raw[4];
    std::memcpy(raw, values.data(), sizeof(raw));
    Context().SetShaderConstants(buffer, reg, raw, 1);
  }

  platform::GpuBuffer* VertexBuffer(const std::vector<std::uint8_t>& bytes) {
    platform::GpuBufferDesc desc;
    desc.byteWidth = static_cast<std::uint32_t>(bytes.size());
    desc.usage = platform::GpuUsage::Immutable;
    desc.bindFlags = platform::GpuBind::VertexBuffer;
    platform::GpuSubresourceData initial{bytes.data(), 0, 0};
    buffers_.push_back(renderer_->GetDevice()->CreateBuffer(desc, &initial));
    EXPECT_NE(buffers_.back(), nullptr);
    return buffers_.back().get();
  }

  // An immutable RGBA8 texture of tight rows, top first; null (and a failure) if refused.
  platform::GpuShaderResourceView* Texture(int width, int height, const std::uint8_t* texels) {
    platform::GpuTexture2DDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = static_cast<std::uint32_t>(height);
    desc.format = platform::GpuFormat::R8G8B8A8_Unorm;
    desc.usage = platform::GpuUsage::Immutable;
    desc.bindFlags = platform::GpuBind::ShaderResource;
    platform::GpuSubresourceData initial{texels, static_cast<std::uint32_t>(width) * 4, 0};
    textures_.push_back(renderer_->GetDevice()->CreateTexture2D(desc, &initial));
    EXPECT_NE(textures_.back(), nullptr);
    if (textures_.back() == nullptr) return nullptr;
    views_.push_back(renderer_->GetDevice()->CreateShaderResourceView(textures_.back().get(), nullptr));
    EXPECT_NE(views_.back(), nullptr);
    return views_.back().get();
  }
  platform::GpuShaderResourceView* Texture(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const std::uint8_t texel[] = {r, g, b, a};
    return Texture(1, 1, texel);
  }

  // Mip 0 of the texture through a staging copy; empty (and a failure) if it cannot be read.
  GlImage ReadTexture(platform::GpuTexture2D* texture) { return ReadGpuTexture(*renderer_, texture); }

  // The colour target's pixels, rows top first.
  std::vector<GlPixel> ReadTarget() { return ReadTexture(target_->GetColorTexture()).pixels; }

  int size_ = 0;
  std::unique_ptr<TorvaRenderer> renderer_;
  std::unique_ptr<RenderTarget> target_;
  std::vector<std::unique_ptr<platform::GpuTexture2D>> textures_;
  std::vector<std::unique_ptr<platform::GpuShaderResourceView>> views_;
  std::vector<std::unique_ptr<platform::GpuBuffer>> buffers_;
  std::string skipReason_;
  OffscreenGl gl_;
};

// RenderGlTest's colour target with an engine beside it, over an empty data folder, and a
// texture cache on the renderer's device. Tests give back their nodes before TearDown.
class RenderGlEngineTest : public RenderGlTest {
protected:
  void SetUp() override {
    RenderGlTest::SetUp();
    previousRoot_ = GetFileSystem().GetDataRoot();
  }
  void TearDown() override {
    NodeTypeRegistry::Instance().FlushPendingDeletes();
    cache_.reset();
    if (engine_ != nullptr) TorvaEngine::Destroy();
    engine_ = nullptr;
    GetFileSystem().SetDataRoot(previousRoot_);
    RenderGlTest::TearDown();
  }

  // Open(size), then the engine and the texture cache. False without GL 4.5 or an engine.
  bool OpenWithEngine(int size) {
    if (!Open(size)) return false;
    GetFileSystem().SetDataRoot(data_.Path() + "/");
    EngineServices::Install(nullptr);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    engine_ = TorvaEngine::Create("", false);
    if (engine_ == nullptr) {
      ADD_FAILURE() << "no engine";
      return false;
    }
    cache_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    return true;
  }

  FileTestFolder data_;
  std::string previousRoot_;
  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<TextureCache> cache_;
};
