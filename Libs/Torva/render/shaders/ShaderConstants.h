#pragma once

// The shaders' constant buffers as the engine writes them: every variable is a run of float4
// registers at a fixed first register, and each buffer a fixed stage, slot and size. The
// shared shader header declares the same layout.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GpuTypes.h"

namespace platform {
class GpuBuffer;
}

struct ShaderConstantVariable {
  const char* name;
  const char* typeName;
  std::uint32_t registerCount;
  std::uint32_t firstRegister;
};

struct ShaderConstantBufferInfo {
  const char* name;
  platform::GpuShaderStage stage;
  std::uint32_t slot;
  std::uint32_t byteSize;
  bool dynamic;  // written by map-discard instead of a whole-buffer update
  const ShaderConstantVariable* variables;
  std::uint32_t variableCount;
};

// Buffer numbers as SetShaderConstants takes them; also the order of the render context's list.
enum ShaderConstantBufferIndex : int {
  kVSConst = 0,
  kGSConst = 1,
  kPSConst = 2,
  kVSFrameConst = 3,
  kVSPhongConst = 4,
  kVSBoneConst = 5,
  kPSLightsConst = 6,
  kPSGaussianConst = 7,
};
constexpr int kConstantBufferCount = 8;
constexpr std::uint32_t kShaderRegisterBytes = 16;

// First registers of the constants most draws set: vertex stage, except kRegMaterial (pixel).
constexpr int kRegViewProj = 0;
constexpr int kRegProjection = 4;
constexpr int kRegOrthoMatrix = 8;
constexpr int kRegWorld = 12;
constexpr int kRegT0Scaling = 16;
constexpr int kRegT1Scaling = 17;
constexpr int kRegView = 23;
constexpr int kRegMaterial = 33;
constexpr int kRegOrthoScaling = 47;
// Geometry-stage registers.
constexpr int kRegGSProjection = 8;
constexpr int kRegGSBillboard = 16;
constexpr int kRegGSHeatShimmer = 22;
// Pixel-stage registers of the heat shimmer: screen size, the layers' bend shares, bumpiness.
constexpr int kRegPSHeatShimmer = 56;

// The eight buffers, indexed by ShaderConstantBufferIndex.
std::span<const ShaderConstantBufferInfo> GetShaderConstantBuffers();
// First register of a variable of a buffer, -1 when the buffer has none of that name.
int FindShaderConstantRegister(int buffer, std::string_view variableName);

// One constant buffer of the render context: the GPU buffer and the CPU copy it is uploaded from.
struct ConstantBuffer {
  std::unique_ptr<platform::GpuBuffer> buffer;
  platform::GpuShaderStage stage = platform::GpuShaderStage::Vertex;
  std::uint32_t slot = 0;
  std::uint32_t size = 0;  // bytes
  bool dirty = false;
  bool dynamic = false;
  std::vector<std::uint8_t> data;  // CPU copy, size bytes
  const ShaderConstantVariable* variables = nullptr;
  std::uint32_t variableCount = 0;
  std::string name;
  std::map<std::string, int, std::less<>> variableIndex;  // name -> index into variables

  ConstantBuffer();
  ~ConstantBuffer();
  ConstantBuffer(ConstantBuffer&&) noexcept;
  ConstantBuffer& operator=(ConstantBuffer&&) noexcept;

  // Fills everything but the GPU buffer from the table entry.
  void Describe(const ShaderConstantBufferInfo& info);
  // -1 when there is no such variable.
  int FindVariable(std::string_view variableName) const;
};
