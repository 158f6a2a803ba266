#include "render/device/RendererUtilities.h"

#include <cmath>

#include "foundation/CoreSystem.h"
#include "platform/GpuDevice.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/scene/SceneRenderer.h"

Vector3 ColorFromRGB(std::uint32_t packed) {
  return {static_cast<float>((packed >> 16) & 0xFFu) / 255.0f, static_cast<float>((packed >> 8) & 0xFFu) / 255.0f,
          static_cast<float>(packed & 0xFFu) / 255.0f};
}

float Atan(float x) { return std::atan(x); }

void* MapConstantBufferForWrite(platform::GpuBuffer* buffer) {
  RenderContext* context = GetRenderContext();
  if (!context || !buffer || !context->GetDeviceContext()) return nullptr;
  platform::GpuMappedSubresource mapped;
  if (context->GetDeviceContext()->Map(buffer, 0, platform::GpuMap::WriteDiscard, 0, mapped) !=
      platform::GpuResult::Ok) {
    return nullptr;
  }
  return mapped.data;
}

bool CompareRenderRecords(const RenderItem& a, const RenderItem& b) { return a.viewDepth < b.viewDepth; }

double GetRandomFloat(double scale) { return scale * static_cast<double>(NextRandom()) / 4294967296.0; }
