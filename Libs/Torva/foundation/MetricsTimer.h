#pragma once

#include "foundation/BaseMetric.h"

namespace DebugMetrics {

// A CPU timer slot. CPU time is not measured: start, stop and the per-frame work do
// nothing, so a timer always reads 0. Derived timers (the GPU timer) fill the ring.
class MetricsTimer : public BaseMetric {
public:
  static constexpr int kSampleCount = 60;

  explicit MetricsTimer(std::string name, std::uint32_t colour = 0xFFFFFFFFu);

  void Start() override {}
  double Stop() override { return 0.0; }
  double GetElapsed() override { return 0.0; }
  double GetValue() override { return GetAverage(); }
  double GetAverage() override;  // mean of the filled part of the ring
  void Reset() override;
  void Add(std::int32_t) override {}
  double GetMaximum() override { return 0.0; }
  void EndFrame() override {}

protected:
  std::uint32_t sampleCount_ = 0;
  double samples_[kSampleCount] = {};
};

}  // namespace DebugMetrics
