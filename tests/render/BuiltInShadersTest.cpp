/*
 * Checks the tables of built-in vertex techniques, pixel shaders and geometry shaders against
 * expected rows written out by hand, then checks the GPU objects hung on those tables. The table
 * tests need no device: each vertex layout is flattened to a short string and compared with a
 * literal, so a reordered or retyped element shows up as a text difference. The object tests run
 * on a headless device and compare each entry with whether shader code is found for its entry
 * point. The tables are shared state that creation fills and release empties, so the order of
 * creation, failure and release matters in the last test.
 */
#include <gtest/gtest.h>

#include <string>

#include "TorvaRendererTestFixture.h"
#include "platform/GpuDevice.h"
#include "platform/HeadlessGpu.h"
#include "render/shaders/BuiltInShaderCode.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/device/DynamicBuffer.h"

using platform::GpuFormat;
using platform::GpuInputClass;

namespace {

// The codes keep apart formats of equal size: c, n, u, u1 and f1 all take four bytes, so a byte
// count alone would not notice one swapped for another. An unlisted format becomes "?", which
// matches no expected layout and so fails the comparison.
const char* FormatCode(GpuFormat format) {
  switch (format) {
    case GpuFormat::R32_Float: return "f1";
    case GpuFormat::R32G32_Float: return "f2";
    case GpuFormat::R32G32B32_Float: return "f3";
    case GpuFormat::R32G32B32A32_Float: return "f4";
    case GpuFormat::B8G8R8A8_Unorm: return "c";
    case GpuFormat::R8G8B8A8_Unorm: return "n";
    case GpuFormat::R8G8B8A8_Uint: return "u";
    case GpuFormat::R32_Uint: return "u1";
    case GpuFormat::R32G32B32A32_Uint: return "u4";
    default: return "?";
  }
}

// "POSITION f3, COLOR c, TEXCOORD0 f2; instance: ..." with the semantic index shown where it
// is not 0 or where the semantic is TEXCOORD, BLENDINDICES or COLOR past the first.
std::string Describe(const VertexTechnique& t) {
  std::string out;
  bool instance = false;
  for (std::uint32_t i = 0; i < t.inputElementCount; ++i) {
    const platform::GpuInputElementDesc& e = t.inputElements[i];
    const bool perInstance = e.inputSlotClass == GpuInputClass::PerInstance;
    // The marker takes the place of the comma and is written once, at the first per-instance
    // element. Per-vertex elements therefore have to come first in a row for the text to split
    // cleanly in two.
    if (perInstance && !instance) {
      out += "; instance:";
      instance = true;
    } else if (i > 0) {
      out += ",";
    }
    out += " " + std::string(e.semanticName);
    const std::string semantic = e.semanticName;
    // So COLOR 0 reads "COLOR", COLOR 1 reads "COLOR1" and TEXCOORD 0 reads "TEXCOORD0".
    // BLENDINDICES 0 stays bare in the per-vertex part but becomes "BLENDINDICES0" in the instance
    // part.
    if (e.semanticIndex != 0 || semantic == "TEXCOORD" || (perInstance && semantic == "BLENDINDICES")) {
      out += std::to_string(e.semanticIndex);
    }
    out += std::string(" ") + FormatCode(e.format);
    // Per-vertex data sits in slot 0, per-instance data in slot 1 stepping once an instance.
    EXPECT_EQ(e.inputSlot, perInstance ? 1u : 0u) << t.name << " " << e.semanticName;
    EXPECT_EQ(e.instanceDataStepRate, perInstance ? 1u : 0u) << t.name << " " << e.semanticName;
    // With appended offsets an element's position follows from the elements before it, so the
    // order in the described string also fixes the byte layout.
    EXPECT_EQ(e.alignedByteOffset, platform::kGpuAppendAlignedElement);
  }
  // Every element is written with a leading space, and the first one is cut here. The row must
  // have at least one element, since substr(1) throws on an empty string.
  return out.substr(1);
}

// Adding up format sizes gives the vertex size because the elements are packed without gaps. For
// POSITION f3, COLOR c, TEXCOORD0 f2 that is 12 + 4 + 8 = 24, the stride expected of
// BasicOneTexture.
std::uint32_t SlotZeroBytes(const VertexTechnique& t) {
  std::uint32_t bytes = 0;
  for (std::uint32_t i = 0; i < t.inputElementCount; ++i) {
    if (t.inputElements[i].inputSlot == 0) bytes += platform::GpuFormatByteSize(t.inputElements[i].format);
  }
  return bytes;
}

// These strings are built at start-up in the order they are defined. They must stay above
// kTechniqueCases, and kSkinnedLayout above kEdgeGlow, or the later initialisers would read
// strings that are not yet constructed.
const std::string kBasic = "POSITION f3, COLOR c, TEXCOORD0 f2";
const std::string kSprite = "POSITION f3, COLOR c, PSIZE f1, TEXCOORD1 f2, TEXCOORD0 f2";
const std::string kWorld =
    "POSITION f3, NORMAL f3, TANGENT f3, TEXCOORD3 f3, COLOR c, TEXCOORD0 f2, TEXCOORD1 f2, TEXCOORD2 f2; "
    "instance: BLENDINDICES0 u, BLENDINDICES1 u, COLOR1 u1, COLOR2 n, COLOR3 n, TEXCOORD4 f4";
const std::string kSkinnedLayout =
    "POSITION f3, BLENDWEIGHT n, BLENDINDICES u, NORMAL f3, TANGENT f3, COLOR c, TEXCOORD0 f2, TEXCOORD1 f2";
const std::string kPhong = "POSITION f3, NORMAL f3, TANGENT f3, COLOR c, TEXCOORD0 f2, TEXCOORD1 f2";
const std::string kEdgeGlow = kSkinnedLayout +
                              "; instance: TEXCOORD2 u, TEXCOORD3 u, TEXCOORD4 u4, TEXCOORD5 f4, TEXCOORD6 f4, "
                              "TEXCOORD7 f4, COLOR1 c, COLOR2 c, COLOR3 c, COLOR4 c";
const std::string kBox = "POSITION f3, COLOR c";

// A stride of 0 means the technique states no vertex size, and the size check is then skipped. The
// dynamic flag is separate from the stride: FloatyBits has a stride of 24 but expects no dynamic
// buffer.
struct TechniqueCase {
  const char* name;
  const char* entryPoint;
  std::string inputs;
  std::uint32_t stride;
  bool dynamic;
};

// Rows are matched to techniques by position, so a new technique needs its row at the same index.
// Too many rows fail to compile; too few leave null names at the end, which fail the name
// comparison.
const TechniqueCase kTechniqueCases[kVertexTechniqueCount] = {
    {"BasicOneTexture", "BasicOneTextureVS", kBasic, 24, true},
    {"BasicTwoTexture", "BasicTwoTextureVS", kBasic + ", TEXCOORD1 f2", 32, true},
    {"BasicNoTexture", "BasicNoTextureVS", kBasic, 24, true},
    {"Orthographic", "OrthographicVS", "POSITION f2, COLOR c, TEXCOORD0 f2, TEXCOORD1 f2", 28, true},
    {"PointSprite", "PointSpriteVS", kSprite, 36, true},
    {"Billboard", "BillboardVS", kSprite, 36, true},
    {"BillboardFixedNormals", "BillboardFixedNormalsVS", kSprite, 36, true},
    {"World", "WorldBasicVS", kWorld, 0, false},
    {"Bog", "BogVS", "POSITION f3, NORMAL f3, COLOR f3, TEXCOORD0 f2, TEXCOORD1 f2, TEXCOORD2 f2, COLOR1 u1", 0, false},
    {"CloudLayer", "CloudLayerVS", kSkinnedLayout, 0, false},
    {"DayNightSky", "DayNightSkyVS", kSkinnedLayout, 0, false},
    {"Water", "WaterVS", "POSITION f3, NORMAL f3, TANGENT f3, COLOR c, TEXCOORD0 f2, TEXCOORD1 f2, TEXCOORD2 f2", 0,
     false},
    {"Phong", "PhongVS", kPhong, 0, false},
    {"PhongWeighted", "PhongWeightedVS", kSkinnedLayout, 0, false},
    {"PhongShadowMap", "PhongShadowMapVS", kPhong, 0, false},
    {"PhongWeightedShadowMap", "PhongWeightedShadowMapVS", kSkinnedLayout, 0, false},
    {"FogZone", "FogZoneVS", kPhong, 56, true},
    {"NoTexture", "NoTextureVS", kPhong, 56, true},
    {"NoTextureWeighted", "NoTextureWeightedVS", kSkinnedLayout, 0, false},
    {"HiddenPath", "HiddenPathVS", kSkinnedLayout, 0, false},
    {"BoatWake", "BoatWakeVS", kBasic, 24, true},
    {"HeatShimmer", "HeatShimmerVS", kSprite, 36, true},
    {"Spooky", "SpookyVS", kBasic, 24, true},
    {"SpookyBlur", "SpookyBlurVS", kBasic, 24, true},
    {"SpotlightCone", "SpotlightConeVS", "POSITION f3, NORMAL f3, TEXCOORD0 f1", 0, false},
    {"EdgeGlowWeighted", "EdgeGlowWeightedVS", kEdgeGlow, 0, false},
    {"ScalerWeighted", "ScalerWeightedVS", kSkinnedLayout, 0, false},
    {"FloatyBits", "FloatyBitsVS", kBasic, 24, false},
    {"Box", "BoxVS", kBox, 0, false},
    {"WolrdNoTexture", "WorldNoTextureVS", kWorld, 0, false},
    {"Billboard1", "Billboard1VS", "POSITION f3, COLOR c, TEXCOORD0 f4, TEXCOORD1 f4", 0, false},
    {"OptimizedPhongWeighted", "OptimizedPhongWeightedVS", kEdgeGlow, 0, false},
    {"Bounds", "BoundsVS", kBox, 16, true},
    {"Ortho3DNoTexture", "Ortho3DNoTextureVS", kBasic, 24, true},
    {"Ortho3DOneTexture", "Ortho3DOneTextureVS", kBasic, 24, true},
};

// Each pair is a name and an entry point, placed by pixel shader index. The entry point cannot be
// derived from the name: World_Alpha_Test goes with WorldAlphaTestPS, and EdgeGlowBlur with
// EdgeGlowPS.
const char* const kPixelShaderCases[kPixelShaderCount][2] = {
    {"BasicOneTexture", "BasicOneTexturePS"}, {"BasicTwoTexture", "BasicTwoTexturePS"},
    {"BasicNoTexture", "BasicNoTexturePS"},   {"World", "WorldPS"},
    {"World_Alpha_Test", "WorldAlphaTestPS"}, {"PointSprite", "PointSpritePS"},
    {"Billboard", "BillboardPS"},             {"Water", "WaterPS"},
    {"Phong", "PhongPS"},                     {"PhongShadowMap", "PhongShadowMapPS"},
    {"FogZone", "FogZonePS"},                 {"HiddenPath", "HiddenPathPS"},
    {"NoTexture", "NoTexturePS"},             {"HeatShimmer", "HeatShimmerPS"},
    {"Spooky", "SpookyPS"},                   {"SpookyBlur", "SpookyBlurPS"},
    {"SpotlightCone", "SpotlightConePS"},     {"GaussianBlur", "GaussianBlurPS"},
    {"EdgeGlowBlur", "EdgeGlowPS"},           {"Bog", "BogPS"},
    {"FloatyBits", "FloatyBitsPS"},           {"SubRegion", "SubRegionPS"},
    {"Box", "BoxPS"},                         {"Billboard1", "Billboard1PS"},
    {"OptimizedPhong", "OptimizedPhongPS"},   {"SpotlightEndCap", "SpotlightEndCapPS"},
    {"Gamma", "GammaPS"},
};

}  // namespace

