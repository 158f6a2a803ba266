#pragma once

#include <cstdint>

namespace platform {

// Pad state in the shape the input manager reads: XInput's button bits, two
// triggers 0..255 and four stick axes -32768..32767 with +Y up.
namespace PadButton {
constexpr std::uint16_t DPadUp = 0x0001;
constexpr std::uint16_t DPadDown = 0x0002;
constexpr std::uint16_t DPadLeft = 0x0004;
constexpr std::uint16_t DPadRight = 0x0008;
constexpr std::uint16_t Start = 0x0010;
constexpr std::uint16_t Back = 0x0020;
constexpr std::uint16_t LeftThumb = 0x0040;
constexpr std::uint16_t RightThumb = 0x0080;
constexpr std::uint16_t LeftShoulder = 0x0100;
constexpr std::uint16_t RightShoulder = 0x0200;
constexpr std::uint16_t A = 0x1000;
constexpr std::uint16_t B = 0x2000;
constexpr std::uint16_t X = 0x4000;
constexpr std::uint16_t Y = 0x8000;
}  // namespace PadButton

struct GamePadState {
  std::uint16_t buttons = 0;
  std::uint8_t leftTrigger = 0;
  std::uint8_t rightTrigger = 0;
  std::int16_t thumbLX = 0;
  std::int16_t thumbLY = 0;
  std::int16_t thumbRX = 0;
  std::int16_t thumbRY = 0;

  friend bool operator==(const GamePadState&, const GamePadState&) = default;
};

// A read of a pad: the packet number changes whenever the state does.
struct GamePadReading {
  std::uint32_t packetNumber = 0;
  GamePadState gamepad;
};

// Motor speeds 0..65535: left is the low-frequency motor, right the high-frequency one.
struct GamePadVibration {
  std::uint16_t leftMotorSpeed = 0;
  std::uint16_t rightMotorSpeed = 0;

  friend bool operator==(const GamePadVibration&, const GamePadVibration&) = default;
};

// The four pad slots.
class GamePads {
public:
  static constexpr int kMaxPads = 4;

  virtual ~GamePads() = default;

  // False when no pad is in the slot (or the index is outside 0..3); out is then untouched.
  virtual bool GetState(int index, GamePadReading& out) = 0;
  // False, and nothing sent, when no pad is in the slot. The speeds hold until changed.
  virtual bool SetVibration(int index, const GamePadVibration& vibration) = 0;
};

}  // namespace platform
