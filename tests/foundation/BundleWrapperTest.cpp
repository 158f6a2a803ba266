#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/SmartRef.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleWrapper.h"

namespace {

constexpr uint32_t kWrapperBlock = BundleArena::kBlockSize;

class Counted : public SmartBase {
 public:
  explicit Counted(int& deletions) : deletions_(deletions) {}
  ~Counted() override { ++deletions_; }

 private:
  int& deletions_;
};

TEST(BundleSmartRef, CountsAndDeletesAtZero) {
  int deletions = 0;
  Counted* object = new Counted(deletions);
  EXPECT_EQ(object->GetRefCount(), 0);
  {
    SmartRef<Counted> first(object);
    EXPECT_EQ(object->GetRefCount(), 1);
    SmartRef<Counted> copy = first;
    SmartRef<SmartBase> base = first;
    EXPECT_EQ(object->GetRefCount(), 3);
    SmartRef<Counted> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(object->GetRefCount(), 3);
    SmartRef<Counted>& alias = moved;
    moved = alias;  // self-assignment keeps the object
    moved.Assign(moved.Get());
    EXPECT_EQ(object->GetRefCount(), 3);
    base.Release();
    moved = nullptr;
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(deletions, 0);
  }
  EXPECT_EQ(deletions, 1);

  // Assign drops the old object and references the new one.
  int otherDeletions = 0;
  SmartRef<Counted> ref(new Counted(deletions));
  ref.Assign(new Counted(otherDeletions));
  EXPECT_EQ(deletions, 2);
  EXPECT_EQ(ref->GetRefCount(), 1);
  SmartRef<Counted> second(new Counted(deletions));
  ref = std::move(second);
  EXPECT_EQ(otherDeletions, 1);
  ref.Release();
  EXPECT_EQ(deletions, 3);
}

// References copied and dropped on several threads delete the object once, after
// the last one goes.
TEST(BundleSmartRefThreaded, LastReleaseOnAnyThreadDeletesOnce) {
  int deletions = 0;
  SmartRef<Counted> shared(new Counted(deletions));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([held = shared] {
      for (int i = 0; i < 20000; ++i) {
        SmartRef<Counted> copy = held;
        SmartRef<Counted> other;
        other.Assign(copy.Get());
      }
    });
  }
  shared.Release();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(deletions, 1);
}

class BundleWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DestroyBundleArena();
    SetBundleArenaSize(16 * kWrapperBlock);
  }
  void TearDown() override {
    DestroyBundleArena();
    SetBundleArenaSize(BundleArena::kDefaultTotalSize);
  }
};

TEST_F(BundleWrapperTest, TakesArenaMemoryAndGivesItBackWithTheLastReference) {
  BundleArena& arena = GetBundleArena();
  SmartRef<BundleWrapper> low(new BundleWrapper(3 * kWrapperBlock, 0));
  SmartRef<BundleWrapper> high(new BundleWrapper(kWrapperBlock + 1, BundleWrapper::kFlagHighEnd));
  SmartRef<BundleWrapper> target(new BundleWrapper(100, BundleWrapper::kFlagInflationTarget));
  ASSERT_NE(low->GetData(), nullptr);
  ASSERT_NE(high->GetData(), nullptr);
  EXPECT_EQ(arena.GetBlockIndex(low->GetData()), 0);
  EXPECT_EQ(arena.GetBlockIndex(high->GetData()), 14);
  EXPECT_EQ(arena.GetBlockIndex(target->GetData()), 3);  // bit 0 changes nothing
  EXPECT_EQ(high->GetSize(), kWrapperBlock + 1);
  EXPECT_EQ(high->GetFlags(), BundleWrapper::kFlagHighEnd);
  EXPECT_EQ(arena.GetLargestFreeRun(), 10u);

  SmartRef<BundleWrapper> lent = low;
  low.Release();
  EXPECT_EQ(arena.GetLargestFreeRun(), 10u);  // still lent
  lent.Release();
  high.Release();
  target.Release();
  EXPECT_EQ(arena.GetLargestFreeRun(), 16u);
}

TEST_F(BundleWrapperTest, NoMemoryWhenTheArenaCannotHoldIt) {
  SmartRef<BundleWrapper> whole(new BundleWrapper(16 * kWrapperBlock, 0));
  ASSERT_NE(whole->GetData(), nullptr);
  SmartRef<BundleWrapper> full(new BundleWrapper(1, 0));
  SmartRef<BundleWrapper> empty(new BundleWrapper(0, 0));
  EXPECT_EQ(full->GetData(), nullptr);
  EXPECT_EQ(empty->GetData(), nullptr);
  full.Release();  // deleting a wrapper without memory frees nothing
  empty.Release();
  EXPECT_EQ(GetBundleArena().GetLargestFreeRun(), 0u);
  whole.Release();
  EXPECT_EQ(GetBundleArena().GetLargestFreeRun(), 16u);
}

TEST_F(BundleWrapperTest, OutlivingTheArenaIsSafe) {
  SmartRef<BundleWrapper> bundle(new BundleWrapper(kWrapperBlock, 0));
  ASSERT_NE(bundle->GetData(), nullptr);
  DestroyBundleArena();
  EXPECT_EQ(bundle->GetData(), nullptr);
  bundle.Release();
  // A new arena starts whole.
  SmartRef<BundleWrapper> next(new BundleWrapper(16 * kWrapperBlock, 0));
  EXPECT_NE(next->GetData(), nullptr);
}

}  // namespace