TEST(BuiltInShaders, TechniqueTableIsComplete) {
  const auto techniques = GetVertexTechniques();
  // This has to be fatal, because the loop below indexes the table up to the constant.
  ASSERT_EQ(techniques.size(), static_cast<std::size_t>(kVertexTechniqueCount));
  for (int i = 0; i < kVertexTechniqueCount; ++i) {
    const TechniqueCase& expected = kTechniqueCases[i];
    const VertexTechnique& t = techniques[i];
    SCOPED_TRACE(i);
    EXPECT_STREQ(t.name, expected.name);
    EXPECT_STREQ(t.entryPoint, expected.entryPoint);
    EXPECT_EQ(Describe(t), expected.inputs);
    EXPECT_EQ(t.stride, expected.stride);
    // The capacity counts vertices, not bytes; it is multiplied by the stride to give the buffer
    // size.
    EXPECT_EQ(t.dynamicCapacity, expected.dynamic ? 65536u : 0u);
    // A technique drawn from caller memory must step over all of its per-vertex inputs.
    if (t.stride != 0) {
      EXPECT_EQ(t.stride, SlotZeroBytes(t));
    }
  }
  // Comparing addresses shows that the lookup hands out the table's own entry rather than a copy,
  // so objects stored in the table are visible through either route.
  EXPECT_EQ(GetVertexTechnique(kTechniqueOrthographic), &techniques[3]);
  EXPECT_EQ(GetVertexTechnique(kTechniqueWorldNoTexture)->name, std::string("WolrdNoTexture"));
  // The count is the first index past the end and -1 the last one before the start, so both sides
  // of the range must give null.
  EXPECT_EQ(GetVertexTechnique(kVertexTechniqueCount), nullptr);
  EXPECT_EQ(GetVertexTechnique(-1), nullptr);
}

