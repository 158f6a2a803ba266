#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/bundles/BundleArena.h"

namespace {

constexpr uint32_t kBlock = BundleArena::kBlockSize;
constexpr uint32_t kBlocks = 64;

// Checks what must hold between any two operations: the runs tile the arena,
// every record of a run holds its length, the two lists are consistent doubly
// linked lists that hold exactly the free and the used runs, owners point at
// their runs, and no two free runs touch.
void ExpectConsistent(const BundleArena& arena) {
  const uint32_t count = arena.GetBlockCount();
  std::vector<int32_t> freeRuns, usedRuns;
  bool previousFree = false;
  for (uint32_t b = 0; b < count;) {
    const BundleArena::BlockRecord& first = arena.GetRecord(b);
    ASSERT_GT(first.runLength, 0u) << "block " << b;
    ASSERT_LE(b + first.runLength, count) << "block " << b;
    for (uint32_t i = b; i < b + first.runLength; ++i) {
      ASSERT_EQ(arena.GetRecord(i).runLength, first.runLength) << "block " << i;
    }
    const bool isFree = first.owner == nullptr;
    if (isFree) {
      EXPECT_FALSE(previousFree) << "free runs touch at block " << b;
      freeRuns.push_back(static_cast<int32_t>(b));
    } else {
      EXPECT_EQ(*first.owner, arena.GetMemory() + uint64_t{b} * kBlock);
      usedRuns.push_back(static_cast<int32_t>(b));
    }
    previousFree = isFree;
    b += first.runLength;
  }
  auto walk = [&](int32_t head, int32_t tail) {
    std::vector<int32_t> seen;
    int32_t previous = -1;
    for (int32_t b = head; b != -1 && seen.size() <= count; b = arena.GetRecord(b).next) {
      EXPECT_EQ(arena.GetRecord(b).previous, previous);
      seen.push_back(b);
      previous = b;
    }
    EXPECT_EQ(previous, tail);
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  EXPECT_EQ(walk(arena.GetFreeHead(), arena.GetFreeTail()), freeRuns);
  EXPECT_EQ(walk(arena.GetUsedHead(), arena.GetUsedTail()), usedRuns);
}

int32_t BlockOf(const BundleArena& arena, const uint8_t* data) { return arena.GetBlockIndex(data); }

TEST(BundleArena, RequestsTakeWholeBlocks) {
  struct Case {
    uint64_t size;
    uint32_t blocks;
  };
  const Case cases[] = {{1, 1}, {kBlock, 1}, {kBlock + 1, 2}, {2 * kBlock, 2}, {uint64_t{kBlocks} * kBlock, kBlocks}};
  for (const Case& c : cases) {
    uint8_t* data = nullptr;  // outlives the arena, which clears it
    BundleArena arena(uint64_t{kBlocks} * kBlock);
    ASSERT_TRUE(arena.Allocate(c.size, &data, false)) << c.size;
    EXPECT_EQ(data, arena.GetMemory());
    EXPECT_EQ(arena.GetRecord(0).runLength, c.blocks) << c.size;
    EXPECT_EQ(arena.GetLargestFreeRun(), kBlocks - c.blocks) << c.size;
    ExpectConsistent(arena);
  }
}

TEST(BundleArena, LowEndTakesTheFirstBlocksHighEndTheLast) {
  uint8_t* low = nullptr;
  uint8_t* high = nullptr;
  BundleArena arena(uint64_t{kBlocks} * kBlock);
  ASSERT_TRUE(arena.Allocate(10 * kBlock, &low, false));
  ASSERT_TRUE(arena.Allocate(10 * kBlock, &high, true));
  EXPECT_EQ(BlockOf(arena, low), 0);
  EXPECT_EQ(BlockOf(arena, high), static_cast<int32_t>(kBlocks - 10));
  // The free middle keeps its single place in the free list.
  EXPECT_EQ(arena.GetFreeHead(), 10);
  EXPECT_EQ(arena.GetFreeTail(), 10);
  EXPECT_EQ(arena.GetRecord(10).runLength, kBlocks - 20);
  // Newest used run first.
  EXPECT_EQ(arena.GetUsedHead(), static_cast<int32_t>(kBlocks - 10));
  ExpectConsistent(arena);
}

TEST(BundleArena, RefusedRequestsLeaveTheOwnerAndListsAlone) {
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  BundleArena arena(uint64_t{kBlocks} * kBlock);
  uint8_t sentinel = 0;
  const uint64_t refused[] = {0, uint64_t{kBlocks} * kBlock + 1,
                              // Would wrap to a tiny block count in 32 bits.
                              0xFFFFFFFFull, 0x100000000ull, UINT64_MAX};
  for (uint64_t size : refused) {
    uint8_t* owner = &sentinel;
    EXPECT_FALSE(arena.Allocate(size, &owner, false)) << size;
    EXPECT_FALSE(arena.Allocate(size, &owner, true)) << size;
    EXPECT_EQ(owner, &sentinel) << size;
  }
  EXPECT_FALSE(arena.Allocate(1, nullptr, false));
  EXPECT_EQ(arena.GetLargestFreeRun(), kBlocks);

  // Full: a run that no free run can hold fails.
  ASSERT_TRUE(arena.Allocate(uint64_t{kBlocks - 1} * kBlock, &a, false));
  uint8_t* owner = &sentinel;
  EXPECT_FALSE(arena.Allocate(2 * kBlock, &owner, true));
  EXPECT_EQ(owner, &sentinel);
  EXPECT_TRUE(arena.Allocate(1, &b, true));
  EXPECT_FALSE(arena.Allocate(1, &owner, false));
  EXPECT_EQ(arena.GetLargestFreeRun(), 0u);
  ExpectConsistent(arena);
}

TEST(BundleArena, ArenaWithoutBlocksRefusesEverything) {
  BundleArena arena(kBlock - 1);
  uint8_t* owner = nullptr;
  EXPECT_EQ(arena.GetBlockCount(), 0u);
  EXPECT_FALSE(arena.Allocate(1, &owner, false));
  EXPECT_FALSE(arena.Allocate(1, &owner, true));
  EXPECT_EQ(arena.GetLargestFreeRun(), 0u);
  EXPECT_EQ(arena.Free(0), -1);
}

TEST(BundleArena, FreeingBetweenTwoFreeRunsMergesAllThree) {
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  uint8_t* c = nullptr;
  uint8_t* d = nullptr;
  BundleArena arena(uint64_t{kBlocks} * kBlock);
  ASSERT_TRUE(arena.Allocate(2 * kBlock, &a, false));
  ASSERT_TRUE(arena.Allocate(3 * kBlock, &b, false));
  ASSERT_TRUE(arena.Allocate(4 * kBlock, &c, false));
  ASSERT_TRUE(arena.Allocate(uint64_t{kBlocks - 9} * kBlock, &d, false));

  EXPECT_EQ(arena.Free(0), 0);
  EXPECT_EQ(a, nullptr);  // the owner's pointer is cleared
  EXPECT_EQ(arena.Free(5), 5);
  ExpectConsistent(arena);
  EXPECT_EQ(arena.Free(2), 0);  // merges with both neighbours
  EXPECT_EQ(b, nullptr);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(arena.GetRecord(i).runLength, 9u) << i;
  EXPECT_EQ(arena.GetFreeHead(), 0);
  EXPECT_EQ(arena.GetFreeTail(), 0);
  EXPECT_NE(d, nullptr);
  ExpectConsistent(arena);

  // Freeing the last run joins the rest into the whole arena.
  EXPECT_EQ(arena.Free(9), 0);
  EXPECT_EQ(arena.GetRecord(0).runLength, kBlocks);
  EXPECT_EQ(arena.GetRecord(kBlocks - 1).runLength, kBlocks);
  ExpectConsistent(arena);
}

TEST(BundleArena, FreeRefusesBlocksThatStartNoUsedRun) {
  uint8_t* a = nullptr;
  BundleArena arena(uint64_t{kBlocks} * kBlock);
  ASSERT_TRUE(arena.Allocate(3 * kBlock, &a, false));
  for (int32_t block : {-1, 1, 2, 3, 40, static_cast<int32_t>(kBlocks), INT32_MAX}) {
    EXPECT_EQ(arena.Free(block), -1) << block;
  }
  EXPECT_FALSE(arena.FreeRun(a + 1));
  EXPECT_FALSE(arena.FreeRun(nullptr));
  EXPECT_NE(a, nullptr);
  ExpectConsistent(arena);
  EXPECT_TRUE(arena.FreeRun(a));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(arena.Free(0), -1);  // twice
  ExpectConsistent(arena);
}

TEST(BundleArena, FreeingInAnyOrderEndsWithOneRun) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<uint8_t*> owners(kBlocks, nullptr);  // stable addresses
    BundleArena arena(uint64_t{kBlocks} * kBlock);
    std::vector<size_t> live;
    // Fill with mixed sizes from both ends, freeing now and then, then free the rest.
    for (size_t i = 0; i < owners.size(); ++i) {
      const uint64_t size = 1 + random() % (5 * kBlock);
      if (arena.Allocate(size, &owners[i], random() % 2 == 0)) live.push_back(i);
      if (!live.empty() && random() % 4 == 0) {
        const size_t pick = random() % live.size();
        ASSERT_TRUE(arena.FreeRun(owners[live[pick]]));
        live.erase(live.begin() + pick);
      }
      ExpectConsistent(arena);
    }
    std::shuffle(live.begin(), live.end(), random);
    for (size_t i : live) {
      ASSERT_GE(arena.Free(arena.GetBlockIndex(owners[i])), 0);
      EXPECT_EQ(owners[i], nullptr);
      ExpectConsistent(arena);
    }
    EXPECT_EQ(arena.GetFreeHead(), 0);
    EXPECT_EQ(arena.GetFreeTail(), 0);
    EXPECT_EQ(arena.GetUsedHead(), -1);
    EXPECT_EQ(arena.GetLargestFreeRun(), kBlocks);
    for (uint32_t b = 0; b < kBlocks; ++b) ASSERT_EQ(arena.GetRecord(b).runLength, kBlocks);
  }
}

