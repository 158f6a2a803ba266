// The built-in shaders as the build compiled and embedded them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/FileTestFolder.h"
#include "platform/GpuShaderBlob.h"
#include "platform/Process.h"
#include "render/shaders/BuiltInShaderCode.h"
#include "render/shaders/ShaderConstants.h"
#include "tools/shaderbuild/ShaderCompiler.h"

using platform::GpuScalarType;
using platform::GpuShaderBlob;
using platform::GpuShaderStage;

namespace {

struct Element {
  const char* semantic;
  std::uint32_t index;
  GpuScalarType type;
  std::uint32_t components;
};

// Input formats as the technique rows give them: f3, f2, c (read as float4).
constexpr Element kPosition3{"POSITION", 0, GpuScalarType::Float, 3};
constexpr Element kPosition2{"POSITION", 0, GpuScalarType::Float, 2};
constexpr Element kNormal{"NORMAL", 0, GpuScalarType::Float, 3};
constexpr Element kTangent{"TANGENT", 0, GpuScalarType::Float, 3};
constexpr Element kColour{"COLOR", 0, GpuScalarType::Float, 4};
constexpr Element kUV0{"TEXCOORD", 0, GpuScalarType::Float, 2};
constexpr Element kUV1{"TEXCOORD", 1, GpuScalarType::Float, 2};

struct BlobVertexShaderCase {
  const char* entryPoint;
  std::vector<Element> techniqueInputs;
  std::vector<const char*> unread;  // row elements this shader's computation does not use
};

const std::vector<BlobVertexShaderCase>& BlobVertexShaderCases() {
  static const std::vector<BlobVertexShaderCase> cases = {
      {"BasicOneTextureVS", {kPosition3, kColour, kUV0}, {}},
      {"BasicTwoTextureVS", {kPosition3, kColour, kUV0, kUV1}, {}},
      {"BasicNoTextureVS", {kPosition3, kColour, kUV0}, {}},
      {"OrthographicVS", {kPosition2, kColour, kUV0, kUV1}, {}},
      {"Ortho3DNoTextureVS", {kPosition3, kColour, kUV0}, {"COLOR"}},
      {"Ortho3DOneTextureVS", {kPosition3, kColour, kUV0}, {}},
      {"NoTextureVS", {kPosition3, kNormal, kTangent, kColour, kUV0, kUV1}, {"NORMAL", "TANGENT"}},
      {"BoxVS", {kPosition3, kColour}, {}},
      {"BoundsVS", {kPosition3, kColour}, {}},
  };
  return cases;
}

struct BlobPixelShaderCase {
  const char* entryPoint;
  std::vector<std::uint32_t> textureSlots;  // sampled, in unit order
};

const std::vector<BlobPixelShaderCase>& BlobPixelShaderCases() {
  static const std::vector<BlobPixelShaderCase> cases = {
      {"BasicOneTexturePS", {0}}, {"BasicTwoTexturePS", {0, 1}}, {"BasicNoTexturePS", {}},
      {"NoTexturePS", {}},        {"BoxPS", {}},
  };
  return cases;
}

GpuShaderBlob LoadBlob(const char* entryPoint) {
  GpuShaderBlob blob;
  const BuiltInShaderCode* code = FindBuiltInShaderCode(entryPoint);
  EXPECT_NE(code, nullptr) << entryPoint;
  if (code == nullptr) return blob;
  EXPECT_TRUE(platform::ReadGpuShaderBlob(code->data, code->size, blob)) << entryPoint;
  EXPECT_EQ(blob.entryPoint, entryPoint);
  EXPECT_EQ(blob.stage, code->stage) << entryPoint;
  return blob;
}

const platform::GpuShaderConstantBuffer* FindBuffer(const GpuShaderBlob& blob, const std::string& name) {
  for (const auto& buffer : blob.constantBuffers) {
    if (buffer.name == name) return &buffer;
  }
  return nullptr;
}

}  // namespace

