#pragma once

#include <cstddef>
#include <deque>
#include <thread>

#include "world/collision/CollisionHit.h"

// Recycles CollisionHit records: a record whose count is zero is free. Records never move
// (a deque) and are never freed while the pool lives. The pool has no lock: it belongs to
// one thread, the main thread for the global pool, and debug builds check that.
class CollisionHitPool {
 public:
  static constexpr size_t kGrowStep = 16;

  CollisionHitPool() = default;
  CollisionHitPool(const CollisionHitPool&) = delete;
  CollisionHitPool& operator=(const CollisionHitPool&) = delete;

  // The pool every collision query draws from. It is never destroyed, so handles held by
  // static objects stay valid at exit.
  static CollisionHitPool& Global();

  // A reset record with one reference: the first free one from the cursor to the end,
  // then from the start to the cursor, else the first of kGrowStep new records.
  RefHandle<CollisionHit> Acquire();

  size_t Size() const { return records_.size(); }
  // The index after the record handed out last.
  size_t Cursor() const { return cursor_; }
  const CollisionHit& At(size_t index) const { return records_[index]; }

 private:
  size_t FindFree() const;
  void CheckOwnerThread();

  std::deque<CollisionHit> records_;
  size_t cursor_ = 0;
  // Debug checks only; kept in every build so the layout never depends on NDEBUG.
  [[maybe_unused]] std::thread::id owner_;
  [[maybe_unused]] size_t warnedSize_ = 0;
};
