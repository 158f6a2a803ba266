/*
 * Turns raw pad readings into button edges, stick directions and motor speeds. Poll works out the
 * rumble, reads the pad and hands the reading to TakeState, which moves current into previous and
 * derives the masks; a replayed state joins at that same step. The queries only compare what was
 * stored, so they give the same answer until the next poll or until something spends or clears a
 * press. Settings, the game clock and the other pads are reached through the manager, which has to
 * outlive its devices.
 */
#include "scene/InputDevice.h"

#include <algorithm>
#include <cmath>

#include "scene/InputManager.h"

namespace {

constexpr std::uint16_t kDpadBits = 0x000F;
constexpr float kAxisScale = 1.0f / 32767.0f;
constexpr float kDeadZone = 0.25f;
constexpr float kDeadZoneRescale = 1.3333334f;
// A stick direction sets past this and clears inside the inner band.
constexpr float kStickDirectionOn = 0.75f;
constexpr float kStickDirectionOff = 0.25f;
constexpr float kStickAsDpad = 0.5f;

int ButtonValue(const platform::GamePadState& state, int button) {
  if (button < 0 || button == 16 || button == 17) return 0;
  if (button < 16) return (state.buttons >> button) & 1 ? 255 : 0;
  if (button == 18) return state.leftTrigger;
  return state.rightTrigger;
}

float Axis(std::int16_t raw) { return static_cast<float>(raw) * kAxisScale; }

// Two bands stop a direction from flickering near one threshold. A stick at 0.8 gives 1, still
// gives 1 after falling to 0.5, and gives 0 only inside 0.25; pushed straight across, it flips
// once past -0.75.
float NextDirection(float direction, std::int16_t raw) {
  const float v = Axis(raw);
  if (v > kStickDirectionOn) return 1.0f;
  if (v < -kStickDirectionOn) return -1.0f;
  if (v > -kStickDirectionOff && v < kStickDirectionOff) return 0.0f;
  return direction;  // between the bands: holds until the stick comes back near the centre
}

// Levels outside 0..1 (or not a number) must not reach the conversion.
std::uint16_t MotorSpeed(float level) {
  // Written as a negated test so that NaN, which fails every comparison, also ends here.
  if (!(level > 0.0f)) return 0;
  if (level >= 1.0f) return 65535;
  return static_cast<std::uint16_t>(level * 65535.0f);
}

}  // namespace

// The keyboard-and-mouse device counts as connected from the start, because only Poll changes the
// flag and the manager polls just the pad slots.
InputDevice::InputDevice(InputManager& manager, int index)
    : index(index), connected(index == kKeyboardMouseIndex), manager_(manager) {}

bool InputDevice::IsButtonDown(const platform::GamePadState& state, int button) {
  return ButtonValue(state, button) >= kDownThreshold;
}

float InputDevice::ApplyDeadZone(float value) {
  if (std::fabs(value) < kDeadZone) return 0.0f;
  return value > 0.0f ? (value - kDeadZone) * kDeadZoneRescale : (value + kDeadZone) * kDeadZoneRescale;
}

float InputDevice::ApplyDeadZone(std::int16_t raw) { return ApplyDeadZone(Axis(raw)); }

template <class Test>
bool InputDevice::AnyPad(Test test) const {
  // In shared mode the device that was asked does not matter, not even the keyboard-and-mouse one:
  // the four pad slots answer for it.
  if (!manager_.sharedMode) return test(*this);
  for (int slot = 0; slot < InputManager::kPadCount; ++slot) {
    const InputDevice* pad = manager_.devices[slot].get();
    if (pad != nullptr && test(*pad)) return true;
  }
  return false;
}

bool InputDevice::IsDown(int button) const {
  return AnyPad([button](const InputDevice& pad) { return IsButtonDown(pad.current, button); });
}

bool InputDevice::WasPressed(int button) const {
  return AnyPad([button](const InputDevice& pad) {
    // The edge is found pad by pad, so in shared mode a second pad pressing a button counts as a
    // press even while the first holds it.
    return IsButtonDown(pad.current, button) && !IsButtonDown(pad.previous, button) && !pad.IsSpent(button);
  });
}

bool InputDevice::WasReleased(int button) const {
  return AnyPad([button](const InputDevice& pad) {
    return !IsButtonDown(pad.current, button) && IsButtonDown(pad.previous, button);
  });
}

bool InputDevice::IsLatched(int button) const {
  // Triggers have no bit in the masks, so they never read as latched. The answer follows
  // pressedMask, which the manager can clear early, whereas WasPressed compares the two states.
  if (button < 0 || button >= 16) return false;
  return AnyPad(
      [button](const InputDevice& pad) { return ((pad.pressedMask >> button) & 1) != 0 && !pad.IsSpent(button); });
}

