#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/BaseMetric.h"
#include "foundation/MetricsTable.h"
#include "platform/WindowEvent.h"
#include "render/device/GPUMetricsTimer.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "tests/render/TorvaRendererTestFixture.h"

using namespace platform;

namespace {

using TorvaRendererTest = HeadlessRendererTest;

TEST_F(TorvaRendererTest, ConstructionPublishesGlobalsAndShutdownClearsThem) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  EXPECT_EQ(GetRenderer(), &renderer);
  EXPECT_EQ(GetRenderContext(), renderer.GetContext());
  EXPECT_NE(GetRenderContext(), nullptr);
  EXPECT_TRUE(GetDisplayState().rendererCreated);
  EXPECT_EQ(Window().GetTitle(), "Torva");
  EXPECT_EQ(Window().GetClientRect().Width(), 1280);
  EXPECT_EQ(Chain().GetDesc().width, 1280u);
  EXPECT_EQ(GetHeadlessWindowAssociationFlags(), kGpuWindowAssociationNoAltEnter);

  // Title-safe area of the 1920 x 1080 space.
  EXPECT_EQ(renderer.GetSafeWidth(), 1900);
  EXPECT_EQ(renderer.GetSafeHeight(), 1069);
  EXPECT_EQ(renderer.GetSafeLeft(), 10);
  EXPECT_EQ(renderer.GetSafeTop(), 5);

  renderer.Shutdown();
  renderer.Shutdown();  // a second call does nothing
  EXPECT_EQ(GetRenderer(), nullptr);
  EXPECT_EQ(GetRenderContext(), nullptr);
  EXPECT_FALSE(GetDisplayState().rendererCreated);
  EXPECT_EQ(MetricsTable::Get(), nullptr);
}

TEST_F(TorvaRendererTest, RegistersFrameMetricsAtFixedSlots) {
  MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  MetricsTable* table = MetricsTable::Get();
  ASSERT_NE(table, nullptr);
  const std::pair<int, const char*> expected[] = {
      {0, "TotalTime"},    {1, "UpdateTime"},  {2, "CPURenderTime"}, {3, "GPURenderTime"}, {4, "CPUBogTime"},
      {5, "NumPrimitives"}, {6, "NumMemAlloc"}, {7, "NumMemFree"},    {23, "MallocTime"}};
  for (const auto& [slot, name] : expected) {
    DebugMetrics::BaseMetric* metric = table->GetMetric(slot);
    ASSERT_NE(metric, nullptr) << slot;
    EXPECT_EQ(metric->name, name);
    EXPECT_EQ(metric->IsTimer(), slot < 5 || slot == 23) << slot;
  }
  EXPECT_NE(dynamic_cast<GPUMetricsTimer*>(table->GetMetric(3)), nullptr);
}

// The table ends the frames of enabled metrics only, and the frame timer is registered
// disabled: it takes no queries then. Enabled, its answers are read at each frame's end and
// one set serves every frame.
TEST_F(TorvaRendererTest, FrameTimerTakesNoQueriesWhileDisabledAndReusesOneSetWhileEnabled) {
  constexpr int kFrames = 1000;
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
    auto* timer = dynamic_cast<GPUMetricsTimer*>(MetricsTable::Get()->GetMetric(3));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->enabled);
    timer->enabled = enabled;
    const std::uint32_t before = Device().GetStats().Created(HeadlessObjectKind::Query);
    for (int frame = 0; frame < kFrames; ++frame) {
      renderer.BeginFrame(true);
      renderer.EndFrame();
      EndMetricsFrame();
    }
    EXPECT_EQ(Device().GetStats().Created(HeadlessObjectKind::Query) - before, enabled ? 3u : 0u);
    EXPECT_EQ(timer->GetOpenSetCount(), 0u);
    EXPECT_EQ(timer->GetWaitingSetCount(), 0u);
    EXPECT_EQ(timer->eventCount.load(), enabled ? std::uint64_t{kFrames} : 0u);
    renderer_.reset();
  }
}