TEST(ShaderBuildBlobs, TableIsSortedAndLookupFindsExactNamesOnly) {
  const auto codes = GetBuiltInShaderCodes();
  ASSERT_FALSE(codes.empty());
  for (std::size_t i = 1; i < codes.size(); ++i) {
    EXPECT_LT(std::string(codes[i - 1].entryPoint), std::string(codes[i].entryPoint));
  }
  for (const BuiltInShaderCode& code : codes) EXPECT_EQ(FindBuiltInShaderCode(code.entryPoint), &code);
  EXPECT_EQ(FindBuiltInShaderCode("NoSuchShaderVS"), nullptr);
  EXPECT_EQ(FindBuiltInShaderCode("BasicOneTexture"), nullptr);  // a prefix of an entry point
  EXPECT_EQ(FindBuiltInShaderCode(""), nullptr);
}

TEST(ShaderBuildBlobs, VertexShadersReadTheirTechniqueInputsBySemantic) {
  for (const BlobVertexShaderCase& c : BlobVertexShaderCases()) {
    SCOPED_TRACE(c.entryPoint);
    const GpuShaderBlob blob = LoadBlob(c.entryPoint);
    EXPECT_EQ(blob.stage, GpuShaderStage::Vertex);
    std::vector<std::uint32_t> locations;
    for (const Element& element : c.techniqueInputs) {
      const bool unread = std::any_of(c.unread.begin(), c.unread.end(),
                                      [&](const char* name) { return std::string(name) == element.semantic; });
      auto found = std::find_if(blob.inputs.begin(), blob.inputs.end(), [&](const platform::GpuShaderInput& input) {
        return input.semantic == element.semantic && input.semanticIndex == element.index;
      });
      if (unread) {
        EXPECT_EQ(found, blob.inputs.end()) << element.semantic << " is read after all";
        continue;
      }
      ASSERT_NE(found, blob.inputs.end()) << element.semantic << element.index;
      EXPECT_EQ(found->type, element.type) << element.semantic << element.index;
      EXPECT_EQ(found->components, element.components) << element.semantic << element.index;
      locations.push_back(found->location);
    }
    EXPECT_EQ(blob.inputs.size(), c.techniqueInputs.size() - c.unread.size());
    std::sort(locations.begin(), locations.end());
    EXPECT_EQ(std::adjacent_find(locations.begin(), locations.end()), locations.end()) << "locations repeat";
    EXPECT_TRUE(blob.samplers.empty());
    ASSERT_NE(FindBuffer(blob, "VSConst"), nullptr);
  }
}

TEST(ShaderBuildBlobs, PixelShadersSampleTheirSlotsOnPixelUnits) {
  for (const BlobPixelShaderCase& c : BlobPixelShaderCases()) {
    SCOPED_TRACE(c.entryPoint);
    const GpuShaderBlob blob = LoadBlob(c.entryPoint);
    EXPECT_EQ(blob.stage, GpuShaderStage::Pixel);
    EXPECT_TRUE(blob.inputs.empty());
    ASSERT_EQ(blob.samplers.size(), c.textureSlots.size());
    for (std::size_t i = 0; i < c.textureSlots.size(); ++i) {
      EXPECT_EQ(blob.samplers[i].unit, platform::GpuTextureUnitBase(GpuShaderStage::Pixel) + i);
      EXPECT_EQ(blob.samplers[i].textureSlot, c.textureSlots[i]);
      EXPECT_EQ(blob.samplers[i].samplerSlot, 0u);
      EXPECT_EQ(blob.samplers[i].dimension, platform::GpuViewDimension::Texture2D);
    }
  }
}

