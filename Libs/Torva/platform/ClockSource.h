#pragma once

#include <cstdint>

namespace platform {

// Where the engine reads time from. The system clock serves by default; a test installs
// its own source to drive calibration, seeding and the tick fall-back exactly.
class ClockSource {
public:
  virtual ~ClockSource() = default;

  // Monotonic high-resolution counter and its ticks per second.
  virtual std::int64_t ReadPerformanceCounter() = 0;
  virtual std::int64_t GetPerformanceFrequency() = 0;
  // Milliseconds on a monotonic clock, wrapping at 2^32.
  virtual std::uint32_t GetTickCount() = 0;
  // Seconds since 1970-01-01 UTC.
  virtual std::int64_t GetCalendarTime() = 0;
  // The fast cycle counter behind the engine clock, and whether there is one.
  virtual bool HasTimeStampCounter() = 0;
  virtual std::uint64_t ReadTimeStampCounter() = 0;
};

// Installs a process-wide clock source; null restores the system clock. The caller
// keeps the source alive while it is installed.
void SetClockSource(ClockSource* source);
ClockSource& GetClockSource();

}  // namespace platform
