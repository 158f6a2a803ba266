// A GPU timer on the OpenGL device, offscreen: its timestamps and frequency come from real
// queries. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include "render/device/GPUMetricsTimer.h"
#include "render/shaders/BuiltInShaders.h"
#include "tests/render/RenderGlTestSupport.h"

namespace {

class GPUMetricsTimerGl : public RenderGlTest {
protected:
  void TearDown() override {
    FreeTimestampQueryPool();
    RenderGlTest::TearDown();
  }

  // Blocks until the GPU has run everything issued so far, so the timer's single question
  // per frame end finds its answers.
  void FinishGpu() {
    platform::GpuQueryDesc desc;
    desc.query = platform::GpuQueryType::Event;
    std::unique_ptr<platform::GpuQuery> event = renderer_->GetDevice()->CreateQuery(desc);
    ASSERT_NE(event, nullptr);
    platform::GpuDeviceContext& context = *renderer_->GetDeviceContext();
    context.End(event.get());
    std::uint32_t done = 0;
    platform::GpuResult result = platform::GpuResult::NotReady;
    for (int i = 0; i < 1000000 && result == platform::GpuResult::NotReady; ++i) {
      result = context.GetData(event.get(), &done, sizeof done, 0);
    }
    ASSERT_EQ(result, platform::GpuResult::Ok);
  }
};

TEST_F(GPUMetricsTimerGl, MeasuresADrawInNanosecondTicks) {
  if (!Open(32)) GTEST_SKIP() << skipReason_;
  {
    GPUMetricsTimer timer("GPUMiscTime");
    BeginTargetFrame();
    timer.Start();
    Context().SelectTechnique(kTechniqueBasicNoTexture);
    Context().SelectPixelShader(kPixelShaderBasicNoTexture);
    BasicVertices quad;
    quad.AddQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFFFF0000u);
    Context().DrawPrimitiveUP(4, quad.Count(), quad.Data(), 24);
    timer.Stop();
    EXPECT_EQ(timer.GetWaitingSetCount(), 1u);
    FinishGpu();

    timer.EndFrame();
    EXPECT_EQ(timer.eventCount.load(), 1u);
    EXPECT_EQ(timer.GetWaitingSetCount(), 0u);
    EXPECT_GE(timer.GetElapsed(), 0.0);
    EXPECT_LT(timer.GetElapsed(), 60.0);  // nanosecond ticks, not raw counts
  }
}

}  // namespace