TEST(BuiltInShaders, PixelAndGeometryShaderTablesAreComplete) {
  const auto pixel = GetPixelShaders();
  ASSERT_EQ(pixel.size(), static_cast<std::size_t>(kPixelShaderCount));
  for (int i = 0; i < kPixelShaderCount; ++i) {
    EXPECT_STREQ(pixel[i].name, kPixelShaderCases[i][0]) << i;
    EXPECT_STREQ(pixel[i].entryPoint, kPixelShaderCases[i][1]) << i;
  }
  EXPECT_STREQ(GetPixelShader(kPixelShaderWorldAlphaTest)->name, "World_Alpha_Test");
  EXPECT_STREQ(GetPixelShader(kPixelShaderGamma)->name, "Gamma");
  EXPECT_EQ(GetPixelShader(kPixelShaderCount), nullptr);

  const auto geometry = GetGeometryShaders();
  ASSERT_EQ(geometry.size(), static_cast<std::size_t>(kGeometryShaderCount));
  EXPECT_STREQ(geometry[0].name, "Billboard1");
  EXPECT_STREQ(geometry[0].entryPoint, "Billboard1GS");
  EXPECT_STREQ(geometry[1].name, "HeatShimmer");
  EXPECT_STREQ(geometry[1].entryPoint, "HeatShimmerGS");
  // Index 2 being out of range ties the geometry table to exactly the two entries named above;
  // adding a third means extending this test.
  EXPECT_EQ(GetGeometryShader(2), nullptr);
}

