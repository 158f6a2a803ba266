// The world, bog, water, sky, fog-zone and hidden-path shaders: what the build embedded for
// them, the stage interfaces they share, and their formulas read back from GL frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "platform/GpuShaderBlob.h"
#include "render/shaders/BuiltInShaderCode.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "tests/render/RenderGlTestSupport.h"
#include "tests/render/ShaderBlobTestSupport.h"

using platform::GpuFormat;
using platform::GpuScalarType;
using platform::GpuShaderBlob;
using platform::GpuShaderStage;
using platform::GpuViewDimension;

namespace {

struct WorldVertexShaderCase {
  int technique;
  const char* entryPoint;
  std::vector<std::string> reads;  // "SEMANTICn" of the row's elements the computation uses
};

const std::vector<WorldVertexShaderCase>& WorldVertexShaderCases() {
  static const std::vector<WorldVertexShaderCase> cases = {
      {kTechniqueWorld,
       "WorldBasicVS",
       {"POSITION0", "NORMAL0", "TANGENT0", "COLOR0", "TEXCOORD0", "TEXCOORD1", "TEXCOORD2", "BLENDINDICES0",
        "BLENDINDICES1", "COLOR1", "COLOR2", "COLOR3", "TEXCOORD4"}},
      {kTechniqueWorldNoTexture, "WorldNoTextureVS", {"POSITION0", "COLOR0", "TEXCOORD0", "TEXCOORD1"}},
      {kTechniqueBog, "BogVS", {"POSITION0", "COLOR0", "TEXCOORD0", "COLOR1"}},
      {kTechniqueWater, "WaterVS", {"POSITION0", "NORMAL0"}},
      {kTechniqueCloudLayer, "CloudLayerVS", {"POSITION0", "TEXCOORD0"}},
      {kTechniqueDayNightSky, "DayNightSkyVS", {"POSITION0", "TEXCOORD0", "TEXCOORD1"}},
      {kTechniqueHiddenPath, "HiddenPathVS", {"POSITION0", "TEXCOORD0", "TEXCOORD1"}},
      {kTechniqueFogZone, "FogZoneVS", {"POSITION0", "COLOR0", "TEXCOORD0", "TEXCOORD1"}},
      {kTechniqueBoatWake, "BoatWakeVS", {"POSITION0", "COLOR0", "TEXCOORD0"}},
  };
  return cases;
}

TEST(BuiltInShadersWorld, VertexShadersReadTheirTechniqueRowBySemantic) {
  for (const WorldVertexShaderCase& c : WorldVertexShaderCases()) {
    SCOPED_TRACE(c.entryPoint);
    const VertexTechnique* technique = GetVertexTechnique(c.technique);
    ASSERT_NE(technique, nullptr);
    EXPECT_STREQ(technique->entryPoint, c.entryPoint);
    const GpuShaderBlob blob = LoadBuiltInBlob(c.entryPoint);
    EXPECT_EQ(blob.stage, GpuShaderStage::Vertex);

    std::vector<std::string> read;
    std::vector<std::uint32_t> locations;
    for (const platform::GpuShaderInput& input : blob.inputs) {
      const std::string name = input.semantic + std::to_string(input.semanticIndex);
      read.push_back(name);
      locations.push_back(input.location);
      // Every input is an element of the row, with the type and width its format gives.
      const auto* end = technique->inputElements + technique->inputElementCount;
      const auto* element = std::find_if(technique->inputElements, end, [&](const platform::GpuInputElementDesc& e) {
        return input.semantic == e.semanticName && input.semanticIndex == e.semanticIndex;
      });
      ASSERT_NE(element, end) << name << " is not in the technique's layout";
      const auto [type, components] = InputShapeOf(element->format);
      EXPECT_EQ(input.type, type) << name;
      EXPECT_EQ(input.components, components) << name;
    }
    std::sort(read.begin(), read.end());
    std::vector<std::string> expected = c.reads;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);
    std::sort(locations.begin(), locations.end());
    EXPECT_EQ(std::adjacent_find(locations.begin(), locations.end()), locations.end()) << "locations repeat";
    EXPECT_TRUE(blob.samplers.empty());
  }
}

