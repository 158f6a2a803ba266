/*
 * Checks the reference counting that keeps pooled collision hits in use, first on a bare counter
 * and then through the pool. A handle raises its record's count while it holds it and lowers it on
 * letting go; the pool hands out only records whose count is back at zero. The search for one
 * starts at a cursor, wraps to the start, and grows the pool by sixteen when all are held. Most
 * pool tests build their own pool, so positions and sizes can be checked exactly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "world/collision/CollisionHit.h"
#include "world/collision/CollisionHitPool.h"
#include "world/collision/RefHandle.h"

namespace {

// The handle tests need no more of a record than this count. The records live on the stack, so a
// handle must not delete one when its count reaches zero.
struct Counted {
  std::atomic<int32_t> count{0};
};

int32_t CountOf(const Counted& record) { return record.count.load(); }

TEST(RefHandle, CopyAddsMoveStealsDestructionDrops) {
  Counted record;
  {
    RefHandle<Counted> first(&record);
    EXPECT_EQ(CountOf(record), 1);
    RefHandle<Counted> copy(first);
    EXPECT_EQ(CountOf(record), 2);
    // The reference changes owner, so the count stays at 2 and the source must read as unset
    // afterwards.
    RefHandle<Counted> moved(std::move(copy));
    EXPECT_EQ(CountOf(record), 2);
    EXPECT_FALSE(copy.IsSet());
    EXPECT_EQ(moved.Get(), &record);

    RefHandle<Counted> assigned;
    assigned = moved;
    EXPECT_EQ(CountOf(record), 3);
    assigned = std::move(moved);  // drops the reference assigned held, takes moved's
    EXPECT_EQ(CountOf(record), 2);
    EXPECT_FALSE(moved.IsSet());
  }
  EXPECT_EQ(CountOf(record), 0);
}

TEST(RefHandle, ReleaseForgetsTheRecordSoNothingDropsTwice) {
  Counted record;
  Counted other;
  // Holds one reference throughout, so a second drop by the other handle would show as 0 instead
  // of 1.
  RefHandle<Counted> keeper(&record);
  {
    RefHandle<Counted> handle(&record);
    EXPECT_EQ(CountOf(record), 2);
    handle.Release();
    EXPECT_FALSE(handle.IsSet());
    EXPECT_EQ(CountOf(record), 1);
    handle.Release();
    EXPECT_EQ(CountOf(record), 1);
  }  // destruction of the released handle drops nothing either
  EXPECT_EQ(CountOf(record), 1);

  // Assign releases the old record and shares the new one; null on either side is fine.
  RefHandle<Counted> target(&other);
  target.Assign(keeper);
  EXPECT_EQ(CountOf(other), 0);
  EXPECT_EQ(CountOf(record), 2);
  // Self-assignment must leave the count as it was, with the handle still set.
  target.Assign(target);
  EXPECT_EQ(CountOf(record), 2);
  target.Assign(RefHandle<Counted>());
  EXPECT_FALSE(target.IsSet());
  EXPECT_EQ(CountOf(record), 1);
  RefHandle<Counted> empty;
  empty.Release();
  empty = RefHandle<Counted>(nullptr);
  EXPECT_FALSE(empty.IsSet());
}

TEST(CollisionHitPool, GrowsBySixteenAndHandsOutTheNextRecord) {
  CollisionHitPool pool;
  std::vector<RefHandle<CollisionHit>> held;
  for (int i = 0; i < 16; ++i) {
    held.push_back(pool.Acquire());
    EXPECT_EQ(held.back().Get(), &pool.At(i));
  }
  EXPECT_EQ(pool.Size(), 16u);
  // All sixteen records are held, so this one can only come from a new block.
  RefHandle<CollisionHit> seventeenth = pool.Acquire();
  EXPECT_EQ(seventeenth.Get(), &pool.At(16));
  EXPECT_EQ(pool.Size(), 32u);
  // Records do not move when the pool grows.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(held[i].Get(), &pool.At(i));
  }
}

TEST(CollisionHitPool, SearchStartsAtTheCursorThenWraps) {
  CollisionHitPool pool;
  std::vector<RefHandle<CollisionHit>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(pool.Acquire());
  }
  // Frees records 0 to 2 but leaves the cursor at 3, so the next search passes them over and takes
  // record 3.
  held.clear();
  EXPECT_EQ(pool.Cursor(), 3u);
  RefHandle<CollisionHit> next = pool.Acquire();
  EXPECT_EQ(next.Get(), &pool.At(3));

  // Hold the rest of the block, free one record behind the cursor: it is found by wrapping.
  for (int i = 4; i < 16; ++i) {
    held.push_back(pool.Acquire());
  }
  EXPECT_EQ(pool.Cursor(), 16u);
  // Records 0 to 2 are free since the clear, so wrapping from 16 finds record 0 and the pool need
  // not grow.
  RefHandle<CollisionHit> wrapped = pool.Acquire();
  EXPECT_EQ(wrapped.Get(), &pool.At(0));
  EXPECT_EQ(pool.Size(), 16u);
}

TEST(CollisionHitPool, ReuseResetsEverythingButTheRotation) {
  CollisionHitPool pool;
  std::vector<RefHandle<CollisionHit>> held;
  for (int i = 0; i < 16; ++i) {
    held.push_back(pool.Acquire());
  }
  CollisionHit* record = held[15].Get();
  // Serves only as a non-null address to compare; the test never reads through it.
  auto* someNode = reinterpret_cast<TorvaSceneNode*>(&held);
  // Each field but the rotation gets a value unlike its reset one, so a forgotten reset shows up
  // below.
  record->flags = 0x400;
  record->fraction = 0.25f;
  record->node = someNode;
  record->plane = Vector4(0, 1, 0, -2);
  record->bone = 7;
  record->moving = true;
  record->displacement = Vector3(1, 2, 3);
  record->rotation = Quaternion(0, 1, 0, 0);
  EXPECT_TRUE(record->IsHit());

  // Another user shares the hit: the record stays in use until both let go.
  RefHandle<CollisionHit> shared = CopyHitHandle(held[15]);
  EXPECT_EQ(record->count.load(), 2);
  held[15].Release();
  EXPECT_EQ(record->count.load(), 1);
  shared.Release();
  EXPECT_EQ(record->count.load(), 0);

  // The cursor is at the end, records 0-14 are held: the search wraps to the freed one.
  RefHandle<CollisionHit> again = pool.Acquire();
  ASSERT_EQ(again.Get(), record);
  EXPECT_EQ(pool.Size(), 16u);
  EXPECT_EQ(record->count.load(), 1);
  EXPECT_EQ(record->flags, 0u);
  EXPECT_EQ(record->fraction, 1.0f);
  EXPECT_EQ(record->node, nullptr);
  EXPECT_EQ(record->plane, Vector4());
  EXPECT_EQ(record->bone, 0);
  EXPECT_FALSE(record->moving);
  EXPECT_EQ(record->displacement, Vector3());
  // A reused record still carries the rotation of an earlier hit, so set it before relying on it.
  EXPECT_EQ(record->rotation, Quaternion(0, 1, 0, 0));
  EXPECT_FALSE(record->IsHit());
}

TEST(CollisionHit, NodeAndEmptyHits) {
  int anchor = 0;
  auto* someNode = reinterpret_cast<TorvaSceneNode*>(&anchor);
  // No hit is still a real record with fraction 1, not an unset handle.
  RefHandle<CollisionHit> empty = MakeEmptyHit();
  ASSERT_TRUE(empty.IsSet());
  EXPECT_EQ(empty->count.load(), 1);
  EXPECT_EQ(empty->fraction, 1.0f);
  EXPECT_FALSE(empty->IsHit());

  RefHandle<CollisionHit> nodeHit = MakeNodeHit(someNode, 0.375f);
  EXPECT_EQ(nodeHit->node, someNode);
  EXPECT_EQ(nodeHit->fraction, 0.375f);
  EXPECT_EQ(nodeHit->flags, 0u);
  EXPECT_EQ(nodeHit->bone, 0);
  // The flags are 0 here, so the node alone makes this a hit.
  EXPECT_TRUE(nodeHit->IsHit());
  EXPECT_NE(nodeHit.Get(), empty.Get());
}

TEST(CollisionHitPoolThreaded, AcquireOffTheOwnerThreadIsCaughtInDebugBuilds) {
  // This style runs the death test in a freshly started process, which is safer once threads are
  // involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With NDEBUG defined, the statement simply runs and no death is expected. The join keeps the
  // pool alive until the worker is done with it.
  EXPECT_DEBUG_DEATH(
      {
        CollisionHitPool pool;
        pool.Acquire();
        std::thread worker([&pool] { pool.Acquire(); });
        worker.join();
      },
      "main thread");
}

}  // namespace
