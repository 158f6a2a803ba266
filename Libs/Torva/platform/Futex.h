#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Thin wrapper over the kernel's wait-on-address primitive, used by the locks and
// wait objects to block without spinning. Callers pair it with atomics, which
// carry all the memory ordering.
class Futex {
public:
  // Blocks while word == expected (returns at once otherwise; may return spuriously).
  static void Wait(std::atomic<std::uint32_t>& word, std::uint32_t expected);
  static void Wake(std::atomic<std::uint32_t>& word, int count);
};

}  // namespace platform