TEST_F(TorvaRendererTest, RasterizerTableHoldsEachCombinationAtItsIndex) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  int filled = 0;
  for (int multisample = 0; multisample <= 1; ++multisample) {
    for (std::uint32_t fill = 2; fill <= 3; ++fill) {
      for (std::uint32_t cull = 1; cull <= 3; ++cull) {
        const int index = (multisample * 8) | static_cast<int>((fill - 2) * 4) | static_cast<int>(cull - 1);
        GpuRasterizerState* state = renderer.GetRasterizerState(index);
        ASSERT_NE(state, nullptr) << index;
        const GpuRasterizerDesc& desc = state->GetDesc();
        EXPECT_EQ(desc.fillMode, fill);
        EXPECT_EQ(desc.cullMode, cull);
        EXPECT_EQ(desc.multisampleEnable, multisample == 1);
        EXPECT_FALSE(desc.frontCounterClockwise);
        EXPECT_EQ(desc.slopeScaledDepthBias, 1.0f);
        EXPECT_TRUE(desc.depthClipEnable);
        ++filled;
      }
    }
  }
  EXPECT_EQ(filled, 12);
  // Slots 3, 7, 11, 15 have no combination; out-of-range indices answer null.
  for (int index : {3, 7, 11, 15, -1, 16}) EXPECT_EQ(renderer.GetRasterizerState(index), nullptr) << index;
}

TEST_F(TorvaRendererTest, SamplerTableHoldsEachAddressTripleAtItsIndex) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  for (std::uint32_t u = 1; u <= 4; ++u) {
    for (std::uint32_t v = 1; v <= 4; ++v) {
      for (std::uint32_t w = 1; w <= 4; ++w) {
        const int index = static_cast<int>((u - 1) * 16 + (v - 1) * 4 + (w - 1));
        GpuSamplerState* state = renderer.GetSamplerState(index);
        ASSERT_NE(state, nullptr) << index;
        const GpuSamplerDesc& desc = state->GetDesc();
        EXPECT_EQ(desc.addressU, u);
        EXPECT_EQ(desc.addressV, v);
        EXPECT_EQ(desc.addressW, w);
        EXPECT_EQ(desc.filter, GpuFilter::MinMagMipLinear);
        EXPECT_EQ(desc.maxAnisotropy, 16u);
        EXPECT_EQ(desc.borderColor[3], 0.0f);
        EXPECT_EQ(desc.minLOD, 0.0f);
        EXPECT_EQ(desc.maxLOD, FLT_MAX);
      }
    }
  }
  EXPECT_EQ(renderer.GetSamplerState(64), nullptr);
}

TEST(TorvaRendererBoxLists, EdgeListPairsCornersDifferingInOneBit) {
  const std::array<std::uint16_t, 24> expected = {0, 1, 0, 2, 0, 4, 1, 3, 1, 5, 2, 3,
                                                  2, 6, 3, 7, 4, 5, 4, 6, 5, 7, 6, 7};
  EXPECT_EQ(TorvaRenderer::BuildBoxEdgeIndices(), expected);
  const std::array<std::uint16_t, 14> strip = {3, 2, 6, 7, 4, 2, 0, 3, 1, 6, 5, 4, 1, 0};
  EXPECT_EQ(TorvaRenderer::kBoxStripIndices, strip);
}