struct SamplerUse {
  std::uint32_t texture;
  std::uint32_t sampler;
  GpuViewDimension dimension = GpuViewDimension::Texture2D;
  friend bool operator<(const SamplerUse& a, const SamplerUse& b) {
    return std::tie(a.texture, a.sampler) < std::tie(b.texture, b.sampler);
  }
  friend bool operator==(const SamplerUse& a, const SamplerUse& b) {
    return a.texture == b.texture && a.sampler == b.sampler && a.dimension == b.dimension;
  }
};

std::ostream& operator<<(std::ostream& out, const SamplerUse& s) {
  return out << "t" << s.texture << "/s" << s.sampler << (s.dimension == GpuViewDimension::TextureCube ? " cube" : "");
}

struct WorldPixelShaderCase {
  int index;
  const char* entryPoint;
  std::vector<SamplerUse> samplers;
};

const std::vector<SamplerUse>& LitWorldSamplers() {
  static const std::vector<SamplerUse> samplers = {
      {0, 0}, {1, 0}, {2, 0}, {3, 0, GpuViewDimension::TextureCube}, {4, 0}, {6, 0},
      {7, 7}, {8, 8}, {9, 9}};  // the three shadow slots with their point samplers
  return samplers;
}

TEST(BuiltInShadersWorld, PixelShadersSampleTheirRegisters) {
  const std::vector<WorldPixelShaderCase> cases = {
      {kPixelShaderWorld, "WorldPS", LitWorldSamplers()},
      {kPixelShaderWorldAlphaTest, "WorldAlphaTestPS", LitWorldSamplers()},
      // Ten plain textures: slot 3 is 2D here, not the environment cube.
      {kPixelShaderBog, "BogPS", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}},
      {kPixelShaderWater, "WaterPS", {{3, 0, GpuViewDimension::TextureCube}}},
      {kPixelShaderFogZone, "FogZonePS", {{2, 0}}},
      // The mask keeps the sampler of its own slot, which its drawing code clamps.
      {kPixelShaderHiddenPath, "HiddenPathPS", {{0, 0}, {1, 0}, {2, 2}}},
  };
  for (const WorldPixelShaderCase& c : cases) {
    SCOPED_TRACE(c.entryPoint);
    const PixelShaderEntry* entry = GetPixelShader(c.index);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->entryPoint, c.entryPoint);
    const GpuShaderBlob blob = LoadBuiltInBlob(c.entryPoint);
    EXPECT_EQ(blob.stage, GpuShaderStage::Pixel);
    std::vector<SamplerUse> used;
    for (const platform::GpuShaderSampler& s : blob.samplers) {
      used.push_back({s.textureSlot, s.samplerSlot, s.dimension});
    }
    std::sort(used.begin(), used.end());
    std::vector<SamplerUse> expected = c.samplers;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(used, expected);
  }
}

// One varying of a GLSL stage interface: location -> "flat type".
std::map<int, std::string> WorldStageInterface(const std::string& glsl, const char* direction) {
  std::map<int, std::string> variables;
  const std::regex pattern(std::string(R"(layout\(location = (\d+)\) (flat )?)") + direction + R"( (\w+) \w+;)");
  for (std::sregex_iterator it(glsl.begin(), glsl.end(), pattern), end; it != end; ++it) {
    variables[std::stoi((*it)[1])] = (*it)[2].str() + (*it)[3].str();
  }
  return variables;
}

// GL pairs vertex outputs with pixel inputs by location, that is by declaration order: each
// pixel input must meet an output of the same type (and interpolation) at its location, for
// every vertex shader the pixel shader is drawn behind.
TEST(BuiltInShadersWorld, VertexOutputsMeetThePixelInputsTheyAreDrawnWith) {
  const std::vector<std::pair<const char*, const char*>> pairs = {
      {"WorldBasicVS", "WorldPS"},          {"WorldBasicVS", "WorldAlphaTestPS"},
      {"WorldNoTextureVS", "NoTexturePS"},  {"BogVS", "BogPS"},
      {"WaterVS", "WaterPS"},               {"CloudLayerVS", "BasicOneTexturePS"},
      {"DayNightSkyVS", "BasicTwoTexturePS"}, {"HiddenPathVS", "HiddenPathPS"},
      {"FogZoneVS", "FogZonePS"},           {"BasicNoTextureVS", "FogZonePS"},
      {"BoatWakeVS", "BasicOneTexturePS"},
  };
  for (const auto& [vertex, pixel] : pairs) {
    SCOPED_TRACE(std::string(vertex) + " -> " + pixel);
    const auto outputs = WorldStageInterface(LoadBuiltInBlob(vertex).glsl, "out");
    const auto inputs = WorldStageInterface(LoadBuiltInBlob(pixel).glsl, "in");
    EXPECT_FALSE(outputs.empty());
    for (const auto& [location, type] : inputs) {
      const auto found = outputs.find(location);
      ASSERT_NE(found, outputs.end()) << "nothing written at location " << location;
      EXPECT_EQ(found->second, type) << "location " << location;
    }
  }
}

