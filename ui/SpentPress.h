#pragma once

// A menu's accept press that has done its work. The Enter, Space, pad A or START that
// opened a page must not act on that page as well, however long it is held and however
// often the keyboard repeats it: it stays spent until every accept input is up again.
// Main thread only.

class InputManager;

class SpentPress {
 public:
  void Spend() { spent_ = true; }
  // Once a frame, before the menu reads its input: a spent press ends once let go.
  void Update(const InputManager& input);
  bool IsSpent() const { return spent_; }

 private:
  bool spent_ = false;
};

// Enter or Space is down, or A or START on the active device.
bool IsAcceptHeld(const InputManager& input);
// Enter or Space.
bool IsAcceptKey(int key);
