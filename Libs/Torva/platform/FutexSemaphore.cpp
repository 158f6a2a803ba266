#include "platform/FutexSemaphore.h"

#include <algorithm>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/Futex.h"

namespace platform {

namespace {

// Pauses between two looks at the count, at most: a pause is 10 to 50 ns.
constexpr int kMostPauses = 32;
// A spinner gives its processor away this often: a thread that shares it (an unpinned
// job owner, another program) waits at most this long for it, not the whole spin.
constexpr std::chrono::microseconds kYieldEvery{5};

// Spares the other hardware thread of the core and the bus while a spinner waits.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

// Waking a thread is a slow kernel call on virtual machines, so a release wakes at most
// one sleeper and a woken thread wakes all those still owed a wake in one call: a batch
// costs the releaser one kernel call and the others wake in parallel. A
// thread sleeps only while no wake is left (the futex checks wakes_ == 0), so whenever
// wakes are left either nobody sleeps or a woken thread is on its way to take one.
void FutexSemaphore::Release(std::int32_t count) {
  if (count <= 0) return;
  const std::int32_t before = count_.fetch_add(count, std::memory_order_release);
  const std::int32_t sleepers = before < 0 ? std::min(-before, count) : 0;
  if (sleepers == 0) return;
  const std::uint32_t pending = wakes_.fetch_add(static_cast<std::uint32_t>(sleepers), std::memory_order_release);
  // With wakes already pending, the thread on its way to take one passes ours on.
  if (pending == 0) Futex::Wake(wakes_, 1);
}

bool FutexSemaphore::TryAcquire() {
  std::int32_t count = count_.load(std::memory_order_relaxed);
  while (count > 0) {
    if (count_.compare_exchange_weak(count, count - 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

std::int32_t FutexSemaphore::GetSleeperCount() const {
  return std::max<std::int32_t>(0, -count_.load(std::memory_order_relaxed));
}

bool FutexSemaphore::Spin() {
  if (TryAcquire()) return true;
  if (spin_.count() <= 0) return false;
  // Bounded by time, not by reads: a read's cost differs many times over between machines.
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + spin_;
  auto nextYield = start + kYieldEvery;
  int pauses = 1;
  for (;;) {
    for (int i = 0; i < pauses; ++i) CpuRelax();
    if (count_.load(std::memory_order_relaxed) > 0 && TryAcquire()) return true;
    // Backing off leaves the count's cache line to the releasers: several spinners reading
    // it without a break slowed every release.
    pauses = std::min(pauses * 2, kMostPauses);
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    if (now >= nextYield) {
      std::this_thread::yield();
      nextYield = now + kYieldEvery;
    }
  }
}

void FutexSemaphore::Acquire() {
  if (Spin()) return;
  if (count_.fetch_sub(1, std::memory_order_acquire) > 0) return;
  // Counted as a sleeper: the release that covers us hands us a wake.
  for (;;) {
    std::uint32_t wakes = wakes_.load(std::memory_order_relaxed);
    while (wakes > 0) {
      if (wakes_.compare_exchange_weak(wakes, wakes - 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        // The rest of the batch at once rather than one by one: each hop costs a wake's
        // latency.
        if (wakes > 1) Futex::Wake(wakes_, static_cast<int>(wakes - 1));
        return;
      }
    }
    Futex::Wait(wakes_, 0);
  }
}

void FutexSemaphore::Clear() {
  count_.store(0, std::memory_order_relaxed);
  wakes_.store(0, std::memory_order_relaxed);
}

}  // namespace platform
