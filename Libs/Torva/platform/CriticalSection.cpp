#include "platform/CriticalSection.h"

#include "platform/Futex.h"

namespace platform {

namespace {
// Plain re-reads, no pause instruction: on virtual machines a pause loop traps to the
// hypervisor and made contended allocation slower, not faster.
constexpr int kSpinCount = 100;
}  // namespace

void CriticalSection::EnterContended() {
  // Short holds (the allocator's) often end while we look.
  for (int i = 0; i < kSpinCount; ++i) {
    std::uint32_t expected = kFree;
    if (state_.load(std::memory_order_relaxed) == kFree &&
        state_.compare_exchange_weak(expected, kLocked, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      return;
    }
  }
  // Mark the lock contended so the holder wakes us on leaving.
  while (state_.exchange(kContended, std::memory_order_acquire) != kFree) {
    Futex::Wait(state_, kContended);
  }
}

void CriticalSection::WakeOne() { Futex::Wake(state_, 1); }

}  // namespace platform
