#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/GamePad.h"
#include "platform/WindowEvent.h"

namespace platform {

class InputScript;

enum class WindowStyle {
  Windowed,    // an overlapped window with a frame
  FullScreen,  // exclusive full screen
  Borderless,  // a frameless window; the caller sizes it to the monitor
};

struct WindowDesc {
  std::string title = "Torva";
  int x = 0;
  int y = 0;
  int width = 1920;  // client area
  int height = 1080;
  WindowStyle style = WindowStyle::Windowed;
  bool openGL = false;  // the window takes an OpenGL 4.5 core context (the GL graphics device)
};

enum class WindowBackend {
  Headless,  // scripted events, fake pads; nothing is shown
  Sdl,       // a real window, keyboard, mouse and game controllers
};

// The game window with its message queue, cursor, monitor and the four game pads.
// Every call is made on the main thread.
class Window {
public:
  virtual ~Window() = default;

  virtual WindowBackend GetBackend() const = 0;

  // Takes the next waiting message: those posted with PostEvent first, in order, then
  // those of the window system. False when none is waiting.
  virtual bool PollEvent(WindowEvent& out) = 0;
  // Queues a message for this window's own pump (PostMessage, PostQuitMessage).
  virtual void PostEvent(const WindowEvent& event) = 0;

  // The client area in screen coordinates. Position, size, focus and minimised state
  // follow the messages already taken by PollEvent, so the engine never sees a state
  // ahead of the messages that announce it.
  virtual DisplayRect GetClientRect() const = 0;
  virtual bool IsActive() const = 0;  // has the keyboard focus
  virtual bool IsMinimised() const = 0;
  virtual void Minimise() = 0;
  // Moves and sizes the client area (screen coordinates).
  virtual void SetBounds(int x, int y, int width, int height) = 0;
  virtual void SetStyle(WindowStyle style) = 0;
  virtual WindowStyle GetStyle() const = 0;

  // The cursor in client coordinates.
  virtual void GetCursorPos(int& x, int& y) const = 0;
  virtual void SetCursorPos(int x, int y) = 0;
  virtual void ShowCursor(bool visible) = 0;

  // The monitor that holds the window (the primary one when it is on none), and its modes
  // without duplicates, sorted by width, height and refresh rate.
  virtual DisplayRect GetMonitorRect() const = 0;
  virtual std::vector<DisplayMode> GetDisplayModes() const = 0;

  virtual GamePads& GetGamePads() = 0;
  // Input fed in by a program rather than a user (InputScript); null where none can be.
  virtual InputScript* GetInputScript() { return nullptr; }
};

// Whether SDL's video starts on a driver that shows windows: false when the display named in
// the environment does not answer and SDL would settle for "offscreen" or "dummy".
using DisplayProbe = bool (*)();
bool ProbeSdlDisplay();

// The one choice of backend. SDL when SDL_VIDEODRIVER names a driver (such as "offscreen"), or
// when DISPLAY or WAYLAND_DISPLAY names a display and the probe reaches it; headless when
// headless is asked for or there is no display to show a window on (said on stderr when one is
// named but does not answer).
WindowBackend ChooseWindowBackend(bool headlessRequested, DisplayProbe probe = &ProbeSdlDisplay);

// Opens a window of the given backend; null when it cannot be opened.
std::unique_ptr<Window> OpenWindow(const WindowDesc& desc, WindowBackend backend);

// The chosen backend, falling back to headless when the SDL window cannot be opened.
std::unique_ptr<Window> OpenPreferredWindow(const WindowDesc& desc, bool headlessRequested);

}  // namespace platform
