// The shader compiler driver: compiling, its failures, the SPIR-V reader and embedding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Directory.h"
#include "platform/FileTestFolder.h"
#include "platform/GpuShaderBlob.h"
#include "platform/Process.h"
#include "tools/shaderbuild/ShaderBuildTool.h"
#include "tools/shaderbuild/ShaderCompiler.h"
#include "tools/shaderbuild/SpirvReflection.h"

using platform::GpuScalarType;
using platform::GpuShaderBlob;
using platform::GpuShaderStage;

namespace {

// Integer inputs, a texture read in the vertex stage, a cube map and a second sampler register.
constexpr const char* kSource = R"(
cbuffer TestConst : register(b3) {
  row_major float4x4 gTransform : packoffset(c0);
  float4 gTint : packoffset(c4);
};
cbuffer TestPixelConst : register(b1) { float4 gScale; };
Texture2D gHeight : register(t5);
TextureCube gSky : register(t3);
Texture2D gBase : register(t0);
SamplerState gPoint : register(s7);
SamplerState gLinear : register(s0);

struct TestVertexInput {
  float3 position : POSITION;
  uint4 bones : BLENDINDICES1;
  int tag : TEXCOORD4;
  float4 colour : COLOR;
};
struct TestPixelInput {
  float4 position : SV_Position;
  float4 colour : COLOR0;
  float3 direction : TEXCOORD0;
};

TestPixelInput TestVS(TestVertexInput input) {
  TestPixelInput output;
  float height = gHeight.SampleLevel(gPoint, input.position.xz, 0).r;
  output.position = mul(float4(input.position.x, height, input.position.z, 1.0), gTransform);
  output.colour = input.colour * gTint + float4(input.bones) + float(input.tag);
  output.direction = input.position;
  return output;
}

float4 TestPS(TestPixelInput input) : SV_Target {
  return input.colour * gScale * gSky.Sample(gLinear, input.direction) * gBase.Sample(gPoint, input.direction.xy) *
         gBase.Sample(gLinear, input.direction.yz);
}
)";

class ShaderBuildTool : public ::testing::Test {
protected:
  ShaderCompileRequest Request(GpuShaderStage stage, const std::string& entryPoint, const std::string& text = kSource) {
    ShaderCompileRequest request;
    request.stage = stage;
    request.entryPoint = entryPoint;
    request.sourcePath = folder.Write("Test.hlsl", text);
    return request;
  }

  int RunTool(const std::vector<std::string>& args, std::string& messages) {
    std::ostringstream out;
    const int status = RunShaderBuildTool(args, out);
    messages = out.str();
    return status;
  }

  // The SPIR-V glslang makes of kSource, for the reader tests.
  std::vector<std::uint8_t> CompileSpirv(const std::string& stage, const std::string& entryPoint) {
    const std::string source = folder.Write("Spirv.hlsl", kSource);
    const std::string output = folder / "out.spv";
    std::string messages;
    int status = -1;
    const bool ran = platform::RunChild(ShaderCompileRequest().glslangPath,
                                        {"-D", "-V", "-S", stage, "-e", entryPoint, "-fhlsl_functionality1", "-o",
                                         output, source},
                                        messages, status);
    EXPECT_TRUE(ran && status == 0) << messages;
    const std::string bytes = folder.Read("out.spv");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }

  FileTestFolder folder;
};

}  // namespace

TEST_F(ShaderBuildTool, VertexShaderReflectsInputsBuffersAndVertexTextureUnits) {
  GpuShaderBlob blob;
  std::string error;
  ASSERT_TRUE(CompileShader(Request(GpuShaderStage::Vertex, "TestVS"), blob, error)) << error;
  EXPECT_EQ(blob.stage, GpuShaderStage::Vertex);
  EXPECT_EQ(blob.entryPoint, "TestVS");
  const std::vector<platform::GpuShaderInput> inputs = {
      {"POSITION", 0, 0, GpuScalarType::Float, 3},
      {"BLENDINDICES", 1, 1, GpuScalarType::Uint, 4},
      {"TEXCOORD", 4, 2, GpuScalarType::Int, 1},
      {"COLOR", 0, 3, GpuScalarType::Float, 4},
  };
  EXPECT_EQ(blob.inputs, inputs);
  ASSERT_EQ(blob.constantBuffers.size(), 1u);
  const platform::GpuShaderConstantBuffer expected{"TestConst", 3, 80, {{"gTransform", 0, 64}, {"gTint", 64, 16}}};
  EXPECT_EQ(blob.constantBuffers[0], expected);
  ASSERT_EQ(blob.samplers.size(), 1u);
  EXPECT_EQ(blob.samplers[0].unit, platform::GpuTextureUnitBase(GpuShaderStage::Vertex));
  EXPECT_EQ(blob.samplers[0].textureSlot, 5u);
  EXPECT_EQ(blob.samplers[0].samplerSlot, 7u);
  EXPECT_NE(blob.glsl.find("layout(binding = 3, std140) uniform TestConst"), std::string::npos) << blob.glsl;
  EXPECT_NE(blob.glsl.find("layout(binding = 32) uniform sampler2D " + blob.samplers[0].name + ";"),
            std::string::npos)
      << blob.glsl;
}

