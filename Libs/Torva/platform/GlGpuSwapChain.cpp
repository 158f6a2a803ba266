#include "platform/GlGpuSwapChain.h"

#include <SDL.h>

#include <algorithm>

#include "platform/GlGpu.h"
#include "platform/GlGpuContext.h"
#include "platform/GlGpuDevice.h"
#include "platform/GlGpuObjects.h"
#include "platform/SdlWindow.h"

namespace platform {

std::unique_ptr<GlGpuSwapChain> GlGpuSwapChain::Create(GlGpuDevice& device, const GpuSwapChainDesc& desc) {
  std::unique_ptr<GlGpuSwapChain> chain(new GlGpuSwapChain(device));
  chain->desc_ = desc;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(device.Window(), &width, &height);
  // A zero size takes the window's, as on Windows.
  if (chain->desc_.width == 0) chain->desc_.width = static_cast<std::uint32_t>(std::max(width, 1));
  if (chain->desc_.height == 0) chain->desc_.height = static_cast<std::uint32_t>(std::max(height, 1));
  if (chain->desc_.bufferCount == 0) chain->desc_.bufferCount = 1;
  chain->fullscreen_ = !desc.windowed;
  if (chain->fullscreen_ && SDL_SetWindowFullscreen(device.Window(), SDL_WINDOW_FULLSCREEN) != 0) {
    chain->fullscreen_ = false;
  }
  glCreateFramebuffers(1, &chain->readFramebuffer_);
  if (!chain->MakeBackBuffer()) return nullptr;
  return chain;
}

GlGpuSwapChain::~GlGpuSwapChain() {
  backBuffer_.reset();
  if (readFramebuffer_) glDeleteFramebuffers(1, &readFramebuffer_);
  if (fullscreen_) SDL_SetWindowFullscreen(device_.Window(), 0);
}

bool GlGpuSwapChain::MakeBackBuffer() {
  GpuTexture2DDesc texture;
  texture.width = desc_.width;
  texture.height = desc_.height;
  texture.format = desc_.format;
  texture.bindFlags = GpuBind::RenderTarget | ((desc_.bufferUsage & 0x10) ? GpuBind::ShaderResource : 0u);
  backBuffer_ = device_.CreateTexture2D(texture, nullptr);
  if (!backBuffer_) return false;
  const GLuint name = static_cast<GlTexture2D*>(backBuffer_.get())->store.name;
  glNamedFramebufferTexture(readFramebuffer_, GL_COLOR_ATTACHMENT0, name, 0);
  glNamedFramebufferReadBuffer(readFramebuffer_, GL_COLOR_ATTACHMENT0);
  return true;
}

GpuTexture2D* GlGpuSwapChain::GetBuffer(std::uint32_t index) {
  return index == 0 ? backBuffer_.get() : nullptr;
}

GpuResult GlGpuSwapChain::Present(std::uint32_t syncInterval, std::uint32_t) {
  if (device_.GetDeviceRemovedReason() != GpuResult::Ok || !device_.MakeCurrent()) return GpuResult::DeviceLost;
  SDL_Window* window = device_.Window();
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  const auto sourceWidth = static_cast<GLint>(desc_.width);
  const auto sourceHeight = static_cast<GLint>(desc_.height);
  // The blit obeys the scissor test, and would encode an sRGB back buffer a second time.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBlitNamedFramebuffer(readFramebuffer_, 0, 0, 0, sourceWidth, sourceHeight, 0, height, width, 0,
                         GL_COLOR_BUFFER_BIT, sourceWidth == width && sourceHeight == height ? GL_NEAREST : GL_LINEAR);
  glEnable(GL_FRAMEBUFFER_SRGB);
  device_.Context().RasterizerChanged();

  const int interval = static_cast<int>(std::min<std::uint32_t>(syncInterval, 4));
  if (interval != swapInterval_) {
    if (SDL_GL_SetSwapInterval(interval) != 0 && interval > 1) SDL_GL_SetSwapInterval(1);
    swapInterval_ = interval;
  }
  SDL_GL_SwapWindow(window);
  if (glGetGraphicsResetStatus() != GL_NO_ERROR) {
    device_.MarkLost();
    return GpuResult::DeviceLost;
  }
  return GpuResult::Ok;
}

