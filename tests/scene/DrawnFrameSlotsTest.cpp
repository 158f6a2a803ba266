#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "scene/DrawnFrameSlots.h"
#include "scene/TorvaSceneNode.h"

namespace {

// More than several pages' worth, so that slots come from fresh pages and from the free list.
constexpr int kManySlots = 5000;

TEST(DrawnFrameSlots, SlotsAreDistinctZeroedAndKeepTheirValuesAcrossPages) {
  std::vector<std::uint32_t> slots;
  std::set<std::uint32_t*> homes;
  for (int i = 0; i < kManySlots; ++i) {
    const std::uint32_t slot = DrawnFrameSlots::Acquire();
    EXPECT_EQ(DrawnFrameSlots::At(slot), 0u);
    DrawnFrameSlots::At(slot) = static_cast<std::uint32_t>(i) + 1;
    slots.push_back(slot);
    homes.insert(&DrawnFrameSlots::At(slot));
  }
  EXPECT_EQ(std::set<std::uint32_t>(slots.begin(), slots.end()).size(), slots.size());
  EXPECT_EQ(homes.size(), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(DrawnFrameSlots::At(slots[i]), static_cast<std::uint32_t>(i) + 1);

  // Every other slot back, then as many again: the ones released are handed out again,
  // zeroed, and the ones kept are left alone.
  std::set<std::uint32_t> released;
  for (std::size_t i = 0; i < slots.size(); i += 2) {
    released.insert(slots[i]);
    DrawnFrameSlots::Release(slots[i]);
  }
  std::vector<std::uint32_t> again;
  for (std::size_t i = 0; i < released.size(); ++i) {
    const std::uint32_t slot = DrawnFrameSlots::Acquire();
    EXPECT_EQ(DrawnFrameSlots::At(slot), 0u);
    EXPECT_EQ(released.count(slot), 1u);
    again.push_back(slot);
  }
  for (std::size_t i = 1; i < slots.size(); i += 2) EXPECT_EQ(DrawnFrameSlots::At(slots[i]), static_cast<std::uint32_t>(i) + 1);
  for (std::size_t i = 1; i < slots.size(); i += 2) DrawnFrameSlots::Release(slots[i]);
  for (const std::uint32_t slot : again) DrawnFrameSlots::Release(slot);
}

TEST(DrawnFrameSlots, ANodesStampStartsAtZeroAndIsNotStoredInTheNode) {
  auto node = std::make_unique<TorvaSceneNode>(TorvaSceneNode::kKindPlain);
  EXPECT_EQ(node->GetLastDrawnFrame(), 0u);
  // The renderer stamps every drawn node after its passes; the next frame's collection
  // reads the nodes on other threads. No byte of the node may change with the stamp.
  std::vector<unsigned char> before(sizeof(TorvaSceneNode));
  std::memcpy(before.data(), static_cast<const void*>(node.get()), before.size());
  node->SetLastDrawnFrame(0xA5A5A5A5u);
  EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(node.get()), before.size()), 0);
  EXPECT_EQ(node->GetLastDrawnFrame(), 0xA5A5A5A5u);

  // A node made after one is deleted starts afresh, though it may take the same slot.
  node.reset();
  auto next = std::make_unique<TorvaSceneNode>(TorvaSceneNode::kKindPlain);
  EXPECT_EQ(next->GetLastDrawnFrame(), 0u);
}

// Nodes are made and deleted on worker threads too.
TEST(DrawnFrameSlotsThreaded, ThreadsTakingAndReleasingSlotsNeverShareOne) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  constexpr int kPerRound = 200;
  std::vector<std::thread> threads;
  std::vector<int> faults(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &faults] {
      const std::uint32_t mark = 0x1000u * static_cast<std::uint32_t>(t + 1);
      std::vector<std::uint32_t> held;
      for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i) {
          const std::uint32_t slot = DrawnFrameSlots::Acquire();
          if (DrawnFrameSlots::At(slot) != 0) ++faults[static_cast<std::size_t>(t)];
          DrawnFrameSlots::At(slot) = mark + static_cast<std::uint32_t>(i);
          held.push_back(slot);
        }
        // Another thread writing to one of these slots would show here.
        for (std::size_t i = 0; i < held.size(); ++i) {
          if (DrawnFrameSlots::At(held[i]) != mark + static_cast<std::uint32_t>(i)) ++faults[static_cast<std::size_t>(t)];
        }
        for (const std::uint32_t slot : held) DrawnFrameSlots::Release(slot);
        held.clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
