#pragma once

#include <cstdint>

#include "platform/Waitable.h"

namespace platform {

// A counting semaphore: each wait takes one count, Release adds counts up to the maximum.
class Semaphore : public Waitable {
public:
  Semaphore(std::int32_t initialCount, std::int32_t maximumCount);

  // Adds count; refused (false, nothing changed) when count is not positive or the
  // total would pass the maximum.
  bool Release(std::int32_t count = 1);

private:
  bool TryConsumeLocked() override;
  bool IsSignalledLocked() const override { return count_ > 0; }

  std::int32_t count_;
  const std::int32_t maximum_;
};

}  // namespace platform
