#pragma once

#include "platform/Display.h"
#include "platform/WindowEvent.h"

namespace platform {

// A window's place, size, focus, minimised state and cursor as its messages announce
// them, applied as each message is taken, so the state the engine reads never runs
// ahead of the messages it has seen.
struct TrackedWindowState {
  DisplayRect client;  // screen coordinates
  bool active = false;
  bool minimised = false;
  int cursorX = 0;  // client coordinates
  int cursorY = 0;

  void Apply(const WindowEvent& event);
};

}  // namespace platform
