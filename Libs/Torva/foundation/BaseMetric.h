#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace DebugMetrics {

// A debug metric shown by the metrics overlay: a timer or a counter in a slot of the
// metrics table. The overlay and the renderer read the fields directly.
class BaseMetric {
public:
  // Kind flags.
  static constexpr std::uint32_t kTimer = 1;
  static constexpr std::uint32_t kCounter = 2 | 4;

  BaseMetric(std::string name, std::uint32_t colour, std::uint32_t kindFlags);
  virtual ~BaseMetric();
  BaseMetric(const BaseMetric&) = delete;
  BaseMetric& operator=(const BaseMetric&) = delete;

  virtual void Start() = 0;
  virtual double Stop() = 0;
  virtual double GetElapsed() = 0;
  virtual double GetValue() = 0;
  virtual double GetAverage() = 0;
  virtual void Reset() = 0;
  virtual void Add(std::int32_t amount) = 0;
  virtual double GetMaximum() = 0;
  virtual void EndFrame() = 0;
  virtual void Tick();  // one more frame

  bool IsTimer() const { return (flags & kTimer) != 0; }

  std::string name;
  bool enabled = false;
  int slot = -1;
  std::uint32_t flags;
  int group = 0;
  std::uint32_t colour;  // ARGB
  // A counter's bar is its value times barScale / barScaleDivisor.
  float barScale = 1.0f;
  float barScaleDivisor = 1.0f;
  std::uint64_t frameCount = 0;
  // Counted from any thread that stops the metric.
  std::atomic<std::uint64_t> eventCount{0};
};

}  // namespace DebugMetrics
