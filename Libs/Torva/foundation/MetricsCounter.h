#pragma once

#include "foundation/BaseMetric.h"

namespace DebugMetrics {

// A live counter. The allocator adds to its counters from every thread, so the value
// is atomic rather than relying on the allocator's lock.
class MetricsCounter : public BaseMetric {
public:
  explicit MetricsCounter(std::string name, std::uint32_t colour = 0xFFFFFFFFu);

  void Start() override {}
  double Stop() override;  // counts an event
  double GetElapsed() override { return 0.0; }
  double GetValue() override { return 0.0; }
  double GetAverage() override { return 0.0; }
  void Reset() override;
  void Add(std::int32_t amount) override { value.fetch_add(amount, std::memory_order_relaxed); }
  double GetMaximum() override { return 0.0; }
  void EndFrame() override {}

  std::atomic<std::int32_t> value{0};
};

}  // namespace DebugMetrics
