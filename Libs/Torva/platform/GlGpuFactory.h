#pragma once

#include "platform/GpuDevice.h"

namespace platform {

// Adapters and outputs as SDL sees them: one adapter (the GL renderer), one output per
// display. Keeps SDL's video system running while it lives.
class GlGpuFactory final : public GpuFactory {
public:
  // Null when SDL's video system cannot start.
  static std::unique_ptr<GlGpuFactory> Create();
  ~GlGpuFactory() override;
  std::unique_ptr<GpuAdapter> EnumAdapters(std::uint32_t index) override;
  GpuResult MakeWindowAssociation(Window* window, std::uint32_t flags) override;

private:
  GlGpuFactory() = default;
};

}  // namespace platform
