#pragma once

// Reads what the shader build needs from a SPIR-V module that glslang made from HLSL:
// vertex inputs with their semantics, constant buffers with member offsets, and the separate
// textures and samplers with their registers. Every word is bounds-checked: a truncated or
// corrupt module is rejected with a message, never read past its end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GpuShaderBlob.h"

struct SpirvReflection {
  struct Resource {
    std::string name;
    std::uint32_t slot = 0;  // the HLSL register number
    platform::GpuViewDimension dimension = platform::GpuViewDimension::Unknown;  // textures only
  };

  std::vector<platform::GpuShaderInput> inputs;  // vertex stage, by location
  std::vector<platform::GpuShaderConstantBuffer> constantBuffers;
  std::vector<Resource> textures;
  std::vector<Resource> samplers;
};

// Fails when the module is malformed, when it has no entry point of that name for the
// stage, or when that entry point is empty (glslang's output for an unknown entry name).
bool ReflectSpirv(const std::uint8_t* data, std::size_t size, std::string_view entryPoint,
                  platform::GpuShaderStage stage, SpirvReflection& out, std::string& error);
