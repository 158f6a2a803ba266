#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "platform/InputScript.h"
#include "platform/SdlGamePads.h"
#include "platform/TrackedWindowState.h"
#include "platform/Window.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

// The window on SDL2: SDL's events become the engine's window messages, with Windows
// virtual-key codes, wheel steps of 120 and UTF-16 characters; controllers come through
// SdlGamePads. SDL_VIDEODRIVER=offscreen (or dummy) runs it with no display server. A test
// drives it as it drives the headless window, through its input script.
class SdlWindow : public Window {
public:
  // Null, with SDL's reason on stderr, when SDL or the window cannot start.
  static std::unique_ptr<SdlWindow> Open(const WindowDesc& desc);
  // Starts SDL's video and stops it again: true when it starts on a driver that shows
  // windows, false when it cannot start or settles for a display-less one.
  static bool CanShowWindows();
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  WindowBackend GetBackend() const override { return WindowBackend::Sdl; }
  bool PollEvent(WindowEvent& out) override;
  void PostEvent(const WindowEvent& event) override;

  DisplayRect GetClientRect() const override { return state_.client; }
  bool IsActive() const override { return state_.active; }
  bool IsMinimised() const override { return state_.minimised; }
  void Minimise() override;
  void SetBounds(int x, int y, int width, int height) override;
  void SetStyle(WindowStyle style) override;
  WindowStyle GetStyle() const override { return style_; }

  void GetCursorPos(int& x, int& y) const override;
  void SetCursorPos(int x, int y) override;
  void ShowCursor(bool visible) override;

  DisplayRect GetMonitorRect() const override;
  std::vector<DisplayMode> GetDisplayModes() const override;

  GamePads& GetGamePads() override;
  // Messages taken after SDL's own; pads read in place of the controllers once one is set.
  InputScript* GetInputScript() override { return &script_; }

  // For the graphics backend, which makes its context on this window.
  SDL_Window* GetSdlWindow() const { return window_; }
  std::uint32_t GetWindowId() const { return windowId_; }
  // True on SDL's display-less drivers ("offscreen", "dummy"): nothing is shown.
  bool IsDisplayLess() const;

private:
  SdlWindow() = default;
  void Translate(const SDL_Event& event);
  void TranslateWindowEvent(const SDL_Event& event);
  std::uintptr_t MouseKeyState(std::uint32_t sdlButtons) const;
  int DisplayIndex() const;

  SDL_Window* window_ = nullptr;
  std::uint32_t windowId_ = 0;
  std::deque<WindowEvent> posted_;
  std::deque<WindowEvent> translated_;
  TrackedWindowState state_;
  WindowStyle style_ = WindowStyle::Windowed;
  bool videoStarted_ = false;
  bool controllersStarted_ = false;
  SdlGamePads pads_;
  InputScript script_;
};

}  // namespace platform
