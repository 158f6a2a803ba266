#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/Display.h"
#include "platform/HeadlessGamePads.h"
#include "platform/WindowEvent.h"

namespace platform {

// Input a program feeds a window in place of a user: window messages in the order pushed,
// with the mouse and modifier state a user's would carry, and four fake pads. Each window
// takes the messages after its own and reads the pads in place of its devices once the script
// has set one; a program that never scripts sees only its devices.
class InputScript {
public:
  // A window with no devices of its own reads the scripted pads from the start.
  explicit InputScript(bool padsInUse = false) : padsInUse_(padsInUse) {}

  void PushEvent(const WindowEvent& event) { events_.push_back(event); }
  void PushKey(int virtualKey, bool down, bool repeat = false);
  // One WM_CHAR per UTF-16 unit of the UTF-8 text (invalid bytes become U+FFFD).
  void PushText(std::string_view utf8);
  void PushMouseMove(int x, int y);
  // button: 0 left, 1 right, 2 middle; at the cursor position of the script.
  void PushMouseButton(int button, bool down);
  // At the script's cursor in the screen coordinates of the client area.
  void PushMouseWheel(int notches, const DisplayRect& client);
  // Moves the script's cursor without a message (the window moved the cursor).
  void MoveCursor(int x, int y);

  // Takes the next scripted message; false when none is waiting.
  bool Take(WindowEvent& out);
  std::size_t GetPendingCount() const { return events_.size(); }

  // The scripted pads; asking for them to set one puts them in place of the window's own.
  HeadlessGamePads& GetPads() {
    padsInUse_ = true;
    return pads_;
  }
  bool ArePadsInUse() const { return padsInUse_; }

private:
  std::uintptr_t MouseKeyState() const;

  std::deque<WindowEvent> events_;
  // Where the script has put the mouse; its button and wheel messages are sent from there.
  int x_ = 0;
  int y_ = 0;
  // Held buttons and modifiers as the script pushed them, for the MK_* state words.
  bool buttons_[3] = {};
  bool shift_ = false;
  bool control_ = false;
  HeadlessGamePads pads_;
  bool padsInUse_;
};

}  // namespace platform
