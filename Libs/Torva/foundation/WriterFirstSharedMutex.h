#pragma once

// A shared mutex that lets no new reader in while a writer waits. Threads that take it
// shared back to back (workers choosing lights slice after slice) then cannot keep a writer
// (the main thread moving a light) out for good, as they can a reader-first lock on a
// machine with fewer cores than threads. Not recursive, shared or exclusive.
// Meets the shared-mutex requirements: std::shared_lock, std::unique_lock and
// std::lock_guard take it.

#include <condition_variable>
#include <mutex>

class WriterFirstSharedMutex {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    ++writersWaiting_;
    changed_.wait(guard, [this] { return !writing_ && readers_ == 0; });
    --writersWaiting_;
    writing_ = true;
  }
  bool try_lock() {
    const std::lock_guard guard(mutex_);
    if (writing_ || readers_ != 0) return false;
    writing_ = true;
    return true;
  }
  void unlock() {
    {
      const std::lock_guard guard(mutex_);
      writing_ = false;
    }
    changed_.notify_all();
  }

  void lock_shared() {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] { return !writing_ && writersWaiting_ == 0; });
    ++readers_;
  }
  bool try_lock_shared() {
    const std::lock_guard guard(mutex_);
    if (writing_ || writersWaiting_ != 0) return false;
    ++readers_;
    return true;
  }
  void unlock_shared() {
    bool last = false;
    {
      const std::lock_guard guard(mutex_);
      last = --readers_ == 0;
    }
    if (last) changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int readers_ = 0;
  int writersWaiting_ = 0;
  bool writing_ = false;
};