TEST_F(TorvaRendererTest, DebugBoxDrawsIndexedFromImmutableBuffers) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  renderer.BeginFrame(true);
  const BoundingBox box(Vector3{-1.0f, -2.0f, -3.0f}, Vector3{1.0f, 2.0f, 3.0f});
  Device().ClearRecords();
  renderer.DrawBox(Matrix4{}, box, 0x80FF0000u, false);
  renderer.DrawBox(Matrix4{}, box, 0x80FF0000u, true);
  ASSERT_EQ(Device().GetDraws().size(), 2u);
  const HeadlessDrawRecord& wire = Device().GetDraws()[0];
  const HeadlessDrawRecord& solid = Device().GetDraws()[1];
  EXPECT_EQ(wire.call, HeadlessCall::DrawIndexed);
  EXPECT_EQ(wire.count, 24u);
  EXPECT_EQ(wire.state->topology, GpuTopology::LineList);
  EXPECT_EQ(wire.state->vertexStrides[0], 16u);
  EXPECT_EQ(solid.count, 14u);
  EXPECT_EQ(solid.state->topology, GpuTopology::TriangleStrip);
  EXPECT_EQ(solid.state->indexFormat, GpuFormat::R16_Uint);

  // The index buffers hold the lists, and the corner buffer the cube in corner order.
  const std::span<std::uint8_t> edges = HeadlessGpuBytes(wire.state->indexBuffer);
  ASSERT_EQ(edges.size(), 48u);
  const std::array<std::uint16_t, 24> expected = TorvaRenderer::BuildBoxEdgeIndices();
  EXPECT_EQ(std::memcmp(edges.data(), expected.data(), 48), 0);
  const std::span<std::uint8_t> corners = HeadlessGpuBytes(wire.state->vertexBuffers[0]);
  ASSERT_EQ(corners.size(), 128u);
  float corner0[3];
  std::uint32_t colour = 0;
  std::memcpy(corner0, corners.data(), sizeof corner0);
  std::memcpy(&colour, corners.data() + 12, 4);
  EXPECT_EQ(corner0[0], 0.5f);  // corner 0 is the maximum
  EXPECT_EQ(corner0[2], 0.5f);
  EXPECT_EQ(colour, 0xFFFFFFFFu);

  // Box parameters: centre then size.
  const ConstantBuffer& constants = renderer.GetContext()->GetConstantBuffer(kVSConst);
  float params[8];
  std::memcpy(params, constants.data.data() + 52 * 16, sizeof params);
  EXPECT_EQ(params[0], 0.0f);
  EXPECT_EQ(params[4], 2.0f);
  EXPECT_EQ(params[5], 4.0f);
  EXPECT_EQ(params[6], 6.0f);
  // States put back afterwards.
  EXPECT_EQ(renderer.GetContext()->GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);
  EXPECT_EQ(renderer.GetContext()->GetRenderState(RenderContext::kStateZWriteEnable), 1u);
}

// Which call copies the scene target up, by render scale.
struct UpscaleCase {
  int quality;
  bool sceneCallCopies;  // the scene renderer's call (atFrameEnd false)
};

class TorvaRendererUpscaleTest : public HeadlessRendererTest, public ::testing::WithParamInterface<UpscaleCase> {};

