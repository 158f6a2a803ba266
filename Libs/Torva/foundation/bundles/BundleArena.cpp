/*
 * Manages one large allocation as runs of blocks, kept in a used and a free list linked through
 * the records of each run's first block. Allocate takes a free run, splits it if it is too long
 * and moves the taken part to the used list; Free does the reverse and joins the run with free
 * neighbours. Two rules carry this: each record of a run holds the run's length, and an owner is
 * set only in the first record of a used run. Owners' pointers must stay at the same address while
 * they hold a run, as the arena writes through them.
 */
#include "foundation/bundles/BundleArena.h"

#include <cstdint>

#include "foundation/EngineAllocator.h"

namespace {

// Whole-sector reads land in bundle memory, so start it on a page.
constexpr std::size_t kMemoryAlignment = 4096;

BundleArena* g_arena = nullptr;
uint64_t g_arenaSize = BundleArena::kDefaultTotalSize;

}  // namespace

BundleArena::BundleArena(uint64_t totalSize) {
  // Rounds down: 100,000 bytes give 3 blocks, or 98,304 bytes. The early returns below leave no
  // records and a count of 0, which makes Allocate refuse every size.
  const uint64_t blocks = totalSize / kBlockSize;
  // Block indices are signed 32-bit with -1 for "none".
  if (blocks == 0 || blocks > 0x7FFFFFFF) return;
  memory_ = static_cast<uint8_t*>(
      EngineAllocator::Allocate(static_cast<std::size_t>(blocks * kBlockSize), kMemoryAlignment));
  if (memory_ == nullptr) return;
  blockCount_ = static_cast<uint32_t>(blocks);
  // The arena starts as a single free run covering every block, so block 0 is both head and tail
  // of the free list.
  records_.assign(blockCount_, BlockRecord{nullptr, blockCount_, -1, -1});
  freeHead_ = freeTail_ = 0;
}

BundleArena::~BundleArena() {
  uint32_t steps = 0;
  // The step count bounds the walk by the number of blocks, so it ends even if the links were to
  // form a loop.
  for (int32_t b = usedHead_; b != -1 && steps < blockCount_; b = records_[b].next, ++steps) {
    if (records_[b].owner != nullptr) *records_[b].owner = nullptr;
  }
  FreeMemory(memory_);
}

// Writes every record, not just the first, because Free reads the last record of the run before it
// to find where that run starts.
void BundleArena::SetRunLength(int32_t first, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) records_[first + i].runLength = length;
}

// The head and tail must be those of the list the block is in; at either end of the list they are
// updated in place of a neighbour's link.
void BundleArena::Unlink(int32_t block, int32_t& head, int32_t& tail) {
  BlockRecord& r = records_[block];
  if (r.previous != -1) {
    records_[r.previous].next = r.next;
  } else {
    head = r.next;
  }
  if (r.next != -1) {
    records_[r.next].previous = r.previous;
  } else {
    tail = r.previous;
  }
  r.next = r.previous = -1;
}

void BundleArena::PushFront(int32_t block, int32_t& head, int32_t& tail) {
  BlockRecord& r = records_[block];
  r.previous = -1;
  r.next = head;
  if (head != -1) {
    records_[head].previous = block;
  } else {
    tail = block;
  }
  head = block;
}

void BundleArena::PushBack(int32_t block, int32_t& head, int32_t& tail) {
  BlockRecord& r = records_[block];
  r.next = -1;
  r.previous = tail;
  if (tail != -1) {
    records_[tail].next = block;
  } else {
    head = block;
  }
  tail = block;
}

void BundleArena::ReplaceInFreeList(int32_t block, int32_t replacement) {
  BlockRecord& old = records_[block];
  BlockRecord& r = records_[replacement];
  r.previous = old.previous;
  r.next = old.next;
  if (r.previous != -1) {
    records_[r.previous].next = replacement;
  } else {
    freeHead_ = replacement;
  }
  if (r.next != -1) {
    records_[r.next].previous = replacement;
  } else {
    freeTail_ = replacement;
  }
  // When both are the same block, old and r are one record, and clearing it would wipe the links
  // just written.
  if (block != replacement) old.next = old.previous = -1;
}

