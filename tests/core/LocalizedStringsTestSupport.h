#pragma once

// Localized-string fixtures: string-blob images built in memory (BuildStringBlobImage), and
// an engine whose active input device a test switches between a pad and the keyboard and mouse.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "tools/stringbuild/StringBlobBuilder.h"

using BlobTexts = StringBlobTexts;

// An engine without a window or renderer, for its input manager's active device. The
// key bindings go back to their defaults around each test.
class EngineDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBindings();
    engine_ = TorvaEngine::Create("", false);
    ASSERT_NE(engine_, nullptr);
    ASSERT_NE(engine_->GetInputManager(), nullptr);
    UsePad();
  }
  void TearDown() override {
    TorvaEngine::Destroy();
    ResetBindings();
  }

  void UsePad() { Input().SetActiveDevice(Input().devices[0].get()); }
  void UseKeyboard() { Input().SetActiveDevice(Input().devices[InputDevice::kKeyboardMouseIndex].get()); }
  InputManager& Input() { return *engine_->GetInputManager(); }

  static void ResetBindings() {
    TaddoGameOptions& options = GetGameOptions();
    options.keyJump = 32;
    options.keySpin = 255;
    options.keyAttack = 253;
    options.keyHover = 16;
    options.keyWhammy = 254;
    options.keyLook = 17;
    options.keyPickup = 81;
    options.keyLeft = 65;
    options.keyRight = 68;
    options.keyForward = 87;
    options.keyBackward = 83;
  }

  TorvaEngine* engine_ = nullptr;
};
