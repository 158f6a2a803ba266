#include "foundation/MetricsCounter.h"

#include <utility>

namespace DebugMetrics {

MetricsCounter::MetricsCounter(std::string name_, std::uint32_t colour_)
    : BaseMetric(std::move(name_), colour_, kCounter) {}

double MetricsCounter::Stop() {
  eventCount.fetch_add(1, std::memory_order_relaxed);
  return 0.0;
}

void MetricsCounter::Reset() {
  value.store(0, std::memory_order_relaxed);
  eventCount.store(0, std::memory_order_relaxed);
}

}  // namespace DebugMetrics