TEST_F(ShaderBuildTool, PixelShaderGetsOneUnitPerTextureAndSamplerPair) {
  GpuShaderBlob blob;
  std::string error;
  ASSERT_TRUE(CompileShader(Request(GpuShaderStage::Pixel, "TestPS"), blob, error)) << error;
  EXPECT_TRUE(blob.inputs.empty());
  ASSERT_EQ(blob.constantBuffers.size(), 1u);
  EXPECT_EQ(blob.constantBuffers[0].slot, 1u);
  EXPECT_NE(blob.glsl.find("layout(binding = " +
                           std::to_string(platform::GpuConstantBufferBinding(GpuShaderStage::Pixel, 1)) +
                           ", std140) uniform TestPixelConst"),
            std::string::npos);
  // gBase is sampled through two sampler registers: two units.
  ASSERT_EQ(blob.samplers.size(), 3u);
  std::vector<std::tuple<std::uint32_t, std::uint32_t, platform::GpuViewDimension>> pairs;
  for (std::size_t i = 0; i < blob.samplers.size(); ++i) {
    EXPECT_EQ(blob.samplers[i].unit, i);
    pairs.emplace_back(blob.samplers[i].textureSlot, blob.samplers[i].samplerSlot, blob.samplers[i].dimension);
  }
  std::sort(pairs.begin(), pairs.end());
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, platform::GpuViewDimension>> expected = {
      {0, 0, platform::GpuViewDimension::Texture2D},
      {0, 7, platform::GpuViewDimension::Texture2D},
      {3, 0, platform::GpuViewDimension::TextureCube}};
  EXPECT_EQ(pairs, expected);
  // The blob the tool writes reads back equal.
  GpuShaderBlob read;
  const std::vector<std::uint8_t> bytes = platform::WriteGpuShaderBlob(blob);
  ASSERT_TRUE(platform::ReadGpuShaderBlob(bytes.data(), bytes.size(), read));
  EXPECT_EQ(read, blob);
}

TEST_F(ShaderBuildTool, CommandLineWritesABlobAndRejectsBadShaders) {
  const std::string source = folder.Write("Test.hlsl", kSource);
  const std::string broken = folder.Write("Broken.hlsl", std::string(kSource) + "\nfloat4 Oops( : SV_Target {}\n");
  const std::string output = folder / "out.blob";
  std::string messages;

  ASSERT_EQ(RunTool({"compile", "--stage", "ps", "--entry", "TestPS", "--source", source, "--output", output},
                    messages),
            0)
      << messages;
  const std::string bytes = folder.Read("out.blob");
  GpuShaderBlob blob;
  ASSERT_TRUE(platform::ReadGpuShaderBlob(bytes.data(), bytes.size(), blob));
  EXPECT_EQ(blob.entryPoint, "TestPS");

  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"wrong entry point", {"compile", "--stage", "ps", "--entry", "MissingPS", "--source", source}, "not found"},
      {"syntax error", {"compile", "--stage", "ps", "--entry", "TestPS", "--source", broken}, "ERROR"},
      {"missing source", {"compile", "--stage", "ps", "--entry", "TestPS", "--source", folder / "none.hlsl"}, ""},
      {"unknown stage", {"compile", "--stage", "cs", "--entry", "TestPS", "--source", source}, "--stage"},
      {"missing compiler",
       {"compile", "--stage", "ps", "--entry", "TestPS", "--source", source, "--glslang", folder / "nothing"},
       "cannot run"},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    const std::string failedOutput = folder / "failed.blob";
    c.args.insert(c.args.end(), {"--output", failedOutput});
    EXPECT_NE(RunTool(c.args, messages), 0);
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    EXPECT_FALSE(platform::FileExists(failedOutput));
  }
  EXPECT_NE(RunTool({}, messages), 0);
  EXPECT_NE(RunTool({"compile", "--stage"}, messages), 0);
  // Temporary folders of the failed runs are gone too; only our own files are left.
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"Broken.hlsl", "Test.hlsl", "out.blob"}));
}

