#include "platform/Window.h"

#include <cstdio>
#include <cstdlib>

#include "platform/HeadlessWindow.h"
#include "platform/SdlWindow.h"

namespace platform {

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

WindowBackend ChooseWindowBackend(bool headlessRequested) {
  if (headlessRequested) return WindowBackend::Headless;
  if (IsSet("SDL_VIDEODRIVER") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return WindowBackend::Sdl;
  return WindowBackend::Headless;
}

std::unique_ptr<Window> OpenWindow(const WindowDesc& desc, WindowBackend backend) {
  switch (backend) {
    case WindowBackend::Headless:
      return std::make_unique<HeadlessWindow>(desc);
    case WindowBackend::Sdl:
      return SdlWindow::Open(desc);
  }
  return nullptr;
}

std::unique_ptr<Window> OpenPreferredWindow(const WindowDesc& desc, bool headlessRequested) {
  if (ChooseWindowBackend(headlessRequested) == WindowBackend::Sdl) {
    std::unique_ptr<SdlWindow> window = SdlWindow::Open(desc);
    // When the display named in the environment cannot be reached SDL settles for a driver
    // that shows nothing; unless that driver was asked for, such a run is a headless one.
    if (window && window->IsDisplayLess() && !IsSet("SDL_VIDEODRIVER")) window.reset();
    if (window) return window;
    std::fprintf(stderr, "No window could be opened; running headless.\n");
  }
  return OpenWindow(desc, WindowBackend::Headless);
}

}  // namespace platform
