#include "platform/SystemClock.h"

#include <time.h>

#include <new>

namespace platform {

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}
}  // namespace

SystemClock& SystemClock::Instance() {
  // Never destroyed: the engine clock is read until the process ends.
  alignas(SystemClock) static unsigned char storage[sizeof(SystemClock)];
  static SystemClock* const clock = new (storage) SystemClock();
  return *clock;
}

std::int64_t SystemClock::ReadPerformanceCounter() { return MonotonicNanoseconds(); }

std::int64_t SystemClock::GetPerformanceFrequency() { return kNanosecondsPerSecond; }

std::uint32_t SystemClock::GetTickCount() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(MonotonicNanoseconds() / 1000000));
}

std::int64_t SystemClock::GetCalendarTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec);
}

bool SystemClock::HasTimeStampCounter() { return true; }

std::uint64_t SystemClock::ReadTimeStampCounter() {
  return static_cast<std::uint64_t>(MonotonicNanoseconds());
}

}  // namespace platform
