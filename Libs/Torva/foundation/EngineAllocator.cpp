#include "foundation/EngineAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/BaseMetric.h"
#include "foundation/MetricsTable.h"
#include "platform/CriticalSection.h"

namespace {

constexpr int kAllocationCountSlot = 6;  // "NumMemAlloc"
constexpr int kFreeCountSlot = 7;        // "NumMemFree"
constexpr int kAllocatorTimerSlot = 23;  // "MallocTime"

// In front of every block: where the heap block starts and what was asked for.
struct BlockHeader {
  void* raw;
  std::uint64_t size;
};
constexpr std::size_t kHeaderSize = 16;
static_assert(sizeof(BlockHeader) <= kHeaderSize);
constexpr std::size_t kHeapAlignment = alignof(std::max_align_t);

constinit platform::CriticalSection g_lock;
constinit EngineAllocator::Stats g_stats;
constinit bool g_epochStarted = false;

// Called with the lock held, so MetricsTable::Delete cannot free these under us.
struct MetricHooks {
  DebugMetrics::BaseMetric* timer = nullptr;
  DebugMetrics::BaseMetric* counter = nullptr;

  explicit MetricHooks(int counterSlot) {
    if (!MetricsTable::MetricsOn()) return;
    const MetricsTable* table = MetricsTable::Get();
    if (table == nullptr) return;
    timer = table->GetMetric(kAllocatorTimerSlot);
    counter = table->GetMetric(counterSlot);
  }
};

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (void* block = EngineAllocator::Allocate(size, alignment)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

platform::CriticalSection& EngineAllocator::GetLock() { return g_lock; }

void* EngineAllocator::Allocate(std::size_t size, std::size_t alignment) noexcept {
  if (alignment < kBlockAlignment) alignment = kBlockAlignment;
  if ((alignment & (alignment - 1)) != 0) return nullptr;
  // The heap already gives kHeapAlignment; stricter alignments need room to move up.
  const std::size_t slack = alignment > kHeapAlignment ? alignment - kHeapAlignment : 0;
  if (size > SIZE_MAX - kHeaderSize - slack) return nullptr;

  void* raw;
  {
    platform::ScopedCriticalSection hold(g_lock);
    const MetricHooks hooks(kAllocationCountSlot);
    if (hooks.timer != nullptr) hooks.timer->Start();
    if (hooks.counter != nullptr) hooks.counter->Add(1);
    ++g_stats.epochBlockCount;
    ++g_stats.totalAllocations;
    raw = std::malloc(size + kHeaderSize + slack);
    if (hooks.timer != nullptr) hooks.timer->Stop();
  }
  if (raw == nullptr) return nullptr;

  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + kHeaderSize;
  const std::uintptr_t aligned = (start + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
  char* block = reinterpret_cast<char*>(aligned);
  const BlockHeader header{raw, static_cast<std::uint64_t>(size)};
  std::memcpy(block - kHeaderSize, &header, sizeof(header));
  return block;
}

void* AllocateMemory(std::size_t size) { return AllocateOrThrow(size, EngineAllocator::kBlockAlignment); }

void FreeMemory(void* block) {
  if (block == nullptr) return;
  BlockHeader header;
  std::memcpy(&header, static_cast<char*>(block) - kHeaderSize, sizeof(header));

  platform::ScopedCriticalSection hold(g_lock);
  const MetricHooks hooks(kFreeCountSlot);
  if (hooks.timer != nullptr) hooks.timer->Start();
  if (hooks.counter != nullptr) hooks.counter->Add(1);
  ++g_stats.totalFrees;
  std::free(header.raw);
  if (hooks.timer != nullptr) hooks.timer->Stop();
}

void BeginAllocationEpoch() {
  platform::ScopedCriticalSection hold(g_lock);
  if (!g_epochStarted) {
    g_stats.totalAllocations = 0;
    g_stats.totalFrees = 0;
    g_epochStarted = true;
  }
  ++g_stats.epoch;
  g_stats.epochBlockCount = 0;
}

EngineAllocator::Stats EngineAllocator::GetStats() {
  platform::ScopedCriticalSection hold(g_lock);
  return g_stats;
}

#if defined(TORVA_ENGINE_NEW) && TORVA_ENGINE_NEW

namespace {
std::size_t AlignmentOf(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
  try {
    return AllocateOrThrow(size, alignment);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size, EngineAllocator::kBlockAlignment); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, EngineAllocator::kBlockAlignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, EngineAllocator::kBlockAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, EngineAllocator::kBlockAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, AlignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, AlignmentOf(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, AlignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, AlignmentOf(alignment));
}

// The header knows where each block came from, so every delete form is the same.
void operator delete(void* block) noexcept { FreeMemory(block); }
void operator delete[](void* block) noexcept { FreeMemory(block); }
void operator delete(void* block, std::size_t) noexcept { FreeMemory(block); }
void operator delete[](void* block, std::size_t) noexcept { FreeMemory(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { FreeMemory(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { FreeMemory(block); }
void operator delete(void* block, std::align_val_t) noexcept { FreeMemory(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeMemory(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { FreeMemory(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { FreeMemory(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeMemory(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeMemory(block); }

#endif