TEST_F(ShaderBuildTool, EmbedWritesASortedTableAndRejectsBadBlobs) {
  std::string messages;
  const std::string source = folder.Write("Test.hlsl", kSource);
  ASSERT_EQ(RunTool({"compile", "--stage", "ps", "--entry", "TestPS", "--source", source, "--output", folder / "ps.blob"},
                    messages),
            0)
      << messages;
  ASSERT_EQ(RunTool({"compile", "--stage", "vs", "--entry", "TestVS", "--source", source, "--output", folder / "vs.blob"},
                    messages),
            0)
      << messages;
  const std::string output = folder / "Blobs.cpp";
  ASSERT_EQ(RunTool({"embed", "--output", output, "TestVS=" + (folder / "vs.blob"), "TestPS=" + (folder / "ps.blob")},
                    messages),
            0)
      << messages;
  const std::string text = folder.Read("Blobs.cpp");
  const std::size_t pixel = text.find("{\"TestPS\", platform::GpuShaderStage::Pixel, kTestPS, sizeof(kTestPS)}");
  const std::size_t vertex = text.find("{\"TestVS\", platform::GpuShaderStage::Vertex, kTestVS, sizeof(kTestVS)}");
  ASSERT_NE(pixel, std::string::npos) << text;
  ASSERT_NE(vertex, std::string::npos) << text;
  EXPECT_LT(pixel, vertex);

  folder.Write("junk.blob", "TSHB and then nothing sensible");
  const std::vector<std::vector<std::string>> bad = {
      {"embed", "--output", output, "TestPS=" + (folder / "junk.blob")},
      {"embed", "--output", output, "TestVS=" + (folder / "ps.blob")},  // name differs from the blob's
      {"embed", "--output", output, "TestPS=" + (folder / "ps.blob"), "TestPS=" + (folder / "ps.blob")},
      {"embed", "--output", output, "TestPS=" + (folder / "missing.blob")},
      {"embed", "--output", output, "TestPS"},
  };
  for (const auto& args : bad) {
    EXPECT_NE(RunTool(args, messages), 0) << args.back();
  }
  EXPECT_EQ(folder.Read("Blobs.cpp"), text);  // a failed run leaves the previous output alone
}

TEST_F(ShaderBuildTool, ReflectionNeedsTheEntryPointOfTheStage) {
  const std::vector<std::uint8_t> spirv = CompileSpirv("vert", "TestVS");
  SpirvReflection reflection;
  std::string error;
  ASSERT_TRUE(ReflectSpirv(spirv.data(), spirv.size(), "TestVS", GpuShaderStage::Vertex, reflection, error)) << error;
  EXPECT_EQ(reflection.inputs.size(), 4u);
  EXPECT_FALSE(ReflectSpirv(spirv.data(), spirv.size(), "TestVS", GpuShaderStage::Pixel, reflection, error));
  EXPECT_FALSE(ReflectSpirv(spirv.data(), spirv.size(), "TestV", GpuShaderStage::Vertex, reflection, error));

  // glslang's output for an unknown entry point: an entry point of that name with an empty body.
  const std::vector<std::uint8_t> empty = CompileSpirv("vert", "NothingVS");
  ASSERT_FALSE(empty.empty());
  EXPECT_FALSE(ReflectSpirv(empty.data(), empty.size(), "NothingVS", GpuShaderStage::Vertex, reflection, error));
  EXPECT_NE(error.find("not found"), std::string::npos);
}