// CPU references of the formulas the GL frames are checked against.

// Distance fog: the colour fades to the fog colour between the near and far distances.
float FogReference(float colour, float fogColour, float nearDistance, float farDistance, float distance) {
  const float f = std::clamp((farDistance - distance) / (farDistance - nearDistance), 0.0f, 1.0f);
  return fogColour + (colour - fogColour) * f;
}

// Alpha test as the shaders compute it in single precision: a texel survives unless its
// alpha x 255 falls below the reference.
bool AlphaTestKeeps(std::uint8_t alpha, float reference) {
  const float a = static_cast<float>(alpha) / 255.0f;
  return !(a * 255.0f < reference);
}

TEST(BuiltInShadersWorld, ReferenceFormulasHoldTheirEdges) {
  EXPECT_FLOAT_EQ(FogReference(1.0f, 0.0f, 10.0f, 20.0f, 5.0f), 1.0f);    // nearer than near: clear
  EXPECT_FLOAT_EQ(FogReference(1.0f, 0.0f, 10.0f, 20.0f, 15.0f), 0.5f);   // half way
  EXPECT_FLOAT_EQ(FogReference(1.0f, 0.25f, 10.0f, 20.0f, 40.0f), 0.25f); // past far: all fog
  for (int alpha : {0, 1, 127, 128, 200, 254, 255}) {
    SCOPED_TRACE(alpha);
    EXPECT_TRUE(AlphaTestKeeps(static_cast<std::uint8_t>(alpha), static_cast<float>(alpha)));
    EXPECT_FALSE(AlphaTestKeeps(static_cast<std::uint8_t>(alpha), static_cast<float>(alpha + 1)));
  }
}

// --- GL read-back -----------------------------------------------------------------------

using WorldRgba = GlPixel;

// A rectangle in clip space as two clockwise triangles, corners in draw order.
struct Corner {
  float x, y;
};
std::vector<Corner> QuadCorners(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
}

constexpr float kWorldDepth = 0.5f;

// The per-instance record of the world mesh (36 bytes).
struct WorldInstance {
  std::array<std::uint8_t, 4> lightIndices{0, 0, 0, 0};
  std::array<std::uint8_t, 4> lightTypes{255, 255, 255, 255};  // none
  std::uint32_t features = 0;
  std::array<std::uint8_t, 4> ambient{0, 0, 0, 0};  // r, g, b, a
  std::array<std::uint8_t, 4> specular{0, 0, 0, 0};
  std::array<float, 4> material{0.0f, 0.0f, 0.0f, 0.0f};
};

class BuiltInShadersWorldGl : public RenderGlTest {
protected:
  // Identity world, view-projection and eye at the origin; fog far away unless a test sets
  // it; no blending, no alpha reference.
  void BeginScene() {
    renderer_->BeginFrame(true);
    renderer_->GetSceneTarget()->Clear(0xFF000000u, true, true, false);
    const Matrix4 identity;
    Context().SetShaderConstants(kVSConst, 0, &identity.m[0][0], 4);   // gMatViewProj
    Context().SetShaderConstants(kVSConst, 12, &identity.m[0][0], 4);  // gWorldMatrix
    const float t0Scaling[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Context().SetShaderConstants(kVSConst, 16, t0Scaling, 1);
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Context().SetShaderConstants(kVSConst, 22, zero, 1);  // gEyePosVS
    Context().SetShaderConstants(kPSConst, 32, zero, 1);  // gEyePosPS
    SetFog(0.0f, 1000.0f, 2000.0f);
    Context().SetCullMode(1);
    Context().SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);  // the written colour as it is
    Context().SetRenderState(RenderContext::kStateAlphaRef, 0);
  }

