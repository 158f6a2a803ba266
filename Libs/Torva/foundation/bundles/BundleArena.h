#pragma once

// The bundle memory arena: one fixed block cut into 32 KiB blocks and handed out
// in runs of whole blocks, first fit from the low or the high end. Each run
// remembers the address of its owner's pointer and clears it when the run is
// freed or the arena goes. Main thread only.

#include <cstdint>
#include <vector>

class BundleArena {
 public:
  static constexpr uint32_t kBlockSize = 0x8000;
  static constexpr uint64_t kDefaultTotalSize = 0x20000000;  // 512 MiB

  // One record per block. owner is set in the first record of a used run only;
  // runLength is written into every record of the run; next and previous link
  // the first records of the runs of one list (-1 ends it).
  struct BlockRecord {
    uint8_t** owner = nullptr;
    uint32_t runLength = 0;
    int32_t next = -1;
    int32_t previous = -1;
  };

  // The size is rounded down to whole blocks. A size under one block, or memory
  // that cannot be had, leaves an arena with no blocks: every request fails.
  explicit BundleArena(uint64_t totalSize = kDefaultTotalSize);
  // Clears the pointer of every owner that still holds a run.
  ~BundleArena();
  BundleArena(const BundleArena&) = delete;
  BundleArena& operator=(const BundleArena&) = delete;

  // Takes a run of ceil(size / 32768) blocks and stores its address into *owner.
  // False, with *owner untouched, for a size of 0, a null owner, or when no free
  // run is long enough.
  bool Allocate(uint64_t size, uint8_t** owner, bool fromHighEnd);
  // Frees the used run starting at the block; returns the first block of the
  // free run that now holds it, or -1 when the block starts no used run.
  int32_t Free(int32_t firstBlock);
  // Frees the used run whose memory starts at data; false when none does.
  bool FreeRun(const uint8_t* data);
  // Takes a free run out of the free list (the run after a merged one).
  void MergeWithNext(int32_t block);
  // In blocks; 0 when nothing is free.
  uint32_t GetLargestFreeRun() const;

  uint64_t GetTotalSize() const { return uint64_t{blockCount_} * kBlockSize; }
  uint32_t GetBlockCount() const { return blockCount_; }
  const uint8_t* GetMemory() const { return memory_; }
  // -1 when data is not a block start inside the arena.
  int32_t GetBlockIndex(const uint8_t* data) const;
  const BlockRecord& GetRecord(uint32_t block) const { return records_[block]; }
  int32_t GetFreeHead() const { return freeHead_; }
  int32_t GetFreeTail() const { return freeTail_; }
  int32_t GetUsedHead() const { return usedHead_; }
  int32_t GetUsedTail() const { return usedTail_; }

 private:
  void SetRunLength(int32_t first, uint32_t length);
  void Unlink(int32_t block, int32_t& head, int32_t& tail);
  void PushFront(int32_t block, int32_t& head, int32_t& tail);
  void PushBack(int32_t block, int32_t& head, int32_t& tail);
  // Puts replacement into block's place in the free list.
  void ReplaceInFreeList(int32_t block, int32_t replacement);

  uint8_t* memory_ = nullptr;
  uint32_t blockCount_ = 0;
  std::vector<BlockRecord> records_;
  int32_t usedHead_ = -1;
  int32_t usedTail_ = -1;
  int32_t freeHead_ = -1;
  int32_t freeTail_ = -1;
};

// The process-wide arena, created on first use with the configured size.
BundleArena& GetBundleArena();
// Destroys the arena, if any; the next GetBundleArena builds a new one.
void DestroyBundleArena();
// The size the next arena is created with (the engine sets it from its
// settings before the first bundle; tests use a small one).
void SetBundleArenaSize(uint64_t totalSize);
uint64_t GetBundleArenaSize();