TEST_P(TorvaRendererUpscaleTest, CopiesOnceAFrameFromTheRightCall) {
  const UpscaleCase c = GetParam();
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, c.quality, 1920, 1080);
  for (int frame = 0; frame < 2; ++frame) {
    renderer.BeginFrame(true);
    Device().ClearRecords();
    EXPECT_FALSE(renderer.HasUpscaledThisFrame());
    renderer.UpscaleToBackBuffer(false);
    renderer.UpscaleToBackBuffer(false);
    EXPECT_EQ(renderer.HasUpscaledThisFrame(), c.sceneCallCopies);
    EXPECT_EQ(BackBufferDraws(), c.sceneCallCopies ? 1 : 0);
    EXPECT_TRUE(renderer.EndFrame());
    EXPECT_TRUE(renderer.HasUpscaledThisFrame());
    EXPECT_EQ(BackBufferDraws(), 1) << "frame " << frame;
    EXPECT_EQ(Device().GetStats().presents, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(RenderScales, TorvaRendererUpscaleTest,
                         ::testing::Values(UpscaleCase{2, false}, UpscaleCase{1, true}, UpscaleCase{0, true}));

TEST_F(TorvaRendererTest, UpscaleCoversTheLetterboxAndClearsTheBars) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1024, 768);
  renderer.BeginFrame(true);
  Device().ClearRecords();
  ASSERT_TRUE(renderer.EndFrame());
  // The bars are cleared on the back buffer before the copy.
  bool clearedBackBuffer = false;
  for (HeadlessCall call : Device().GetCalls()) {
    if (call == HeadlessCall::ClearRenderTargetView) clearedBackBuffer = true;
    if (call == HeadlessCall::Draw) break;
  }
  EXPECT_TRUE(clearedBackBuffer);
  ASSERT_EQ(BackBufferDraws(), 1);
  const HeadlessBoundState* state = Device().GetDraws().back().state;
  EXPECT_EQ(state->viewports[0].width, 1024.0f);
  EXPECT_EQ(state->viewports[0].height, 768.0f);
  EXPECT_EQ(state->Stage(GpuShaderStage::Pixel).shaderResources[0], renderer.GetSceneTarget()->GetColorShaderView());
  EXPECT_FALSE(renderer.IsLetterboxChanged());
  // gOrthoScaling now carries the letterbox for the 2D layers drawn after the copy.
  const ConstantBuffer& constants = renderer.GetContext()->GetConstantBuffer(kVSConst);
  float scaling[4];
  std::memcpy(scaling, constants.data.data() + 47 * 16, sizeof scaling);
  EXPECT_EQ(scaling[0], 0.0f);
  EXPECT_EQ(scaling[1], 96.0f);
  EXPECT_FLOAT_EQ(scaling[2], 1024.0f / 1920.0f);
  EXPECT_FLOAT_EQ(scaling[3], 576.0f / 1080.0f);
}

TEST_F(TorvaRendererTest, MinimisedWindowSkipsPresentUntilRestored) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  renderer.OnWindowMessage(renderer.GetWindow(), WM_SIZE, SIZE_MINIMIZED, MakeLParam(0, 0));
  EXPECT_TRUE(renderer.IsMinimised());
  renderer.BeginFrame(true);
  EXPECT_TRUE(renderer.EndFrame());
  EXPECT_EQ(Chain().GetPresents().size(), 0u);

  renderer.OnWindowMessage(renderer.GetWindow(), WM_SIZE, SIZE_RESTORED, MakeLParam(1280, 720));
  EXPECT_FALSE(renderer.IsMinimised());
  renderer.BeginFrame(true);
  EXPECT_TRUE(renderer.EndFrame());
  ASSERT_EQ(Chain().GetPresents().size(), 1u);
  EXPECT_EQ(Chain().GetPresents()[0].syncInterval, 1u);
}

TEST_F(TorvaRendererTest, FailedPresentAndLostDeviceAreReported) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  Chain().SetPresentResult(GpuResult::Failed);
  renderer.BeginFrame(true);
  EXPECT_FALSE(renderer.EndFrame());
  EXPECT_FALSE(renderer.IsDeviceLost());

  Chain().SetPresentResult(GpuResult::Ok);
  Device().SetDeviceLost(true);
  renderer.BeginFrame(true);
  EXPECT_FALSE(renderer.EndFrame());
  EXPECT_TRUE(renderer.IsDeviceLost());
  renderer.BeginFrame(true);
  EXPECT_FALSE(renderer.EndFrame());
}

TEST_F(TorvaRendererTest, RenderTargetPoolReusesReleasedTargetsAndDropsThemOnResize) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  RenderTarget* first = renderer.AcquireRenderTarget(256, 128, 1);
  RenderTarget* second = renderer.AcquireRenderTarget(256, 128, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->inUse);
  EXPECT_EQ(first->GetFormat(), GpuFormat::B8G8R8A8_Unorm);

  first->inUse = false;
  EXPECT_NE(renderer.AcquireRenderTarget(256, 128, 3), first);  // other flags
  EXPECT_NE(renderer.AcquireRenderTarget(128, 128, 1), first);  // other size
  EXPECT_EQ(renderer.AcquireRenderTarget(256, 128, 1), first);
  EXPECT_EQ(renderer.GetRenderTargetPoolSize(), 4u);

  first->inUse = false;
  second->inUse = false;
  renderer.ResizeBuffers();
  EXPECT_EQ(renderer.GetRenderTargetPoolSize(), 2u);  // the two still in use stay
}