  void SetFog(float grey, float nearDistance, float farDistance) {
    const float colour[4] = {grey, grey, grey, 1.0f};
    const float params[4] = {1.0f, 0.0f, nearDistance, farDistance};
    Context().SetShaderConstants(kPSConst, 44, colour, 1);  // gFogColor
    Context().SetShaderConstants(kPSConst, 45, params, 1);  // gFogParams
  }

  // A bog chunk quad: 64-byte vertices, white, every vertex naming one texture slot.
  void DrawBogQuad(float x0, float y0, float x1, float y1, std::uint32_t textureIndex) {
    VertexBytes v;
    for (const Corner& c : QuadCorners(x0, y0, x1, y1)) {
      v.Floats({c.x, c.y, kWorldDepth, 0.0f, 0.0f, -1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f});
      v.Uint(textureIndex);
    }
    ASSERT_EQ(v.Data().size(), 6u * 64u);
    Context().SelectTechnique(kTechniqueBog);
    Context().SelectPixelShader(kPixelShaderBog);
    Context().SetStreamSource(0, VertexBuffer(v.Data()), 64, 0);
    Context().FlushState(platform::GpuTopology::TriangleList);
    renderer_->GetDeviceContext()->Draw(6, 0);
  }

  // A world-mesh quad of 76-byte vertices facing the eye. With the default instance (no
  // lights, no features, black ambient and specular) and white vertices, the lit colour is
  // the texel.
  void DrawWorldQuad(float x0, float y0, float x1, float y1, int pixelShader, const WorldInstance& instance = {},
                     std::uint8_t vertexGrey = 255) {
    VertexBytes v;
    for (const Corner& c : QuadCorners(x0, y0, x1, y1)) {
      v.Floats({c.x, c.y, kWorldDepth, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
      v.Bytes({vertexGrey, vertexGrey, vertexGrey, 255});  // BGRA
      v.Floats({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    }
    ASSERT_EQ(v.Data().size(), 6u * 76u);
    VertexBytes record;
    auto bytes4 = [&](const std::array<std::uint8_t, 4>& b) { record.Bytes({b[0], b[1], b[2], b[3]}); };
    bytes4(instance.lightIndices);
    bytes4(instance.lightTypes);
    record.Uint(instance.features);
    bytes4(instance.ambient);
    bytes4(instance.specular);
    for (float f : instance.material) record.Float(f);
    ASSERT_EQ(record.Data().size(), 36u);
    Context().SelectTechnique(kTechniqueWorld);
    Context().SelectPixelShader(pixelShader);
    Context().SetStreamSource(0, VertexBuffer(v.Data()), 76, 0);
    Context().SetStreamSource(1, VertexBuffer(record.Data()), 36, 0);
    Context().FlushState(platform::GpuTopology::TriangleList);
    renderer_->GetDeviceContext()->DrawInstanced(6, 1, 0, 0);
  }

  // The scene target read back (before the frame ends and is scaled into the back buffer).
  void ReadScene() { image_ = ReadTexture(renderer_->GetSceneTarget()->GetColorTexture()); }

  // The pixel under a clip-space point, and that pixel's centre back in clip space.
  std::pair<int, int> PixelAt(float x, float y) const {
    return {static_cast<int>((x + 1.0f) * 0.5f * image_.width),
            static_cast<int>((1.0f - y) * 0.5f * image_.height)};
  }
  WorldRgba At(float x, float y) const {
    const auto [px, py] = PixelAt(x, y);
    return image_.At(px, py);
  }
  Corner PixelCentre(float x, float y) const {
    const auto [px, py] = PixelAt(x, y);
    return {(px + 0.5f) / image_.width * 2.0f - 1.0f, 1.0f - (py + 0.5f) / image_.height * 2.0f};
  }

  static bool Near(const WorldRgba& c, int r, int g, int b, int tolerance = 3) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
  }

  GlImage image_;
};

// Each vertex's index picks its own one of the ten slots; 10 and beyond draw red.
TEST_F(BuiltInShadersWorldGl, BogIndexSelectsOneOfTenTexturesAndOthersAreRed) {
  if (!OpenRenderer(2, 640, 480)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  BeginScene();
  auto slotColour = [](int slot) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(20 * slot), static_cast<std::uint8_t>(200 - 15 * slot),
                                       static_cast<std::uint8_t>(60 + 10 * slot)};
  };
  for (int slot = 0; slot < 10; ++slot) {
    const auto c = slotColour(slot);
    Context().SetTextureView(slot, Texture(c[0], c[1], c[2], 255));
  }
  const std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xFFFFFFFFu};
  const float width = 2.0f / static_cast<float>(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const float x0 = -1.0f + width * static_cast<float>(i);
    DrawBogQuad(x0 + 0.01f, -0.5f, x0 + width - 0.01f, 0.5f, indices[i]);
  }
  ReadScene();
  ASSERT_TRUE(renderer_->EndFrame());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    SCOPED_TRACE(indices[i]);
    const WorldRgba pixel = At(-1.0f + width * (static_cast<float>(i) + 0.5f), 0.0f);
    if (indices[i] < 10) {
      const auto c = slotColour(static_cast<int>(indices[i]));
      EXPECT_TRUE(Near(pixel, c[0], c[1], c[2])) << pixel;
    } else {
      EXPECT_TRUE(Near(pixel, 255, 0, 0)) << pixel;
    }
  }
}

