#pragma once

#include <cstddef>
#include <mutex>

namespace platform {

class Waiter;

// Base of the objects a thread can block on (events, semaphores). A wait may span
// several objects at once (WaitForEither); each object keeps the list of threads
// waiting on it and wakes them when it becomes signalled.
class Waitable {
public:
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;
  virtual ~Waitable();

  // Blocks until the object is signalled and takes the signal (a semaphore count,
  // an auto-reset event's state).
  void Wait();

protected:
  Waitable() = default;

  static constexpr std::size_t kWakeAll = static_cast<std::size_t>(-1);

  // The three below run with lock_ held.
  virtual bool TryConsumeLocked() = 0;
  virtual bool IsSignalledLocked() const = 0;
  void WakeLocked(std::size_t count);

  std::mutex lock_;

private:
  struct Link {
    Waiter* waiter = nullptr;
    Link* prev = nullptr;
    Link* next = nullptr;
  };

  void AppendLocked(Link& link);
  void UnlinkLocked(Link& link);

  friend int WaitForAny(Waitable* const* objects, int count);

  Link* head_ = nullptr;
  Link* tail_ = nullptr;
  std::size_t waiterCount_ = 0;
};

// Waits until either object is signalled and takes its signal; returns 0 for the
// first, 1 for the second. When both are signalled the first wins.
int WaitForEither(Waitable& first, Waitable& second);

}  // namespace platform