void InputDevice::SpendPress(int button) {
  if (button < 0 || button >= 16) return;
  const auto bit = static_cast<std::uint16_t>(1u << button);
  if (!manager_.sharedMode) {
    spentMask |= bit;
    return;
  }
  for (int slot = 0; slot < InputManager::kPadCount; ++slot) {
    if (InputDevice* pad = manager_.devices[slot].get()) pad->spentMask |= bit;
  }
}

bool InputDevice::IsSpent(int button) const {
  return button >= 0 && button < 16 && ((spentMask >> button) & 1) != 0;
}

bool InputDevice::ButtonsChanged() const { return current.buttons != previous.buttons; }

bool InputDevice::HasChanged() const {
  if (ButtonsChanged() || IsTriggerPressed()) return true;
  const std::int16_t now[4] = {current.thumbLX, current.thumbLY, current.thumbRX, current.thumbRY};
  const std::int16_t before[4] = {previous.thumbLX, previous.thumbLY, previous.thumbRX, previous.thumbRY};
  for (int axis = 0; axis < 4; ++axis) {
    // Compared after the dead zone, so drift around the centre is no change: raw 1000 and raw 3000
    // both give 0.
    if (std::fabs(ApplyDeadZone(now[axis]) - ApplyDeadZone(before[axis])) >= 1e-7f) return true;
  }
  return false;
}

bool InputDevice::IsTriggerPressed() const {
  return current.leftTrigger > kTriggerPressThreshold || current.rightTrigger > kTriggerPressThreshold;
}

void InputDevice::GetLeftStick(float& x, float& y) const {
  if (!manager_.sharedMode) {
    x = ApplyDeadZone(current.thumbLX);
    y = ApplyDeadZone(current.thumbLY);
    return;
  }
  // The sums start from nothing, whatever the caller's variables held; two pads pushed fully right
  // give 2.
  x = y = 0.0f;
  for (int slot = 0; slot < InputManager::kPadCount; ++slot) {
    if (const InputDevice* pad = manager_.devices[slot].get()) {
      x += ApplyDeadZone(pad->current.thumbLX);
      y += ApplyDeadZone(pad->current.thumbLY);
    }
  }
}

void InputDevice::GetRightStick(float& x, float& y) const {
  if (!manager_.sharedMode) {
    x = ApplyDeadZone(current.thumbRX);
    y = ApplyDeadZone(current.thumbRY);
    return;
  }
  x = y = 0.0f;
  for (int slot = 0; slot < InputManager::kPadCount; ++slot) {
    if (const InputDevice* pad = manager_.devices[slot].get()) {
      x += ApplyDeadZone(pad->current.thumbRX);
      y += ApplyDeadZone(pad->current.thumbRY);
    }
  }
}

void InputDevice::SetRumble(float newLeftLevel, float newLeftRate, float newRightLevel, float newRightRate,
                            float duration) {
  leftLevel = newLeftLevel;
  leftRate = newLeftRate;
  rightLevel = newRightLevel;
  rightRate = newRightRate;
  rumbleTimeLeft = duration;
  // Starts the countdown at this moment, so the next poll charges only the time that has passed
  // since the call.
  rumbleClock = manager_.gameTimeF;
  rumbleActive = true;
  // A rumble with both rates zero never changes a level, so the tick would never send it.
  vibrationDirty = true;
}

void InputDevice::StartRumble(const RumblePattern* pattern) {
  RumbleTable table;
  bool looped = false;
  if (pattern != nullptr) pattern->SampleMotors(table, looped);
  // Two strengths a sample, so 10 samples need 20 values. The max keeps a negative count from
  // turning into a huge unsigned one.
  const std::size_t needed = static_cast<std::size_t>(std::max(table.sampleCount, 0)) * 2;
  if (table.sampleCount <= 0 || table.samples.size() < needed) {
    StopRumble();
    return;
  }
  table.position = 0;
  table.startTime = manager_.gameTimeF;
  rumbleTable = std::move(table);
  patternLooped = looped;
  rumbleClock = manager_.gameTimeF;
  rumbleActive = true;
}

// Levels and speeds go to zero at once, but the motors hear of it only when a poll sends the dirty
// vibration.
void InputDevice::StopRumble() {
  rumbleActive = false;
  leftLevel = rightLevel = 0.0f;
  vibration = {};
  vibrationDirty = true;
}

void InputDevice::UpdateStickDirections() {
  stickDir[0] = NextDirection(stickDir[0], current.thumbLX);
  stickDir[1] = NextDirection(stickDir[1], current.thumbLY);
  stickDir[2] = NextDirection(stickDir[2], current.thumbRX);
  stickDir[3] = NextDirection(stickDir[3], current.thumbRY);
}

