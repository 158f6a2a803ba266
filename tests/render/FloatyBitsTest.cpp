// Floaty and windy bits: the seeded generator and the vertices it makes, the camera cell,
// and the 27 draws around the camera (none above maxHeight).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "EngineRendererFixture.h"
#include "foundation/LittleEndian.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/effects/FloatyBits.h"
#include "render/effects/WindyBits.h"
#include "scene/InputManager.h"
#include "scene/TorvaCamera.h"

namespace {

TEST(FloatyBitsRandomTest, SeededFromTheCalendarTimeWithOneDrawThrownAway) {
  BitsRandom random(1000);
  EXPECT_EQ(random.Next(), 36649922u);
  EXPECT_EQ(random.Next(), 1930165263u);
  EXPECT_EQ(random.Next(), 1685524422u);
  // The carry starts from the time's high word shifted right by 2.
  BitsRandom high(0x500000000LL);
  EXPECT_EQ(high.Next(), 3100045178u);
  EXPECT_EQ(high.Next(), 4255168413u);
  BitsRandom unit(1000);
  EXPECT_FLOAT_EQ(unit.NextFloat(), 0.008533120155334473f);
}

TEST(FloatyBitsRandomTest, ChannelsAndCells) {
  for (const auto& [v, byte] : {std::pair{0.0f, 0u}, std::pair{0.5f, 127u}, std::pair{1.0f, 255u},
                                std::pair{-1.0f, 0u}, std::pair{2.0f, 255u}}) {
    EXPECT_EQ(floaty_bits::Channel(v), byte) << v;
  }
  // The corner of the 2.5-unit cube; below -250 truncation stops flooring.
  for (const auto& [c, cell] : {std::pair{0.0f, 0.0f}, std::pair{2.49f, 0.0f}, std::pair{2.5f, 2.5f},
                                std::pair{-0.1f, -2.5f}, std::pair{-2.5f, -2.5f}, std::pair{-2.6f, -5.0f},
                                std::pair{-251.0f, -250.0f}, std::pair{-253.0f, -252.5f}}) {
    EXPECT_FLOAT_EQ(floaty_bits::CellCorner(c), cell) << c;
  }
}

struct BitVertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};

BitVertex ReadVertex(const std::vector<std::uint8_t>& bytes, std::size_t i) {
  const std::uint8_t* p = bytes.data() + i * 24;
  return {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadU32(p + 12), ReadF32(p + 16), ReadF32(p + 20)};
}

TEST(FloatyBitsVerticesTest, SixVerticesABitFromTheSeededDraws) {
  const std::vector<std::uint8_t> floaty = FloatyBits::BuildVertices(3, 1000);
  ASSERT_EQ(floaty.size(), 3u * 6 * 24);
  // Draws z, y, x, then f, green, red.
  const float uv[6][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 0}};
  for (std::size_t i = 0; i < 6; ++i) {
    const BitVertex v = ReadVertex(floaty, i);
    EXPECT_FLOAT_EQ(v.z, 0.008533120155334473f);
    EXPECT_FLOAT_EQ(v.y, 0.4494016170501709f);
    EXPECT_FLOAT_EQ(v.x, 0.39244163036346436f);
    EXPECT_EQ(v.colour, 0xFF015068u);
    EXPECT_EQ(v.u, uv[i][0]);
    EXPECT_EQ(v.v, uv[i][1]);
  }
  for (std::size_t i = 6; i < 18; ++i) {
    const BitVertex v = ReadVertex(floaty, i);
    EXPECT_EQ(v.colour >> 24, 0xFFu);
    // Red and green are fractions of blue, which is at most half.
    EXPECT_LE((v.colour >> 16) & 0xFF, v.colour & 0xFF);
    EXPECT_LE((v.colour >> 8) & 0xFF, v.colour & 0xFF);
    EXPECT_LE(v.colour & 0xFF, 128u);
  }
  // The windy twin draws one grey after the position.
  const std::vector<std::uint8_t> windy = WindyBits::BuildVertices(40, 1000);
  EXPECT_EQ(ReadVertex(windy, 0).colour, 0xFF747474u);
  for (std::size_t i = 0; i < 40 * 6; ++i) {
    const std::uint32_t c = ReadVertex(windy, i).colour;
    const std::uint32_t g = c & 0xFF;
    EXPECT_EQ(c, 0xFF000000u | g << 16 | g << 8 | g);
    EXPECT_GE(g, 63u);
    EXPECT_LE(g, 127u);
  }
  EXPECT_EQ(FloatyBits::BuildVertices(3, 1000), floaty);
  EXPECT_NE(FloatyBits::BuildVertices(3, 1001), floaty);
}

