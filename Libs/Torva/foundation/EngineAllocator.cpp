#include "foundation/EngineAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/BaseMetric.h"
#include "foundation/MetricsTable.h"
#include "platform/CriticalSection.h"

namespace {

// The allocation timer (slot 23, "MallocTime") is left alone: CPU timers record nothing
// here, and reaching the table would cost every call far more than the heap call.
constexpr int kAllocationCountSlot = 6;  // "NumMemAlloc"
constexpr int kFreeCountSlot = 7;        // "NumMemFree"

// In front of every block: where the heap block starts and what was asked for.
struct BlockHeader {
  void* raw;
  std::uint64_t size;
};
constexpr std::size_t kBlockHeaderSize = 16;
static_assert(sizeof(BlockHeader) <= kBlockHeaderSize);
constexpr std::size_t kHeapAlignment = alignof(std::max_align_t);

// One thread's counts. Only the owning thread writes them, with a plain load and store
// (no locked instruction on the hot path); others read them under g_lock to sum them.
// A record outlives its thread: it keeps its counts and goes to the next new thread.
struct ThreadCounts {
  std::atomic<std::uint64_t> allocations{0};
  std::atomic<std::uint64_t> frees{0};
  // Only those made while metrics were on: they feed the metric counters.
  std::atomic<std::uint64_t> metricAllocations{0};
  std::atomic<std::uint64_t> metricFrees{0};
  ThreadCounts* next = nullptr;      // every record ever made; guarded by g_lock
  ThreadCounts* nextFree = nullptr;  // records of ended threads; guarded by g_lock
};

struct CountTotals {
  std::uint64_t allocations = 0;
  std::uint64_t frees = 0;
  std::uint64_t metricAllocations = 0;
  std::uint64_t metricFrees = 0;
};

constinit platform::CriticalSection g_lock;
constinit ThreadCounts* g_records = nullptr;
constinit ThreadCounts* g_freeRecords = nullptr;
// Counts of threads past their exit hook (and of any thread no record could be made
// for), written under g_lock.
constinit ThreadCounts g_lateCounts;
constinit std::uint32_t g_epoch = 0;
constinit bool g_epochStarted = false;
constinit CountTotals g_epochBase;     // the sums when the epoch began
constinit CountTotals g_totalsBase;    // the sums when the totals were cleared
constinit CountTotals g_metricsTaken;  // the metric sums already handed to the counters

constinit thread_local ThreadCounts* t_counts = nullptr;
constinit thread_local bool t_exited = false;

// Hands the thread's record back when the thread ends. Touched once per thread, when
// its record is made; later allocations in the thread's exit go to g_lateCounts.
struct ThreadExitHook {
  ~ThreadExitHook() {
    platform::ScopedCriticalSection hold(g_lock);
    if (ThreadCounts* counts = t_counts) {
      counts->nextFree = g_freeRecords;
      g_freeRecords = counts;
    }
    t_counts = nullptr;
    t_exited = true;
  }
};
thread_local ThreadExitHook t_exitHook;

[[gnu::always_inline]] inline void Bump(std::atomic<std::uint64_t>& count) {
  count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

template <bool kFree>
[[gnu::always_inline]] inline void BumpCounts(ThreadCounts& counts, bool metricsOn) {
  Bump(kFree ? counts.frees : counts.allocations);
  if (metricsOn) Bump(kFree ? counts.metricFrees : counts.metricAllocations);
}

// The thread's first count, or one after its exit hook ran.
template <bool kFree>
[[gnu::noinline]] void CountSlow(bool metricsOn) {
  if (!t_exited) {
    ThreadCounts* counts = nullptr;
    {
      platform::ScopedCriticalSection hold(g_lock);
      counts = g_freeRecords;
      if (counts != nullptr) {
        g_freeRecords = counts->nextFree;
      } else if (void* memory = std::malloc(sizeof(ThreadCounts))) {
        counts = new (memory) ThreadCounts();
        counts->next = g_records;
        g_records = counts;
      }
    }
    if (counts != nullptr) {
      t_counts = counts;
      [[maybe_unused]] ThreadExitHook& hook = t_exitHook;  // first use registers its destructor
      BumpCounts<kFree>(*counts, metricsOn);
      return;
    }
  }
  platform::ScopedCriticalSection hold(g_lock);
  BumpCounts<kFree>(g_lateCounts, metricsOn);
}

template <bool kFree>
[[gnu::always_inline]] inline void Count() {
  const bool metricsOn = MetricsTable::MetricsOn();
  if (ThreadCounts* counts = t_counts) [[likely]] {
    BumpCounts<kFree>(*counts, metricsOn);
  } else {
    CountSlow<kFree>(metricsOn);
  }
}

CountTotals SumCountsLocked() {
  CountTotals sum;
  const auto add = [&sum](const ThreadCounts& counts) {
    sum.allocations += counts.allocations.load(std::memory_order_relaxed);
    sum.frees += counts.frees.load(std::memory_order_relaxed);
    sum.metricAllocations += counts.metricAllocations.load(std::memory_order_relaxed);
    sum.metricFrees += counts.metricFrees.load(std::memory_order_relaxed);
  };
  add(g_lateCounts);
  for (const ThreadCounts* counts = g_records; counts != nullptr; counts = counts->next) add(*counts);
  return sum;
}

void AddToCounter(int slot, std::uint64_t amount) {
  const MetricsTable* table = MetricsTable::Get();
  DebugMetrics::BaseMetric* counter = table != nullptr ? table->GetMetric(slot) : nullptr;
  if (counter == nullptr) return;
  while (amount > 0) {
    const auto step = static_cast<std::int32_t>(std::min<std::uint64_t>(amount, INT32_MAX));
    counter->Add(step);
    amount -= static_cast<std::uint64_t>(step);
  }
}

}  // namespace

platform::CriticalSection& EngineAllocator::GetLock() { return g_lock; }

namespace {

// Inlined into every form of new and delete: with the usual alignment the checks fold
// away and what is left is the count and the heap call.
[[gnu::always_inline]] inline void* AllocateBlock(std::size_t size, std::size_t alignment) noexcept {
  if (alignment < EngineAllocator::kBlockAlignment) alignment = EngineAllocator::kBlockAlignment;
  if ((alignment & (alignment - 1)) != 0) return nullptr;
  // The heap already gives kHeapAlignment; stricter alignments need room to move up.
  const std::size_t slack = alignment > kHeapAlignment ? alignment - kHeapAlignment : 0;
  if (size > SIZE_MAX - kBlockHeaderSize - slack) return nullptr;

  Count<false>();
  void* raw = std::malloc(size + kBlockHeaderSize + slack);
  if (raw == nullptr) return nullptr;

  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + kBlockHeaderSize;
  const std::uintptr_t aligned = (start + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
  char* block = reinterpret_cast<char*>(aligned);
  const BlockHeader header{raw, static_cast<std::uint64_t>(size)};
  std::memcpy(block - kBlockHeaderSize, &header, sizeof(header));
  return block;
}

[[gnu::noinline, gnu::cold]] void* RetryOrThrow(std::size_t size, std::size_t alignment) {
  for (;;) {
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
    if (void* block = AllocateBlock(size, alignment)) return block;
  }
}

[[gnu::always_inline]] inline void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* block = AllocateBlock(size, alignment)) [[likely]] return block;
  return RetryOrThrow(size, alignment);
}

[[gnu::always_inline]] inline void FreeBlock(void* block) noexcept {
  if (block == nullptr) return;
  BlockHeader header;
  std::memcpy(&header, static_cast<char*>(block) - kBlockHeaderSize, sizeof(header));
  Count<true>();
  std::free(header.raw);
}

}  // namespace