using BuiltInShaderObjects = HeadlessRendererTest;

TEST_F(BuiltInShaderObjects, RendererCreatesWhatIsBuiltInAndEveryDynamicBuffer) {
  // The test makes no creation call of its own, so the objects checked below have to come from
  // making the renderer.
  MakeRenderer();
  int builtIn = 0;
  for (const VertexTechnique& t : GetVertexTechniques()) {
    SCOPED_TRACE(t.name);
    // Code is allowed to be absent for a technique. The rule is that shader and layout exist
    // exactly when code is found, so the test needs no edit when another entry point gains code.
    const bool hasCode = FindBuiltInShaderCode(t.entryPoint) != nullptr;
    builtIn += hasCode ? 1 : 0;
    EXPECT_EQ(t.vertexShader != nullptr, hasCode);
    EXPECT_EQ(t.inputLayout != nullptr, hasCode);
    // The dynamic buffer depends on the capacity alone: a technique without shader code still gets
    // one.
    ASSERT_EQ(t.dynamicBuffer != nullptr, t.dynamicCapacity != 0);
    if (t.dynamicBuffer) {
      EXPECT_EQ(t.dynamicBuffer->GetStride(), t.stride);
      EXPECT_EQ(t.dynamicBuffer->GetCapacity(), 65536u);
      // Only the vertex buffer grows with the stride. At a stride of 24 it takes 65536 x 24 =
      // 1572864 bytes, while the index buffer takes 131072 for every technique.
      EXPECT_EQ(t.dynamicBuffer->GetVertexBuffer()->GetDesc().byteWidth, 65536u * t.stride);
      EXPECT_EQ(t.dynamicBuffer->GetIndexBuffer()->GetDesc().byteWidth, 65536u * 2u);
    }
  }
  // The shaders the renderer itself draws with are built in.
  for (int index : {kTechniqueOrthographic, kTechniqueBox, kTechniqueBounds, kTechniqueOrtho3DNoTexture}) {
    EXPECT_NE(GetVertexTechnique(index)->vertexShader, nullptr) << index;
  }
  for (int index : {kPixelShaderBasicOneTexture, kPixelShaderNoTexture, kPixelShaderBox}) {
    EXPECT_NE(GetPixelShader(index)->shader, nullptr) << index;
  }
  // The comparisons in the loop would also hold if no code were found for any technique, so at
  // least one hit is required.
  EXPECT_GT(builtIn, 0);
  for (const PixelShaderEntry& p : GetPixelShaders()) {
    EXPECT_EQ(p.shader != nullptr, FindBuiltInShaderCode(p.entryPoint) != nullptr) << p.name;
  }
}