// Alpha x 255 equal to the reference is kept, one below it is dropped: in the world's
// alpha-test shader and in the bog's, with the render state feeding the reference.
TEST_F(BuiltInShadersWorldGl, AlphaTestKeepsTexelsAtTheReferenceAndDropsThoseBelow) {
  if (!OpenRenderer(2, 640, 480)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  struct Case {
    std::uint8_t alpha;
    std::uint32_t reference;
  };
  const std::vector<Case> cases = {{128, 128}, {128, 129}, {255, 255}, {1, 2}, {0, 0}, {77, 76}};
  BeginScene();
  const float width = 2.0f / static_cast<float>(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Context().SetRenderState(RenderContext::kStateAlphaRef, cases[i].reference);
    Context().SetTextureView(0, Texture(40, 200, 90, cases[i].alpha));
    const float x0 = -1.0f + width * static_cast<float>(i);
    DrawWorldQuad(x0 + 0.01f, 0.1f, x0 + width - 0.01f, 0.9f, kPixelShaderWorldAlphaTest);
    DrawBogQuad(x0 + 0.01f, -0.9f, x0 + width - 0.01f, -0.1f, 0);
  }
  // The plain World shader keeps everything.
  Context().SetRenderState(RenderContext::kStateAlphaRef, 200);
  Context().SetTextureView(0, Texture(40, 200, 90, 10));
  DrawWorldQuad(-0.2f, -0.05f, 0.2f, 0.05f, kPixelShaderWorld);
  ReadScene();
  ASSERT_TRUE(renderer_->EndFrame());

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "alpha " << int(cases[i].alpha) << " reference " << cases[i].reference);
    const bool kept = AlphaTestKeeps(cases[i].alpha, static_cast<float>(cases[i].reference));
    const float x = -1.0f + width * (static_cast<float>(i) + 0.5f);
    for (float y : {0.5f, -0.5f}) {
      const WorldRgba pixel = At(x, y);
      EXPECT_TRUE(kept ? Near(pixel, 40, 200, 90) : Near(pixel, 0, 0, 0)) << (y > 0 ? "World " : "Bog ") << pixel;
    }
  }
  EXPECT_TRUE(Near(At(0.0f, 0.0f), 40, 200, 90)) << At(0.0f, 0.0f);
}