// The rumble is worked out before the read and sent after it, so it goes only to a pad that
// answered. TakeState comes last and runs on each successful read, fresh or not.
void InputDevice::Poll() {
  if (skipNextPoll) {
    // The next poll takes the pad's state as new, whatever its packet number.
    skipNextPoll = false;
    // With packet 7 stored this leaves 6, so an unchanged 7 still looks fresh and refills the
    // state that BlockPads emptied.
    --lastPacket;
    return;
  }

  const bool pause = manager_.IsPaused();
  // Both edges of a pause need a send: the first silences the motors, the second restores the
  // speeds from the kept levels.
  if (pause != rumblePaused) {
    rumblePaused = pause;
    vibrationDirty = true;
  }

  if (rumbleActive) {
    if (pause) {
      rumbleClock = manager_.gameTimeF;
    } else {
      // Polls run before the manager refreshes gameTimeF, so this is normally the step of the
      // frame before.
      const float dt = manager_.gameTimeF - rumbleClock;
      rumbleClock = manager_.gameTimeF;
      // A duration of 0 or less skips the countdown. StopRumble clears rumbleActive, which is why
      // it is tested again below.
      if (rumbleTimeLeft > 0.0f) {
        rumbleTimeLeft -= dt;
        if (rumbleTimeLeft <= 0.0f) StopRumble();
      }
      if (rumbleActive) {
        if (leftRate != 0.0f) {
          // The rate is added per poll, not per second: level 0.5 with rate -0.1 fades out in
          // about five polls.
          leftLevel = std::clamp(leftLevel + leftRate, 0.0f, 1.0f);
          vibrationDirty = true;
        }
        if (rightRate != 0.0f) {
          rightLevel = std::clamp(rightLevel + rightRate, 0.0f, 1.0f);
          vibrationDirty = true;
        }
        vibration.leftMotorSpeed = MotorSpeed(leftLevel);
        vibration.rightMotorSpeed = MotorSpeed(rightLevel);
      }
    }
  }

  platform::GamePads* pads = manager_.GetGamePads();
  platform::GamePadReading reading;
  // Returns before vibrationDirty is cleared, so a change still waiting goes out once the pad
  // answers again, as zeros unless a new rumble has begun.
  if (pads == nullptr || !pads->GetState(index, reading)) {
    connected = false;
    rumbleActive = false;
    return;
  }

  connected = true;
  const bool fresh = static_cast<std::int64_t>(reading.packetNumber) != lastPacket;
  lastPacket = static_cast<std::int64_t>(reading.packetNumber);

  if (vibrationDirty) {
    if (!rumbleActive || rumblePaused || !manager_.rumbleEnabled) vibration = {};
    pads->SetVibration(index, vibration);
    vibrationDirty = false;
  }

  // An unchanged packet still needs the call: previous has to catch up with current, or a press
  // would read as new on every later frame.
  TakeState(fresh ? &reading.gamepad : nullptr);
}

void InputDevice::TakeReplayedState(const platform::GamePadState& state) {
  if (skipNextPoll) {
    // As the poll it stands for: the frame after blocked input keeps its state.
    skipNextPoll = false;
    return;
  }
  TakeState(&state);
}

void InputDevice::TakeState(const platform::GamePadState* state) {
  // Has to come before current is overwritten, since every edge is the difference between the two.
  previous = current;
  previousStickDir = stickDir;
  if (state != nullptr) {
    current = *state;
    UpdateStickDirections();
  }

  // Merged before the repeat and the masks, so stick directions get repeats and edges like real
  // D-pad presses. Raw 16384 is just past half; a diagonal can set two bits.
  if (manager_.stickAsDpad) {
    const float x = Axis(current.thumbLX);
    const float y = Axis(current.thumbLY);
    if (x > kStickAsDpad) current.buttons |= platform::PadButton::DPadRight;
    if (x < -kStickAsDpad) current.buttons |= platform::PadButton::DPadLeft;
    if (y > kStickAsDpad) current.buttons |= platform::PadButton::DPadUp;
    if (y < -kStickAsDpad) current.buttons |= platform::PadButton::DPadDown;
  }

  if (manager_.dpadRepeat) {
    if ((current.buttons & kDpadBits) != (repeatDpad & kDpadBits)) {
      repeatDpad = current.buttons;
      repeatCountdown = manager_.repeatDelay;
    } else {
      // Counts real time, which runs on during a pause, so held directions repeat in paused menus
      // too. With a delay of 0.5 and an interval of 0.1, a direction fires at once, after about
      // 0.5 seconds, then about every 0.1.
      repeatCountdown -= manager_.rawDelta;
      if (repeatCountdown <= 0.0f) {
        // Held directions count as pressed again this frame.
        previous.buttons &= static_cast<std::uint16_t>(~kDpadBits);
        repeatCountdown = manager_.repeatInterval;
      }
    }
  }

  // Taken after the repeat has edited previous: a held bit 0x0001 removed there shows up here as
  // pressed again.
  pressedMask = current.buttons & static_cast<std::uint16_t>(~previous.buttons);
  releasedMask = previous.buttons & static_cast<std::uint16_t>(~current.buttons);
}
