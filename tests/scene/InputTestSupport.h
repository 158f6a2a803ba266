/*
 * Time moves only when a test changes the host's seconds, so step lengths do not depend on the
 * machine. The fake host answers from public fields that a test may set between frames, and the
 * fixture owns one host and one manager and steps them together.
 */
#pragma once

// An input manager on a scripted clock and a headless window with fake pads.

#include <gtest/gtest.h>

#include "platform/HeadlessWindow.h"
#include "scene/InputManager.h"

class FakeInputHost : public InputHost {
 public:
  double GetSeconds() override { return seconds; }
  bool IsWindowActive() override { return active; }
  bool IsWindowMinimised() override { return minimised; }
  platform::Window* GetWindow() override { return &window; }

  double seconds = 100.0;
  bool active = true;
  bool minimised = false;
  platform::HeadlessWindow window{MakeDesc()};

 private:
  static platform::WindowDesc MakeDesc() {
    platform::WindowDesc desc;
    desc.width = 640;
    desc.height = 480;
    return desc;
  }
};

class InputTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  platform::HeadlessGamePads& Pads() { return host.window.GetHeadlessPads(); }
  InputDevice& Pad(int slot) { return *input.devices[slot]; }

  // Advances the clock and runs one frame update.
  void Frame(double seconds = kFrame) {
    host.seconds += seconds;
    input.UpdateFrame();
  }

  void Send(const platform::WindowEvent& event) {
    input.HandleWindowMessage(&host.window, event.message, event.wParam, event.lParam);
  }

  static platform::GamePadState Buttons(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    return state;
  }

  // Must stay above input: members are built in order of declaration and destroyed in reverse, and
  // the manager is constructed with this host's address.
  FakeInputHost host;
  InputManager input{&host};
};