class FloatyBitsRenderTest : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    engine_ = &StartEngine();
    cache_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    engine_->SetActiveCamera(&camera_);
    renderer_->BeginFrame(true);
    Context().projectionMatrix.m[2][3] = 1.0f;
  }
  void TearDown() override {
    engine_->SetActiveCamera(nullptr);
    Context().ClearTextureSlots();
    cache_.reset();
    EngineRendererTest::TearDown();
  }

  RenderContext& Context() { return *renderer_->GetContext(); }
  std::array<float, 4> Register(int reg) {
    const std::uint8_t* c = Context().GetConstantBuffer(kVSConst).data.data() + reg * 16;
    return {ReadF32(c), ReadF32(c + 4), ReadF32(c + 8), ReadF32(c + 12)};
  }
  std::size_t DrawsOf(std::uint32_t vertices) {
    std::size_t n = 0;
    for (const platform::HeadlessDrawRecord& draw : Device().GetDraws()) n += draw.count == vertices ? 1 : 0;
    return n;
  }

  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<TextureCache> cache_;
  TorvaCamera camera_;
};

TEST_F(FloatyBitsRenderTest, TwentySevenDrawsAroundTheCameraAndNoneAboveMaxHeight) {
  FloatyBits bits(256, 1000);
  EXPECT_EQ(bits.GetKind(), TorvaSceneNode::kKindEffect);
  EXPECT_EQ(bits.GetFlags() & 0x20004u, 0x20004u);
  ASSERT_NE(bits.GetVertexBuffer(), nullptr);
  bits.maxHeight = 5.0f;

  camera_.SetPosition({1.0f, 4.0f, 1.0f});
  Device().ClearRecords();
  bits.Render(Matrix4());
  ASSERT_EQ(Device().GetDraws().size(), 27u);
  EXPECT_EQ(DrawsOf(256 * 6), 27u);
  const platform::HeadlessDrawRecord& draw = Device().GetDraws().back();
  EXPECT_EQ(draw.state->vertexBuffers[0], bits.GetVertexBuffer());
  EXPECT_EQ(draw.state->vertexStrides[0], 24u);
  EXPECT_EQ(draw.state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0],
            cache_->GetCircleTexture()->staticPart->view.get());
  // The last cube is (+1, +1, +1) from the camera's cell (0, 2.5, 0); the scale row.
  EXPECT_EQ(Register(45), (std::array<float, 4>{2.5f, 5.0f, 2.5f, 2.5f}));
  EXPECT_EQ(Register(46), (std::array<float, 4>{-0.4f, 1.0f, -3.2f, 8.0f}));
  // Restored: default texture, blending off, depth writes on, stream 0 empty.
  EXPECT_EQ(Context().GetPendingView(0), cache_->GetDefaultTexture()->staticPart->view.get());
  EXPECT_EQ(Context().GetRenderState(RenderContext::kStateAlphaBlendEnable), RenderContext::kStateOff);
  EXPECT_EQ(Context().GetRenderState(RenderContext::kStateZWriteEnable), RenderContext::kStateOn);

  // Across a cell border the block moves one cell.
  camera_.SetPosition({2.6f, 4.0f, 1.0f});
  Device().ClearRecords();
  bits.Render(Matrix4());
  EXPECT_EQ(Register(45), (std::array<float, 4>{5.0f, 5.0f, 2.5f, 2.5f}));

  // Above the water level: nothing.
  camera_.SetPosition({1.0f, 5.5f, 1.0f});
  Device().ClearRecords();
  bits.Render(Matrix4());
  EXPECT_EQ(Device().GetDraws().size(), 0u);
}

TEST_F(FloatyBitsRenderTest, FloatyBitsTurnAndWindyBitsDriftWithTheGameClock) {
  FloatyBits floaty(8, 7);
  WindyBits windy(8, 7);
  EXPECT_EQ(windy.GetFlags() & 0x20004u, 0x20004u);
  camera_.SetPosition({0.0f, 1000.0f, 0.0f});
  engine_->GetInputManager()->gameTime = 10.0;

  // The spin turns the cube about its centre by time x 0.03 about x: the centre stays put.
  floaty.Render(Matrix4());
  const std::array<float, 4> row1 = Register(42);
  EXPECT_NEAR(row1[1], std::cos(0.3f), 1e-5f);
  EXPECT_NEAR(std::abs(row1[2]), std::sin(0.3f), 1e-5f);
  const std::array<float, 4> r0 = Register(41), r2 = Register(43), r3 = Register(44);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(0.5f * (r0[c] + row1[c] + r2[c]) + r3[c], 0.5f, 1e-5f) << c;

  // Windy bits are drawn at any height and slide along z by time x 1.5, wrapped.
  Device().ClearRecords();
  windy.Render(Matrix4());
  EXPECT_EQ(Device().GetDraws().size(), 27u);
  EXPECT_EQ(Register(44), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));  // 15 mod 1
  engine_->GetInputManager()->gameTime = 10.25;
  windy.Render(Matrix4());
  EXPECT_NEAR(Register(44)[2], 0.375f, 1e-5f);
}

}  // namespace
