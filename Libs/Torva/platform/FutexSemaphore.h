#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

// A counting semaphore for hand-offs between busy threads (the work queue's jobs). A
// release costs one atomic add and calls into the kernel only when a thread sleeps; an
// acquire keeps looking for a count for a bounded time before it sleeps, so releases
// that come back to back find the thread awake. Not a Waitable: it cannot be waited on
// together with other objects.
class FutexSemaphore {
public:
  // Long enough to bridge the gaps between the phases of a frame's jobs, short enough that
  // an idle thread costs little on a loaded machine.
  static constexpr std::chrono::microseconds kDefaultSpin{50};

  explicit FutexSemaphore(std::chrono::nanoseconds spin = kDefaultSpin) : spin_(spin) {}
  FutexSemaphore(const FutexSemaphore&) = delete;
  FutexSemaphore& operator=(const FutexSemaphore&) = delete;

  // Adds count (ignored unless positive) and wakes as many sleepers as it feeds: the
  // first itself, the others through the first one woken.
  void Release(std::int32_t count = 1);
  // Takes one count, waiting for it as long as it takes.
  void Acquire();
  // Takes one count when there is one.
  bool TryAcquire();

  // Threads asleep in Acquire or on their way to sleep; out of date as soon as read.
  std::int32_t GetSleeperCount() const;

  // Drops every count. Only while no thread waits in Acquire.
  void Clear();

private:
  // Looks for a count until the spin time has passed.
  bool Spin();

  std::chrono::nanoseconds spin_;
  // Counts not yet taken; below zero, minus the number of threads asleep or about to be.
  std::atomic<std::int32_t> count_{0};
  // The futex word: wakes handed to sleepers and not yet taken by one.
  std::atomic<std::uint32_t> wakes_{0};
};

}  // namespace platform
