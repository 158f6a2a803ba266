#include "platform/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "platform/SdlKeyMap.h"
#include "platform/StopSignals.h"

namespace platform {

namespace {

bool IsForWindow(std::uint32_t eventWindowId, std::uint32_t windowId) {
  // Events pushed without a window belong to the only window there is.
  return eventWindowId == 0 || eventWindowId == windowId;
}

// SDL's button numbers to the engine's mouse index (0 left, 1 right, 2 middle); -1 others.
int MouseIndex(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

bool IsDisplayLessDriver(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowDesc& desc) {
  // The engine minimises a full-screen window itself when it loses the focus, and pads
  // keep reading while another window has it, as they do on Windows.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  KeepStopSignalsFromSdl();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video could not start: %s\n", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlWindow> window(new SdlWindow());
  window->videoStarted_ = true;
  // Without controller support the window still works; the pads then read as unplugged.
  window->controllersStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (desc.style == WindowStyle::FullScreen) flags |= SDL_WINDOW_FULLSCREEN;
  if (desc.style == WindowStyle::Borderless) flags |= SDL_WINDOW_BORDERLESS;
  if (desc.openGL) {
    // The graphics device draws into its own framebuffers and blits the frame to the window,
    // so the window's surface needs no depth or stencil.
    flags |= SDL_WINDOW_OPENGL;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  }
  window->window_ = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, std::max(desc.width, 1),
                                     std::max(desc.height, 1), flags);
  if (!window->window_) {
    std::fprintf(stderr, "SDL window could not be created: %s\n", SDL_GetError());
    return nullptr;
  }
  window->windowId_ = SDL_GetWindowID(window->window_);
  window->style_ = desc.style;

  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(window->window_, &x, &y);
  SDL_GetWindowSize(window->window_, &width, &height);
  window->state_.client = DisplayRect{x, y, x + width, y + height};
  const Uint32 current = SDL_GetWindowFlags(window->window_);
  window->state_.active = (current & SDL_WINDOW_INPUT_FOCUS) != 0;
  window->state_.minimised = (current & SDL_WINDOW_MINIMIZED) != 0;

  SDL_StartTextInput();
  if (window->controllersStarted_) window->pads_.OpenPresentControllers();
  return window;
}

SdlWindow::~SdlWindow() {
  pads_.CloseAll();
  if (window_) SDL_DestroyWindow(window_);
  if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::PollEvent(WindowEvent& out) {
  if (!posted_.empty()) {
    out = posted_.front();
    posted_.pop_front();
  } else {
    SDL_Event event;
    while (translated_.empty() && SDL_PollEvent(&event)) Translate(event);
    if (!translated_.empty()) {
      out = translated_.front();
      translated_.pop_front();
    } else if (!script_.Take(out)) {
      return false;
    }
  }
  state_.Apply(out);
  return true;
}

GamePads& SdlWindow::GetGamePads() {
  if (script_.ArePadsInUse()) return script_.GetPads();
  return pads_;
}

bool SdlWindow::IsDisplayLess() const { return IsDisplayLessDriver(SDL_GetCurrentVideoDriver()); }

bool SdlWindow::CanShowWindows() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool shows = !IsDisplayLessDriver(SDL_GetCurrentVideoDriver());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shows;
}

void SdlWindow::PostEvent(const WindowEvent& event) {
  posted_.push_back(event);
}

void SdlWindow::Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      translated_.push_back(MakeSimpleEvent(WM_QUIT));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (!IsForWindow(event.key.windowID, windowId_)) break;
      const int scancode = event.key.keysym.scancode;
      const int virtualKey = VirtualKeyFromSdl(scancode, event.key.keysym.sym);
      if (virtualKey == 0) break;
      translated_.push_back(MakeKeyEvent(event.type == SDL_KEYDOWN, virtualKey, event.key.repeat != 0,
                                         IsExtendedSdlKey(scancode)));
      break;
    }
    case SDL_TEXTINPUT: {
      if (!IsForWindow(event.text.windowID, windowId_)) break;
      const std::size_t length = strnlen(event.text.text, sizeof(event.text.text));
      for (char16_t unit : DecodeTextInput(std::string_view(event.text.text, length))) {
        translated_.push_back(MakeCharEvent(unit));
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (!IsForWindow(event.motion.windowID, windowId_)) break;
      translated_.push_back(MakeMouseMoveEvent(event.motion.x, event.motion.y, MouseKeyState(event.motion.state)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!IsForWindow(event.button.windowID, windowId_)) break;
      const int index = MouseIndex(event.button.button);
      if (index < 0) break;
      // The state word tells the buttons held once this message is handled.
      Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
      const Uint32 mask = SDL_BUTTON(event.button.button);
      buttons = event.type == SDL_MOUSEBUTTONDOWN ? (buttons | mask) : (buttons & ~mask);
      translated_.push_back(MakeMouseButtonEvent(index, event.type == SDL_MOUSEBUTTONDOWN, event.button.x,
                                                 event.button.y, MouseKeyState(buttons)));
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (!IsForWindow(event.wheel.windowID, windowId_)) break;
      int notches = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;  // sideways only
      translated_.push_back(MakeMouseWheelEvent(notches, state_.client.left + state_.cursorX,
                                                state_.client.top + state_.cursorY,
                                                MouseKeyState(SDL_GetMouseState(nullptr, nullptr))));
      break;
    }
    case SDL_WINDOWEVENT:
      if (IsForWindow(event.window.windowID, windowId_)) TranslateWindowEvent(event);
      break;
    case SDL_DISPLAYEVENT: {
      const DisplayRect monitor = GetMonitorRect();
      translated_.push_back(MakeDisplayChangeEvent(monitor.Width(), monitor.Height()));
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (controllersStarted_) pads_.OnDeviceAdded(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (controllersStarted_) pads_.OnDeviceRemoved(event.cdevice.which);
      break;
    default:
      break;
  }
}

void SdlWindow::TranslateWindowEvent(const SDL_Event& event) {
  int width = 0, height = 0;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_MOVED:
      translated_.push_back(MakeMoveEvent(event.window.data1, event.window.data2));
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const bool maximised = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
      translated_.push_back(
          MakeSizeEvent(maximised ? SIZE_MAXIMIZED : SIZE_RESTORED, event.window.data1, event.window.data2));
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      translated_.push_back(MakeSizeEvent(SIZE_MINIMIZED, 0, 0));
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      SDL_GetWindowSize(window_, &width, &height);
      translated_.push_back(MakeSizeEvent(SIZE_MAXIMIZED, width, height));
      break;
    case SDL_WINDOWEVENT_RESTORED:
      SDL_GetWindowSize(window_, &width, &height);
      translated_.push_back(MakeSizeEvent(SIZE_RESTORED, width, height));
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      translated_.push_back(MakeSimpleEvent(WM_SETFOCUS));
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      translated_.push_back(MakeSimpleEvent(WM_KILLFOCUS));
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // SDL follows the close of its last window with SDL_QUIT, which becomes WM_QUIT.
      translated_.push_back(MakeSimpleEvent(WM_CLOSE));
      break;
    case SDL_WINDOWEVENT_LEAVE:
      translated_.push_back(MakeSimpleEvent(WM_MOUSELEAVE));
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
      const DisplayRect monitor = GetMonitorRect();
      translated_.push_back(MakeDisplayChangeEvent(monitor.Width(), monitor.Height()));
      break;
    }
    default:
      break;
  }
}

std::uintptr_t SdlWindow::MouseKeyState(std::uint32_t sdlButtons) const {
  std::uintptr_t state = 0;
  if (sdlButtons & SDL_BUTTON_LMASK) state |= MK_LBUTTON;
  if (sdlButtons & SDL_BUTTON_RMASK) state |= MK_RBUTTON;
  if (sdlButtons & SDL_BUTTON_MMASK) state |= MK_MBUTTON;
  const SDL_Keymod modifiers = SDL_GetModState();
  if (modifiers & KMOD_SHIFT) state |= MK_SHIFT;
  if (modifiers & KMOD_CTRL) state |= MK_CONTROL;
  return state;
}

void SdlWindow::Minimise() {
  SDL_MinimizeWindow(window_);
}

void SdlWindow::SetBounds(int x, int y, int width, int height) {
  SDL_SetWindowPosition(window_, x, y);
  SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
  state_.client = DisplayRect{x, y, x + width, y + height};
}

void SdlWindow::SetStyle(WindowStyle style) {
  switch (style) {
    case WindowStyle::Windowed:
      SDL_SetWindowFullscreen(window_, 0);
      SDL_SetWindowBordered(window_, SDL_TRUE);
      break;
    case WindowStyle::FullScreen:
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
      break;
    case WindowStyle::Borderless:
      SDL_SetWindowFullscreen(window_, 0);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      break;
  }
  style_ = style;
}

void SdlWindow::GetCursorPos(int& x, int& y) const {
  x = state_.cursorX;
  y = state_.cursorY;
}

void SdlWindow::SetCursorPos(int x, int y) {
  SDL_WarpMouseInWindow(window_, x, y);
  state_.cursorX = x;
  state_.cursorY = y;
  script_.MoveCursor(x, y);
}

void SdlWindow::ShowCursor(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int SdlWindow::DisplayIndex() const {
  const int index = SDL_GetWindowDisplayIndex(window_);
  return index < 0 ? 0 : index;
}

DisplayRect SdlWindow::GetMonitorRect() const {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(DisplayIndex(), &bounds) != 0) return DisplayRect{};
  return DisplayRect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

std::vector<DisplayMode> SdlWindow::GetDisplayModes() const {
  const int display = DisplayIndex();
  std::vector<DisplayMode> modes;
  auto add = [&modes](const SDL_DisplayMode& mode) {
    if (mode.w <= 0 || mode.h <= 0) return;
    // SDL reports whole hertz, or 0 when the driver does not know: count that as 60.
    const auto refresh = static_cast<std::uint32_t>(mode.refresh_rate > 0 ? mode.refresh_rate : 60);
    modes.push_back(DisplayMode{static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h),
                                refresh, 1});
  };
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(display, i, &mode) == 0) add(mode);
  }
  if (modes.empty()) {
    // Some drivers list no usable mode; the desktop's is always there.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) add(mode);
  }
  auto key = [](const DisplayMode& mode) {
    return std::tuple(mode.width, mode.height, mode.refreshNumerator);
  };
  std::sort(modes.begin(), modes.end(), [&key](const DisplayMode& a, const DisplayMode& b) { return key(a) < key(b); });
  modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
  return modes;
}

}  // namespace platform
