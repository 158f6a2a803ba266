/*
 * Reads the accept inputs and ends a spent press once none of them is down.
 */
#include "ui/SpentPress.h"

#include "platform/VirtualKeys.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"

bool IsAcceptKey(int key) { return key == platform::VK_RETURN || key == platform::VK_SPACE; }

bool IsAcceptHeld(const InputManager& input) {
  if (input.KeyIsHeld(platform::VK_RETURN) || input.KeyIsHeld(platform::VK_SPACE)) return true;
  const InputDevice* device = input.GetActiveDevice();
  // With no active device the two keys alone decide.
  return device != nullptr && (device->IsDown(PadButtonNumber::A) || device->IsDown(PadButtonNumber::Start));
}

void SpentPress::Update(const InputManager& input) {
  // Letting go of Enter while A is still down keeps the press spent.
  if (spent_ && !IsAcceptHeld(input)) spent_ = false;
}