bool BundleArena::Allocate(uint64_t size, uint8_t** owner, bool fromHighEnd) {
  // Sizes come from files and directories: count in 64 bits, refuse 0 and
  // anything the arena could never hold.
  if (size == 0 || owner == nullptr) return false;
  // Rounds up without the overflow that adding first could cause: 32,768 bytes take 1 block and
  // 32,769 take 2.
  const uint64_t wanted = (size - 1) / kBlockSize + 1;
  if (wanted > blockCount_) return false;
  const uint32_t n = static_cast<uint32_t>(wanted);

  int32_t s = -1;
  uint32_t steps = 0;
  if (fromHighEnd) {
    // Follows list order, which need not be address order, because Free appends unmerged runs at
    // the tail.
    for (int32_t b = freeTail_; b != -1 && steps < blockCount_; b = records_[b].previous, ++steps) {
      if (records_[b].runLength >= n) {
        s = b;
        break;
      }
    }
  } else {
    for (int32_t b = freeHead_; b != -1 && steps < blockCount_; b = records_[b].next, ++steps) {
      if (records_[b].runLength >= n) {
        s = b;
        break;
      }
    }
  }
  if (s == -1) return false;

  const uint32_t length = records_[s].runLength;
  int32_t first = s;
  if (length == n) {
    Unlink(s, freeHead_, freeTail_);
  } else if (fromHighEnd) {
    // The front stays free in its place; the allocation is the run's tail.
    SetRunLength(s, length - n);
    // From a free run of 8 blocks at 10, a request for 3 leaves 10 to 14 free and takes 15 to 17.
    // The free run keeps its first block, so its links stay valid.
    first = s + static_cast<int32_t>(length - n);
  } else {
    // From the same run, a low-end request for 3 takes 10 to 12. The remainder now starts at 13,
    // so that block must take over the old place in the free list.
    const int32_t rest = s + static_cast<int32_t>(n);
    ReplaceInFreeList(s, rest);
    SetRunLength(rest, length - n);
  }
  SetRunLength(first, n);
  // Marks the run as used; Free and its neighbour checks rely on this pointer being set.
  records_[first].owner = owner;
  PushFront(first, usedHead_, usedTail_);
  *owner = memory_ + static_cast<std::size_t>(first) * kBlockSize;
  return true;
}

int32_t BundleArena::Free(int32_t b) {
  // Only the first block of a used run carries an owner; anything else would
  // corrupt the lists.
  if (b < 0 || static_cast<uint32_t>(b) >= blockCount_ || records_[b].owner == nullptr) return -1;

  *records_[b].owner = nullptr;
  records_[b].owner = nullptr;
  Unlink(b, usedHead_, usedTail_);

  const uint32_t length = records_[b].runLength;
  int32_t start = b;
  uint32_t total = length;
  bool merged = false;

  if (b > 0) {
    // Block b - 1 is the last of the run before, and its record holds that run's length. With b at
    // 20 and a length of 5, that run starts at 15.
    const int32_t previous = b - static_cast<int32_t>(records_[b - 1].runLength);
    if (records_[previous].owner == nullptr) {
      // Already in the free list.
      start = previous;
      total += records_[previous].runLength;
      merged = true;
    }
  }
  const uint64_t after = uint64_t(b) + length;
  if (after < blockCount_) {
    const int32_t next = static_cast<int32_t>(after);
    if (records_[next].owner == nullptr) {
      total += records_[next].runLength;
      // The joined run needs exactly one place in the free list. If the run before already has
      // one, the next run's is removed; otherwise the freed run takes it over. Freeing 20 to 22
      // between free runs at 15 to 19 and 23 to 30 gives one run at 15 of 5 + 3 + 8 = 16 blocks.
      if (merged) {
        MergeWithNext(next);
      } else {
        ReplaceInFreeList(next, start);
      }
      merged = true;
    }
  }
  // Written last, since the steps above still read the old lengths.
  SetRunLength(start, total);
  // A run that joined no neighbour goes to the tail, where the next high-end search looks first.
  if (!merged) PushBack(start, freeHead_, freeTail_);
  return start;
}

bool BundleArena::FreeRun(const uint8_t* data) {
  // An address inside a run but on a block boundary still gives an index; Free then refuses it
  // because that record has no owner.
  const int32_t block = GetBlockIndex(data);
  return block >= 0 && Free(block) >= 0;
}

void BundleArena::MergeWithNext(int32_t block) { Unlink(block, freeHead_, freeTail_); }

uint32_t BundleArena::GetLargestFreeRun() const {
  uint32_t largest = 0;
  uint32_t steps = 0;
  for (int32_t b = freeHead_; b != -1 && steps < blockCount_; b = records_[b].next, ++steps) {
    if (records_[b].runLength > largest) largest = records_[b].runLength;
  }
  return largest;
}

int32_t BundleArena::GetBlockIndex(const uint8_t* data) const {
  // Compared as integers, because ordering pointers into unrelated memory has no defined result in
  // C++.
  const auto base = reinterpret_cast<std::uintptr_t>(memory_);
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  if (memory_ == nullptr || at < base) return -1;
  const uint64_t offset = at - base;
  if (offset % kBlockSize != 0 || offset / kBlockSize >= blockCount_) return -1;
  return static_cast<int32_t>(offset / kBlockSize);
}

BundleArena& GetBundleArena() {
  if (g_arena == nullptr) g_arena = new BundleArena(g_arenaSize);
  return *g_arena;
}

void DestroyBundleArena() {
  // The destructor clears the owners' pointers, but references obtained earlier from
  // GetBundleArena are left dangling.
  delete g_arena;
  g_arena = nullptr;
}

// Leaves an existing arena as it is; the size counts only when the next one is created.
void SetBundleArenaSize(uint64_t totalSize) { g_arenaSize = totalSize; }

uint64_t GetBundleArenaSize() { return g_arenaSize; }