TEST(BundleArena, LargestFreeRunAndFirstFit) {
  // The owners outlive the arena, which clears them.
  uint8_t* runs[5] = {};
  uint8_t* low = nullptr;
  uint8_t* high = nullptr;
  BundleArena arena(uint64_t{kBlocks} * kBlock);
  const uint32_t sizes[5] = {4, 2, 6, 2, 50};
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(arena.Allocate(uint64_t{sizes[i]} * kBlock, &runs[i], false));
  arena.FreeRun(runs[0]);  // free runs: [0,4) then [6,12)
  arena.FreeRun(runs[2]);
  EXPECT_EQ(arena.GetLargestFreeRun(), 6u);
  // Low end: first fit from the head; high end: from the tail, taking its last blocks.
  ASSERT_TRUE(arena.Allocate(3 * kBlock, &low, false));
  EXPECT_EQ(arena.GetBlockIndex(low), 0);
  ASSERT_TRUE(arena.Allocate(3 * kBlock, &high, true));
  EXPECT_EQ(arena.GetBlockIndex(high), 9);
  EXPECT_EQ(arena.GetLargestFreeRun(), 3u);
  ExpectConsistent(arena);
}

TEST(BundleArena, DestroyingTheArenaClearsEveryOwner) {
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  {
    BundleArena arena(uint64_t{kBlocks} * kBlock);
    ASSERT_TRUE(arena.Allocate(1, &a, false));
    ASSERT_TRUE(arena.Allocate(1, &b, true));
  }
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

TEST(BundleArena, ProcessArenaUsesTheConfiguredSize) {
  const uint64_t saved = GetBundleArenaSize();
  EXPECT_EQ(saved, BundleArena::kDefaultTotalSize);
  DestroyBundleArena();
  SetBundleArenaSize(8 * kBlock);
  EXPECT_EQ(GetBundleArena().GetTotalSize(), 8u * kBlock);
  EXPECT_EQ(&GetBundleArena(), &GetBundleArena());
  uint8_t* owner = nullptr;
  ASSERT_TRUE(GetBundleArena().Allocate(1, &owner, false));
  DestroyBundleArena();
  EXPECT_EQ(owner, nullptr);
  SetBundleArenaSize(saved);
}

}  // namespace
