#include <gtest/gtest.h>

#include <memory>

#include "platform/HeadlessGpu.h"
#include "render/device/GPUMetricsTimer.h"

namespace {

using platform::HeadlessObjectKind;

// A headless device whose timestamps advance by a known step; the timers query it.
class GPUMetricsTimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetTimestampQueryDevice(&device);
    device.SetTimestamp(5000);
    frequency = ReadFrequency();
  }
  void TearDown() override {
    FreeTimestampQueryPool();
    SetTimestampQueryDevice(nullptr);
  }

  // One Start/Stop pair whose end timestamp is `ticks` after its start.
  void Measure(GPUMetricsTimer& timer, std::uint64_t ticks) {
    device.SetTimestampStep(ticks);
    timer.Start();
    timer.Stop();
  }
  double Seconds(std::uint64_t ticks) const {
    return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(frequency));
  }
  std::uint32_t QueriesMade() const { return device.GetStats().Created(HeadlessObjectKind::Query); }

  std::uint64_t ReadFrequency() {
    platform::GpuQueryDesc desc;
    desc.query = platform::GpuQueryType::TimestampDisjoint;
    auto query = device.CreateQuery(desc);
    platform::GpuDeviceContext* context = device.GetImmediateContext();
    context->Begin(query.get());
    context->End(query.get());
    platform::GpuTimestampDisjointData data;
    EXPECT_EQ(context->GetData(query.get(), &data, sizeof(data), 0), platform::GpuResult::Ok);
    device.ClearRecords();
    return data.frequency;
  }

  platform::HeadlessGpuDevice device;
  std::uint64_t frequency = 0;
};

TEST_F(GPUMetricsTimerTest, StopWithoutStartDoesNothing) {
  ASSERT_GT(frequency, 0u);
  GPUMetricsTimer timer("GPUMiscTime");
  EXPECT_EQ(timer.Stop(), 0.0);
  timer.EndFrame();
  EXPECT_TRUE(device.GetCalls().empty());
  EXPECT_EQ(timer.GetWaitingSetCount(), 0u);
  EXPECT_EQ(timer.eventCount.load(), 0u);
  EXPECT_EQ(timer.GetElapsed(), 0.0);
}

TEST_F(GPUMetricsTimerTest, TwoPairsInOneFrameAddToTheSameSampleSlot) {
  GPUMetricsTimer timer("GPUParticlesTime");
  Measure(timer, 1000);
  Measure(timer, 3000);
  EXPECT_EQ(timer.Stop(), 0.0);  // nothing left open
  EXPECT_EQ(timer.GetWaitingSetCount(), 2u);
  timer.EndFrame();

  EXPECT_EQ(timer.eventCount.load(), 2u);
  EXPECT_DOUBLE_EQ(timer.GetElapsed(), Seconds(3000));
  EXPECT_DOUBLE_EQ(timer.GetSample(0), Seconds(1000) + Seconds(3000));
  EXPECT_EQ(timer.GetSample(1), 0.0);
  EXPECT_EQ(timer.GetWaitingSetCount(), 0u);
  EXPECT_EQ(GetTimestampQueryPoolSize(), 2u);

  // The next frame reuses the pooled sets: no query is made.
  const std::uint32_t made = QueriesMade();
  EXPECT_EQ(made, 6u);
  timer.Tick();
  Measure(timer, 2000);
  timer.EndFrame();
  EXPECT_EQ(QueriesMade(), made);
  EXPECT_DOUBLE_EQ(timer.GetSample(1), Seconds(1000) + Seconds(3000) + Seconds(2000));
}

