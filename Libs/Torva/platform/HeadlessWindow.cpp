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
  script_.PushEvent(MakeSimpleEvent(WM_SETFOCUS));
}

bool HeadlessWindow::PollEvent(WindowEvent& out) {
  if (!posted_.empty()) {
    out = posted_.front();
    posted_.pop_front();
  } else if (!script_.Take(out)) {
    return false;
  }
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
  state_.cursorX = x;
  state_.cursorY = y;
  script_.MoveCursor(x, y);
}

void HeadlessWindow::ShowCursor(bool visible) {
  ++showCursorCount_;
  cursorVisible_ = visible;
}

void HeadlessWindow::MoveCursor(int x, int y) {
  state_.cursorX = x;
  state_.cursorY = y;
  script_.MoveCursor(x, y);
}

void HeadlessWindow::PushMouseWheel(int notches) {
  script_.PushMouseWheel(notches, state_.client);
}

void HeadlessWindow::PushFocus(bool gained) {
  script_.PushEvent(MakeSimpleEvent(gained ? WM_SETFOCUS : WM_KILLFOCUS));
}

void HeadlessWindow::PushSize(int width, int height) {
  script_.PushEvent(MakeSizeEvent(SIZE_RESTORED, width, height));
}

void HeadlessWindow::PushMove(int x, int y) {
  script_.PushEvent(MakeMoveEvent(x, y));
}

void HeadlessWindow::PushMinimise() {
  script_.PushEvent(MakeSizeEvent(SIZE_MINIMIZED, 0, 0));
}

void HeadlessWindow::PushRestore() {
  script_.PushEvent(MakeSizeEvent(SIZE_RESTORED, state_.client.Width(), state_.client.Height()));
}

void HeadlessWindow::PushClose() {
  script_.PushEvent(MakeSimpleEvent(WM_CLOSE));
}

void HeadlessWindow::PushQuit() {
  script_.PushEvent(MakeSimpleEvent(WM_QUIT));
}

void HeadlessWindow::PushDisplayChange(int width, int height) {
  script_.PushEvent(MakeDisplayChangeEvent(width, height));
}

void HeadlessWindow::PushMouseLeave() {
  script_.PushEvent(MakeSimpleEvent(WM_MOUSELEAVE));
}

}  // namespace platform
