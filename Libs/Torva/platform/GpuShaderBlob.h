#pragma once

// A compiled shader as the graphics device takes it: GLSL 4.50 source for the GL backend
// with the reflection that maps the engine's slot model onto it. The shader build writes
// these blobs from HLSL; both backends read and check them.
//
// GL binding conventions the shader build applies:
// - constant buffer slot s of a stage is uniform-block binding GpuConstantBufferBinding(stage, s);
// - each (texture slot, sampler slot) pair a stage samples is one combined sampler on its own
//   texture unit, numbered from GpuTextureUnitBase(stage); the backend binds the view of the
//   texture slot and the sampler of the sampler slot to that unit;
// - vertex inputs keep their HLSL semantics and the locations the compiler gave them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GpuTypes.h"

namespace platform {

enum class GpuScalarType : std::uint32_t { Float = 0, Int = 1, Uint = 2 };

struct GpuShaderInput {
  std::string semantic;  // upper case, without the index ("TEXCOORD")
  std::uint32_t semanticIndex = 0;
  std::uint32_t location = 0;
  GpuScalarType type = GpuScalarType::Float;
  std::uint32_t components = 4;
  friend bool operator==(const GpuShaderInput&, const GpuShaderInput&) = default;
};

struct GpuShaderConstantMember {
  std::string name;
  std::uint32_t offset = 0;  // bytes from the start of the buffer
  std::uint32_t size = 0;    // bytes
  friend bool operator==(const GpuShaderConstantMember&, const GpuShaderConstantMember&) = default;
};

struct GpuShaderConstantBuffer {
  std::string name;
  std::uint32_t slot = 0;  // the HLSL register bN
  std::uint32_t size = 0;  // bytes the block declares
  std::vector<GpuShaderConstantMember> members;
  friend bool operator==(const GpuShaderConstantBuffer&, const GpuShaderConstantBuffer&) = default;
};

struct GpuShaderSampler {
  std::string name;  // the combined sampler's name in the GLSL
  std::uint32_t unit = 0;
  std::uint32_t textureSlot = 0;  // HLSL register tN
  std::uint32_t samplerSlot = 0;  // HLSL register sN
  GpuViewDimension dimension = GpuViewDimension::Texture2D;
  friend bool operator==(const GpuShaderSampler&, const GpuShaderSampler&) = default;
};

struct GpuShaderBlob {
  GpuShaderStage stage = GpuShaderStage::Vertex;
  std::string entryPoint;
  std::string glsl;
  std::vector<GpuShaderInput> inputs;  // vertex shaders only
  std::vector<GpuShaderConstantBuffer> constantBuffers;
  std::vector<GpuShaderSampler> samplers;
  friend bool operator==(const GpuShaderBlob&, const GpuShaderBlob&) = default;
};

constexpr std::uint32_t GpuConstantBufferBinding(GpuShaderStage stage, std::uint32_t slot) {
  return static_cast<std::uint32_t>(stage) * kGpuConstantBufferSlots + slot;
}

constexpr std::uint32_t GpuTextureUnitBase(GpuShaderStage stage) {
  return stage == GpuShaderStage::Pixel ? 0u : stage == GpuShaderStage::Vertex ? 32u : 48u;
}

std::vector<std::uint8_t> WriteGpuShaderBlob(const GpuShaderBlob& blob);
// False on anything malformed (every count, length and slot is checked against the bytes).
bool ReadGpuShaderBlob(const void* data, std::size_t size, GpuShaderBlob& out);

}  // namespace platform
