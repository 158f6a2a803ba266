// The sprite, billboard, heat-shimmer, spooky, spotlight-cone, floaty-bits and post shaders
// as the build embedded them, and the Gaussian blur drawn on the OpenGL device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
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

namespace {

// Sorted so that the comparison with a case's buffer list does not depend on the order in which
// the blob holds its buffers; an expected list with more than one name must therefore be written
// in alphabetical order.
std::vector<std::string> BufferNames(const GpuShaderBlob& blob) {
  std::vector<std::string> names;
  for (const auto& buffer : blob.constantBuffers) names.push_back(buffer.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Ties one vertex shader to the technique whose input row feeds it. The reads may be fewer than
// the row's elements, since a row can carry data the shader ignores, but each of them has to be in
// the row.
struct VertexShaderCase {
  const char* entryPoint;
  int technique;
  std::vector<std::string> reads;  // "SEMANTIC<index>" of the technique row the computation uses
  std::vector<std::string> buffers;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<VertexShaderCase>& VertexShaderCases() {
  static const std::vector<VertexShaderCase> cases = {
      // The point-sprite path leaves the corner pair (TEXCOORD1) unwritten.
      {"PointSpriteVS", kTechniquePointSprite, {"POSITION0", "COLOR0", "PSIZE0", "TEXCOORD0"}, {"VSConst"}},
      {"BillboardVS", kTechniqueBillboard, {"POSITION0", "COLOR0", "PSIZE0", "TEXCOORD0"}, {"VSConst"}},
      {"BillboardFixedNormalsVS", kTechniqueBillboardFixedNormals, {"POSITION0", "COLOR0", "TEXCOORD0"}, {"VSConst"}},
      {"Billboard1VS", kTechniqueBillboard1, {"POSITION0", "COLOR0", "TEXCOORD0", "TEXCOORD1"}, {"VSConst"}},
      {"HeatShimmerVS", kTechniqueHeatShimmer, {"POSITION0", "PSIZE0"}, {"VSConst"}},
      {"SpookyVS", kTechniqueSpooky, {"POSITION0", "COLOR0", "TEXCOORD0"}, {"VSConst"}},
      {"SpookyBlurVS", kTechniqueSpookyBlur, {"COLOR0", "TEXCOORD0"}, {"VSConst"}},
      {"SpotlightConeVS", kTechniqueSpotlightCone, {"POSITION0", "NORMAL0", "TEXCOORD0"}, {"VSConst"}},
      {"FloatyBitsVS", kTechniqueFloatyBits, {"POSITION0", "COLOR0", "TEXCOORD0"}, {"VSConst"}},
  };
  return cases;
}

// What one pixel shader's blob must hold. An empty list is a demand too: the blob may then have no
// sampler, or no constant buffer, at all.
struct PixelShaderCase {
  const char* entryPoint;
  int index;
  // In ascending order, because the test sorts the slots it finds before comparing; a slot sampled
  // through two units would appear twice and fail.
  std::vector<std::uint32_t> textureSlots;
  std::vector<std::string> buffers;  // sorted
};

const std::vector<PixelShaderCase>& PixelShaderCases() {
  static const std::vector<PixelShaderCase> cases = {
      {"PointSpritePS", kPixelShaderPointSprite, {3}, {}},
      {"BillboardPS", kPixelShaderBillboard, {0}, {}},
      {"Billboard1PS", kPixelShaderBillboard1, {0}, {"PSConst"}},
      {"HeatShimmerPS", kPixelShaderHeatShimmer, {0, 1, 2}, {"PSConst"}},
      {"SpookyPS", kPixelShaderSpooky, {0}, {}},
      {"SpookyBlurPS", kPixelShaderSpookyBlur, {0}, {}},
      {"SpotlightConePS", kPixelShaderSpotlightCone, {}, {}},
      {"SpotlightEndCapPS", kPixelShaderSpotlightEndCap, {}, {}},
      {"FloatyBitsPS", kPixelShaderFloatyBits, {0}, {}},
      {"GaussianBlurPS", kPixelShaderGaussianBlur, {0}, {"PSGaussianConst"}},
      {"SubRegionPS", kPixelShaderSubRegion, {0}, {"PSConst"}},
      {"GammaPS", kPixelShaderGamma, {0}, {"PSConst"}},
  };
  return cases;
}

}  // namespace

// Compares each blob's inputs with two things: the case's list of reads, and the technique row
// that describes the vertex data. A difference in scalar type or component count would make the
// shader misread its vertices.
TEST(BuiltInShadersEffects, VertexShadersReadTheirTechniqueRowsInTheRowFormats) {
  for (const VertexShaderCase& c : VertexShaderCases()) {
    SCOPED_TRACE(c.entryPoint);
    const VertexTechnique* technique = GetVertexTechnique(c.technique);
    // The fatal form is needed as the pointer is read on the next line; it ends the whole test, so
    // later cases are not tried.
    ASSERT_NE(technique, nullptr);
    EXPECT_STREQ(technique->entryPoint, c.entryPoint);
    const GpuShaderBlob blob = LoadBuiltInBlob(c.entryPoint);
    EXPECT_EQ(blob.stage, GpuShaderStage::Vertex);
    EXPECT_TRUE(blob.samplers.empty());
    EXPECT_EQ(BufferNames(blob), c.buffers);

    // The row keyed by semantic and index, such as "TEXCOORD1", which is the same spelling the
    // cases and the blob's inputs are turned into.
    std::map<std::string, InputShape> row;
    for (std::uint32_t i = 0; i < technique->inputElementCount; ++i) {
      const platform::GpuInputElementDesc& element = technique->inputElements[i];
      row[element.semanticName + std::to_string(element.semanticIndex)] = InputShapeOf(element.format);
    }
    std::vector<std::uint32_t> locations;
    for (const platform::GpuShaderInput& input : blob.inputs) {
      const std::string name = input.semantic + std::to_string(input.semanticIndex);
      // Catches an input the case does not list. The size check after the loop covers the other
      // direction: with three listed reads and two inputs, every lookup here would pass and only
      // the count would show the loss.
      EXPECT_NE(std::find(c.reads.begin(), c.reads.end(), name), c.reads.end()) << name << " is read";
      const auto element = row.find(name);
      // Must stop here when the name is missing, since the next two checks read through the
      // iterator.
      ASSERT_NE(element, row.end()) << name << " is not in the technique row";
      EXPECT_EQ(input.type, element->second.type) << name;
      EXPECT_EQ(input.components, element->second.components) << name;
      locations.push_back(input.location);
    }
    EXPECT_EQ(blob.inputs.size(), c.reads.size());
    std::sort(locations.begin(), locations.end());
    // adjacent_find sees only neighbours, hence the sort: locations 0, 2, 0 become 0, 0, 2 and the
    // repeat is found. Two inputs at one location could not be fed separately.
    EXPECT_EQ(std::adjacent_find(locations.begin(), locations.end()), locations.end()) << "locations repeat";
  }
}

// Each sampler pairs a texture slot with a texture unit. The slots must equal the case's list
// exactly, while the units may be any distinct numbers within the range checked below.
TEST(BuiltInShadersEffects, PixelShadersSampleTheirSlotsWithTheLinearSampler) {
  for (const PixelShaderCase& c : PixelShaderCases()) {
    SCOPED_TRACE(c.entryPoint);
    const PixelShaderEntry* entry = GetPixelShader(c.index);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->entryPoint, c.entryPoint);
    const GpuShaderBlob blob = LoadBuiltInBlob(c.entryPoint);
    EXPECT_EQ(blob.stage, GpuShaderStage::Pixel);
    EXPECT_EQ(BufferNames(blob), c.buffers);
    std::vector<std::uint32_t> slots;
    std::vector<std::uint32_t> units;
    for (const platform::GpuShaderSampler& sampler : blob.samplers) {
      slots.push_back(sampler.textureSlot);
      units.push_back(sampler.unit);
      EXPECT_EQ(sampler.samplerSlot, 0u);
      EXPECT_EQ(sampler.dimension, platform::GpuViewDimension::Texture2D);
      // Pixel units have to stay below the first unit of the vertex stage, or textures of the two
      // stages could claim the same unit.
      EXPECT_LT(sampler.unit, platform::GpuTextureUnitBase(GpuShaderStage::Vertex));
    }
    std::sort(slots.begin(), slots.end());
    std::sort(units.begin(), units.end());
    EXPECT_EQ(slots, c.textureSlots);
    EXPECT_EQ(std::adjacent_find(units.begin(), units.end()), units.end()) << "units repeat";
  }
}

// Both geometry shaders turn one point into a four-corner strip and read only GSConst.
TEST(BuiltInShadersEffects, GeometryShadersExpandAPointIntoAStrip) {
  // The pairs carry the name and the table index together, so the loop can check that the index
  // leads to the entry of that name before it loads the blob.
  for (const auto& [entryPoint, index] : {std::pair{"Billboard1GS", kGeometryShaderBillboard1},
                                          std::pair{"HeatShimmerGS", kGeometryShaderHeatShimmer}}) {
    SCOPED_TRACE(entryPoint);
    const GeometryShaderEntry* entry = GetGeometryShader(index);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->entryPoint, entryPoint);
    const GpuShaderBlob blob = LoadBuiltInBlob(entryPoint);
    EXPECT_EQ(blob.stage, GpuShaderStage::Geometry);
    EXPECT_TRUE(blob.samplers.empty());
    // Fatal because the next line takes the first buffer without looking whether there is one.
    ASSERT_EQ(BufferNames(blob), std::vector<std::string>{"GSConst"});
    EXPECT_EQ(blob.constantBuffers[0].slot, 0u);
    // These searches match the GLSL text letter by letter, spacing and qualifier order included,
    // so a change in how the shaders are translated can fail them even if the meaning is the same.
    EXPECT_NE(blob.glsl.find("layout(points) in;"), std::string::npos);
    EXPECT_NE(blob.glsl.find("layout(max_vertices = 4, triangle_strip) out;"), std::string::npos);
    EXPECT_NE(blob.glsl.find("gl_Position = "), std::string::npos);
  }
}

namespace {

// The user-defined varyings of one side of a stage boundary: location -> GLSL type.
std::map<int, std::string> Varyings(const std::string& glsl, const char* direction) {
  // Scans the source text for declarations with an explicit location; built-ins such as
  // gl_Position have none and are left out. The key is the location alone, so names may differ
  // between the two stages.
  std::map<int, std::string> found;
  // Matches, for example, "layout(location = 2) in vec4 name[1];" and yields 2 and "vec4". The
  // optional brackets let a geometry shader's per-vertex input arrays compare equal to the plain
  // outputs that feed them. The direction must follow the closing parenthesis directly, so a
  // declaration with a further qualifier in between is not picked up.
  const std::regex pattern(std::string(R"(layout\(location = (\d+)\) )") + direction + R"( (\w+) \w+(\[\d*\])?;)");
  for (std::sregex_iterator it(glsl.begin(), glsl.end(), pattern), end; it != end; ++it) {
    found[std::stoi((*it)[1])] = (*it)[2];
  }
  return found;
}

}  // namespace

// GL pairs one stage's outputs with the next one's inputs by location, which the compiler
// hands out in declaration order: every input must meet an output of its type there.
TEST(BuiltInShadersEffects, StagesAgreeOnTheirInterfaces) {
  // One pair for each boundary. Where a geometry shader sits in the middle, the vertex shader is
  // paired with it and not with the pixel shader, which receives only the geometry shader's
  // outputs.
  const std::pair<const char*, const char*> pairs[] = {
      {"PointSpriteVS", "PointSpritePS"},     {"BillboardVS", "BillboardPS"},
      {"BillboardFixedNormalsVS", "BillboardPS"}, {"Billboard1VS", "Billboard1GS"},
      {"Billboard1GS", "Billboard1PS"},       {"HeatShimmerVS", "HeatShimmerGS"},
      {"HeatShimmerGS", "HeatShimmerPS"},     {"SpookyVS", "SpookyPS"},
      {"SpookyBlurVS", "SpookyBlurPS"},       {"SpotlightConeVS", "SpotlightConePS"},
      {"SpotlightConeVS", "SpotlightEndCapPS"}, {"FloatyBitsVS", "FloatyBitsPS"},
      // The post shaders draw with the basic and orthographic quads.
      {"BasicOneTextureVS", "GaussianBlurPS"}, {"OrthographicVS", "GaussianBlurPS"},
      {"OrthographicVS", "SubRegionPS"},      {"OrthographicVS", "GammaPS"},
  };
  for (const auto& [from, to] : pairs) {
    SCOPED_TRACE(std::string(from) + " -> " + to);
    const std::map<int, std::string> outputs = Varyings(LoadBuiltInBlob(from).glsl, "out");
    const std::map<int, std::string> inputs = Varyings(LoadBuiltInBlob(to).glsl, "in");
    // Guards against a pattern that no longer matches the GLSL: with both maps empty the loop
    // below would have nothing to compare and the pair would pass.
    EXPECT_FALSE(outputs.empty());
    // Goes through the inputs only. An output that the next stage does not read is allowed; an
    // input without an output is not.
    for (const auto& [location, type] : inputs) {
      const auto output = outputs.find(location);
      ASSERT_NE(output, outputs.end()) << "nothing writes location " << location;
      EXPECT_EQ(output->second, type) << "location " << location;
    }
  }
}

namespace {

// Where a Gaussian tap's offset comes from: the horizontal and vertical tables sit back to
// back, and the tap reads entry i + base of the pair, base = vertex alpha x 32.
struct GaussianTapSource {
  // kNone stands for an entry past both tables. With an alpha of 0 to 1 and a tap below 32 it is
  // not reached, as the highest entry is 31 + 32 = 63.
  enum Table { kHorizontal, kVertical, kNone } table;
  int index;
  // Lets the table test compare a whole result, table and index, with one EXPECT_EQ.
  friend bool operator==(const GaussianTapSource&, const GaussianTapSource&) = default;
};

// Treats the two tables as one run of 64 entries: 0 to 31 are horizontal and 32 to 63 vertical.
// The blur reference below calls this for each tap, so the drawing test relies on the same rule as
// the table test.
GaussianTapSource GaussianTapOffsetSource(float vertexAlpha, int tap) {
  // Adding 0.5 before the floor rounds to the nearest entry. Alpha 0.99999 gives 31.99968, which
  // rounds to 32, so tap 3 reads vertical entry 3; plain truncation would give 31 and read
  // vertical entry 2.
  const int combined = tap + static_cast<int>(std::floor(vertexAlpha * 32.0f + 0.5f));
  if (combined < 32) return {GaussianTapSource::kHorizontal, combined};
  if (combined < 64) return {GaussianTapSource::kVertical, combined - 32};
  return {GaussianTapSource::kNone, 0};
}

}  // namespace

TEST(BuiltInShadersEffects, GaussianTapsReadTheOffsetsTheVertexAlphaPicks) {
  const struct {
    float alpha;
    int tap;
    GaussianTapSource expected;
  } cases[] = {
      {0.0f, 0, {GaussianTapSource::kHorizontal, 0}},
      {0.0f, 31, {GaussianTapSource::kHorizontal, 31}},
      {1.0f, 0, {GaussianTapSource::kVertical, 0}},
      {1.0f, 14, {GaussianTapSource::kVertical, 14}},
      {1.0f, 31, {GaussianTapSource::kVertical, 31}},
      {0.99999f, 3, {GaussianTapSource::kVertical, 3}},  // an interpolated 1
      {0.5f, 20, {GaussianTapSource::kVertical, 4}},     // runs on into the vertical table
      {0.5f, 15, {GaussianTapSource::kHorizontal, 31}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GaussianTapOffsetSource(c.alpha, c.tap), c.expected) << "alpha " << c.alpha << " tap " << c.tap;
  }
}

namespace {

// The cone's noise: 2D simplex noise, hashing lattice corners with (34x + 1)x mod 289 and
// picking one of 41 gradients on a diamond.
float Mod289(float x) { return x - std::floor(x * (1.0f / 289.0f)) * 289.0f; }
// The noise passes in at most the sum of two reduced values and an offset of 1, about 577. 34 x
// 577 x 577 is some 11.3 million, below 2^24, so the float product of whole numbers is still
// exact.
float Permute(float x) { return Mod289((x * 34.0f + 1.0f) * x); }

// Skews the point onto a square grid to find its cell, picks the half of the cell it lies in, and
// adds up one faded gradient term for each corner of that triangle. The spotlight test uses the
// result to work out the alpha it expects from the shader.
float SimplexNoise2D(float px, float py) {
  const float skew = 0.366025403784439f;    // (sqrt(3) - 1) / 2
  const float unskew = 0.211324865405187f;  // (3 - sqrt(3)) / 6
  float cx = std::floor(px + (px + py) * skew);
  float cy = std::floor(py + (px + py) * skew);
  // Takes the cell's corner back from the skewed grid and subtracts it, which leaves the point's
  // offset from that corner in ordinary coordinates. It needs the full cell numbers, so it has to
  // come before they are reduced by 289.
  const float x0 = px - cx + (cx + cy) * unskew;
  const float y0 = py - cy + (cx + cy) * unskew;
  // Chooses the middle corner, one step in x or one in y; a tie goes to y. For the point (0, 0.37)
  // the cell is (0, 0), y is larger, and the middle corner is (0, 1), at an offset of about (0.21,
  // -0.42).
  const float stepX = x0 > y0 ? 1.0f : 0.0f;
  const float stepY = 1.0f - stepX;
  // p relative to the triangle's three corners, and each corner's lattice offset.
  const float dx[3] = {x0, x0 - stepX + unskew, x0 - 1.0f + 2.0f * unskew};
  // A lattice step of one shifts both coordinates by unskew once; the far corner is a step in x
  // and a step in y, hence twice.
  const float dy[3] = {y0, y0 - stepY + unskew, y0 - 1.0f + 2.0f * unskew};
  const float offsetX[3] = {0.0f, stepX, 1.0f};
  const float offsetY[3] = {0.0f, stepY, 1.0f};
  // Keeps the hash inputs small enough for exact float arithmetic. The pattern of gradients
  // repeats every 289 cells as a result.
  cx = Mod289(cx);
  cy = Mod289(cy);
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    // Hashes y first and mixes x into the result, so corners (1, 2) and (2, 1) do not simply share
    // a value as they would with a plain sum.
    const float hash = Permute(Permute(cy + offsetY[k]) + cx + offsetX[k]);
    // Fades to zero at a squared distance of 0.5. The clamp has to come before the squarings: the
    // fourth power of a negative weight is positive, and distant corners would start to count
    // again.
    float weight = std::max(0.5f - (dx[k] * dx[k] + dy[k] * dy[k]), 0.0f);
    weight *= weight;
    weight *= weight;
    // Maps the hash to a gradient with |gx| + |gy| = 0.5. Hash 0 gives gx -1 and gy 0.5, and the
    // rounding step then brings gx to 0; hash 10 gives about -0.512 and 0.012, and ends as (0.488,
    // 0.012). gy must be taken before gx is wrapped.
    float gx = 2.0f * (hash / 41.0f - std::floor(hash / 41.0f)) - 1.0f;
    const float gy = std::fabs(gx) - 0.5f;
    gx -= std::floor(gx + 0.5f);
    // A linear approximation of one over the gradient's length, taken from its squared length. The
    // factor is about 1.69 for the shortest gradients (0.125) and 1.58 for the longest (0.25),
    // which evens them out a little without a square root.
    weight *= 1.79284291400159f - 0.85373472095314f * (gx * gx + gy * gy);
    sum += weight * (gx * dx[k] + gy * dy[k]);
  }
  // Scales the small sum of faded terms up to roughly -1 to 1.
  return 130.0f * sum;
}

}  // namespace