TEST_F(TorvaRendererTest, BuffersTakeTheirSizesAndUsage) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  const std::uint16_t indices[3] = {0, 1, 2};
  auto index = renderer.CreateIndexBuffer(3, indices, false);
  auto dynamicVertex = renderer.CreateVertexBuffer(96, nullptr, true);
  ASSERT_NE(index, nullptr);
  ASSERT_NE(dynamicVertex, nullptr);
  EXPECT_EQ(index->GetDesc().byteWidth, 6u);
  EXPECT_EQ(index->GetDesc().usage, GpuUsage::Default);
  EXPECT_EQ(index->GetDesc().bindFlags, GpuBind::IndexBuffer);
  EXPECT_EQ(dynamicVertex->GetDesc().usage, GpuUsage::Dynamic);
  EXPECT_EQ(dynamicVertex->GetDesc().cpuAccessFlags, GpuCpuAccess::Write);
  EXPECT_EQ(dynamicVertex->GetDesc().bindFlags, GpuBind::VertexBuffer);
}

TEST_F(TorvaRendererTest, BeginFrameBindsAndClearsTheSceneTarget) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 1, 1920, 1080);
  renderer.BeginFrame(true);
  RenderTarget* scene = renderer.GetSceneTarget();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(renderer.GetContext()->GetCurrentTarget(), scene);
  const HeadlessBoundState& bound = Device().GetBoundState();
  EXPECT_EQ(bound.renderTargets[0], scene->GetColorTargetView());
  EXPECT_EQ(bound.depthStencil, scene->GetDepthView());
  EXPECT_EQ(bound.viewports[0].width, 1152.0f);
  EXPECT_EQ(bound.viewports[0].height, 648.0f);
  // gOrthoMatrix for the scene target's pixels, row by row.
  const ConstantBuffer& constants = renderer.GetContext()->GetConstantBuffer(kVSConst);
  float ortho[16];
  std::memcpy(ortho, constants.data.data() + 8 * 16, sizeof ortho);
  EXPECT_FLOAT_EQ(ortho[0], 2.0f / 1152.0f);
  EXPECT_FLOAT_EQ(ortho[5], -2.0f / 648.0f);
  EXPECT_EQ(ortho[10], 1.0f);
  EXPECT_EQ(ortho[12], -1.0f);
  EXPECT_EQ(ortho[13], 1.0f);
  EXPECT_EQ(ortho[15], 1.0f);
}

TEST_F(TorvaRendererTest, ResetTextureSlotEmptiesOnlySlotThree) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 2, 1280, 720);
  RenderContext& context = *renderer.GetContext();
  GpuShaderResourceView* view = renderer.GetSceneTarget()->GetColorShaderView();
  context.SetTextureView(3, view);
  context.SetTextureView(4, view);
  renderer.ResetTextureSlot(3);
  renderer.ResetTextureSlot(4);
  EXPECT_EQ(context.GetPendingView(3), nullptr);
  EXPECT_EQ(context.GetPendingView(4), context.GetDefaultTextureView());
}

TEST(TorvaRendererStartup, MissingDeviceIsAClearError) {
  ResetDisplayState();
  // A video driver that does not exist: no window, so no device.
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  const std::optional<std::string> saved = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
  setenv("SDL_VIDEODRIVER", "torva-no-such-driver", 1);
  TorvaRenderer::SetBackend(GpuBackend::OpenGL);
  {
    TorvaRenderer renderer;
    EXPECT_FALSE(renderer.IsCreated());
    EXPECT_FALSE(renderer.GetCreationError().empty());
    EXPECT_FALSE(renderer.EndFrame());
    EXPECT_FALSE(GetDisplayState().rendererCreated);
  }
  EXPECT_EQ(GetRenderer(), nullptr);
  TorvaRenderer::SetBackend(GpuBackend::Headless);
  if (saved) {
    setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
  ResetDisplayState();
}

}  // namespace
