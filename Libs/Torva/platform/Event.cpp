/*
 * Keeps a signalled flag under the inherited lock; setting an auto-reset event wakes one waiter,
 * and the first successful consume clears the flag again.
 */
#include "platform/Event.h"

namespace platform {

Event::Event(bool manualReset, bool initialState)
    : manualReset_(manualReset), signalled_(initialState) {}

void Event::Set() {
  std::lock_guard<std::mutex> guard(lock_);
  signalled_ = true;
  WakeLocked(manualReset_ ? kWakeAll : 1);
}

void Event::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  signalled_ = false;
}

bool Event::TryConsumeLocked() {
  if (!signalled_) return false;
  if (!manualReset_) signalled_ = false;
  return true;
}

}  // namespace platform