// The corners of the simplex grid give 0 (the origin among them); elsewhere the noise stays
// within -1..1 and varies.
TEST(BuiltInShadersEffects, SimplexNoiseIsZeroAtGridCornersAndBoundedElsewhere) {
  const float unskew = 0.211324865405187f;
  for (int i : {0, 1, -3, 17}) {
    for (int j : {0, 2, -5}) {
      // Unskews lattice point (i, j). There its own corner has offset zero, so its gradient term
      // vanishes, and the other corners lie at a squared distance of 2/3, past the 0.5 fade.
      // Rounding may put the point in a neighbouring cell, but it is still next to the same
      // corner, hence a small tolerance and not equality.
      const float x = static_cast<float>(i) - static_cast<float>(i + j) * unskew;
      const float y = static_cast<float>(j) - static_cast<float>(i + j) * unskew;
      EXPECT_NEAR(SimplexNoise2D(x, y), 0.0f, 1e-4f) << i << "," << j;
    }
  }
  float low = 0.0f;
  float high = 0.0f;
  // Walks a slanted line from x -50 to about 98 and y 0 to about 69, so negative cells are sampled
  // as well as positive ones.
  for (int i = 0; i < 4000; ++i) {
    const float value = SimplexNoise2D(i * 0.0371f - 50.0f, i * 0.0173f);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  EXPECT_GE(low, -1.0f);
  EXPECT_LE(high, 1.0f);
  // The two bounds above would also hold for a function that always returns 0; these demand real
  // swings both ways.
  EXPECT_LT(low, -0.5f);
  EXPECT_GT(high, 0.5f);
}

namespace {

using EffectsRgba = GlPixel;

// Image and target share this size, so one texel falls on one pixel. The tests split the target
// into halves and quarters, which needs an even number, and the texel formulas below fit in a byte
// for 4: a fifth column would need red 300.
constexpr int kImageSize = 4;
// Packed as alpha, red, green, blue: 0x10, 0x20 and 0x30 are the 16, 32 and 48 of kClearPixel, so
// the two must change together.
constexpr std::uint32_t kClearColour = 0xFF102030u;
const EffectsRgba kClearPixel{16, 32, 48, 255};

// A small image whose every texel differs from the others, RGBA bytes, rows top first.
std::vector<std::uint8_t> DistinctTexels() {
  // Red tells the column (20, 90, 160, 230) and green the row by the same steps, so a wrong pixel
  // shows which texel it came from. Blue runs from 200 down to 50, and the alpha is fully opaque.
  std::vector<std::uint8_t> texels;
  for (int y = 0; y < kImageSize; ++y) {
    for (int x = 0; x < kImageSize; ++x) {
      texels.insert(texels.end(), {static_cast<std::uint8_t>(20 + 70 * x), static_cast<std::uint8_t>(20 + 70 * y),
                                   static_cast<std::uint8_t>(200 - 40 * x - 10 * y), 255});
    }
  }
  return texels;
}

// The blur's inputs in plain arrays, used twice: packed into shader registers for the draw and
// read directly by the reference. Offsets are fractions of the image, so one texel is 1 /
// kImageSize, and entries left at zero mean no shift.
struct GaussianSetup {
  int kernelSize = 0;
  float kernel[32] = {};
  float horizontal[32][2] = {};
  float vertical[32][2] = {};
};

// The blur of pixel (x, y) of a kImageSize-square target over the same-size image with
// wrapping texel-centre reads: the sum of kernel[i] x image(pixel + offset(i)).
EffectsRgba GaussianReference(const std::vector<std::uint8_t>& texels, const GaussianSetup& setup, float vertexAlpha, int x,
                       int y) {
  EffectsRgba sum;
  for (int i = 0; i < setup.kernelSize; ++i) {
    const GaussianTapSource source = GaussianTapOffsetSource(vertexAlpha, i);
    // A tap past both tables has no offset and reads the pixel's own texel.
    const float* offset = source.table == GaussianTapSource::kHorizontal ? setup.horizontal[source.index]
                          : source.table == GaussianTapSource::kVertical ? setup.vertical[source.index]
                                                                         : nullptr;
    const float dx = offset ? offset[0] * kImageSize : 0.0f;
    const float dy = offset ? offset[1] * kImageSize : 0.0f;
    // The remainder keeps the sign of its left side in C++, so it is made positive in a second
    // step: column -1 gives -1, then 3, the last column.
    const int tx = ((x + static_cast<int>(std::lround(dx))) % kImageSize + kImageSize) % kImageSize;
    const int ty = ((y + static_cast<int>(std::lround(dy))) % kImageSize + kImageSize) % kImageSize;
    const std::uint8_t* t = &texels[(static_cast<std::size_t>(ty) * kImageSize + tx) * 4];
    sum.r += t[0] * setup.kernel[i];
    sum.g += t[1] * setup.kernel[i];
    sum.b += t[2] * setup.kernel[i];
    sum.a += t[3] * setup.kernel[i];
  }
  return sum;
}

// Each test calls Open first and skips when there is no device, then Prepare, then draws and reads
// the target back. Prepare uses the renderer, so it cannot come before Open.
class BuiltInShadersEffectsGl : public RenderGlTest {
protected:
  // The image as texture 0 and a cleared kImageSize-square target bound, blending off.
  void Prepare(const std::vector<std::uint8_t>& texels) {
    view_ = Texture(kImageSize, kImageSize, texels.data());
    // A fatal failure here returns from this helper only. The tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that they stop as well.
    ASSERT_NE(view_, nullptr);

    renderer_->BeginFrame(true);
    Context().SetRenderTarget(target_.get(), true, false);
    Context().Clear(kClearColour, true, false, false);
    // With blending on, the written colour would be mixed with the clear colour and the alpha
    // comparisons would no longer show the shader's own output.
    Context().SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);
    Context().SetTextureView(0, view_);
    const Matrix4 identity;
    // With both matrices the identity, the positions the tests put in their vertices are already
    // clip-space positions.
    Context().SetShaderConstants(kVSConst, 0, &identity.m[0][0], 4);    // gMatViewProj
    Context().SetShaderConstants(kVSConst, 12, &identity.m[0][0], 4);   // gWorldMatrix
  }

  EffectsRgba Texel(const std::vector<std::uint8_t>& texels, int x, int y) const {
    const std::uint8_t* t = &texels[(static_cast<std::size_t>(y) * kImageSize + x) * 4];
    return {static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]), static_cast<float>(t[3])};
  }

  // Works in byte units, 0 to 255, and allows a difference of 2 per channel for rounding. The
  // check is not fatal, so a failing test lists every wrong pixel.
  void ExpectPixel(const std::vector<EffectsRgba>& pixels, int x, int y, const EffectsRgba& expected, float tolerance = 2.0f) {
    const EffectsRgba got = pixels[static_cast<std::size_t>(y) * kImageSize + x];
    const bool near = std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
                      std::abs(got.b - expected.b) <= tolerance && std::abs(got.a - expected.a) <= tolerance;
    EXPECT_TRUE(near) << "pixel " << x << "," << y << " is " << got << ", expected " << expected;
  }

  platform::GpuShaderResourceView* view_ = nullptr;
};

