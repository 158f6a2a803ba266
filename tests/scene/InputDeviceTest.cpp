/*
 * Sets states on fake pads, runs frames and checks what the devices make of them: button edges and
 * latches, stick values and directions, and the vibration sent back to the motors. A state set on
 * a pad reaches its device when Frame runs, and an edge compares that frame with the one before,
 * so the number of frames between two checks matters. Shared mode differs, as it changes the
 * answers without a new frame. The first two tests call static functions and need no frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/scene/InputTestSupport.h"

using namespace platform;

namespace {

// Scales by 32767, so -1 to 1 fits the type; 0.5 gives 16383.5, rounded to 16384. A value such as
// 1.1 would not fit.
std::int16_t Raw(float v) { return static_cast<std::int16_t>(std::lround(v * 32767.0f)); }

GamePadState LeftStick(float x, float y) {
  GamePadState state;
  state.thumbLX = Raw(x);
  state.thumbLY = Raw(y);
  return state;
}

// Values up to 0.25 either way become 0 and the rest is stretched back to the full range: (0.5 -
// 0.25) / 0.75 = 1/3, with the sign kept.
TEST(InputDeviceDeadZone, PerAxis) {
  struct Case {
    float in;
    float out;
  };
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.24f, 0.0f}, Case{-0.24f, 0.0f}, Case{0.25f, 0.0f},
                       Case{-0.25f, 0.0f}, Case{0.5f, 1.0f / 3.0f}, Case{-0.5f, -1.0f / 3.0f}, Case{1.0f, 1.0f},
                       Case{-1.0f, -1.0f}}) {
    SCOPED_TRACE(c.in);
    EXPECT_NEAR(InputDevice::ApplyDeadZone(c.in), c.out, 1e-6f);
  }
  EXPECT_FLOAT_EQ(InputDevice::ApplyDeadZone(std::int16_t{32767}), 1.0f);
  // -32768 / 32767 is a little beyond -1, and the result is not clamped.
  EXPECT_LT(InputDevice::ApplyDeadZone(std::int16_t{-32768}), -1.0f);
  // 8000 / 32767 is about 0.244, still inside the dead zone.
  EXPECT_EQ(InputDevice::ApplyDeadZone(std::int16_t{8000}), 0.0f);
}

TEST(InputDeviceButtons, NumbersAndThresholds) {
  GamePadState state;
  state.buttons = 0xFFFF;
  state.leftTrigger = 32;
  state.rightTrigger = 31;
  struct Case {
    int button;
    bool down;
  };
  // Numbers 0 to 15 read the button bits, 18 and 19 the triggers, which count as down from 32: the
  // left at 32 is, the right at 31 is not.
  for (const Case c : {Case{0, true}, Case{12, true}, Case{15, true}, Case{16, false}, Case{17, false},
                       Case{18, true}, Case{19, false}, Case{-1, false}, Case{-100, false}}) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(InputDevice::IsButtonDown(state, c.button), c.down);
  }
  state.buttons = PadButton::A;
  state.rightTrigger = 200;
  for (const Case c : {Case{12, true}, Case{13, false}, Case{19, true}, Case{20, true}, Case{1000, true}}) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(InputDevice::IsButtonDown(state, c.button), c.down);
  }
}

TEST_F(InputTest, EdgesMasksAndTriggers) {
  GamePadState state = Buttons(PadButton::A | PadButton::DPadUp);
  // 40 is enough for the trigger to count as a button, but not for IsTriggerPressed.
  state.leftTrigger = 40;
  Pads().SetState(0, state);
  Frame();
  InputDevice& pad = Pad(0);
  EXPECT_TRUE(pad.connected);
  EXPECT_TRUE(pad.WasPressed(PadButtonNumber::A));
  EXPECT_TRUE(pad.WasPressed(PadButtonNumber::LeftTrigger));
  EXPECT_TRUE(pad.IsLatched(PadButtonNumber::A));
  EXPECT_FALSE(pad.IsLatched(PadButtonNumber::LeftTrigger));  // triggers are not in the mask
  EXPECT_FALSE(pad.IsLatched(-1));
  EXPECT_TRUE(pad.ButtonsChanged());
  EXPECT_FALSE(pad.IsTriggerPressed());  // above 64 only
  EXPECT_EQ(pad.pressedMask, PadButton::A | PadButton::DPadUp);

  // A goes and D-pad up stays, so the released mask holds A alone and the pressed mask is 0; the
  // trigger, now one above 64, shows in neither.
  state.buttons = PadButton::DPadUp;
  state.leftTrigger = 65;
  Pads().SetState(0, state);
  Frame();
  EXPECT_TRUE(pad.WasReleased(PadButtonNumber::A));
  EXPECT_FALSE(pad.WasPressed(PadButtonNumber::DPadUp));
  EXPECT_EQ(pad.releasedMask, PadButton::A);
  EXPECT_EQ(pad.pressedMask, 0);
  EXPECT_TRUE(pad.IsTriggerPressed());
  EXPECT_TRUE(pad.HasChanged());

  // Unchanged state: the edges are gone after one frame.
  state.leftTrigger = 0;
  // The first frame still sees the trigger fall from 65 to 0; the second compares equal states.
  Pads().SetState(0, state);
  Frame();
  Frame();
  EXPECT_FALSE(pad.WasReleased(PadButtonNumber::A));
  EXPECT_FALSE(pad.HasChanged());

  // A stick moving inside the dead zone is no change; outside it is.
  Pads().SetState(0, {});
  Frame();
  Frame();
  Pads().SetState(0, LeftStick(0.2f, 0.0f));
  Frame();
  EXPECT_FALSE(pad.HasChanged());
  // Past the dead zone 0.6 becomes about 0.47, a change in the stick alone, which is why
  // ButtonsChanged stays false.
  Pads().SetState(0, LeftStick(0.6f, 0.0f));
  Frame();
  EXPECT_FALSE(pad.ButtonsChanged());
  EXPECT_TRUE(pad.HasChanged());
}

TEST_F(InputTest, StickDirectionsHoldBetweenTheBands) {
  struct Step {
    float lx;
    float ry;
    float dirLX;
    float dirRY;
  };
  // The order is part of the test: the same 0.5 reads as 1 after 0.8 but as 0 after 0.2, since a
  // direction depends on the last one.
  const Step steps[] = {
      {0.8f, -0.8f, 1.0f, -1.0f},  // past 0.75: set
      {0.5f, -0.5f, 1.0f, -1.0f},  // between the bands: held
      {0.26f, -0.74f, 1.0f, -1.0f},
      {0.2f, -0.2f, 0.0f, 0.0f},  // near the centre: cleared
      {0.5f, 0.74f, 0.0f, 0.0f},  // not past 0.75 again: stays clear
      {-0.9f, 0.9f, -1.0f, 1.0f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.lx);
    // Taken before Frame, which moves the present direction into previousStickDir.
    const float before = Pad(0).stickDir[0];
    GamePadState state = LeftStick(s.lx, 0.0f);
    state.thumbRY = Raw(s.ry);
    Pads().SetState(0, state);
    Frame();
    EXPECT_EQ(Pad(0).stickDir[0], s.dirLX);
    EXPECT_EQ(Pad(0).stickDir[3], s.dirRY);
    EXPECT_EQ(Pad(0).previousStickDir[0], before);
  }
}

TEST_F(InputTest, SticksAndSharedMode) {
  Pads().SetState(0, LeftStick(1.0f, 0.0f));
  GamePadState right;
  right.thumbRX = 32767;
  right.thumbRY = -32767;
  Pads().SetState(2, right);
  Pads().SetState(3, LeftStick(1.0f, 0.5f));
  Frame();
  float x = 0.0f;
  float y = 0.0f;
  Pad(0).GetLeftStick(x, y);
  EXPECT_FLOAT_EQ(x, 1.0f);
  EXPECT_FLOAT_EQ(y, 0.0f);
  Pad(0).GetRightStick(x, y);
  EXPECT_EQ(x, 0.0f);

  Pads().SetState(2, Buttons(PadButton::B));
  Frame();
  // Summing needs no new frame. Pads 0 and 3 each push x to 1, which gives 2; pad 3's y of 0.5
  // adds (0.5 - 0.25) / 0.75.
  input.sharedMode = true;
  Pad(0).GetLeftStick(x, y);
  EXPECT_FLOAT_EQ(x, 2.0f);  // summed, not clamped
  EXPECT_NEAR(y, 1.0f / 3.0f, 1e-4f);
  EXPECT_TRUE(Pad(0).IsDown(PadButtonNumber::B));
  // Pad 1 has no button down itself; in shared mode it answers for pad 2's B.
  EXPECT_TRUE(Pad(1).WasPressed(PadButtonNumber::B));
  EXPECT_TRUE(Pad(0).IsLatched(PadButtonNumber::B));
  input.sharedMode = false;
  EXPECT_FALSE(Pad(0).IsDown(PadButtonNumber::B));
}

TEST_F(InputTest, StickAsDpad) {
  input.stickAsDpad = true;
  struct Case {
    float x;
    float y;
    std::uint16_t bits;
  };
  // A push of 0.4 sets no bit and one of 0.6 does. The axes are judged apart, so a diagonal sets
  // two bits.
  for (const Case c : {Case{0.6f, 0.0f, PadButton::DPadRight}, Case{-0.6f, 0.0f, PadButton::DPadLeft},
                       Case{0.0f, 0.6f, PadButton::DPadUp}, Case{0.0f, -0.6f, PadButton::DPadDown},
                       Case{0.4f, -0.4f, 0}, Case{0.7f, 0.7f, PadButton::DPadRight | PadButton::DPadUp}}) {
    SCOPED_TRACE(c.bits);
    Pads().SetState(0, LeftStick(c.x, c.y));
    Frame();
    EXPECT_EQ(Pad(0).current.buttons, c.bits);
  }
}

class InputRepeatTest : public InputTest {
 protected:
  // The times at which D-pad down counts as pressed while held, in frames of 0.01 s.
  std::vector<double> PressTimes(double duration) {
    std::vector<double> times;
    for (double t = 0.0; t < duration; t += 0.01) {
      Frame(0.01);
      if (Pad(0).WasPressed(PadButtonNumber::DPadDown)) times.push_back(t);
    }
    return times;
  }
};

TEST_F(InputRepeatTest, DpadRepeatsAfterTheDelayThenAtTheInterval) {
  Pads().Connect(0, true);
  Frame();
  Pads().SetState(0, Buttons(PadButton::DPadDown | PadButton::A));
  // Held for 0.65 s, the button is new at 0 and repeats near 0.3, 0.4, 0.5 and 0.6; the next would
  // fall at 0.7, past the end.
  const std::vector<double> times = PressTimes(0.65);
  ASSERT_EQ(times.size(), 5u);
  EXPECT_EQ(times[0], 0.0);
  const double gaps[] = {0.3, 0.1, 0.1, 0.1};
  // A repeat can only fall on a frame, so a gap may be off by one frame of 0.01, with a little for
  // rounding.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], gaps[i - 1], 0.0101) << i;
  // Only the D-pad repeats.
  EXPECT_FALSE(Pad(0).WasPressed(PadButtonNumber::A));
}

TEST_F(InputRepeatTest, DpadWithoutRepeatPressesOnce) {
  input.dpadRepeat = false;
  Pads().SetState(0, Buttons(PadButton::DPadDown));
  EXPECT_EQ(PressTimes(0.65).size(), 1u);
}

TEST_F(InputTest, InputBlockArmsThenTakesLiveState) {
  Pads().SetState(0, Buttons(PadButton::A));
  Frame();
  ASSERT_TRUE(Pad(0).IsDown(PadButtonNumber::A));
  ASSERT_TRUE(Pad(0).IsLatched(PadButtonNumber::A));
  // Comparing this count later proves that neither the blocked frames nor the arming one polled
  // the pad.
  const int polls = Pads().GetStateCallCount(0);

  // The press latched before the block reads as neither down nor new through it, nor on
  // the frame that arms the pad after it.
  input.inputBlocked = true;
  Frame();
  EXPECT_FALSE(Pad(0).IsLatched(PadButtonNumber::A));
  Frame();
  EXPECT_FALSE(Pad(0).IsDown(PadButtonNumber::A));
  EXPECT_TRUE(Pad(0).skipNextPoll);
  EXPECT_EQ(Pads().GetStateCallCount(0), polls);

  input.inputBlocked = false;
  Frame();  // arms only
  EXPECT_FALSE(Pad(0).IsDown(PadButtonNumber::A));
  EXPECT_FALSE(Pad(0).IsLatched(PadButtonNumber::A));
  EXPECT_EQ(input.GetMenuDirection(), kMenuNone);
  EXPECT_FALSE(Pad(0).skipNextPoll);
  EXPECT_EQ(Pads().GetStateCallCount(0), polls);

  Frame();  // the held button counts as newly pressed, though its packet did not change
  EXPECT_TRUE(Pad(0).IsDown(PadButtonNumber::A));
  EXPECT_TRUE(Pad(0).WasPressed(PadButtonNumber::A));
}

TEST_F(InputTest, RumbleLevelsRatesAndExpiry) {
  Pads().Connect(0, true);
  Frame();
  // Arguments are left level and rate, right level and rate, then duration. The rate is applied
  // before the first send: 0.75 * 65535 is cut to 49151, then 0.5 gives 32767.
  Pad(0).SetRumble(0.5f, 0.0f, 1.0f, -0.25f, 0.1f);
  Frame();
  EXPECT_EQ(Pads().GetVibration(0), (GamePadVibration{32767, 49151}));  // right 1.0 - 0.25
  Frame();
  EXPECT_EQ(Pads().GetVibration(0), (GamePadVibration{32767, 32767}));
  for (int i = 0; i < 6; ++i) Frame();  // 0.1 s of game time has passed
  EXPECT_FALSE(Pad(0).rumbleActive);
  EXPECT_EQ(Pads().GetVibration(0), (GamePadVibration{0, 0}));

  // Levels are held to 0..1 and a duration of 0 lasts until replaced.
  Pad(0).SetRumble(3.0f, 0.5f, 0.0f, 0.0f, 0.0f);
  // 3.0 is held to 1, and the rate of 0.5 can't push it further over these frames.
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_TRUE(Pad(0).rumbleActive);
  EXPECT_EQ(Pads().GetVibration(0), (GamePadVibration{65535, 0}));

  input.SetRumbleEnabled(false);
  Pad(0).SetRumble(1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  Frame();
  EXPECT_EQ(Pads().GetVibration(0), (GamePadVibration{0, 0}));
}

TEST_F(InputTest, UnpluggingDuringRumbleStopsIt) {
  Pads().Connect(0, true);
  Frame();
  Pad(0).SetRumble(1.0f, 0.0f, 1.0f, 0.0f, 5.0f);
  Frame();
  ASSERT_EQ(Pads().GetVibration(0), (GamePadVibration{65535, 65535}));
  // Losing the pad must not wipe its last state, so this copy is compared after the unplugging.
  const GamePadState before = Pad(0).current;

  Pads().Connect(0, false);
  Frame();
  EXPECT_FALSE(Pad(0).connected);
  EXPECT_FALSE(Pad(0).rumbleActive);
  EXPECT_EQ(Pad(0).current, before);

  Pads().Connect(0, true);
  // Ten frames after the reconnection add nothing to the log: the old rumble isn't taken up again
  // and an unchanged zero isn't sent.
  const size_t sent = Pads().GetVibrationLog(0).size();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(Pad(0).connected);
  EXPECT_EQ(Pads().GetVibration(0), (GamePadVibration{0, 0}));
  EXPECT_EQ(Pads().GetVibrationLog(0).size(), sent);  // nothing to send
}

TEST_F(InputTest, PauseSilencesTheMotorsUntilResume) {
  Pads().Connect(0, true);
  Frame();
  Pad(0).SetRumble(0.5f, 0.0f, 0.25f, 0.0f, 1.0f);
  Frame();
  const GamePadVibration on{32767, 16383};
  ASSERT_EQ(Pads().GetVibration(0), on);

  input.paused = true;
  for (int i = 0; i < 120; ++i) Frame();  // two seconds paused: the rumble does not run out
  EXPECT_EQ(Pads().GetVibration(0), (GamePadVibration{0, 0}));
  EXPECT_TRUE(Pad(0).rumbleActive);

  input.ResumeClock();
  Frame();
  EXPECT_EQ(Pads().GetVibration(0), on);

  host.minimised = true;
  Frame();
  EXPECT_EQ(Pads().GetVibration(0), (GamePadVibration{0, 0}));
}

class FakePattern : public RumblePattern {
 public:
  explicit FakePattern(int samples) : samples_(samples) {}
  void SampleMotors(RumbleTable& table, bool& looped) const override {
    table.sampleCount = samples_;
    table.sampleRate = 10.0f;
    // Two values a sample, one for each motor, so 10 samples make 20 values; 0 samples leave the
    // table empty.
    table.samples.assign(static_cast<size_t>(samples_) * 2, 1000);
    looped = true;
  }

 private:
  int samples_;
};

TEST_F(InputTest, StartRumbleKeepsThePatternOrStops) {
  Pads().Connect(0, true);
  Frame();
  FakePattern pattern(10);
  Pad(0).StartRumble(&pattern);
  EXPECT_TRUE(Pad(0).rumbleActive);
  EXPECT_TRUE(Pad(0).patternLooped);
  EXPECT_EQ(Pad(0).rumbleTable.sampleCount, 10);
  EXPECT_EQ(Pad(0).rumbleTable.position, 0);
  EXPECT_EQ(Pad(0).rumbleTable.startTime, input.gameTimeF);

  Pad(0).SetRumble(1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  Frame();
  ASSERT_NE(Pads().GetVibration(0), (GamePadVibration{0, 0}));
  FakePattern unloaded(0);
  Pad(0).StartRumble(&unloaded);
  // The flag falls at once, but the motors are checked for zero after the next Frame, which sends
  // the levels.
  EXPECT_FALSE(Pad(0).rumbleActive);
  Frame();
  EXPECT_EQ(Pads().GetVibration(0), (GamePadVibration{0, 0}));

  // Makes the device active again; otherwise the flag would be false whatever the null pattern
  // did.
  Pad(0).SetRumble(1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  Pad(0).StartRumble(nullptr);
  EXPECT_FALSE(Pad(0).rumbleActive);
}

}  // namespace
