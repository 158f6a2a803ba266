/*
 * Gives each test its own window, device and swap chain, and the steps needed to draw something
 * and look at the bytes. A test wraps GLSL into a blob, makes shaders from it, binds and clears a
 * target, draws, and then picks texels out of the copied memory. The immediate context is shared
 * by all helpers, so state bound by one call stays for the next, except after DrawQuad, which
 * clears it. Objects a test makes from the device must be released before the base TearDown.
 */
#pragma once

// A GL device on an offscreen SDL window, with helpers to build tiny GLSL shader blobs and
// read targets back through staging textures. Skips when no GL 4.5 context can be made.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileTestFolder.h"
#include "platform/GlGpu.h"
#include "platform/GpuShaderBlob.h"
#include "platform/SdlWindow.h"

class GpuGlTest : public ::testing::Test {
protected:
  // Side of the window, the swap chain and the default target. Tests compute texel positions from
  // 64, so changing it moves their sample points.
  static constexpr std::uint32_t kSize = 64;

  void SetUp() override {
    // These must be set before the window is opened, because SDL picks its driver then. They stay
    // set for the process, and the next SetUp points the shader cache at its own new folder.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("MESA_SHADER_CACHE_DIR", cacheFolder_.Path().c_str(), 1);
    platform::WindowDesc desc{"GL test", 0, 0, static_cast<int>(kSize), static_cast<int>(kSize)};
    desc.openGL = true;
    window_ = platform::SdlWindow::Open(desc);
    // Skipping returns from SetUp only, so a derived SetUp has to check IsSkipped before it goes
    // on.
    if (!window_) GTEST_SKIP() << "no offscreen SDL window";
    platform::GpuSwapChainDesc chain;
    chain.width = kSize;
    chain.height = kSize;
    std::string error;
    if (platform::CreateGlGpuDeviceAndSwapChain(window_.get(), chain, device_, swapChain_, &error) !=
        platform::GpuResult::Ok) {
      GTEST_SKIP() << "no OpenGL 4.5 device: " << error;
    }
    context_ = device_->GetImmediateContext();
  }

  // Released in reverse order of creation: the swap chain and device depend on the window. After a
  // skip the pointers may be empty, and resetting them does nothing. context_ belongs to the
  // device and must not be used after this.
  void TearDown() override {
    swapChain_.reset();
    device_.reset();
    window_.reset();
  }

  static std::vector<std::uint8_t> Blob(platform::GpuShaderStage stage, const std::string& glsl,
                                        std::vector<platform::GpuShaderInput> inputs = {},
                                        std::vector<platform::GpuShaderSampler> samplers = {}) {
    platform::GpuShaderBlob blob;
    blob.stage = stage;
    blob.entryPoint = "main";
    blob.glsl = glsl;
    blob.inputs = std::move(inputs);
    blob.samplers = std::move(samplers);
    return platform::WriteGpuShaderBlob(blob);
  }

  std::unique_ptr<platform::GpuVertexShader> VertexShader(const std::vector<std::uint8_t>& blob) {
    auto shader = device_->CreateVertexShader(blob.data(), blob.size());
    // Reports the failure but still returns the null pointer, so a caller that goes on to use the
    // shader must check it.
    EXPECT_NE(shader, nullptr);
    return shader;
  }

  std::unique_ptr<platform::GpuPixelShader> PixelShader(const std::string& glsl,
                                                        std::vector<platform::GpuShaderSampler> samplers = {}) {
    // No inputs are listed, because input layouts are matched against vertex shaders only.
    const auto blob = Blob(platform::GpuShaderStage::Pixel, glsl, {}, std::move(samplers));
    auto shader = device_->CreatePixelShader(blob.data(), blob.size());
    EXPECT_NE(shader, nullptr);
    return shader;
  }