// The top half is drawn with vertex alpha 0, the bottom half with alpha 1: two taps each, one
// in place and one shifted a texel right (horizontal table) or two texels down (vertical).
TEST_F(BuiltInShadersEffectsGl, GaussianBlurReadsTheTableTheVertexAlphaPicks) {
  if (!Open(kImageSize)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  const std::vector<std::uint8_t> texels = DistinctTexels();
  ASSERT_NO_FATAL_FAILURE(Prepare(texels));

  GaussianSetup setup;
  // The weights add up to 1, so results stay in byte range. Pixel (3, 0) wraps to column 0 for its
  // second tap: red is 0.25 x 230 + 0.75 x 20 = 72.5. In the bottom half, pixel (0, 3) takes its
  // second tap from row 1: green is 0.25 x 230 + 0.75 x 90 = 125.
  setup.kernelSize = 2;
  setup.kernel[0] = 0.25f;
  setup.kernel[1] = 0.75f;
  setup.horizontal[1][0] = 1.0f / kImageSize;
  setup.vertical[1][1] = 2.0f / kImageSize;

  // One header register, then 32 each for the kernel, the horizontal and the vertical offsets: 1 +
  // 3 x 32 = 97, starting at 0, 1, 33 and 65. Each entry has a four-float register to itself.
  float registers[97][4] = {};
  // Copies the integer's bits. Assigning the value would store the float 2.0, whose bits read as
  // an integer are a huge count.
  std::memcpy(&registers[0][0], &setup.kernelSize, 4);
  registers[0][2] = kImageSize;  // buffer width
  registers[0][3] = kImageSize;  // buffer height
  for (int i = 0; i < 32; ++i) {
    registers[1 + i][0] = setup.kernel[i];
    registers[33 + i][0] = setup.horizontal[i][0];
    registers[33 + i][1] = setup.horizontal[i][1];
    registers[65 + i][0] = setup.vertical[i][0];
    registers[65 + i][1] = setup.vertical[i][1];
  }
  // Tap 2 is past the kernel size: a weight there must not count.
  registers[3][0] = 10.0f;
  Context().SetShaderConstants(kPSGaussianConst, 0, &registers[0][0], 97);

  Context().SelectTechnique(kTechniqueBasicOneTexture);
  Context().SelectPixelShader(kPixelShaderGaussianBlur);
  BasicVertices v;
  v.AddQuad(-1.0f, 1.0f, 1.0f, 0.0f, 0x00FFFFFFu);  // alpha 0: horizontal
  v.AddQuad(-1.0f, 0.0f, 1.0f, -1.0f, 0xFFFFFFFFu);  // alpha 1: vertical
  Context().DrawPrimitiveUP(4, v.Count(), v.Data(), 24);
  const std::vector<EffectsRgba> pixels = ReadTarget();
  // Fatal, because the loop below indexes the pixels without a bounds check.
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kImageSize * kImageSize));

  for (int y = 0; y < kImageSize; ++y) {
    for (int x = 0; x < kImageSize; ++x) {
      const float alpha = y < kImageSize / 2 ? 0.0f : 1.0f;
      const EffectsRgba expected = GaussianReference(texels, setup, alpha, x, y);
      const EffectsRgba got = pixels[static_cast<std::size_t>(y) * kImageSize + x];
      EXPECT_NEAR(got.r, expected.r, 2.0f) << "pixel " << x << "," << y << " " << got << " vs " << expected;
      EXPECT_NEAR(got.g, expected.g, 2.0f) << "pixel " << x << "," << y << " " << got << " vs " << expected;
      EXPECT_NEAR(got.b, expected.b, 2.0f) << "pixel " << x << "," << y << " " << got << " vs " << expected;
      EXPECT_NEAR(got.a, expected.a, 2.0f) << "pixel " << x << "," << y << " " << got << " vs " << expected;
    }
  }
}

