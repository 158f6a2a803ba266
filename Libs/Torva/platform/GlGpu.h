#pragma once

// The OpenGL 4.5 core backend of the graphics device, on an SDL window opened with
// WindowDesc::openGL. GpuDevice.cpp dispatches GpuBackend::OpenGL here.

#include <memory>
#include <string>
#include <vector>

#include "platform/GpuDevice.h"

namespace platform {

// Null when SDL's video system cannot start.
std::unique_ptr<GpuFactory> CreateGlGpuFactory();

// Makes a GL 4.5 core context on the window (an SdlWindow opened with openGL), the device
// and the swap chain. On failure both stay null and error says why.
GpuResult CreateGlGpuDeviceAndSwapChain(Window* window, const GpuSwapChainDesc& desc,
                                        std::unique_ptr<GpuDevice>& device, std::unique_ptr<GpuSwapChain>& swapChain,
                                        std::string* error);

// For tests: what the window shows after the last Present, as RGBA bytes with the top row
// first. False when the swap chain is not a GL one.
bool ReadGlWindowPixels(GpuSwapChain& swapChain, std::vector<std::uint8_t>& rgba, std::uint32_t& width,
                        std::uint32_t& height);

// For tests: how many shader combinations failed to link on the context (the draws that
// would use them are skipped). -1 when the context is not a GL one.
std::int64_t GetGlLinkFailureCount(GpuDeviceContext& context);

}  // namespace platform
