#pragma once

// The metrics-table slots the particle code feeds (the scene renderer registers them),
// and a scope that times a slot while metrics are on.

#include <cstdint>

#include "foundation/BaseMetric.h"
#include "foundation/MetricsTable.h"

namespace ParticleMetrics {

constexpr int kDrawCounter = 13;    // counter: half the vertices drawn
constexpr int kCpuTime = 18;        // "CPUParticlesTime"
constexpr int kGpuTime = 19;        // "GPUParticlesTime"

// The metric in the slot while metrics are on, else null.
inline DebugMetrics::BaseMetric* ActiveMetric(int slot) {
  if (!MetricsTable::MetricsOn()) return nullptr;
  const MetricsTable* table = MetricsTable::Get();
  return table != nullptr ? table->GetMetric(slot) : nullptr;
}

// Starts the slot's metric and stops the same one on leaving, so switching metrics off
// in between cannot leave it running.
class ScopedTimer {
 public:
  explicit ScopedTimer(int slot) : metric_(ActiveMetric(slot)) {
    if (metric_ != nullptr) metric_->Start();
  }
  ~ScopedTimer() {
    if (metric_ != nullptr) metric_->Stop();
  }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

 private:
  DebugMetrics::BaseMetric* metric_;
};

// Adds to the slot when metrics are on and it holds a counter.
inline void AddToCounter(int slot, std::int32_t amount) {
  DebugMetrics::BaseMetric* metric = ActiveMetric(slot);
  if (metric != nullptr && !metric->IsTimer()) metric->Add(amount);
}

}  // namespace ParticleMetrics
