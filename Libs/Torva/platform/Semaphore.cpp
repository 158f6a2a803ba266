#include "platform/Semaphore.h"

#include <algorithm>

namespace platform {

Semaphore::Semaphore(std::int32_t initialCount, std::int32_t maximumCount)
    : count_(0), maximum_(std::max<std::int32_t>(maximumCount, 1)) {
  count_ = std::clamp<std::int32_t>(initialCount, 0, maximum_);
}

bool Semaphore::Release(std::int32_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  if (count <= 0 || count > maximum_ - count_) return false;
  count_ += count;
  WakeLocked(static_cast<std::size_t>(count));
  return true;
}

bool Semaphore::TryConsumeLocked() {
  if (count_ <= 0) return false;
  --count_;
  return true;
}

}  // namespace platform
