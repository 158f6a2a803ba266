// The headless swap chain, the factory with its one adapter and output, and device creation.

#include <algorithm>

#include "platform/HeadlessGpuCore.h"
#include "platform/Window.h"

namespace platform {

namespace {

constexpr std::uint32_t kShaderInputUsage = 0x10;

struct FactorySettings {
  std::vector<DisplayMode> modes;
  DisplayRect desktop;
  bool enumerationFails = false;
  std::uint32_t associationFlags = 0;
};

std::vector<DisplayMode> DefaultModes() {
  static const std::uint32_t sizes[][2] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},
                                           {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080}};
  std::vector<DisplayMode> modes;
  for (const auto& size : sizes) {
    DisplayMode mode;
    mode.width = size[0];
    mode.height = size[1];
    mode.refreshNumerator = 60;
    mode.refreshDenominator = 1;
    modes.push_back(mode);
  }
  return modes;
}

FactorySettings& Settings() {
  static FactorySettings settings{DefaultModes(), DisplayRect{0, 0, 1920, 1080}, false, 0};
  return settings;
}

bool IsSwapChainFormat(GpuFormat format) {
  return format == GpuFormat::R8G8B8A8_Unorm || format == GpuFormat::R8G8B8A8_Unorm_Srgb ||
         format == GpuFormat::B8G8R8A8_Unorm || format == GpuFormat::B8G8R8A8_Unorm_Srgb ||
         format == GpuFormat::R16G16B16A16_Float;
}

std::uint32_t BackBufferBind(const GpuSwapChainDesc& desc) {
  return GpuBind::RenderTarget | ((desc.bufferUsage & kShaderInputUsage) ? GpuBind::ShaderResource : 0);
}

class HeadlessOutput final : public GpuOutput {
public:
  GpuResult GetDisplayModeList(GpuFormat format, std::uint32_t flags, std::vector<DisplayMode>& modes) override {
    modes.clear();
    if (Settings().enumerationFails) return GpuResult::Failed;
    for (const DisplayMode& mode : Settings().modes) {
      // Scan-line orders 2 and 3 are the interlaced ones.
      const bool interlaced = mode.scanlineOrdering == 2 || mode.scanlineOrdering == 3;
      if (mode.format == static_cast<std::uint32_t>(format) && (!interlaced || (flags & kGpuEnumModesInterlaced))) {
        modes.push_back(mode);
      }
    }
    return GpuResult::Ok;
  }
  DisplayRect GetDesktopCoordinates() const override { return Settings().desktop; }
};

class HeadlessAdapter final : public GpuAdapter {
public:
  GpuAdapterDesc GetDesc() const override {
    GpuAdapterDesc desc;
    desc.description = u"Headless Adapter";
    return desc;
  }
  std::unique_ptr<GpuOutput> EnumOutputs(std::uint32_t index) override {
    if (index != 0 || Settings().enumerationFails) return nullptr;
    return std::make_unique<HeadlessOutput>();
  }
};

class HeadlessFactory final : public GpuFactory {
public:
  std::unique_ptr<GpuAdapter> EnumAdapters(std::uint32_t index) override {
    if (index != 0 || Settings().enumerationFails) return nullptr;
    return std::make_unique<HeadlessAdapter>();
  }
  GpuResult MakeWindowAssociation(Window*, std::uint32_t flags) override {
    Settings().associationFlags = flags;
    return GpuResult::Ok;
  }
};

}  // namespace

void SetHeadlessDisplayModes(std::vector<DisplayMode> modes) { Settings().modes = std::move(modes); }
void SetHeadlessDesktopRect(DisplayRect rect) { Settings().desktop = rect; }
void SetHeadlessEnumerationFails(bool fails) { Settings().enumerationFails = fails; }
void ResetHeadlessGpuFactory() { Settings() = FactorySettings{DefaultModes(), DisplayRect{0, 0, 1920, 1080}, false, 0}; }
std::uint32_t GetHeadlessWindowAssociationFlags() { return Settings().associationFlags; }

std::unique_ptr<GpuFactory> CreateHeadlessGpuFactory() { return std::make_unique<HeadlessFactory>(); }

HeadlessGpuSwapChain::HeadlessGpuSwapChain(HeadlessGpuDevice& device, Window* window, const GpuSwapChainDesc& desc)
    : core_(device.Core()), window_(window), desc_(desc), fullscreen_(!desc.windowed) {
  MakeBackBuffer();
}

HeadlessGpuSwapChain::~HeadlessGpuSwapChain() = default;

