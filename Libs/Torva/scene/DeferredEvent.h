#pragma once

// Window results handed to listeners during the frame's message pump rather than
// inside the window procedure. The engine core's queue owns each event from the moment
// it is queued and deletes it after its dispatch.

#include <cstddef>
#include <cstdint>

#include "scene/TorvaDelegate.h"

namespace Torva {

enum DeferredEventKind : int32_t {
  kDeferredKeyboard = 6,
  kDeferredMouse = 7,
  kDeferredDisplayChanged = 13,
  kDeferredWmMsgProc = 14,
};

class DeferredEvent {
 public:
  explicit DeferredEvent(int32_t kind) : kind(kind) {}
  virtual ~DeferredEvent() = default;
  DeferredEvent(const DeferredEvent&) = delete;
  DeferredEvent& operator=(const DeferredEvent&) = delete;

  int32_t kind = 0;
};

class DeferredKeyboardEvent : public DeferredEvent {
 public:
  static constexpr int32_t kPress = 1;
  static constexpr int32_t kRelease = 2;

  DeferredKeyboardEvent(int32_t key, int32_t action) : DeferredEvent(kDeferredKeyboard), key(key), action(action) {}

  int32_t key = 0;     // a virtual-key code (controls and releases) or a typed character
  int32_t action = 0;  // kPress or kRelease
};

// Nothing makes one yet; listeners may still bind.
class DeferredMouseEvent : public DeferredEvent {
 public:
  DeferredMouseEvent() : DeferredEvent(kDeferredMouse) {}
};

// Nothing makes one yet; listeners may still bind.
class DeferredWmMsgProcEvent : public DeferredEvent {
 public:
  DeferredWmMsgProcEvent() : DeferredEvent(kDeferredWmMsgProc) {}
};

}  // namespace Torva

// Queued by the renderer after a display-mode change or a resize.
class DeferredDisplayChangedEvent : public Torva::DeferredEvent {
 public:
  DeferredDisplayChangedEvent() : Torva::DeferredEvent(Torva::kDeferredDisplayChanged) {}
};

using DisplayChangedDelegate = TorvaDelegate::Delegate1<DeferredDisplayChangedEvent*>;

// The process-wide display-change event: empty at start-up, alive for the whole process.
void AddDisplayChangedListener(const DisplayChangedDelegate& delegate, bool atFront);
void RemoveDisplayChangedListener(const DisplayChangedDelegate& delegate);
// Calls every listener, in list order, with the event.
void DispatchDisplayChanged(DeferredDisplayChangedEvent* event);
size_t GetDisplayChangedListenerCount();