namespace {

// Refuses every vertex shader.
class NoVertexShaderDevice : public platform::HeadlessGpuDevice {
public:
  // Everything else is inherited from the headless device, so input layouts can still be created
  // and the failure falls precisely on the vertex shader.
  std::unique_ptr<platform::GpuVertexShader> CreateVertexShader(const void*, std::size_t) override { return nullptr; }
};

}  // namespace

TEST_F(BuiltInShaderObjects, FirstRefusedCreationEndsTheWork) {
  // Making the renderer has already filled the tables. The null checks below therefore also
  // require that the failed creation leaves none of those earlier objects behind.
  TorvaRenderer& renderer = MakeRenderer();
  {
    NoVertexShaderDevice device;
    EXPECT_FALSE(CreateBuiltInShaderObjects(device, renderer));
    // Techniques without code never ask for a vertex shader, so the refusal is met at the first
    // one that has code. If there is none the index stays -1, and the assertion stops the test
    // before a null entry is dereferenced.
    int failedAt = -1;
    for (int i = 0; i < kVertexTechniqueCount && failedAt < 0; ++i) {
      if (FindBuiltInShaderCode(GetVertexTechnique(i)->entryPoint)) failedAt = i;
    }
    ASSERT_GE(failedAt, 0);
    // The layout of the failing technique was made; nothing after it was.
    EXPECT_NE(GetVertexTechnique(failedAt)->inputLayout, nullptr);
    // Together with the layout check this pins the order within a technique: layout, then vertex
    // shader, then dynamic buffer.
    EXPECT_EQ(GetVertexTechnique(failedAt)->dynamicBuffer, nullptr);
    for (int i = failedAt + 1; i < kVertexTechniqueCount; ++i) {
      EXPECT_EQ(GetVertexTechnique(i)->inputLayout, nullptr) << i;
      EXPECT_EQ(GetVertexTechnique(i)->dynamicBuffer, nullptr) << i;
    }
    // Pixel shaders are created after the vertex techniques, so a failure among the techniques
    // must leave all of them null, even though this device would not refuse them.
    for (const PixelShaderEntry& p : GetPixelShaders()) EXPECT_EQ(p.shader, nullptr) << p.name;
    // The tables still hold objects made by the local device, so they are released before it is
    // destroyed at the end of the block.
    ReleaseBuiltInShaderObjects();
  }
  // Creation must work again after a failure and a release, this time with the renderer's own
  // device, which also refills the tables.
  EXPECT_TRUE(CreateBuiltInShaderObjects(*renderer.GetDevice(), renderer));
}