bool HeadlessGpuSwapChain::MakeBackBuffer() {
  backBuffer_ = HeadlessMakeBackBuffer(core_, desc_.width, desc_.height, desc_.format, BackBufferBind(desc_));
  return backBuffer_ != nullptr;
}

GpuTexture2D* HeadlessGpuSwapChain::GetBuffer(std::uint32_t index) { return index == 0 ? backBuffer_.get() : nullptr; }

GpuResult HeadlessGpuSwapChain::Present(std::uint32_t syncInterval, std::uint32_t flags) {
  core_->Log(HeadlessCall::Present);
  ++core_->stats.presents;
  // Kept only while the device records, as its own list is: a run that records nothing
  // presents for hours.
  if (core_->recordCalls) {
    presents_.push_back({syncInterval, flags});
    core_->presents.push_back({syncInterval, flags});
  }
  if (core_->deviceLost) return GpuResult::DeviceLost;
  if (syncInterval > 4) return GpuResult::Failed;
  return presentResult_;
}

GpuResult HeadlessGpuSwapChain::ResizeBuffers(std::uint32_t bufferCount, std::uint32_t width, std::uint32_t height,
                                              GpuFormat format, std::uint32_t flags) {
  if (HeadlessGpuViewCount(backBuffer_.get()) != 0) {
    core_->lastError = "resize while a view of the back buffer exists";
    return GpuResult::Failed;
  }
  if (bufferCount > 16 || (format != GpuFormat::Unknown && !IsSwapChainFormat(format))) return GpuResult::Failed;
  // Zero sizes take the window's client area, as the real chain does.
  if ((width == 0 || height == 0) && window_ != nullptr) {
    const DisplayRect client = window_->GetClientRect();
    if (width == 0) width = static_cast<std::uint32_t>(std::max(0, client.Width()));
    if (height == 0) height = static_cast<std::uint32_t>(std::max(0, client.Height()));
  }
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return GpuResult::Failed;
  desc_.width = width;
  desc_.height = height;
  if (bufferCount != 0) desc_.bufferCount = bufferCount;
  if (format != GpuFormat::Unknown) desc_.format = format;
  desc_.flags = flags;
  MakeBackBuffer();
  ++resizeBuffersCount_;
  return GpuResult::Ok;
}

GpuResult HeadlessGpuSwapChain::SetFullscreenState(bool fullscreen) {
  fullscreenCalls_.push_back(fullscreen);
  fullscreen_ = fullscreen;
  desc_.windowed = !fullscreen;
  return GpuResult::Ok;
}

GpuResult HeadlessGpuSwapChain::ResizeTarget(const DisplayMode& mode) {
  resizeTargets_.push_back(mode);
  return GpuResult::Ok;
}

void HeadlessGpuSwapChain::ClearRecords() {
  presents_.clear();
  fullscreenCalls_.clear();
  resizeTargets_.clear();
  resizeBuffersCount_ = 0;
}

GpuResult CreateHeadlessGpuDeviceAndSwapChain(Window* window, const GpuSwapChainDesc& requested,
                                              std::unique_ptr<GpuDevice>& device,
                                              std::unique_ptr<GpuSwapChain>& swapChain, std::string* error) {
  device.reset();
  swapChain.reset();
  const auto fail = [&](const char* why) {
    if (error != nullptr) *error = why;
    return GpuResult::Failed;
  };
  if (window != nullptr && window->GetBackend() != WindowBackend::Headless) {
    return fail("the headless graphics device needs a headless window");
  }
  GpuSwapChainDesc desc = requested;
  if ((desc.width == 0 || desc.height == 0) && window != nullptr) {
    const DisplayRect client = window->GetClientRect();
    if (desc.width == 0) desc.width = static_cast<std::uint32_t>(std::max(0, client.Width()));
    if (desc.height == 0) desc.height = static_cast<std::uint32_t>(std::max(0, client.Height()));
  }
  if (desc.width == 0 || desc.height == 0 || desc.width > 16384 || desc.height > 16384) {
    return fail("swap chain of zero or too large a size");
  }
  if (!IsSwapChainFormat(desc.format)) return fail("not a swap-chain format");
  if (desc.bufferCount == 0 || desc.bufferCount > 16) return fail("bad swap-chain buffer count");
  if (desc.sampleCount != 1) return fail("swap chains are not multisampled");
  auto headless = std::make_unique<HeadlessGpuDevice>();
  swapChain = std::make_unique<HeadlessGpuSwapChain>(*headless, window, desc);
  device = std::move(headless);
  return GpuResult::Ok;
}

}  // namespace platform
