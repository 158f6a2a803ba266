#include "foundation/MetricsTimer.h"

#include <algorithm>
#include <utility>

namespace DebugMetrics {

MetricsTimer::MetricsTimer(std::string name_, std::uint32_t colour_)
    : BaseMetric(std::move(name_), colour_, kTimer) {}

double MetricsTimer::GetAverage() {
  const std::uint32_t count = std::min<std::uint32_t>(sampleCount_, kSampleCount);
  if (count == 0) return 0.0;
  double sum = 0.0;
  for (std::uint32_t i = 0; i < count; ++i) sum += samples_[i];
  return sum / count;
}

void MetricsTimer::Reset() {
  ++sampleCount_;
  eventCount.store(0, std::memory_order_relaxed);
}

}  // namespace DebugMetrics
