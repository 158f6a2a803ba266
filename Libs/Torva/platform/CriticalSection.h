#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Re-entrant lock: the thread that holds it may enter again and must leave as many
// times. Constant-initialised, so a static one is usable from the first static
// initialiser on (the allocator's lock is one). The uncontended path is one atomic
// read-modify-write each way; a contended thread spins briefly, then sleeps on a futex.
class CriticalSection {
public:
  constexpr CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() {
    const std::uintptr_t self = CurrentThreadTag();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++recursion_;
      return;
    }
    std::uint32_t expected = kFree;
    if (!state_.compare_exchange_strong(expected, kLocked, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      EnterContended();
    }
    owner_.store(self, std::memory_order_relaxed);
    recursion_ = 1;
  }

  void Leave() {
    if (--recursion_ != 0) return;
    owner_.store(0, std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kContended) WakeOne();
  }

private:
  static constexpr std::uint32_t kFree = 0;
  static constexpr std::uint32_t kLocked = 1;
  static constexpr std::uint32_t kContended = 2;  // locked, and someone may sleep on it

  // A per-thread address: unique among live threads and free to read.
  static std::uintptr_t CurrentThreadTag() {
    static thread_local char tag;
    return reinterpret_cast<std::uintptr_t>(&tag);
  }

  void EnterContended();
  void WakeOne();

  std::atomic<std::uint32_t> state_{kFree};
  std::atomic<std::uintptr_t> owner_{0};
  std::uint32_t recursion_ = 0;  // touched only by the owner
};

// Holds a critical section for the lifetime of a scope.
class ScopedCriticalSection {
public:
  explicit ScopedCriticalSection(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~ScopedCriticalSection() { section_.Leave(); }
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

private:
  CriticalSection& section_;
};

}  // namespace platform
