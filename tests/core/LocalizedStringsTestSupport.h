#pragma once

// Localized-string fixtures: string-blob images built in memory, and an engine whose
// active input device a test switches between a pad and the keyboard and mouse.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

using BlobTexts = std::vector<std::pair<std::uint16_t, std::u16string>>;

// An "LSBL" image with no extra chunks; the texts must be sorted by id.
inline std::vector<std::uint8_t> BuildStringBlobImage(const BlobTexts& texts) {
  std::vector<std::uint8_t> out;
  const auto u16 = [&out](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out = {'L', 'S', 'B', 'L'};
  u32(28);  // the string table follows the header
  u32(4);
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  const size_t table = out.size();
  u32(0);  // chunk size, patched below
  u32(static_cast<std::uint32_t>(texts.size()));
  std::u16string text;
  for (const auto& [id, string] : texts) {
    u16(id);
    u32(static_cast<std::uint32_t>(text.size()));
    text += string;
    text += u'\0';
  }
  u16(0xFFFF);
  u32(static_cast<std::uint32_t>(text.size()));
  for (char16_t unit : text) u16(unit);
  const std::uint32_t size = static_cast<std::uint32_t>(out.size() - table);
  for (int i = 0; i < 4; ++i) out[table + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return out;
}

// An engine without a window or renderer, for its input manager's active device. The
// key bindings go back to their defaults around each test.
class ActiveDeviceTest : public ::testing::Test {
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
