// The renderer's small shared routines: colour and angle helpers, the constant colour, the
// write-discard map, a zone's counted world reference and the scripts' random float.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>

#include "foundation/CoreSystem.h"
#include "platform/HeadlessGpu.h"
#include "render/device/RenderContext.h"
#include "render/device/RendererUtilities.h"
#include "render/scene/SceneRenderer.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/WorldData.h"
#include "render/world/ZoneNode.h"
#include "TorvaRendererTestFixture.h"

namespace {

TEST(RendererUtilities, ColorFromRGBTakesTheThreeLowBytes) {
  struct Case {
    std::uint32_t packed;
    float r, g, b;
  };
  const Case cases[] = {
      {0xFF8040C0u, 128.0f / 255.0f, 64.0f / 255.0f, 192.0f / 255.0f},
      {0x00FFFFFFu, 1.0f, 1.0f, 1.0f},  // alpha plays no part
      {0xFF000000u, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const Vector3 colour = ColorFromRGB(c.packed);
    EXPECT_EQ(colour.x, c.r) << std::hex << c.packed;
    EXPECT_EQ(colour.y, c.g) << std::hex << c.packed;
    EXPECT_EQ(colour.z, c.b) << std::hex << c.packed;
  }
}

TEST(RendererUtilities, AtanIsTheSinglePrecisionArctangent) {
  EXPECT_EQ(Atan(0.0f), 0.0f);
  EXPECT_EQ(Atan(1.0f), std::atan(1.0f));
  EXPECT_FLOAT_EQ(Atan(-std::numeric_limits<float>::infinity()), -1.5707964f);
}

TEST(RendererUtilities, RenderRecordsSortNearestFirst) {
  std::vector<RenderItem> items(4);
  const float depths[] = {7.5f, 0.0f, 30.0f, 7.5f};
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].viewDepth = depths[i];
    items[i].instanceIndex = static_cast<std::uint32_t>(i);
  }
  EXPECT_TRUE(CompareRenderRecords(items[1], items[0]));
  EXPECT_FALSE(CompareRenderRecords(items[0], items[1]));
  EXPECT_FALSE(CompareRenderRecords(items[0], items[3]));  // equal depths: neither first
  std::stable_sort(items.begin(), items.end(), CompareRenderRecords);
  const std::uint32_t order[] = {1, 0, 3, 2};
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].instanceIndex, order[i]) << i;
}

// One step of the shared generator, scaled: the same value the core would have drawn next.
TEST(RendererUtilities, GetRandomFloatScalesOneStepOfTheSharedGenerator) {
  CoreSystem& core = CoreSystem::Instance();
  for (const double scale : {1.0, 1.0, 10.0, 0.5}) {
    const RandomState before = core.GetRandomState();
    const RandomState expected = CoreSystem::StepRandom(before);
    const double value = GetRandomFloat(scale);
    EXPECT_EQ(core.GetRandomState(), expected);
    EXPECT_EQ(value, scale * static_cast<double>(expected.x) / 4294967296.0);
    EXPECT_GE(value, 0.0);
    EXPECT_LT(value, scale);
  }
}

TEST(RendererUtilities, ZoneWorldDataIsACountedReference) {
  SmartRef<WorldData> held;
  {
    ZoneNode zone(1, {}, {}, SmartRef<WorldData>(new WorldData()));
    held = zone.GetWorldData();
    EXPECT_EQ(held.Get(), zone.GetWorld());
    EXPECT_EQ(held->GetRefCount(), 2);
  }
  // The reference keeps the world after its zone is gone.
  EXPECT_EQ(held->GetRefCount(), 1);
}

class RendererUtilitiesContext : public HeadlessRendererTest {};

TEST_F(RendererUtilitiesContext, ConstColorVectorGoesToRegister36AndAnswersThePrevious) {
  TorvaRenderer& renderer = MakeRenderer();
  RenderContext& context = *renderer.GetContext();
  context.SetConstColor(0xFFFFFFFFu);
  const std::array<float, 4> colour = {0.25f, 0.5f, 0.75f, 0.125f};
  const std::array<float, 4> previous = context.SetConstColorVector(colour);
  EXPECT_EQ(previous, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));

  const std::vector<std::uint8_t>& data = context.GetConstantBuffer(kVSConst).data;
  ASSERT_GE(data.size(), 37u * 16u);
  std::array<float, 4> stored{};
  std::memcpy(stored.data(), data.data() + 36 * 16, sizeof stored);
  EXPECT_EQ(stored, colour);
  // It is the context's current colour: the next change hands it back.
  EXPECT_EQ(context.SetConstColor(0xFF000000u), colour);
}

TEST_F(RendererUtilitiesContext, MapConstantBufferForWriteDiscardsOrAnswersNull) {
  EXPECT_EQ(MapConstantBufferForWrite(nullptr), nullptr);
  TorvaRenderer& renderer = MakeRenderer();
  RenderContext& context = *renderer.GetContext();
  std::unique_ptr<platform::GpuBuffer> buffer = context.CreateConstantBuffer(64, true);
  ASSERT_NE(buffer, nullptr);
  Device().ClearRecords();

  void* mapped = MapConstantBufferForWrite(buffer.get());
  ASSERT_NE(mapped, nullptr);
  ASSERT_EQ(Device().GetUploads().size(), 1u);
  EXPECT_EQ(Device().GetUploads()[0].mapType, platform::GpuMap::WriteDiscard);
  // A map the device refuses (the buffer is still mapped) gives null.
  EXPECT_EQ(MapConstantBufferForWrite(buffer.get()), nullptr);
  context.UnmapResource(buffer.get());
  EXPECT_EQ(MapConstantBufferForWrite(nullptr), nullptr);
}

TEST(RendererUtilitiesNoRenderer, MapConstantBufferForWriteNeedsARenderer) {
  platform::HeadlessGpuDevice device;
  platform::GpuBufferDesc desc;
  desc.byteWidth = 64;
  desc.usage = platform::GpuUsage::Dynamic;
  desc.bindFlags = platform::GpuBind::ConstantBuffer;
  desc.cpuAccessFlags = platform::GpuCpuAccess::Write;
  std::unique_ptr<platform::GpuBuffer> buffer = device.CreateBuffer(desc, nullptr);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(MapConstantBufferForWrite(buffer.get()), nullptr);
}

}  // namespace