// A sprite of size 2 centred in clip space covers the whole target: texel (x, y) of the
// slot-3 texture lands on pixel (x, y) only when the corners move half the size, y downwards.
TEST_F(BuiltInShadersEffectsGl, PointSpritesSpanHalfTheirSizeAndReadSlotThree) {
  if (!Open(kImageSize)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  const std::vector<std::uint8_t> texels = DistinctTexels();
  ASSERT_NO_FATAL_FAILURE(Prepare(texels));
  // Slot 0 is emptied and the image moved to slot 3, so a shader that sampled slot 0 could not
  // produce the expected picture.
  Context().SetTextureView(0, nullptr);
  Context().SetTextureView(3, view_);

  std::vector<std::uint8_t> bytes;
  // Appends raw bytes with no padding. Position, colour, size, unwritten pair and corner take 12 +
  // 4 + 4 + 8 + 8 = 36 bytes, the stride passed to the draw.
  auto put = [&bytes](const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  };
  // The particle path's six corners, with the corner pair left unwritten (garbage here).
  const float corners[6][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 0}};
  // All six vertices have the same position and differ only in uv, so the shader has to derive the
  // corner from it: (0, 0) must move one unit left and one up to reach the target's top-left.
  for (const auto& uv : corners) {
    const float position[3] = {0.0f, 0.0f, 0.5f};
    const std::uint8_t white[4] = {255, 255, 255, 255};
    const float size = 2.0f;
    // Values far from any valid corner, so a shader that did read the pair would visibly misplace
    // the sprite.
    const float unwritten[2] = {7.0f, -9.0f};
    put(position, 12);
    put(white, 4);
    put(&size, 4);
    put(unwritten, 8);
    put(uv, 8);
  }
  ASSERT_EQ(bytes.size(), 6u * 36u);
  Context().SelectTechnique(kTechniquePointSprite);
  Context().SelectPixelShader(kPixelShaderPointSprite);
  Context().DrawPrimitiveUP(4, 6, bytes.data(), 36);
  const std::vector<EffectsRgba> pixels = ReadTarget();
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kImageSize * kImageSize));
  for (int y = 0; y < kImageSize; ++y) {
    for (int x = 0; x < kImageSize; ++x) ExpectPixel(pixels, x, y, Texel(texels, x, y));
  }
}

