#include "platform/GlGpuFactory.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>

#include "platform/GlGpu.h"
#include "platform/StopSignals.h"

namespace platform {

namespace {

class GlGpuOutput final : public GpuOutput {
public:
  explicit GlGpuOutput(int display) : display_(display) {}

  GpuResult GetDisplayModeList(GpuFormat format, std::uint32_t, std::vector<DisplayMode>& modes) override {
    modes.clear();
    // Displays run 8 bits a channel; other formats list nothing.
    if (format != GpuFormat::R8G8B8A8_Unorm && format != GpuFormat::B8G8R8A8_Unorm) return GpuResult::Ok;
    const int count = SDL_GetNumDisplayModes(display_);
    if (count < 0) return GpuResult::Failed;
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(display_, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
      DisplayMode entry;
      entry.width = static_cast<std::uint32_t>(mode.w);
      entry.height = static_cast<std::uint32_t>(mode.h);
      entry.refreshNumerator = static_cast<std::uint32_t>(mode.refresh_rate > 0 ? mode.refresh_rate : 60);
      entry.refreshDenominator = 1;
      entry.format = static_cast<std::uint32_t>(format);
      modes.push_back(entry);
    }
    return GpuResult::Ok;
  }

  DisplayRect GetDesktopCoordinates() const override {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display_, &bounds) != 0) return DisplayRect{};
    return DisplayRect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
  }

private:
  int display_;
};

class GlGpuAdapter final : public GpuAdapter {
public:
  GpuAdapterDesc GetDesc() const override {
    GpuAdapterDesc desc;
    // The renderer's name is known only while a GL context is current.
    std::string name = "OpenGL";
    if (SDL_GL_GetCurrentContext()) {
      if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) name = renderer;
    }
    for (unsigned char c : name) desc.description.push_back(static_cast<char16_t>(c < 0x80 ? c : '?'));
    return desc;
  }

  std::unique_ptr<GpuOutput> EnumOutputs(std::uint32_t index) override {
    const int count = SDL_GetNumVideoDisplays();
    if (count <= 0 || index >= static_cast<std::uint32_t>(count)) return nullptr;
    return std::make_unique<GlGpuOutput>(static_cast<int>(index));
  }
};

}  // namespace

std::unique_ptr<GlGpuFactory> GlGpuFactory::Create() {
  KeepStopSignalsFromSdl();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video could not start: %s\n", SDL_GetError());
    return nullptr;
  }
  return std::unique_ptr<GlGpuFactory>(new GlGpuFactory());
}

GlGpuFactory::~GlGpuFactory() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<GpuAdapter> GlGpuFactory::EnumAdapters(std::uint32_t index) {
  if (index != 0) return nullptr;
  return std::make_unique<GlGpuAdapter>();
}

GpuResult GlGpuFactory::MakeWindowAssociation(Window*, std::uint32_t) {
  // SDL does not switch modes on Alt+Enter by itself, so there is nothing to turn off.
  return GpuResult::Ok;
}

std::unique_ptr<GpuFactory> CreateGlGpuFactory() {
  return GlGpuFactory::Create();
}

}  // namespace platform
