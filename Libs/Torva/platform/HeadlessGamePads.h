#pragma once

#include <array>
#include <vector>

#include "platform/GamePad.h"

namespace platform {

// Four fake pads for tests and headless runs. A test plugs pads in, sets their state
// and reads back every vibration the game sent.
class HeadlessGamePads : public GamePads {
public:
  bool GetState(int index, GamePadReading& out) override;
  bool SetVibration(int index, const GamePadVibration& vibration) override;

  // Plugging in starts from a neutral state; unplugging stops the motors.
  void Connect(int index, bool connected);
  bool IsConnected(int index) const;
  // Connects the pad; the packet number moves on when the state differs from the last.
  void SetState(int index, const GamePadState& state);
  // Connects the pad with exactly this reading, packet number included.
  void SetReading(int index, const GamePadReading& reading);

  // The speeds last sent while the pad was connected (zero after unplugging).
  GamePadVibration GetVibration(int index) const;
  // Every vibration sent to the slot, in order, including those refused while unplugged.
  const std::vector<GamePadVibration>& GetVibrationLog(int index) const;
  int GetStateCallCount(int index) const;

private:
  struct Pad {
    bool connected = false;
    GamePadReading reading;
    GamePadVibration vibration;
    std::vector<GamePadVibration> vibrationLog;
    int stateCalls = 0;
  };

  static bool IsValidIndex(int index) { return index >= 0 && index < kMaxPads; }

  std::array<Pad, kMaxPads> pads_;
};

}  // namespace platform
