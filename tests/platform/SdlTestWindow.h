/*
 * SetUp opens a 640 by 480 window at (30, 40) for each test and empties its queue, so that a test
 * reads back what it pushed itself. Input goes into SDL's own event queue through Push and comes
 * back as translated messages from PollEvent, which Drain calls until it reports nothing more. The
 * fixture owns the window and destroys it in TearDown.
 */
#pragma once

// An SDL window on a display-less video driver ("offscreen", else "dummy"), with SDL's
// audio kept off any sound card, and helpers to push SDL events at it.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/SdlWindow.h"

class SdlTestWindow : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver name has to be in the environment before Open; the second name is tried when the
    // first yields no window.
    for (const char* driver : {"offscreen", "dummy"}) {
      setenv("SDL_VIDEODRIVER", driver, 1);
      window_ = platform::SdlWindow::Open(platform::WindowDesc{"Test", 30, 40, 640, 480});
      if (window_) break;
    }
    ASSERT_NE(window_, nullptr) << "no display-less SDL video driver";
    Drain();
  }

  void TearDown() override { window_.reset(); }

  std::vector<platform::WindowEvent> Drain() {
    std::vector<platform::WindowEvent> events;
    platform::WindowEvent event;
    while (window_->PollEvent(event)) events.push_back(event);
    return events;
  }

  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode keycode, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // The window ignores events that carry another window's id.
    event.key.windowID = window_->GetWindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    Push(event);
  }

  void PushKey(bool down, SDL_Scancode scancode) { PushKey(down, scancode, SDL_GetKeyFromScancode(scancode)); }

  void PushWindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window_->GetWindowId();
    event.window.event = id;
    event.window.data1 = data1;
    event.window.data2 = data2;
    Push(event);
  }

  std::unique_ptr<platform::SdlWindow> window_;
};
