#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GpuDevice.h"

namespace platform {

class GlGpuDevice;

// The back buffer is a texture like any other (row 0 at the top); Present blits it to the
// window upside down, which is where GL keeps row 0 of the window, and swaps.
class GlGpuSwapChain final : public GpuSwapChain {
public:
  // Null when the back buffer cannot be made.
  static std::unique_ptr<GlGpuSwapChain> Create(GlGpuDevice& device, const GpuSwapChainDesc& desc);
  ~GlGpuSwapChain() override;

  GpuTexture2D* GetBuffer(std::uint32_t index) override;
  const GpuSwapChainDesc& GetDesc() const override { return desc_; }
  GpuResult Present(std::uint32_t syncInterval, std::uint32_t flags) override;
  GpuResult ResizeBuffers(std::uint32_t bufferCount, std::uint32_t width, std::uint32_t height, GpuFormat format,
                          std::uint32_t flags) override;
  GpuResult SetFullscreenState(bool fullscreen) override;
  bool GetFullscreenState() const override { return fullscreen_; }
  GpuResult ResizeTarget(const DisplayMode& mode) override;
  // The window's pixels, top row first (tests).
  bool ReadWindowPixels(std::vector<std::uint8_t>& rgba, std::uint32_t& width, std::uint32_t& height);

private:
  explicit GlGpuSwapChain(GlGpuDevice& device) : device_(device) {}
  bool MakeBackBuffer();

  GlGpuDevice& device_;
  GpuSwapChainDesc desc_;
  std::unique_ptr<GpuTexture2D> backBuffer_;
  GLuint readFramebuffer_ = 0;
  int swapInterval_ = -2;  // none set yet
  bool fullscreen_ = false;
};

}  // namespace platform
