#include "platform/GpuTypes.h"

namespace platform {

std::uint32_t GpuFormatByteSize(GpuFormat format) {
  switch (format) {
    case GpuFormat::R32G32B32A32_Typeless:
    case GpuFormat::R32G32B32A32_Float:
    case GpuFormat::R32G32B32A32_Uint:
      return 16;
    case GpuFormat::R32G32B32_Float:
      return 12;
    case GpuFormat::R16G16B16A16_Float:
    case GpuFormat::R32G32_Float:
      return 8;
    case GpuFormat::R8G8B8A8_Typeless:
    case GpuFormat::R8G8B8A8_Unorm:
    case GpuFormat::R8G8B8A8_Unorm_Srgb:
    case GpuFormat::R8G8B8A8_Uint:
    case GpuFormat::R8G8B8A8_Snorm:
    case GpuFormat::R32_Typeless:
    case GpuFormat::D32_Float:
    case GpuFormat::R32_Float:
    case GpuFormat::R32_Uint:
    case GpuFormat::R24G8_Typeless:
    case GpuFormat::D24_Unorm_S8_Uint:
    case GpuFormat::R24_Unorm_X8_Typeless:
    case GpuFormat::B8G8R8A8_Unorm:
    case GpuFormat::B8G8R8X8_Unorm:
    case GpuFormat::B8G8R8A8_Unorm_Srgb:
      return 4;
    case GpuFormat::R16_Uint:
    case GpuFormat::B5G6R5_Unorm:
    case GpuFormat::B5G5R5A1_Unorm:
    case GpuFormat::B4G4R4A4_Unorm:
      return 2;
    case GpuFormat::R8_Unorm:
    case GpuFormat::A8_Unorm:
      return 1;
    case GpuFormat::BC1_Unorm:
    case GpuFormat::BC2_Unorm:
    case GpuFormat::BC3_Unorm:
    case GpuFormat::Unknown:
      return 0;
  }
  return 0;
}

bool GpuFormatIsCompressed(GpuFormat format) {
  return format == GpuFormat::BC1_Unorm || format == GpuFormat::BC2_Unorm || format == GpuFormat::BC3_Unorm;
}

}  // namespace platform
