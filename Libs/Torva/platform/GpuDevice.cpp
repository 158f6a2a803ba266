#include "platform/GpuDevice.h"

#include "platform/GlGpu.h"
#include "platform/HeadlessGpu.h"

namespace platform {

std::unique_ptr<GpuFactory> CreateGpuFactory(GpuBackend backend) {
  switch (backend) {
    case GpuBackend::Headless:
      return CreateHeadlessGpuFactory();
    case GpuBackend::OpenGL:
      return CreateGlGpuFactory();
  }
  return nullptr;
}

GpuResult CreateGpuDeviceAndSwapChain(GpuBackend backend, Window* window, const GpuSwapChainDesc& desc,
                                      std::unique_ptr<GpuDevice>& device, std::unique_ptr<GpuSwapChain>& swapChain,
                                      std::string* error) {
  device.reset();
  swapChain.reset();
  switch (backend) {
    case GpuBackend::Headless:
      return CreateHeadlessGpuDeviceAndSwapChain(window, desc, device, swapChain, error);
    case GpuBackend::OpenGL:
      return CreateGlGpuDeviceAndSwapChain(window, desc, device, swapChain, error);
  }
  if (error != nullptr) *error = "unknown graphics backend";
  return GpuResult::Failed;
}

}  // namespace platform
