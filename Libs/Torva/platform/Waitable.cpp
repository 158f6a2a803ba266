#include "platform/Waitable.h"

#include <atomic>
#include <cstdint>

#include "platform/Futex.h"

namespace platform {

// One blocked thread. Lives on that thread's stack for the duration of its wait; an
// object reaches it only through a link, and only while holding the object's lock.
class Waiter {
public:
  // No spinning first: on virtual machines a pause loop traps to the hypervisor, and
  // measured job throughput only dropped with it.
  void Sleep() {
    for (;;) {
      std::uint32_t seen = kIdle;
      if (state_.compare_exchange_strong(seen, kSleeping, std::memory_order_acquire)) seen = kSleeping;
      if (seen == kWoken) {
        state_.store(kIdle, std::memory_order_relaxed);
        return;
      }
      Futex::Wait(state_, kSleeping);
    }
  }

  void Wake() {
    if (state_.exchange(kWoken, std::memory_order_release) == kSleeping) Futex::Wake(state_, 1);
  }

private:
  static constexpr std::uint32_t kIdle = 0;
  static constexpr std::uint32_t kWoken = 1;
  static constexpr std::uint32_t kSleeping = 2;

  std::atomic<std::uint32_t> state_{kIdle};
};

Waitable::~Waitable() = default;

void Waitable::AppendLocked(Link& link) {
  link.prev = tail_;
  link.next = nullptr;
  if (tail_ != nullptr) {
    tail_->next = &link;
  } else {
    head_ = &link;
  }
  tail_ = &link;
  ++waiterCount_;
}

void Waitable::UnlinkLocked(Link& link) {
  if (link.prev != nullptr) {
    link.prev->next = link.next;
  } else {
    head_ = link.next;
  }
  if (link.next != nullptr) {
    link.next->prev = link.prev;
  } else {
    tail_ = link.prev;
  }
  link.prev = link.next = nullptr;
  --waiterCount_;
}

void Waitable::WakeLocked(std::size_t count) {
  if (count == kWakeAll) {
    for (Link* link = head_; link != nullptr; link = link->next) link->waiter->Wake();
    return;
  }
  // Wake from the front and move each woken waiter to the back, so that successive
  // wakes reach different threads rather than one already awake.
  for (std::size_t i = 0; i < count && i < waiterCount_; ++i) {
    Link* link = head_;
    if (link != tail_) {
      UnlinkLocked(*link);
      AppendLocked(*link);
    }
    link->waiter->Wake();
  }
}

int WaitForAny(Waitable* const* objects, int count) {
  for (int i = 0; i < count; ++i) {
    std::lock_guard<std::mutex> guard(objects[i]->lock_);
    if (objects[i]->TryConsumeLocked()) return i;
  }

  Waiter waiter;
  Waitable::Link links[2];
  for (int i = 0; i < count; ++i) {
    links[i].waiter = &waiter;
    std::lock_guard<std::mutex> guard(objects[i]->lock_);
    objects[i]->AppendLocked(links[i]);
  }

  int signalled = -1;
  while (signalled < 0) {
    for (int i = 0; i < count && signalled < 0; ++i) {
      std::lock_guard<std::mutex> guard(objects[i]->lock_);
      if (objects[i]->TryConsumeLocked()) signalled = i;
    }
    if (signalled < 0) waiter.Sleep();
  }

  for (int i = 0; i < count; ++i) {
    std::lock_guard<std::mutex> guard(objects[i]->lock_);
    objects[i]->UnlinkLocked(links[i]);
    // A wake meant for this object may have reached us while we took another signal
    // (or a second one reached us twice): hand it on so no signal sits unclaimed.
    if (objects[i]->IsSignalledLocked()) objects[i]->WakeLocked(1);
  }
  return signalled;
}

void Waitable::Wait() {
  Waitable* self = this;
  WaitForAny(&self, 1);
}

int WaitForEither(Waitable& first, Waitable& second) {
  Waitable* objects[2] = {&first, &second};
  return WaitForAny(objects, 2);
}

}  // namespace platform
