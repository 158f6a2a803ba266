#include "scene/DeferredEvent.h"

namespace {

// Function-local, so a listener added from a static initialiser finds it built.
TorvaDelegate::Event1<DeferredDisplayChangedEvent*>& DisplayChangedEvent() {
  static TorvaDelegate::Event1<DeferredDisplayChangedEvent*> event;
  return event;
}

}  // namespace

void AddDisplayChangedListener(const DisplayChangedDelegate& delegate, bool atFront) {
  DisplayChangedEvent().Add(delegate, atFront);
}

void RemoveDisplayChangedListener(const DisplayChangedDelegate& delegate) { DisplayChangedEvent().Remove(delegate); }

void DispatchDisplayChanged(DeferredDisplayChangedEvent* event) { DisplayChangedEvent().Invoke(event); }

size_t GetDisplayChangedListenerCount() { return DisplayChangedEvent().GetCount(); }