  // A full-target quad from the vertex index (a strip of four), uv (0, 0) at the top left,
  // and a pixel shader that shows texture slot 0 over it.
  static constexpr const char* kQuadVs = R"(#version 450
layout(location = 0) out vec2 uv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  uv = corner;
  gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
)";
  static constexpr const char* kTexturePs = R"(#version 450
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 target;
layout(binding = 0) uniform sampler2D gTexture;
void main() { target = texture(gTexture, uv); }
)";

  // Views go before their texture, also when a target is replaced.
  struct Target {
    Target() = default;
    // Declaring a destructor keeps the compiler from adding moves, so they are spelled out. The
    // unique pointers rule out copies.
    Target(Target&&) = default;
    Target& operator=(Target&& other) {
      // Moving the view first frees the old view while its texture still exists. The default
      // member-by-member move would replace the texture first.
      view = std::move(other.view);
      texture = std::move(other.texture);
      return *this;
    }
    ~Target() { view.reset(); }
    std::unique_ptr<platform::GpuTexture2D> texture;
    std::unique_ptr<platform::GpuRenderTargetView> view;
  };

  Target MakeTarget(platform::GpuFormat format = platform::GpuFormat::R8G8B8A8_Unorm, std::uint32_t width = kSize,
                    std::uint32_t height = kSize) {
    platform::GpuTexture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.bindFlags = platform::GpuBind::RenderTarget | platform::GpuBind::ShaderResource;
    Target target;
    target.texture = device_->CreateTexture2D(desc, nullptr);
    EXPECT_NE(target.texture, nullptr);
    // The null descriptor asks for a view of the whole texture in its own format.
    if (target.texture) target.view = device_->CreateRenderTargetView(target.texture.get(), nullptr);
    return target;
  }

  // Binds the target with a viewport over all of it and clears it to black.
  void BindAndClear(Target& target, platform::GpuDepthStencilView* depth = nullptr) {
    platform::GpuRenderTargetView* views[] = {target.view.get()};
    // Passing no depth view also unbinds one left from an earlier call.
    context_->OMSetRenderTargets(1, views, depth);
    // The texture is used without a check, so the target must have been made successfully.
    const auto& desc = target.texture->GetDesc();
    const platform::GpuViewport viewport{0, 0, float(desc.width), float(desc.height), 0, 1};
    context_->RSSetViewports(1, &viewport);
    // Alpha is 1, so an untouched texel reads as Rgba(0, 0, 0) with its default alpha of 255.
    const float black[4] = {0, 0, 0, 1};
    context_->ClearRenderTargetView(target.view.get(), black);
  }

  // Subresource 0 of the texture, tight rows, top row first.
  std::vector<std::uint8_t> ReadBack(platform::GpuTexture2D* texture) {
    platform::GpuTexture2DDesc desc = texture->GetDesc();
    // Size and format stay as in the source, which the copy needs. Bind flags are cleared because
    // a staging texture cannot be bound.
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.usage = platform::GpuUsage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccessFlags = platform::GpuCpuAccess::Read;
    desc.miscFlags = 0;
    auto staging = device_->CreateTexture2D(desc, nullptr);
    EXPECT_NE(staging, nullptr);
    if (!staging) return {};
    context_->CopySubresourceRegion(staging.get(), 0, 0, 0, 0, texture, 0, nullptr);
    platform::GpuMappedSubresource mapped;
    EXPECT_EQ(context_->Map(staging.get(), 0, platform::GpuMap::Read, 0, mapped), platform::GpuResult::Ok);
    const auto* bytes = static_cast<const std::uint8_t*>(mapped.data);
    // The bytes are copied out before Unmap, which ends the life of the mapped pointer. Texel
    // steps by width * 4, so it fits four-byte formats whose rowPitch has no padding.
    std::vector<std::uint8_t> out(bytes, bytes + std::size_t(mapped.rowPitch) * desc.height);
    context_->Unmap(staging.get(), 0);
    return out;
  }

  // Draws the quad with the pixel shader into a fresh kSize-square target and reads it back.
  std::vector<std::uint8_t> DrawQuad(platform::GpuPixelShader* ps) {
    auto vs = VertexShader(Blob(platform::GpuShaderStage::Vertex, kQuadVs));
    Target target = MakeTarget();
    BindAndClear(target);
    auto cullNone =
        device_->CreateRasterizerState(platform::GpuRasterizerDesc{platform::GpuFill::Solid, platform::GpuCull::None});
    context_->RSSetState(cullNone.get());
    // The quad shader works from the vertex index alone, so it needs neither a layout nor vertex
    // buffers. Index 2, for example, gives corner (0, 1), the bottom left.
    context_->IASetInputLayout(nullptr);
    context_->IASetPrimitiveTopology(platform::GpuTopology::TriangleStrip);
    context_->VSSetShader(vs.get());
    context_->PSSetShader(ps);
    context_->Draw(4, 0);
    auto bytes = ReadBack(target.texture.get());
    // Unbinds the local shader, target and rasterizer state before they are destroyed. It also
    // drops the caller's textures and samplers, which must be bound again before another call.
    context_->ClearState();
    return bytes;
  }

  std::unique_ptr<platform::GpuSamplerState> PointSampler() {
    platform::GpuSamplerDesc desc;
    desc.filter = platform::GpuFilter::MinMagMipPoint;
    return device_->CreateSamplerState(desc);
  }

  // The four bytes of texel (x, y) as memory holds them, first byte lowest.
  static std::uint32_t Texel(const std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t x,
                             std::uint32_t y) {
    // For width 8, texel (1, 2) starts at (2 * 8 + 1) * 4 = 68. Nothing is range-checked, so x, y
    // and width must fit the buffer.
    const std::size_t at = (std::size_t(y) * width + x) * 4;
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
  }

  // Declared first and so destroyed last, after the window and device that may use the cache.
  FileTestFolder cacheFolder_;
  std::unique_ptr<platform::SdlWindow> window_;
  std::unique_ptr<platform::GpuDevice> device_;
  std::unique_ptr<platform::GpuSwapChain> swapChain_;
  platform::GpuDeviceContext* context_ = nullptr;
};

// RGBA bytes of an R8G8B8A8 texel as Texel reads them.
constexpr std::uint32_t Rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  // Red is the lowest byte, so opaque red is 0xFF0000FF.
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}