// The GLSL declares every block and sampler the reflection lists, at the binding the GL
// conventions give it; nothing keeps the binding spirv-cross chose.
TEST(ShaderBuildBlobs, GlslCarriesTheConventionBindings) {
  for (const BuiltInShaderCode& code : GetBuiltInShaderCodes()) {
    SCOPED_TRACE(code.entryPoint);
    const GpuShaderBlob blob = LoadBlob(code.entryPoint);
    EXPECT_EQ(blob.glsl.rfind("#version 450", 0), 0u);
    for (const auto& buffer : blob.constantBuffers) {
      const std::string declaration = "layout(binding = " +
                                      std::to_string(platform::GpuConstantBufferBinding(blob.stage, buffer.slot)) +
                                      ", std140) uniform " + buffer.name + "\n";
      EXPECT_NE(blob.glsl.find(declaration), std::string::npos) << declaration;
    }
    for (const auto& sampler : blob.samplers) {
      const char* type = sampler.dimension == platform::GpuViewDimension::TextureCube ? "samplerCube"
                         : sampler.dimension == platform::GpuViewDimension::Texture3D ? "sampler3D"
                                                                                      : "sampler2D";
      const std::string declaration = "layout(binding = " + std::to_string(sampler.unit) + ") uniform " + type + " " +
                                      sampler.name + ";";
      EXPECT_NE(blob.glsl.find(declaration), std::string::npos) << declaration;
    }
    std::size_t uniforms = 0;
    for (std::size_t at = blob.glsl.find(" uniform "); at != std::string::npos; at = blob.glsl.find(" uniform ", at + 1)) {
      ++uniforms;
    }
    EXPECT_EQ(uniforms, blob.constantBuffers.size() + blob.samplers.size());
  }
}

// The probes read every buffer, so their reflection holds each buffer's whole layout: it must
// match the engine's constant tables register for register.
TEST(ShaderBuildBlobs, ConstantLayoutsMatchTheEngineTables) {
  // Indexed by stage: vertex, geometry, pixel.
  const GpuShaderBlob probes[] = {LoadBlob("ConstantLayoutProbeVS"), LoadBlob("ConstantLayoutProbeGS"),
                                  LoadBlob("ConstantLayoutProbePS")};
  for (const ShaderConstantBufferInfo& info : GetShaderConstantBuffers()) {
    SCOPED_TRACE(info.name);
    const GpuShaderBlob& probe = probes[static_cast<int>(info.stage)];
    ASSERT_EQ(probe.stage, info.stage);
    const platform::GpuShaderConstantBuffer* buffer = FindBuffer(probe, info.name);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->slot, info.slot);
    EXPECT_EQ(buffer->size, info.byteSize);
    ASSERT_EQ(buffer->members.size(), info.variableCount);
    for (std::uint32_t i = 0; i < info.variableCount; ++i) {
      const ShaderConstantVariable& variable = info.variables[i];
      const platform::GpuShaderConstantMember& member = buffer->members[i];
      EXPECT_EQ(member.name, variable.name);
      EXPECT_EQ(member.offset, variable.firstRegister * kShaderRegisterBytes) << variable.name;
      EXPECT_EQ(member.size, variable.registerCount * kShaderRegisterBytes) << variable.name;
    }
  }
}

// Every embedded shader is valid OpenGL GLSL for its stage after the binding rewrite
// (glslang's GLSL front end checks it here; the GL tests link them on a real driver).
TEST(ShaderBuildBlobs, GlslIsValidForItsStage) {
  FileTestFolder folder;
  const std::string glslang = ShaderCompileRequest().glslangPath;
  for (const BuiltInShaderCode& code : GetBuiltInShaderCodes()) {
    SCOPED_TRACE(code.entryPoint);
    const GpuShaderBlob blob = LoadBlob(code.entryPoint);
    const char* extension = blob.stage == GpuShaderStage::Vertex     ? ".vert"
                            : blob.stage == GpuShaderStage::Geometry ? ".geom"
                                                                     : ".frag";
    const std::string path = folder.Write(std::string(code.entryPoint) + extension, blob.glsl);
    std::string output;
    int status = -1;
    ASSERT_TRUE(platform::RunChild(glslang, {path}, output, status));
    EXPECT_EQ(status, 0) << output;
  }
}
