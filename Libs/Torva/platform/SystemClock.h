#pragma once

#include "platform/ClockSource.h"

namespace platform {

// The real clocks. The performance counter and the time-stamp counter are both
// CLOCK_MONOTONIC in nanoseconds: the kernel already reads the processor's counter
// through it when that counter is trustworthy (constant rate, in step across cores)
// and switches to another source when it is not, so the engine clock inherits that
// choice on every machine, virtual ones included, at a cost of a few nanoseconds.
class SystemClock : public ClockSource {
public:
  static SystemClock& Instance();

  std::int64_t ReadPerformanceCounter() override;
  std::int64_t GetPerformanceFrequency() override;
  std::uint32_t GetTickCount() override;
  std::int64_t GetCalendarTime() override;
  bool HasTimeStampCounter() override;
  std::uint64_t ReadTimeStampCounter() override;
};

}  // namespace platform