TEST_F(ShaderBuildTool, ReflectionRejectsTruncatedAndCorruptModules) {
  const std::vector<std::uint8_t> spirv = CompileSpirv("frag", "TestPS");
  ASSERT_GT(spirv.size(), 100u);
  SpirvReflection reflection;
  std::string error;
  ASSERT_TRUE(ReflectSpirv(spirv.data(), spirv.size(), "TestPS", GpuShaderStage::Pixel, reflection, error)) << error;
  EXPECT_EQ(reflection.textures.size(), 2u);  // gHeight is not read here
  EXPECT_EQ(reflection.samplers.size(), 2u);

  // Cutting the module anywhere never reads past the cut; a cut inside the header or an
  // instruction is an error.
  for (std::size_t size = 0; size < spirv.size(); ++size) {
    const bool ok = ReflectSpirv(spirv.data(), size, "TestPS", GpuShaderStage::Pixel, reflection, error);
    if (size < 20 || size % 4 != 0) {
      EXPECT_FALSE(ok) << size;
    }
  }
  EXPECT_FALSE(ReflectSpirv(nullptr, 0, "TestPS", GpuShaderStage::Pixel, reflection, error));

  std::vector<std::uint8_t> wrongMagic = spirv;
  wrongMagic[0] ^= 0xFF;
  EXPECT_FALSE(ReflectSpirv(wrongMagic.data(), wrongMagic.size(), "TestPS", GpuShaderStage::Pixel, reflection, error));

  // Corrupt words everywhere: any outcome but a crash (the sanitizer builds check the reads).
  std::mt19937 random(1234);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> corrupt = spirv;
    for (int flips = 0; flips < 4; ++flips) {
      const std::size_t at = random() % corrupt.size();
      corrupt[at] = static_cast<std::uint8_t>(random());
    }
    ReflectSpirv(corrupt.data(), corrupt.size(), "TestPS", GpuShaderStage::Pixel, reflection, error);
  }
}

TEST(ShaderBuildGlsl, BindingsRejectUnknownUniforms) {
  SpirvReflection reflection;
  reflection.constantBuffers.push_back({"Known", 2, 16, {{"a", 0, 16}}});
  reflection.textures.push_back({"gTex", 4, platform::GpuViewDimension::Texture3D});
  reflection.samplers.push_back({"gSmp", 9, platform::GpuViewDimension::Unknown});

  GpuShaderBlob blob;
  blob.stage = GpuShaderStage::Geometry;
  std::string error;
  ASSERT_TRUE(ApplyGlslBindings("#version 450\nlayout(binding = 2, std140) uniform Known\n{\n    vec4 a;\n} _1;\n"
                                "layout(binding = 4) uniform sampler3D SPIRV_Cross_CombinedgTexgSmp;\nvoid main() {}\n",
                                reflection, blob, error))
      << error;
  EXPECT_EQ(blob.glsl,
            "#version 450\nlayout(binding = 16, std140) uniform Known\n{\n    vec4 a;\n} _1;\n"
            "layout(binding = 48) uniform sampler3D SPIRV_Cross_CombinedgTexgSmp;\nvoid main() {}\n");
  ASSERT_EQ(blob.samplers.size(), 1u);
  EXPECT_EQ(blob.samplers[0], (platform::GpuShaderSampler{"SPIRV_Cross_CombinedgTexgSmp", 48, 4, 9,
                                                          platform::GpuViewDimension::Texture3D}));

  const char* rejected[] = {
      "layout(binding = 0, std140) uniform Unknown\n{\n vec4 a;\n} _1;\n",
      "layout(binding = 4) uniform sampler3D SPIRV_Cross_CombinedgTexgOther;\n",
      "layout(binding = 4) uniform sampler3D gLoose;\n",
      "uniform vec4 gLooseValue = vec4(0);\n",
  };
  for (const char* glsl : rejected) {
    EXPECT_FALSE(ApplyGlslBindings(glsl, reflection, blob, error)) << glsl;
  }
}

TEST_F(ShaderBuildTool, DefinesAndIncludeFoldersReachTheCompiler) {
  folder.Write("include/Shared.hlsl", "float4 Shade(float4 c) { return c * SCALE; }\n");
  const std::string text = "#include \"Shared.hlsl\"\n"
                           "float4 DefinedPS(float4 c : COLOR0) : SV_Target { return Shade(c); }\n";
  ShaderCompileRequest request = Request(GpuShaderStage::Pixel, "DefinedPS", text);
  GpuShaderBlob blob;
  std::string error;
  EXPECT_FALSE(CompileShader(request, blob, error));  // neither the include nor SCALE is found

  request.includeDirs.push_back(folder / "include");
  request.defines.push_back("SCALE=0.25");
  ASSERT_TRUE(CompileShader(request, blob, error)) << error;
  EXPECT_NE(blob.glsl.find("0.25"), std::string::npos) << blob.glsl;
}