bool GlGpuSwapChain::ReadWindowPixels(std::vector<std::uint8_t>& rgba, std::uint32_t& width,
                                      std::uint32_t& height) {
  if (!device_.MakeCurrent()) return false;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(device_.Window(), &w, &h);
  width = static_cast<std::uint32_t>(std::max(w, 0));
  height = static_cast<std::uint32_t>(std::max(h, 0));
  std::vector<std::uint8_t> bottomUp(std::size_t(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  rgba.resize(bottomUp.size());
  const std::size_t row = std::size_t(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::copy_n(bottomUp.data() + (height - 1 - y) * row, row, rgba.data() + std::size_t(y) * row);
  }
  return true;
}

GpuResult GlGpuSwapChain::ResizeBuffers(std::uint32_t bufferCount, std::uint32_t width, std::uint32_t height,
                                        GpuFormat format, std::uint32_t) {
  if (backBuffer_ && static_cast<GlTexture2D*>(backBuffer_.get())->store.views > 0) return GpuResult::Failed;
  GpuSwapChainDesc previous = desc_;
  if (width == 0 || height == 0) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(device_.Window(), &w, &h);
    if (width == 0) width = static_cast<std::uint32_t>(std::max(w, 1));
    if (height == 0) height = static_cast<std::uint32_t>(std::max(h, 1));
  }
  if (bufferCount != 0) desc_.bufferCount = bufferCount;
  if (format != GpuFormat::Unknown) desc_.format = format;
  desc_.width = width;
  desc_.height = height;
  backBuffer_.reset();
  if (MakeBackBuffer()) return GpuResult::Ok;
  desc_ = previous;
  MakeBackBuffer();
  return GpuResult::Failed;
}

GpuResult GlGpuSwapChain::SetFullscreenState(bool fullscreen) {
  if (SDL_SetWindowFullscreen(device_.Window(), fullscreen ? SDL_WINDOW_FULLSCREEN : 0) != 0) {
    return GpuResult::Failed;
  }
  fullscreen_ = fullscreen;
  desc_.windowed = !fullscreen;
  return GpuResult::Ok;
}

GpuResult GlGpuSwapChain::ResizeTarget(const DisplayMode& mode) {
  if (mode.width == 0 || mode.height == 0) return GpuResult::Failed;
  SDL_Window* window = device_.Window();
  SDL_DisplayMode sdlMode{};
  sdlMode.w = static_cast<int>(mode.width);
  sdlMode.h = static_cast<int>(mode.height);
  sdlMode.refresh_rate =
      mode.refreshDenominator ? static_cast<int>(mode.refreshNumerator / mode.refreshDenominator) : 0;
  // The mode applies when the window is (or later goes) full screen; the size when it is not.
  if (SDL_SetWindowDisplayMode(window, &sdlMode) != 0) return GpuResult::Failed;
  if (!fullscreen_) SDL_SetWindowSize(window, sdlMode.w, sdlMode.h);
  return GpuResult::Ok;
}

bool ReadGlWindowPixels(GpuSwapChain& swapChain, std::vector<std::uint8_t>& rgba, std::uint32_t& width,
                        std::uint32_t& height) {
  auto* chain = dynamic_cast<GlGpuSwapChain*>(&swapChain);
  if (!chain) return false;
  return chain->ReadWindowPixels(rgba, width, height);
}

GpuResult CreateGlGpuDeviceAndSwapChain(Window* window, const GpuSwapChainDesc& desc,
                                        std::unique_ptr<GpuDevice>& device, std::unique_ptr<GpuSwapChain>& swapChain,
                                        std::string* error) {
  device.reset();
  swapChain.reset();
  if (!window || window->GetBackend() != WindowBackend::Sdl) {
    if (error) *error = "the OpenGL device needs an SDL window";
    return GpuResult::Failed;
  }
  std::unique_ptr<GlGpuDevice> gl = GlGpuDevice::Create(static_cast<SdlWindow*>(window)->GetSdlWindow(), error);
  if (!gl) return GpuResult::Failed;
  std::unique_ptr<GlGpuSwapChain> chain = GlGpuSwapChain::Create(*gl, desc);
  if (!chain) {
    if (error) *error = "the swap chain's back buffer could not be made";
    return GpuResult::Failed;
  }
  device = std::move(gl);
  swapChain = std::move(chain);
  return GpuResult::Ok;
}

}  // namespace platform
