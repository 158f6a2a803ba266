#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
class CriticalSection;
}

// Every heap block of the engine and the game comes from this pair: normal builds
// route global new and delete here too (sanitizer builds keep the runtime's own so
// the sanitizer sees each block, but calls made here are still counted). Blocks are
// 16-byte aligned; a failed or impossible request throws std::bad_alloc.
void* AllocateMemory(std::size_t size);
void FreeMemory(void* block);  // null is ignored

// Starts a new allocation epoch (the game does at each level load); the first one also
// clears the totals.
void BeginAllocationEpoch();

class EngineAllocator {
public:
  static constexpr std::size_t kBlockAlignment = 16;

  struct Stats {
    std::uint32_t epoch = 0;
    std::uint64_t epochBlockCount = 0;  // blocks allocated in this epoch
    std::uint64_t totalAllocations = 0;
    std::uint64_t totalFrees = 0;
  };

  static Stats GetStats();

  // Null instead of throwing; alignment is a power of two (at least 16 is used).
  static void* Allocate(std::size_t size, std::size_t alignment) noexcept;

  // Held around every heap call and the metric counts it feeds.
  static platform::CriticalSection& GetLock();
};
