#include "platform/HeadlessWindow.h"

#include "platform/VirtualKeys.h"

namespace platform {

HeadlessWindow::HeadlessWindow(const WindowDesc& desc)
    : title_(desc.title), style_(desc.style) {
  state_.client = DisplayRect{desc.x, desc.y, desc.x + desc.width, desc.y + desc.height};
  modes_ = {
      DisplayMode{1280, 720, 60, 1},
      DisplayMode{1920, 1080, 60, 1},
  };
  scripted_.push_back(MakeSimpleEvent(WM_SETFOCUS));
}

bool HeadlessWindow::PollEvent(WindowEvent& out) {
  std::deque<WindowEvent>& queue = !posted_.empty() ? posted_ : scripted_;
  if (queue.empty()) return false;
  out = queue.front();
  queue.pop_front();
  Apply(out);
  return true;
}

void HeadlessWindow::PostEvent(const WindowEvent& event) {
  posted_.push_back(event);
}

void HeadlessWindow::Apply(const WindowEvent& event) {
  state_.Apply(event);
  if (event.message == WM_DISPLAYCHANGE) {
    monitor_.right = monitor_.left + LowWordSigned(event.lParam);
    monitor_.bottom = monitor_.top + HighWordSigned(event.lParam);
  }
}

void HeadlessWindow::Minimise() {
  ++minimiseCount_;
  if (!state_.minimised) posted_.push_back(MakeSizeEvent(SIZE_MINIMIZED, 0, 0));
}

void HeadlessWindow::SetBounds(int x, int y, int width, int height) {
  state_.client = DisplayRect{x, y, x + width, y + height};
}

void HeadlessWindow::SetStyle(WindowStyle style) {
  style_ = style;
}

void HeadlessWindow::GetCursorPos(int& x, int& y) const {
  x = state_.cursorX;
  y = state_.cursorY;
}

void HeadlessWindow::SetCursorPos(int x, int y) {
  ++setCursorCount_;
  state_.cursorX = scriptX_ = x;
  state_.cursorY = scriptY_ = y;
}

void HeadlessWindow::ShowCursor(bool visible) {
  ++showCursorCount_;
  cursorVisible_ = visible;
}

void HeadlessWindow::MoveCursor(int x, int y) {
  state_.cursorX = scriptX_ = x;
  state_.cursorY = scriptY_ = y;
}

std::uintptr_t HeadlessWindow::MouseKeyState() const {
  std::uintptr_t state = 0;
  if (scriptButtons_[0]) state |= MK_LBUTTON;
  if (scriptButtons_[1]) state |= MK_RBUTTON;
  if (scriptButtons_[2]) state |= MK_MBUTTON;
  if (scriptShift_) state |= MK_SHIFT;
  if (scriptControl_) state |= MK_CONTROL;
  return state;
}

void HeadlessWindow::PushEvent(const WindowEvent& event) {
  scripted_.push_back(event);
}

void HeadlessWindow::PushKey(int virtualKey, bool down, bool repeat) {
  if (virtualKey == VK_SHIFT || virtualKey == VK_LSHIFT || virtualKey == VK_RSHIFT) {
    scriptShift_ = down;
  } else if (virtualKey == VK_CONTROL || virtualKey == VK_LCONTROL || virtualKey == VK_RCONTROL) {
    scriptControl_ = down;
  }
  scripted_.push_back(MakeKeyEvent(down, virtualKey, repeat));
}

void HeadlessWindow::PushText(std::string_view utf8) {
  for (char16_t unit : DecodeTextInput(utf8)) scripted_.push_back(MakeCharEvent(unit));
}

void HeadlessWindow::PushMouseMove(int x, int y) {
  scriptX_ = x;
  scriptY_ = y;
  scripted_.push_back(MakeMouseMoveEvent(x, y, MouseKeyState()));
}

void HeadlessWindow::PushMouseButton(int button, bool down) {
  if (button < 0 || button > 2) return;
  scriptButtons_[button] = down;
  scripted_.push_back(MakeMouseButtonEvent(button, down, scriptX_, scriptY_, MouseKeyState()));
}

void HeadlessWindow::PushMouseWheel(int notches) {
  scripted_.push_back(MakeMouseWheelEvent(notches, state_.client.left + scriptX_,
                                          state_.client.top + scriptY_,
                                          MouseKeyState()));
}

void HeadlessWindow::PushFocus(bool gained) {
  scripted_.push_back(MakeSimpleEvent(gained ? WM_SETFOCUS : WM_KILLFOCUS));
}

void HeadlessWindow::PushSize(int width, int height) {
  scripted_.push_back(MakeSizeEvent(SIZE_RESTORED, width, height));
}

void HeadlessWindow::PushMove(int x, int y) {
  scripted_.push_back(MakeMoveEvent(x, y));
}

void HeadlessWindow::PushMinimise() {
  scripted_.push_back(MakeSizeEvent(SIZE_MINIMIZED, 0, 0));
}

void HeadlessWindow::PushRestore() {
  scripted_.push_back(MakeSizeEvent(SIZE_RESTORED, state_.client.Width(), state_.client.Height()));
}

void HeadlessWindow::PushClose() {
  scripted_.push_back(MakeSimpleEvent(WM_CLOSE));
}

void HeadlessWindow::PushQuit() {
  scripted_.push_back(MakeSimpleEvent(WM_QUIT));
}

void HeadlessWindow::PushDisplayChange(int width, int height) {
  scripted_.push_back(MakeDisplayChangeEvent(width, height));
}

void HeadlessWindow::PushMouseLeave() {
  scripted_.push_back(MakeSimpleEvent(WM_MOUSELEAVE));
}

}  // namespace platform
