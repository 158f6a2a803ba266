#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MetricsTimer.h"

namespace platform {
class GpuDevice;
class GpuQuery;
}  // namespace platform

// One GPU measurement: a disjoint query around two timestamps.
struct TimestampQuerySet {
  std::unique_ptr<platform::GpuQuery> disjoint;
  std::unique_ptr<platform::GpuQuery> start;
  std::unique_ptr<platform::GpuQuery> end;
  bool started = false;
  bool ended = false;  // cleared when the result is read
  // Frame ends that found the answer not there yet.
  std::uint32_t framesWaited = 0;
};

// A set from the process-wide pool, else a new one made on the query device; null when
// there is no device or a query cannot be made. Give it back with ReleaseTimestampQuerySet.
TimestampQuerySet* AcquireTimestampQuerySet();
void ReleaseTimestampQuerySet(TimestampQuerySet* set);
// Frees every pooled set. The queries belong to the device, so the renderer calls this
// before it releases the device (after the metrics table, and with it the timers, is gone).
void FreeTimestampQueryPool();
std::size_t GetTimestampQueryPoolSize();

// The device the timers query: the renderer's unless one is set here (tests use a device
// of their own). Null returns to the renderer's.
void SetTimestampQueryDevice(platform::GpuDevice* device);

// Measures how long the GPU spends between Start and Stop with timestamp queries. Each
// EndFrame asks once for the answers of the stopped sets: what the GPU has not reached yet
// is asked again at the next frame's end, up to kMaxWaitFrames, so the frame never spins on
// the GPU. A timer held by the metrics table measures only while it is enabled, since the
// table ends no other's frames. Main thread only. Destroy every timer before the device goes.
class GPUMetricsTimer : public DebugMetrics::MetricsTimer {
public:
  // A set still unanswered after this many frame ends is given up (a lost device).
  static constexpr std::uint32_t kMaxWaitFrames = 8;

  explicit GPUMetricsTimer(std::string name, std::uint32_t colour = 0xFFFFFFFFu);
  ~GPUMetricsTimer() override;

  void Start() override;
  double Stop() override;  // always 0
  double GetElapsed() override { return last_; }
  double GetAverage() override;  // milliseconds
  void Reset() override;
  void EndFrame() override;
  void Tick() override;

  double GetAccumulated() const { return accumulated_; }
  std::uint32_t GetSampleIndex() const { return sampleCount_; }
  double GetSample(int index) const { return samples_[index % kSampleCount]; }
  std::size_t GetOpenSetCount() const { return open_.size(); }
  std::size_t GetWaitingSetCount() const { return waiting_.size(); }

private:
  double last_ = 0.0;
  double accumulated_ = 0.0;
  std::vector<TimestampQuerySet*> open_;     // started, not yet stopped
  std::vector<TimestampQuerySet*> waiting_;  // stopped, result not yet read
};
