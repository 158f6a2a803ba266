/*
 * Hands out collision hits by scanning for a zero count from the cursor round, and grows the pool
 * when none is found. No call gives a record back: dropping its last handle frees it for a later
 * scan.
 */
#include "world/collision/CollisionHitPool.h"

#include <cassert>
#include <cstdio>

namespace {

#ifndef NDEBUG
// Queries release their hits within the frame; a pool this large means handles leak.
constexpr size_t kLeakWarningSize = 4096;
#endif

}  // namespace

CollisionHitPool& CollisionHitPool::Global() {
  static CollisionHitPool& pool = *new CollisionHitPool;
  return pool;
}

RefHandle<CollisionHit> CollisionHitPool::Acquire() {
  CheckOwnerThread();
  size_t index = FindFree();
  // The size means nothing was free, and it is also the index of the first record added: 32 busy
  // records give index 32.
  if (index == records_.size()) {
    for (size_t i = 0; i < kGrowStep; ++i) {
      records_.emplace_back();
    }
#ifndef NDEBUG
    // Warns at 4096 records, then only at each doubling, such as 8192.
    if (records_.size() >= kLeakWarningSize && records_.size() >= 2 * warnedSize_) {
      warnedSize_ = records_.size();
      std::fprintf(stderr, "CollisionHitPool: %zu records in use or leaked\n", records_.size());
    }
#endif
  }
  cursor_ = index + 1;
  RefHandle<CollisionHit> handle;
  records_[index].Reset(handle);
  return handle;
}

size_t CollisionHitPool::FindFree() const {
  const size_t size = records_.size();
  for (size_t i = cursor_; i < size; ++i) {
    if (records_[i].count.load(std::memory_order_acquire) == 0) {
      return i;
    }
  }
  for (size_t i = 0; i < cursor_ && i < size; ++i) {
    if (records_[i].count.load(std::memory_order_acquire) == 0) {
      return i;
    }
  }
  return size;
}

void CollisionHitPool::CheckOwnerThread() {
#ifndef NDEBUG
  const std::thread::id self = std::this_thread::get_id();
  // The first Acquire claims the pool for its thread.
  if (owner_ == std::thread::id()) {
    owner_ = self;
  }
  assert(owner_ == self && "collision hits are acquired on the main thread only");
#endif
}
