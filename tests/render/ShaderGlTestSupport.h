#pragma once

// A renderer on the OpenGL device, offscreen, drawing into a small colour target that the
// test reads back. Open() is false (with the reason) where no GL 4.5 context can be made.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileTestFolder.h"
#include "platform/GpuDevice.h"
#include "platform/ScopedEnv.h"
#include "render/DisplayModes.h"
#include "render/RenderContext.h"
#include "render/RenderTarget.h"
#include "render/TorvaRenderer.h"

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

class ShaderGlTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::OpenGL);
  }
  void TearDown() override {
    if (renderer_ != nullptr && renderer_->GetContext() != nullptr) {
      renderer_->GetContext()->ClearTextureSlots();
      renderer_->GetContext()->SetRenderTarget(nullptr, true, false);
    }
    target_.reset();
    buffers_.clear();
    renderer_.reset();
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  }

  bool Open(int size) {
    size_ = size;
    SetDisplayModeRequest(kDisplayModeWindowed, 2, 0, 0, 64, 64);
    renderer_ = std::make_unique<TorvaRenderer>();
    if (!renderer_->IsCreated()) {
      skipReason_ = renderer_->GetCreationError();
      renderer_.reset();
      return false;
    }
    target_ = std::make_unique<RenderTarget>(renderer_->GetDevice(), renderer_->GetDeviceContext(), size, size,
                                             platform::GpuFormat::R8G8B8A8_Unorm, RenderTarget::kColor);
    return target_->GetColorTargetView() != nullptr;
  }

  RenderContext& Context() { return *renderer_->GetContext(); }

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

  // The target's pixels as RGBA bytes, rows top first.
  std::vector<std::uint8_t> ReadTarget() {
    std::vector<std::uint8_t> pixels;
    platform::GpuTexture2DDesc desc = target_->GetColorTexture()->GetDesc();
    desc.usage = platform::GpuUsage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccessFlags = platform::GpuCpuAccess::Read;
    desc.miscFlags = 0;
    auto staging = renderer_->GetDevice()->CreateTexture2D(desc, nullptr);
    EXPECT_NE(staging, nullptr);
    if (staging == nullptr) return pixels;
    platform::GpuDeviceContext* context = renderer_->GetDeviceContext();
    context->CopyResource(staging.get(), target_->GetColorTexture());
    platform::GpuMappedSubresource mapped;
    EXPECT_EQ(context->Map(staging.get(), 0, platform::GpuMap::Read, 0, mapped), platform::GpuResult::Ok);
    if (mapped.data == nullptr) return pixels;
    for (int y = 0; y < size_; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(mapped.data) + static_cast<std::size_t>(y) * mapped.rowPitch;
      pixels.insert(pixels.end(), row, row + static_cast<std::size_t>(size_) * 4);
    }
    context->Unmap(staging.get(), 0);
    return pixels;
  }

  int size_ = 0;
  std::unique_ptr<TorvaRenderer> renderer_;
  std::unique_ptr<RenderTarget> target_;
  std::vector<std::unique_ptr<platform::GpuBuffer>> buffers_;
  std::string skipReason_;
  FileTestFolder shaderCache_;
  ScopedEnv videoDriver_{"SDL_VIDEODRIVER", "offscreen"};
  ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
  ScopedEnv mesaCache_{"MESA_SHADER_CACHE_DIR", shaderCache_.Path().c_str()};
};
