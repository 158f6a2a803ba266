#pragma once

// Compiles one HLSL entry point into a GpuShaderBlob: glslang's HLSL front end to SPIR-V,
// our reflection of the SPIR-V, spirv-cross to GLSL 4.50, then the GL binding conventions of
// GpuShaderBlob.h applied to the GLSL. Both tools run as child processes from an argument
// vector; their files live in a private temporary folder that is removed afterwards.

#include <string>
#include <vector>

#include "platform/GpuShaderBlob.h"

struct SpirvReflection;

struct ShaderCompileRequest {
  ShaderCompileRequest();  // takes the compiler paths found when the build was configured

  platform::GpuShaderStage stage = platform::GpuShaderStage::Vertex;
  std::string entryPoint;
  std::string sourcePath;
  std::vector<std::string> includeDirs;
  std::vector<std::string> defines;  // "NAME=VALUE" or "NAME"
  // Full paths of the two compilers (child processes are not looked up on the search path).
  std::string glslangPath;
  std::string spirvCrossPath;
};

// False with a message naming the shader on any failure: a compiler missing or failing, a
// wrong entry point, a resource the GL conventions cannot express.
bool CompileShader(const ShaderCompileRequest& request, platform::GpuShaderBlob& blob, std::string& error);

// Rewrites the bindings of spirv-cross output: each uniform block to its constant-buffer
// binding, each combined sampler to its own texture unit. Fills blob.constantBuffers (the
// reflected blocks the GLSL declares) and blob.samplers; blob.stage must be set.
bool ApplyGlslBindings(const std::string& glsl, const SpirvReflection& reflection, platform::GpuShaderBlob& blob,
                       std::string& error);

// "vs", "ps", "gs" (also "vertex", "pixel", "geometry").
bool ParseShaderStage(const std::string& text, platform::GpuShaderStage& stage);
