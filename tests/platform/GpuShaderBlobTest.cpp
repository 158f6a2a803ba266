#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/GpuShaderBlob.h"

using namespace platform;

namespace {

GpuShaderBlob FullVertexBlob() {
  GpuShaderBlob blob;
  blob.stage = GpuShaderStage::Vertex;
  blob.entryPoint = "VSMain";
  blob.glsl = "#version 450\nvoid main() {}\n";
  blob.inputs = {{"POSITION", 0, 0, GpuScalarType::Float, 3},
                 {"TEXCOORD", 1, 2, GpuScalarType::Float, 2},
                 {"BLENDINDICES", 0, 3, GpuScalarType::Uint, 4}};
  blob.constantBuffers = {{"VSConst", 0, 64, {{"gWorld", 0, 48}, {"gTint", 48, 16}}}, {"VSFrame", 13, 16, {}}};
  blob.samplers = {{"tex0_samp0", 32, 0, 0, GpuViewDimension::Texture2D},
                   {"cube_samp3", 33, 15, 15, GpuViewDimension::TextureCube}};
  return blob;
}

bool Reads(const std::vector<std::uint8_t>& bytes) {
  GpuShaderBlob out;
  return ReadGpuShaderBlob(bytes.data(), bytes.size(), out);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

TEST(GpuShaderBlob, RoundTripsEveryField) {
  for (GpuShaderBlob blob : {FullVertexBlob(), [] {
         GpuShaderBlob pixel = FullVertexBlob();
         pixel.stage = GpuShaderStage::Pixel;
         pixel.inputs.clear();
         pixel.entryPoint.clear();
         return pixel;
       }()}) {
    const std::vector<std::uint8_t> bytes = WriteGpuShaderBlob(blob);
    GpuShaderBlob out;
    ASSERT_TRUE(ReadGpuShaderBlob(bytes.data(), bytes.size(), out));
    EXPECT_EQ(out, blob);
  }
}

TEST(GpuShaderBlob, LayoutIsLittleEndianFieldByField) {
  GpuShaderBlob blob;
  blob.stage = GpuShaderStage::Geometry;
  blob.entryPoint = "GS";
  blob.glsl = "x";
  const std::vector<std::uint8_t> expected = {
      'T', 'S', 'H', 'B', 1, 0, 0, 0,  // magic, version
      1,   0,   0,   0,                // stage
      2,   0,   0,   0,   'G', 'S',    // entry point
      1,   0,   0,   0,   'x',         // source
      0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0};  // inputs, constant buffers, samplers
  EXPECT_EQ(WriteGpuShaderBlob(blob), expected);
}

TEST(GpuShaderBlob, EveryTruncationAndTrailingByteFails) {
  const std::vector<std::uint8_t> bytes = WriteGpuShaderBlob(FullVertexBlob());
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    GpuShaderBlob out;
    EXPECT_FALSE(ReadGpuShaderBlob(bytes.data(), size, out)) << "size " << size;
  }
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(Reads(longer));
  GpuShaderBlob out;
  EXPECT_FALSE(ReadGpuShaderBlob(nullptr, 0, out));
}

TEST(GpuShaderBlob, RejectsBadValues) {
  struct Case {
    const char* name;
    std::function<void(GpuShaderBlob&)> change;
  };
  const Case cases[] = {
      {"empty glsl", [](GpuShaderBlob& b) { b.glsl.clear(); }},
      {"inputs on a pixel shader", [](GpuShaderBlob& b) { b.stage = GpuShaderStage::Pixel; }},
      {"input type", [](GpuShaderBlob& b) { b.inputs[0].type = static_cast<GpuScalarType>(3); }},
      {"zero components", [](GpuShaderBlob& b) { b.inputs[0].components = 0; }},
      {"five components", [](GpuShaderBlob& b) { b.inputs[1].components = 5; }},
      {"input location", [](GpuShaderBlob& b) { b.inputs[2].location = 32; }},
      {"constant slot", [](GpuShaderBlob& b) { b.constantBuffers[1].slot = kGpuConstantBufferSlots; }},
      {"constant size", [](GpuShaderBlob& b) { b.constantBuffers[1].size = 65537; }},
      {"member offset past the buffer", [](GpuShaderBlob& b) { b.constantBuffers[0].members[1].offset = 65; }},
      {"member past the end", [](GpuShaderBlob& b) { b.constantBuffers[0].members[1].size = 17; }},
      {"member size wrapping", [](GpuShaderBlob& b) { b.constantBuffers[0].members[1].size = 0xFFFFFFF0u; }},
      {"texture unit", [](GpuShaderBlob& b) { b.samplers[0].unit = 80; }},
      {"texture slot", [](GpuShaderBlob& b) { b.samplers[0].textureSlot = kGpuShaderResourceSlots; }},
      {"sampler slot", [](GpuShaderBlob& b) { b.samplers[1].samplerSlot = kGpuSamplerSlots; }},
      {"buffer dimension", [](GpuShaderBlob& b) { b.samplers[1].dimension = GpuViewDimension::Buffer; }},
      {"unknown dimension", [](GpuShaderBlob& b) { b.samplers[1].dimension = static_cast<GpuViewDimension>(7); }},
      {"stage", [](GpuShaderBlob& b) { b.stage = static_cast<GpuShaderStage>(3); }},
  };
  for (const Case& c : cases) {
    GpuShaderBlob blob = FullVertexBlob();
    c.change(blob);
    EXPECT_FALSE(Reads(WriteGpuShaderBlob(blob))) << c.name;
  }
}

TEST(GpuShaderBlob, RejectsBadHeaderAndHugeCounts) {
  const std::vector<std::uint8_t> good = WriteGpuShaderBlob(FullVertexBlob());
  std::vector<std::uint8_t> bytes = good;
  bytes[0] = 'X';
  EXPECT_FALSE(Reads(bytes)) << "magic";
  bytes = good;
  PutU32(bytes, 4, 2);
  EXPECT_FALSE(Reads(bytes)) << "version";

  // A blob with empty lists: the three counts sit at the end.
  GpuShaderBlob empty;
  empty.glsl = "g";
  const std::vector<std::uint8_t> small = WriteGpuShaderBlob(empty);
  ASSERT_TRUE(Reads(small));
  for (std::size_t countOffset : {small.size() - 12, small.size() - 8, small.size() - 4}) {
    for (std::uint32_t count : {1u, 4097u, 0xFFFFFFFFu}) {
      bytes = small;
      PutU32(bytes, countOffset, count);
      EXPECT_FALSE(Reads(bytes)) << "count " << count << " at " << countOffset;
    }
  }
  // A string length past the end.
  bytes = small;
  PutU32(bytes, 12, 0xFFFFFFFFu);
  EXPECT_FALSE(Reads(bytes));
}