TEST_F(GPUMetricsTimerTest, DisjointIntervalDropsTheMeasurementAndReusesItsSet) {
  {
    GPUMetricsTimer timer("GPURenderTime");
    device.SetTimestampDisjoint(true);
    Measure(timer, 1000);
    timer.EndFrame();
    EXPECT_EQ(timer.eventCount.load(), 0u);
    EXPECT_EQ(timer.GetElapsed(), 0.0);
    EXPECT_EQ(timer.GetSample(0), 0.0);
    EXPECT_EQ(timer.GetWaitingSetCount(), 0u);
    EXPECT_EQ(GetTimestampQueryPoolSize(), 1u);

    // The next measurement takes the same set back: no query is made.
    device.SetTimestampDisjoint(false);
    Measure(timer, 1000);
    EXPECT_EQ(QueriesMade(), 3u);
    timer.EndFrame();
    EXPECT_EQ(timer.eventCount.load(), 1u);
    EXPECT_DOUBLE_EQ(timer.GetElapsed(), Seconds(1000));
    EXPECT_EQ(timer.GetWaitingSetCount(), 0u);
  }
  EXPECT_EQ(GetTimestampQueryPoolSize(), 1u);
}

// Answers the GPU has not produced are asked for once a frame, never waited for; a set that
// never answers is given up and pooled.
TEST_F(GPUMetricsTimerTest, PendingAnswersAreReadAtALaterFrameEnd) {
  GPUMetricsTimer timer("GPURenderTime");
  device.SetTimestampResultsReady(false);
  Measure(timer, 700);
  device.ClearRecords();
  timer.EndFrame();
  EXPECT_EQ(device.GetCalls().size(), 3u);  // one question per query
  EXPECT_EQ(timer.eventCount.load(), 0u);
  EXPECT_EQ(timer.GetWaitingSetCount(), 1u);

  device.SetTimestampResultsReady(true);
  timer.EndFrame();
  EXPECT_EQ(timer.eventCount.load(), 1u);
  EXPECT_DOUBLE_EQ(timer.GetElapsed(), Seconds(700));
  EXPECT_EQ(timer.GetWaitingSetCount(), 0u);
  EXPECT_EQ(GetTimestampQueryPoolSize(), 1u);

  device.SetTimestampResultsReady(false);
  Measure(timer, 700);
  for (std::uint32_t frame = 1; frame < GPUMetricsTimer::kMaxWaitFrames; ++frame) timer.EndFrame();
  EXPECT_EQ(timer.GetWaitingSetCount(), 1u);
  timer.EndFrame();
  EXPECT_EQ(timer.GetWaitingSetCount(), 0u);
  EXPECT_EQ(GetTimestampQueryPoolSize(), 1u);
  EXPECT_EQ(timer.eventCount.load(), 1u);
}

TEST_F(GPUMetricsTimerTest, StartWithoutStopIsStoppedAtFrameEndAndReadAtTheNext) {
  GPUMetricsTimer timer("GPURenderTime");
  device.SetTimestampStep(500);
  timer.Start();
  timer.EndFrame();
  EXPECT_EQ(timer.GetOpenSetCount(), 0u);
  EXPECT_EQ(timer.eventCount.load(), 0u);
  timer.EndFrame();
  EXPECT_EQ(timer.eventCount.load(), 1u);
  EXPECT_DOUBLE_EQ(timer.GetElapsed(), Seconds(500));
}

TEST_F(GPUMetricsTimerTest, AverageIsTheMeanOfTheFilledSamplesInMilliseconds) {
  GPUMetricsTimer timer("GPURenderTime");
  EXPECT_EQ(timer.GetAverage(), 0.0);

  Measure(timer, 1000);
  timer.EndFrame();
  EXPECT_EQ(timer.GetAverage(), 0.0);  // sample index 0: nothing counted yet
  timer.Reset();                       // next slot, sums cleared
  EXPECT_EQ(timer.GetElapsed(), 0.0);
  EXPECT_EQ(timer.eventCount.load(), 0u);
  Measure(timer, 3000);
  timer.EndFrame();
  timer.Tick();
  EXPECT_EQ(timer.GetSampleIndex(), 2u);
  EXPECT_EQ(timer.frameCount, 1u);
  EXPECT_NEAR(timer.GetAverage(), (Seconds(1000) + Seconds(3000)) / 2 * 1000.0, 1e-9);

  // Past 60 frames the whole ring counts.
  for (int i = 0; i < 70; ++i) timer.Tick();
  EXPECT_NEAR(timer.GetAverage(), (Seconds(1000) + Seconds(3000)) / 60 * 1000.0, 1e-9);
}

}  // namespace
