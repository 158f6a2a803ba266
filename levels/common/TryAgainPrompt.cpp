/*
 * Draws one localized line and turns a frame's input into a single answer. ReadPromptAnswer keeps
 * no state and returns at the first test that matches, so the order of its tests is what settles a
 * frame with several presses.
 */
#include "levels/common/TryAgainPrompt.h"

#include "core/LocalizedStrings.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "ui/UINode.h"

namespace level_common {

void DrawCentredPromptLine(BitmapFont* font, std::string_view key) {
  if (font == nullptr) return;
  const UiLayout screen = GetUiLayout();
  font->SetScale(1.0f, 1.0f);
  // On a layout of 640 by 480 the text is anchored at 320, 240.
  font->DrawText(screen.width * 0.5f, screen.height * 0.5f, kOpaqueWhite, GetLocalizedStrings().GetString(key, true),
                 BitmapFont::kAlignCentre, 0.0f);
}

PromptAnswer ReadPromptAnswer() {
  TorvaEngine* engine = TorvaEngine::Instance();
  InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr || input->inputBlocked || input->IsPaused()) return PromptAnswer::kNone;
  const InputDevice* device = input->GetActiveDevice();
  // The menu command counts START as accept too; here it only opens the pause, later this
  // frame, and the prompt waits under it.
  if (device != nullptr && (device->WasPressed(PadButtonNumber::Start) || device->IsLatched(PadButtonNumber::Start))) {
    return PromptAnswer::kNone;
  }
  // The command comes from the manager, so menu accept and back still answer when there is no
  // active device.
  const int command = input->GetMenuDirection();
  if ((device != nullptr && device->WasPressed(PadButtonNumber::A)) || command == kMenuAccept) {
    PlayFrontButton();
    return PromptAnswer::kAccept;
  }
  if ((device != nullptr && device->WasPressed(PadButtonNumber::B)) || command == kMenuBack) {
    PlayFrontButton();
    // Clears the pressed flag of every key, so later readers this frame do not see the press
    // again; accept leaves the flags as they are.
    input->keyPressed.fill(false);
    return PromptAnswer::kBack;
  }
  return PromptAnswer::kNone;
}

}  // namespace level_common
