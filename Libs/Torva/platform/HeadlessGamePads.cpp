/*
 * Keeps an in-memory record per pad slot, which the game polls and the test side changes. SetState
 * and SetReading go through Connect first, so plugging in resets the slot before the new contents
 * arrive. Bad indices are ignored or answered with a neutral value.
 */
#include "platform/HeadlessGamePads.h"

namespace platform {

bool HeadlessGamePads::GetState(int index, GamePadReading& out) {
  if (!IsValidIndex(index)) return false;
  Pad& pad = pads_[index];
  // Counted before the connection check, so polling an empty slot counts too.
  ++pad.stateCalls;
  if (!pad.connected) return false;
  out = pad.reading;
  return true;
}

bool HeadlessGamePads::SetVibration(int index, const GamePadVibration& vibration) {
  if (!IsValidIndex(index)) return false;
  Pad& pad = pads_[index];
  pad.vibrationLog.push_back(vibration);
  if (!pad.connected) return false;
  pad.vibration = vibration;
  return true;
}

void HeadlessGamePads::Connect(int index, bool connected) {
  if (!IsValidIndex(index)) return;
  Pad& pad = pads_[index];
  // Repeating the current state must not reset the reading or the motors.
  if (pad.connected == connected) return;
  pad.connected = connected;
  pad.vibration = {};
  if (connected) {
    pad.reading.gamepad = {};
    // Continues from the number kept across unplugging, so a reader comparing packet numbers
    // notices the reset.
    ++pad.reading.packetNumber;
  }
}

bool HeadlessGamePads::IsConnected(int index) const {
  return IsValidIndex(index) && pads_[index].connected;
}

void HeadlessGamePads::SetState(int index, const GamePadState& state) {
  if (!IsValidIndex(index)) return;
  Connect(index, true);
  Pad& pad = pads_[index];
  if (!(pad.reading.gamepad == state)) {
    pad.reading.gamepad = state;
    ++pad.reading.packetNumber;
  }
}

void HeadlessGamePads::SetReading(int index, const GamePadReading& reading) {
  if (!IsValidIndex(index)) return;
  Connect(index, true);
  pads_[index].reading = reading;
}

GamePadVibration HeadlessGamePads::GetVibration(int index) const {
  return IsValidIndex(index) ? pads_[index].vibration : GamePadVibration{};
}

const std::vector<GamePadVibration>& HeadlessGamePads::GetVibrationLog(int index) const {
  // Static, so the returned reference stays valid.
  static const std::vector<GamePadVibration> kNone;
  return IsValidIndex(index) ? pads_[index].vibrationLog : kNone;
}

int HeadlessGamePads::GetStateCallCount(int index) const {
  return IsValidIndex(index) ? pads_[index].stateCalls : 0;
}

}  // namespace platform
