/*
 * Keeps one process-wide pointer to the active time source, and falls back to the system clock
 * while that pointer is null.
 */
#include "platform/ClockSource.h"

#include <atomic>

#include "platform/SystemClock.h"

namespace platform {

namespace {
std::atomic<ClockSource*> g_installedSource{nullptr};
}

void SetClockSource(ClockSource* source) { g_installedSource.store(source, std::memory_order_release); }

ClockSource& GetClockSource() {
  ClockSource* source = g_installedSource.load(std::memory_order_acquire);
  return source != nullptr ? *source : SystemClock::Instance();
}

}  // namespace platform
