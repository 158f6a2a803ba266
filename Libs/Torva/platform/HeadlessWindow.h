#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "platform/HeadlessGamePads.h"
#include "platform/InputScript.h"
#include "platform/TrackedWindowState.h"
#include "platform/Window.h"

namespace platform {

// A window that shows nothing: its messages are scripted by the caller, its state
// follows the messages as they are taken, and it records what the game asks of it.
// Deterministic, so every test of the engine's window handling runs on it.
//
// It starts at the position and size of its description, not minimised, on a 1920 x 1080
// monitor at the origin, and with one WM_SETFOCUS waiting, as a newly shown window gets.
class HeadlessWindow : public Window {
public:
  explicit HeadlessWindow(const WindowDesc& desc = {});

  WindowBackend GetBackend() const override { return WindowBackend::Headless; }
  bool PollEvent(WindowEvent& out) override;
  void PostEvent(const WindowEvent& event) override;

  DisplayRect GetClientRect() const override { return state_.client; }
  bool IsActive() const override { return state_.active; }
  bool IsMinimised() const override { return state_.minimised; }
  // Records the call and queues WM_SIZE with SIZE_MINIMIZED (state changes when it is taken).
  void Minimise() override;
  void SetBounds(int x, int y, int width, int height) override;
  void SetStyle(WindowStyle style) override;
  WindowStyle GetStyle() const override { return style_; }

  void GetCursorPos(int& x, int& y) const override;
  // Records the call and moves the cursor; no message follows.
  void SetCursorPos(int x, int y) override;
  void ShowCursor(bool visible) override;

  DisplayRect GetMonitorRect() const override { return monitor_; }
  std::vector<DisplayMode> GetDisplayModes() const override { return modes_; }

  GamePads& GetGamePads() override { return script_.GetPads(); }
  InputScript* GetInputScript() override { return &script_; }
  HeadlessGamePads& GetHeadlessPads() { return script_.GetPads(); }

  // The scripted source: messages a user and the window system would cause, taken
  // by PollEvent after any posted ones, in the order pushed.
  void PushEvent(const WindowEvent& event) { script_.PushEvent(event); }
  void PushKey(int virtualKey, bool down, bool repeat = false) { script_.PushKey(virtualKey, down, repeat); }
  // One WM_CHAR per UTF-16 unit of the UTF-8 text (invalid bytes become U+FFFD).
  void PushText(std::string_view utf8) { script_.PushText(utf8); }
  void PushMouseMove(int x, int y) { script_.PushMouseMove(x, y); }
  // button: 0 left, 1 right, 2 middle; at the cursor position of the script.
  void PushMouseButton(int button, bool down) { script_.PushMouseButton(button, down); }
  void PushMouseWheel(int notches);
  void PushFocus(bool gained);
  void PushSize(int width, int height);
  void PushMove(int x, int y);
  void PushMinimise();
  void PushRestore();
  void PushClose();
  void PushQuit();
  void PushDisplayChange(int width, int height);
  void PushMouseLeave();
  std::size_t GetPendingEventCount() const { return posted_.size() + script_.GetPendingCount(); }

  // Moves the cursor as the user would, without a message.
  void MoveCursor(int x, int y);
  void SetMonitorRect(const DisplayRect& rect) { monitor_ = rect; }
  void SetDisplayModes(std::vector<DisplayMode> modes) { modes_ = std::move(modes); }

  // What the game asked of the window.
  int GetMinimiseCount() const { return minimiseCount_; }
  int GetSetCursorCount() const { return setCursorCount_; }
  int GetShowCursorCount() const { return showCursorCount_; }
  bool IsCursorVisible() const { return cursorVisible_; }
  const std::string& GetTitle() const { return title_; }

private:
  void Apply(const WindowEvent& event);

  std::string title_;
  std::deque<WindowEvent> posted_;
  TrackedWindowState state_;
  DisplayRect monitor_{0, 0, 1920, 1080};
  std::vector<DisplayMode> modes_;
  WindowStyle style_ = WindowStyle::Windowed;
  bool cursorVisible_ = true;
  int minimiseCount_ = 0;
  int setCursorCount_ = 0;
  int showCursorCount_ = 0;
  // The scripted messages and the pads, which are the only ones this window has.
  InputScript script_{true};
};

}  // namespace platform