void* EngineAllocator::Allocate(std::size_t size, std::size_t alignment) noexcept {
  return AllocateBlock(size, alignment);
}

void* AllocateMemory(std::size_t size) { return AllocateOrThrow(size, EngineAllocator::kBlockAlignment); }

void FreeMemory(void* block) { FreeBlock(block); }

void BeginAllocationEpoch() {
  platform::ScopedCriticalSection hold(g_lock);
  const CountTotals now = SumCountsLocked();
  if (!g_epochStarted) {
    g_totalsBase = now;
    g_epochStarted = true;
  }
  ++g_epoch;
  g_epochBase = now;
}

EngineAllocator::Stats EngineAllocator::GetStats() {
  platform::ScopedCriticalSection hold(g_lock);
  const CountTotals now = SumCountsLocked();
  Stats stats;
  stats.epoch = g_epoch;
  stats.epochBlockCount = now.allocations - g_epochBase.allocations;
  stats.totalAllocations = now.allocations - g_totalsBase.allocations;
  stats.totalFrees = now.frees - g_totalsBase.frees;
  return stats;
}

void EngineAllocator::PublishMetricCounts() {
  CountTotals fresh;
  {
    platform::ScopedCriticalSection hold(g_lock);
    const CountTotals now = SumCountsLocked();
    fresh.metricAllocations = now.metricAllocations - g_metricsTaken.metricAllocations;
    fresh.metricFrees = now.metricFrees - g_metricsTaken.metricFrees;
    g_metricsTaken = now;
  }
  if (!MetricsTable::MetricsOn()) return;
  AddToCounter(kAllocationCountSlot, fresh.metricAllocations);
  AddToCounter(kFreeCountSlot, fresh.metricFrees);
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
void operator delete(void* block) noexcept { FreeBlock(block); }
void operator delete[](void* block) noexcept { FreeBlock(block); }
void operator delete(void* block, std::size_t) noexcept { FreeBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { FreeBlock(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { FreeBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { FreeBlock(block); }
void operator delete(void* block, std::align_val_t) noexcept { FreeBlock(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeBlock(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { FreeBlock(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { FreeBlock(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeBlock(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeBlock(block); }

#endif
