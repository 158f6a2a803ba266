#pragma once

// One input device: a game pad in slots 0 to 3 (read once a frame by Poll) or the
// keyboard-and-mouse device in slot 4 (never polled; it only marks the mouse-look
// mode). Queries read the state stored by the last poll.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/GamePad.h"

class InputManager;

// Button numbers of every button query: 0 to 15 the pad's button bits, 16 and 17
// never down, 18 the left trigger, 19 and above the right trigger.
namespace PadButtonNumber {
constexpr int DPadUp = 0;
constexpr int DPadDown = 1;
constexpr int DPadLeft = 2;
constexpr int DPadRight = 3;
constexpr int Start = 4;
constexpr int Back = 5;
constexpr int LeftThumb = 6;
constexpr int RightThumb = 7;
constexpr int LeftShoulder = 8;
constexpr int RightShoulder = 9;
constexpr int A = 12;
constexpr int B = 13;
constexpr int X = 14;
constexpr int Y = 15;
constexpr int LeftTrigger = 18;
constexpr int RightTrigger = 19;
}  // namespace PadButtonNumber

// A sampled rumble pattern: two 16-bit strengths a sample, left motor first.
struct RumbleTable {
  int position = 0;  // the next sample to play
  int sampleCount = 0;
  float sampleRate = 0.0f;
  float startTime = 0.0f;  // game time when the pattern started
  std::vector<std::uint16_t> samples;
};

// What StartRumble asks of a rumble pattern; the rumble assets provide it.
class RumblePattern {
 public:
  virtual ~RumblePattern() = default;
  // Fills both motors of the table (sampleCount samples at sampleRate) and reports
  // whether the pattern loops. A pattern that is not loaded leaves no samples.
  virtual void SampleMotors(RumbleTable& table, bool& looped) const = 0;
};

class InputDevice {
 public:
  static constexpr int kKeyboardMouseIndex = 4;
  // A button or trigger counts as down from this value; a set button bit is 255.
  static constexpr int kDownThreshold = 32;
  // IsTriggerPressed and HasChanged ask for a trigger above this.
  static constexpr int kTriggerPressThreshold = 64;

  InputDevice(InputManager& manager, int index);
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  bool IsKeyboardMouse() const { return index == kKeyboardMouseIndex; }

  // In shared mode these ask the four pads and answer true when any pad does.
  bool IsDown(int button) const;
  bool WasPressed(int button) const;   // down now, not down in the previous state
  bool WasReleased(int button) const;  // not down now, down in the previous state
  bool IsLatched(int button) const;    // went down at the last poll
  bool ButtonsChanged() const;
  bool HasChanged() const;
  bool IsTriggerPressed() const;
  // The button's press of this frame has been acted on: until the frame's end it reads
  // as held, not as pressed (WasPressed, IsLatched). Buttons 0..15; in shared mode
  // on all four pads.
  void SpendPress(int button);
  // After the dead zone; in shared mode the sum over the four pads, not clamped.
  void GetLeftStick(float& x, float& y) const;
  void GetRightStick(float& x, float& y) const;

  // Levels 0..1 with rates added once per poll, for `duration` seconds of game time
  // (0 or less: until replaced). Sent to the pad at the next poll.
  void SetRumble(float leftLevel, float leftRate, float rightLevel, float rightRate, float duration);
  // Keeps the pattern's samples for playing; a pattern with no samples (or none)
  // stops any rumble in progress. The poll itself plays only SetRumble's levels.
  void StartRumble(const RumblePattern* pattern);

  // The per-frame read of a pad, with rumble, stick directions, D-pad repeat and masks.
  void Poll();
  // A replayed frame's state in place of the read: the same stick directions, D-pad
  // repeat and masks as the poll it stands for, so that menus see the same presses.
  void TakeReplayedState(const platform::GamePadState& state);

  // Whether a button number is down in a state; numbers below 0 never are.
  static bool IsButtonDown(const platform::GamePadState& state, int button);
  // One stick axis (raw / 32767) through the dead zone.
  static float ApplyDeadZone(float value);
  static float ApplyDeadZone(std::int16_t raw);

  int index = 0;
  bool connected = false;
  std::int64_t lastPacket = -1;  // wider than a packet number, so -1 matches none
  bool skipNextPoll = false;

  bool vibrationDirty = false;
  bool rumbleActive = false;
  bool patternLooped = false;
  bool rumblePaused = false;
  RumbleTable rumbleTable;
  float rumbleClock = 0.0f;
  float leftLevel = 0.0f;
  float leftRate = 0.0f;
  float rightLevel = 0.0f;
  float rightRate = 0.0f;
  float rumbleTimeLeft = 0.0f;

  std::uint16_t repeatDpad = 0;
  float repeatCountdown = 0.0f;

  platform::GamePadState current;
  platform::GamePadState previous;
  std::uint16_t pressedMask = 0;
  std::uint16_t releasedMask = 0;
  // Presses of this frame already acted on (SpendPress); cleared at the frame's end.
  std::uint16_t spentMask = 0;
  // Left X, left Y, right X, right Y: each -1, 0 or +1.
  std::array<float, 4> stickDir{};
  std::array<float, 4> previousStickDir{};
  platform::GamePadVibration vibration;

 private:
  template <class Test>
  bool AnyPad(Test test) const;
  bool IsSpent(int button) const;
  void StopRumble();
  void UpdateStickDirections();
  // The poll's work after the read: the state (null keeps the current one) and what
  // follows from it.
  void TakeState(const platform::GamePadState* state);

  InputManager& manager_;
};