// One Billboard1 point expanded by the geometry shader into the top-left quarter of the
// target: corners (left -2, right 0, top 1, bottom 0) halved in x by GSBillboardMatrix, the
// texture rectangle the top-left quarter of the image. Texel (0, 0) fails the alpha test.
// Disabled until the GL device draws point lists: it takes GL_POINTS (0) for "no topology".
TEST_F(BuiltInShadersEffectsGl, Billboard1PointsBecomeTexturedQuadsThroughTheGeometryShader) {
  if (!Open(kImageSize)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  std::vector<std::uint8_t> texels = DistinctTexels();
  texels[3] = 100;  // texel (0, 0): alpha x 255 below the reference
  ASSERT_NO_FATAL_FAILURE(Prepare(texels));

  const Matrix4 identity;
  Context().SetShaderConstants(kVSConst, 23, &identity.m[0][0], 4);  // gViewMatrix
  Matrix4 halfWidth;
  halfWidth.m[0][0] = 0.5f;
  Context().SetShaderConstants(kGSConst, 8, &identity.m[0][0], 4);    // GSProjMatrix
  Context().SetShaderConstants(kGSConst, 16, &halfWidth.m[0][0], 4);  // GSBillboardMatrix
  const float fogColour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
  const float fogParams[4] = {0.0f, 0.0f, 100.0f, 200.0f};  // everything nearer than the fog
  Context().SetShaderConstants(kPSConst, 44, fogColour, 1);
  Context().SetShaderConstants(kPSConst, 45, fogParams, 1);
  Context().SetRenderState(RenderContext::kStateAlphaTestEnable, 1);
  Context().SetRenderState(RenderContext::kStateAlphaRef, 128);

  // Twelve floats make the 48-byte vertex: position, one slot for the packed colour, the texture
  // rectangle (0, 0) to (0.5, 0.5), and the left, right, top and bottom extents.
  float vertex[12] = {0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, -2.0f, 0.0f, 1.0f, 0.0f};
  const std::uint8_t white[4] = {255, 255, 255, 255};
  // The colour is four bytes, not a number, so its bits are copied into the slot reserved for it.
  std::memcpy(&vertex[3], white, 4);
  platform::GpuBufferDesc desc;
  desc.byteWidth = sizeof(vertex);
  desc.usage = platform::GpuUsage::Immutable;
  desc.bindFlags = platform::GpuBind::VertexBuffer;
  platform::GpuSubresourceData initial{vertex, 0, 0};
  auto buffer = renderer_->GetDevice()->CreateBuffer(desc, &initial);
  ASSERT_NE(buffer, nullptr);

  Context().SelectTechnique(kTechniqueBillboard1);
  Context().SelectGeometryShader(kGeometryShaderBillboard1);
  Context().SelectPixelShader(kPixelShaderBillboard1);
  Context().SetVertexBuffer(buffer.get(), 48);
  Context().FlushState(platform::GpuTopology::PointList);
  renderer_->GetDeviceContext()->Draw(1, 0);
  Context().SelectGeometryShader(RenderContext::kNoShader);
  Context().SetVertexBuffer(nullptr, 0);
  const std::vector<EffectsRgba> pixels = ReadTarget();
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kImageSize * kImageSize));

  for (int y = 0; y < kImageSize; ++y) {
    for (int x = 0; x < kImageSize; ++x) {
      // The rejected texel must leave the clear colour behind, just like the pixels outside the
      // quad.
      const bool covered = x < 2 && y < 2 && !(x == 0 && y == 0);
      ExpectPixel(pixels, x, y, covered ? Texel(texels, x, y) : kClearPixel);
    }
  }
}

