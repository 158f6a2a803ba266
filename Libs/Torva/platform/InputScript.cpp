#include "platform/InputScript.h"

#include "platform/VirtualKeys.h"

namespace platform {

std::uintptr_t InputScript::MouseKeyState() const {
  std::uintptr_t state = 0;
  if (buttons_[0]) state |= MK_LBUTTON;
  if (buttons_[1]) state |= MK_RBUTTON;
  if (buttons_[2]) state |= MK_MBUTTON;
  if (shift_) state |= MK_SHIFT;
  if (control_) state |= MK_CONTROL;
  return state;
}

void InputScript::PushKey(int virtualKey, bool down, bool repeat) {
  if (virtualKey == VK_SHIFT || virtualKey == VK_LSHIFT || virtualKey == VK_RSHIFT) {
    shift_ = down;
  } else if (virtualKey == VK_CONTROL || virtualKey == VK_LCONTROL || virtualKey == VK_RCONTROL) {
    control_ = down;
  }
  events_.push_back(MakeKeyEvent(down, virtualKey, repeat));
}

void InputScript::PushText(std::string_view utf8) {
  for (char16_t unit : DecodeTextInput(utf8)) events_.push_back(MakeCharEvent(unit));
}

void InputScript::PushMouseMove(int x, int y) {
  x_ = x;
  y_ = y;
  events_.push_back(MakeMouseMoveEvent(x, y, MouseKeyState()));
}

void InputScript::PushMouseButton(int button, bool down) {
  if (button < 0 || button > 2) return;
  buttons_[button] = down;
  events_.push_back(MakeMouseButtonEvent(button, down, x_, y_, MouseKeyState()));
}

void InputScript::PushMouseWheel(int notches, const DisplayRect& client) {
  events_.push_back(MakeMouseWheelEvent(notches, client.left + x_, client.top + y_, MouseKeyState()));
}

void InputScript::MoveCursor(int x, int y) {
  x_ = x;
  y_ = y;
}

bool InputScript::Take(WindowEvent& out) {
  if (events_.empty()) return false;
  out = events_.front();
  events_.pop_front();
  return true;
}

}  // namespace platform
