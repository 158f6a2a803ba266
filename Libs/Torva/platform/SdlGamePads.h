#pragma once

#include <array>
#include <cstdint>

#include "platform/GamePad.h"

struct _SDL_GameController;

namespace platform {

// Game controllers through SDL's game-controller layer, so any pad SDL's mapping database
// knows reads as an XInput-shaped pad. Controllers take the first free slot when they are
// plugged in and leave it when unplugged; SdlWindow feeds the hot-plug events. Needs SDL's
// game-controller subsystem, which SdlWindow starts.
class SdlGamePads : public GamePads {
public:
  SdlGamePads() = default;
  ~SdlGamePads() override;
  SdlGamePads(const SdlGamePads&) = delete;
  SdlGamePads& operator=(const SdlGamePads&) = delete;

  // Reads the controller; the packet number moves on when the state differs from the
  // last read. A vibration that is on is re-sent here before SDL's rumble runs out.
  bool GetState(int index, GamePadReading& out) override;
  bool SetVibration(int index, const GamePadVibration& vibration) override;

  // Hot-plug: a device index of SDL's joystick list, an instance id on removal.
  void OnDeviceAdded(int deviceIndex);
  void OnDeviceRemoved(std::int32_t instanceId);
  // Opens every controller already present that no slot holds.
  void OpenPresentControllers();
  void CloseAll();

  // The SDL instance id of the controller in a slot, -1 when the slot is empty.
  std::int32_t GetInstanceId(int index) const;

  // How long one rumble request lasts and how often a running one is renewed.
  static constexpr std::uint32_t kRumbleDurationMs = 1000;
  static constexpr std::uint32_t kRumbleRenewMs = 500;

private:
  struct Slot {
    _SDL_GameController* controller = nullptr;
    std::int32_t instanceId = -1;
    GamePadState last;
    std::uint32_t packetNumber = 0;
    GamePadVibration vibration;
    std::uint64_t rumbleSentAt = 0;
  };

  static bool IsValidIndex(int index) { return index >= 0 && index < kMaxPads; }
  void SendRumble(Slot& slot);

  std::array<Slot, kMaxPads> slots_;
};

}  // namespace platform