// The spotlight cone's pixel: rgb = cone colour x (N . camera)^3, alpha = (vertex alpha x cone
// alpha)^2 x (minimum + n (maximum - minimum)), n = (noise(0, z) + 1) / 2; the end cap shows the
// colour at the maximum alpha. Top half: a camera vector; bottom left: camera w 0 (the normal
// itself); bottom right: the end cap.
TEST_F(BuiltInShadersEffectsGl, SpotlightConesFollowTheFacingAndTheNoise) {
  if (!Open(kImageSize)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  ASSERT_NO_FATAL_FAILURE(Prepare(DistinctTexels()));

  std::vector<float> vertices;
  // Adds two triangles of seven floats a vertex: position, the normal (0, 0, 1) and alpha. That is
  // the 28-byte stride set below, and six vertices for each quad, so the quads start at vertices
  // 0, 6 and 12.
  auto quad = [&vertices](float left, float top, float right, float bottom, float alpha) {
    const float corners[6][2] = {{left, top}, {right, top}, {left, bottom}, {right, top}, {right, bottom}, {left, bottom}};
    for (const auto& corner : corners) vertices.insert(vertices.end(), {corner[0], corner[1], 0.5f, 0.0f, 0.0f, 1.0f, alpha});
  };
  const float vertexAlpha = 0.9f;
  quad(-1.0f, 1.0f, 1.0f, 0.0f, vertexAlpha);
  quad(-1.0f, 0.0f, 0.0f, -1.0f, vertexAlpha);
  quad(0.0f, 0.0f, 1.0f, -1.0f, vertexAlpha);
  platform::GpuBufferDesc desc;
  desc.byteWidth = static_cast<std::uint32_t>(vertices.size() * sizeof(float));
  desc.usage = platform::GpuUsage::Immutable;
  desc.bindFlags = platform::GpuBind::VertexBuffer;
  platform::GpuSubresourceData initial{vertices.data(), 0, 0};
  auto buffer = renderer_->GetDevice()->CreateBuffer(desc, &initial);
  ASSERT_NE(buffer, nullptr);

  const float noiseZ = 0.37f;
  const float colour[4] = {1.0f, 0.5f, 0.25f, 0.8f};
  const float time[4] = {0.0f, 0.0f, noiseZ, 0.0f};  // w 0: every vertex reads noise at time.xyz
  // Unit length and 0.8 along the normal, so the facing term is 0.8 cubed, 0.512.
  const float camera[4] = {0.0f, 0.6f, 0.8f, 1.0f};
  // The three fives would give a far brighter colour if they were used in spite of w being 0.
  const float normalCamera[4] = {5.0f, 5.0f, 5.0f, 0.0f};
  const float params[4] = {0.2f, 0.9f, 0.0f, 0.0f};
  // The register is looked up by name, and the four values go into consecutive registers from
  // there: colour, time, camera, then the alpha range. A negative result must not reach the calls
  // below.
  const int cone = FindShaderConstantRegister(kVSConst, "gSpotLightConeParams");
  ASSERT_GE(cone, 0);
  Context().SetShaderConstants(kVSConst, cone, colour, 1);
  Context().SetShaderConstants(kVSConst, cone + 1, time, 1);
  Context().SetShaderConstants(kVSConst, cone + 2, camera, 1);
  Context().SetShaderConstants(kVSConst, cone + 3, params, 1);
  Context().SelectTechnique(kTechniqueSpotlightCone);
  Context().SetVertexBuffer(buffer.get(), 28);
  // Draws straight on the device context, so the state collected by the render context has to be
  // flushed first, each time, or the new shader and constants would not be in effect.
  auto draw = [this](int pixelShader, std::uint32_t first) {
    Context().SelectPixelShader(pixelShader);
    Context().FlushState(platform::GpuTopology::TriangleList);
    renderer_->GetDeviceContext()->Draw(6, first);
  };
  draw(kPixelShaderSpotlightCone, 0);
  // Changed between draws: the first quad has used the camera vector already, and the other two
  // see this one.
  Context().SetShaderConstants(kVSConst, cone + 2, normalCamera, 1);
  draw(kPixelShaderSpotlightCone, 6);
  draw(kPixelShaderSpotlightEndCap, 12);
  // The buffer is a local object that is destroyed when the test ends, so the context must not
  // keep it bound.
  Context().SetVertexBuffer(nullptr, 0);
  const std::vector<EffectsRgba> pixels = ReadTarget();
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kImageSize * kImageSize));

  const float n = (SimplexNoise2D(0.0f, noiseZ) + 1.0f) * 0.5f;
  const float alpha = vertexAlpha * colour[3];
  // 0.9 x 0.8 is 0.72, squared 0.5184, times 0.2 to 0.9 depending on the noise: the alpha lies
  // between about 26 and 119 in byte units.
  const float coneAlpha = alpha * alpha * (params[0] + n * (params[1] - params[0]));
  const float facing = 0.8f * 0.8f * 0.8f;
  auto bytes = [](float r, float g, float b, float a) { return EffectsRgba{r * 255.0f, g * 255.0f, b * 255.0f, a * 255.0f}; };
  const EffectsRgba lit = bytes(colour[0] * facing, colour[1] * facing, colour[2] * facing, coneAlpha);
  const EffectsRgba facingFully = bytes(colour[0], colour[1], colour[2], coneAlpha);
  // Uses the maximum alpha as it is, 0.9 or 229.5 in byte units, without the vertex alpha, the
  // cone alpha or the noise.
  const EffectsRgba endCap = bytes(colour[0], colour[1], colour[2], params[1]);
  for (int y = 0; y < kImageSize; ++y) {
    for (int x = 0; x < kImageSize; ++x) {
      ExpectPixel(pixels, x, y, y < 2 ? lit : x < 2 ? facingFully : endCap);
    }
  }
}

}  // namespace