// The instance stream reaches the world shader: integer light indices and types pick a light
// of the shared table, the feature word switches the light map on, the ambient colour adds.
TEST_F(BuiltInShadersWorldGl, WorldInstanceRecordDrivesLightsFeaturesAndAmbient) {
  if (!OpenRenderer(2, 640, 480)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  BeginScene();
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  Context().SetShaderConstants(kPSConst, 39, white, 1);  // gPhongAmbientColor
  // Light 5 of the shared table: directional, shining along +z onto the quads' -z normals.
  const float light[16] = {0.0f, 0.0f, 0.0f, 0.0f,   // position
                           0.2f, 0.6f, 0.4f, 2.0f,   // colour, intensity
                           0.0f, 0.0f, 1.0f, 0.0f,   // direction
                           0.0f, 0.0f, 0.0f, 0.0f};
  Context().SetShaderConstants(kPSLightsConst, 5 * 4, light, 4);
  Context().SetTextureView(0, Texture(255, 255, 255, 255));
  Context().SetTextureView(6, Texture(0, 100, 200, 255));  // light map

  WorldInstance ambient;
  ambient.ambient = {255, 128, 0, 255};
  DrawWorldQuad(-0.9f, 0.1f, -0.5f, 0.9f, kPixelShaderWorld, ambient, 0);
  WorldInstance lightMapped;
  lightMapped.features = 32;  // light map
  DrawWorldQuad(-0.4f, 0.1f, 0.0f, 0.9f, kPixelShaderWorld, lightMapped, 0);
  WorldInstance lit;
  lit.lightIndices = {5, 0, 0, 0};
  lit.lightTypes = {3, 255, 255, 255};  // directional, then none
  DrawWorldQuad(0.1f, 0.1f, 0.5f, 0.9f, kPixelShaderWorld, lit, 0);
  // The light map is ignored while its feature bit is clear.
  DrawWorldQuad(0.6f, 0.1f, 0.9f, 0.9f, kPixelShaderWorld, WorldInstance{}, 0);
  ReadScene();
  ASSERT_TRUE(renderer_->EndFrame());

  EXPECT_TRUE(Near(At(-0.7f, 0.5f), 255, 128, 0)) << At(-0.7f, 0.5f);
  EXPECT_TRUE(Near(At(-0.2f, 0.5f), 0, 100, 200)) << At(-0.2f, 0.5f);
  EXPECT_TRUE(Near(At(0.3f, 0.5f), 51, 153, 102)) << At(0.3f, 0.5f);
  EXPECT_TRUE(Near(At(0.75f, 0.5f), 0, 0, 0)) << At(0.75f, 0.5f);
}

// Fog by the distance from the eye, against the CPU reference at each pixel's own position.
TEST_F(BuiltInShadersWorldGl, FogFadesTowardsTheFogColourBetweenNearAndFar) {
  if (!OpenRenderer(2, 640, 480)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  struct Case {
    float nearDistance, farDistance;
  };
  // The quads lie 0.5..1.5 from the eye: clear, partly fogged, all fog.
  const std::vector<Case> cases = {{2.0f, 3.0f}, {0.5f, 1.5f}, {0.6f, 0.9f}, {0.0f, 0.2f}};
  const float fogGrey = 64.0f / 255.0f;
  BeginScene();
  Context().SetTextureView(0, Texture(255, 160, 0, 255));
  const float width = 2.0f / static_cast<float>(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SetFog(fogGrey, cases[i].nearDistance, cases[i].farDistance);
    const float x0 = -1.0f + width * static_cast<float>(i);
    DrawBogQuad(x0, -1.0f, x0 + width, 1.0f, 0);
  }
  ReadScene();
  ASSERT_TRUE(renderer_->EndFrame());

  for (std::size_t i = 0; i < cases.size(); ++i) {
    for (float y : {0.8f, 0.0f, -0.6f}) {
      const float x = -1.0f + width * (static_cast<float>(i) + 0.3f);
      const Corner p = PixelCentre(x, y);
      const float distance = std::sqrt(p.x * p.x + p.y * p.y + kWorldDepth * kWorldDepth);
      auto channel = [&](float c) {
        return static_cast<int>(std::lround(255.0f * FogReference(c, fogGrey, cases[i].nearDistance,
                                                                  cases[i].farDistance, distance)));
      };
      const WorldRgba pixel = At(x, y);
      EXPECT_TRUE(Near(pixel, channel(1.0f), channel(160.0f / 255.0f), channel(0.0f)))
          << "case " << i << " at " << x << "," << y << " distance " << distance << ": " << pixel;
    }
  }
}

}  // namespace
