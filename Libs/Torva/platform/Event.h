#pragma once

#include "platform/Waitable.h"

namespace platform {

// A signal that threads wait for. A manual-reset event stays set, releasing every
// waiter, until Reset; an auto-reset event releases one waiter and clears itself.
class Event : public Waitable {
public:
  Event(bool manualReset, bool initialState);

  void Set();
  void Reset();

private:
  bool TryConsumeLocked() override;
  bool IsSignalledLocked() const override { return signalled_; }

  const bool manualReset_;
  bool signalled_;
};

}  // namespace platform
