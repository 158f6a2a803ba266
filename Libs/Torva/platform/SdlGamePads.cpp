#include "platform/SdlGamePads.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

namespace {

struct ButtonBit {
  SDL_GameControllerButton button;
  std::uint16_t bit;
};

constexpr ButtonBit kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DPadRight},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_A, PadButton::A},
    {SDL_CONTROLLER_BUTTON_B, PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, PadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
};

std::uint8_t TriggerValue(Sint16 axis) {
  const int value = std::clamp<int>(axis, 0, 32767);
  return static_cast<std::uint8_t>((value * 255 + 16383) / 32767);
}

// SDL's sticks point down for +Y; the game's point up.
std::int16_t InvertedAxis(Sint16 axis) {
  return static_cast<std::int16_t>(-std::max<int>(axis, -32767));
}

GamePadState ReadController(SDL_GameController* controller) {
  GamePadState state;
  for (const ButtonBit& entry : kButtonBits) {
    if (SDL_GameControllerGetButton(controller, entry.button)) state.buttons |= entry.bit;
  }
  state.leftTrigger = TriggerValue(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  state.rightTrigger = TriggerValue(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  state.thumbLX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
  state.thumbLY = InvertedAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
  state.thumbRX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
  state.thumbRY = InvertedAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
  return state;
}

}  // namespace

SdlGamePads::~SdlGamePads() {
  CloseAll();
}

bool SdlGamePads::GetState(int index, GamePadReading& out) {
  if (!IsValidIndex(index)) return false;
  Slot& slot = slots_[index];
  if (!slot.controller || !SDL_GameControllerGetAttached(slot.controller)) return false;
  const GamePadState state = ReadController(slot.controller);
  if (!(state == slot.last)) {
    slot.last = state;
    ++slot.packetNumber;
  }
  // SDL's rumble runs for a set time where XInput's holds until changed: renew it.
  const bool vibrating = slot.vibration.leftMotorSpeed != 0 || slot.vibration.rightMotorSpeed != 0;
  if (vibrating && SDL_GetTicks64() - slot.rumbleSentAt >= kRumbleRenewMs) SendRumble(slot);
  out.packetNumber = slot.packetNumber;
  out.gamepad = slot.last;
  return true;
}

bool SdlGamePads::SetVibration(int index, const GamePadVibration& vibration) {
  if (!IsValidIndex(index)) return false;
  Slot& slot = slots_[index];
  if (!slot.controller || !SDL_GameControllerGetAttached(slot.controller)) return false;
  slot.vibration = vibration;
  SendRumble(slot);
  return true;
}

void SdlGamePads::SendRumble(Slot& slot) {
  const bool vibrating = slot.vibration.leftMotorSpeed != 0 || slot.vibration.rightMotorSpeed != 0;
  // A pad without motors refuses; the request still counts as made, as with XInput.
  SDL_GameControllerRumble(slot.controller, slot.vibration.leftMotorSpeed,
                           slot.vibration.rightMotorSpeed, vibrating ? kRumbleDurationMs : 0);
  slot.rumbleSentAt = SDL_GetTicks64();
}

void SdlGamePads::OnDeviceAdded(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID instanceId = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (instanceId < 0) return;
  for (const Slot& slot : slots_) {
    if (slot.controller && slot.instanceId == instanceId) return;
  }
  auto free = std::find_if(slots_.begin(), slots_.end(),
                           [](const Slot& slot) { return slot.controller == nullptr; });
  if (free == slots_.end()) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) return;
  const std::uint32_t packet = free->packetNumber;
  *free = Slot{};
  free->controller = controller;
  free->instanceId = instanceId;
  // A new pad reads as new even when it starts where the last one in the slot left off.
  free->packetNumber = packet + 1;
}

void SdlGamePads::OnDeviceRemoved(std::int32_t instanceId) {
  for (Slot& slot : slots_) {
    if (slot.controller && slot.instanceId == instanceId) {
      SDL_GameControllerClose(slot.controller);
      const std::uint32_t packet = slot.packetNumber;
      slot = Slot{};
      slot.packetNumber = packet;
    }
  }
}

void SdlGamePads::OpenPresentControllers() {
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) OnDeviceAdded(i);
}

void SdlGamePads::CloseAll() {
  for (Slot& slot : slots_) {
    if (slot.controller) SDL_GameControllerClose(slot.controller);
    slot = Slot{};
  }
}

std::int32_t SdlGamePads::GetInstanceId(int index) const {
  return IsValidIndex(index) ? slots_[index].instanceId : -1;
}

}  // namespace platform
