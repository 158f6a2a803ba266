/*
 * Drives an input manager with window messages and timed frames and checks its clock, key and
 * mouse tables, cursor handling, choice of device and menu questions. Messages change the tables
 * at once, while pads and clock move on in a frame. Key and mouse edges outlast a plain frame and
 * are dropped by ClearFrameEdges, so tests that need a fresh press clear them or let go first.
 * Slots 0 to 3 are pads and slot 4 is keyboard and mouse; slot 0 serves as the active device when
 * none is chosen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/VirtualKeys.h"
#include "platform/WindowEvent.h"
#include "tests/scene/EngineTestSupport.h"
#include "tests/scene/InputTestSupport.h"

using namespace platform;

namespace {

struct StepCase {
  const char* name;
  std::vector<double> frames;  // real frame lengths, in order
  float timeScale;
  bool smoothing;
  float expectedLastStep;
};

// GoogleTest finds this by argument type and prints the name instead of the struct's raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class InputClockTest : public InputTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(InputClockTest, StepOfLastFrame) {
  const StepCase& c = GetParam();
  input.timeScale = c.timeScale;
  input.smoothing = c.smoothing;
  double sum = 0.0;
  for (double frame : c.frames) {
    Frame(frame);
    // Adds up the steps in double, to show that game time moves by the step of each frame and
    // nothing else.
    sum += input.step;
  }
  EXPECT_NEAR(input.step, c.expectedLastStep, 1e-6);
  // The raw length is neither eased, capped nor scaled: with a last frame of 0.2 the step may be
  // 0.05, but this is still 0.2.
  EXPECT_FLOAT_EQ(input.rawDelta, static_cast<float>(c.frames.back()));
  EXPECT_NEAR(input.gameTime, sum, 1e-9);
  EXPECT_FLOAT_EQ(input.gameTimeF, static_cast<float>(input.gameTime));
  EXPECT_FLOAT_EQ(input.realTimeF, static_cast<float>(input.realTime));
}

const double k60 = 1.0 / 60.0;

// A longer frame is eased first, then capped at 0.05, then scaled. After 1/60, a frame of 0.2 is
// eased to 1/60 + (0.2 - 1/60) / 4 = 0.0625 and capped to 0.05; a scale of 0.5 makes that 0.025.
// Scaling before the cap would have given 0.03125.
INSTANTIATE_TEST_SUITE_P(
    Steps, InputClockTest,
    ::testing::Values(
        StepCase{"LongFrameIsCapped", {k60, k60, k60, 0.2}, 1.0f, true, 0.05f},
        StepCase{"ShortFrameAfterLongIsTakenAtOnce", {k60, 0.2, 0.01}, 1.0f, true, 0.01f},
        // 1/60 + (0.04 - 1/60) / 4
        StepCase{"LongerFrameIsEasedIn", {k60, 0.04}, 1.0f, true, 0.0225f},
        StepCase{"SmoothingOff", {k60, 0.04}, 1.0f, false, 0.04f},
        StepCase{"ScaleAppliesAfterTheCap", {k60, 0.2}, 0.5f, true, 0.025f},
        StepCase{"ScaleOfANormalFrame", {k60, k60}, 2.0f, true, static_cast<float>(2 * k60)}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(InputTest, PauseAndMinimiseStopTheStepButReportRealTime) {
  Frame();
  const double before = input.gameTime;

  input.paused = true;
  Frame(0.1);
  EXPECT_EQ(input.step, 0.0f);
  EXPECT_FLOAT_EQ(input.rawDelta, 0.1f);
  EXPECT_EQ(input.gameTime, before);
  EXPECT_TRUE(input.IsPaused());

  input.paused = false;
  host.minimised = true;
  Frame(0.1);
  EXPECT_EQ(input.step, 0.0f);
  EXPECT_TRUE(input.IsPaused());
  EXPECT_EQ(input.gameTime, before);

  host.minimised = false;
  // No frame runs in between, so the answer follows the host's present state and not that of the
  // last frame.
  EXPECT_FALSE(input.IsPaused());
}

TEST_F(InputTest, ResumeAndRestartClockAddNoTime) {
  Frame();
  input.paused = true;
  host.seconds += 5.0;  // the pause menu stays open
  // Takes the present as the new starting point; otherwise the next frame would measure more than
  // five seconds.
  input.ResumeClock();
  EXPECT_FALSE(input.paused);
  Frame();
  EXPECT_NEAR(input.rawDelta, kFrame, 1e-6);
  EXPECT_NEAR(input.step, kFrame, 1e-6);

  input.hold = true;
  host.seconds += 3.0;  // a level loads
  input.SetTime(12.5f);
  EXPECT_EQ(input.gameTime, 12.5);
  EXPECT_EQ(input.gameTimeF, 12.5f);
  // Ends the hold and drops the three seconds of loading, but leaves the time just set: one frame
  // later it is 12.5 + kFrame.
  input.RestartClock();
  EXPECT_FALSE(input.hold);
  Frame();
  EXPECT_NEAR(input.rawDelta, kFrame, 1e-6);
  EXPECT_NEAR(input.gameTime, 12.5 + kFrame, 1e-6);
}

TEST_F(InputTest, SmoothingIsPerManager) {
  Frame(k60);
  Frame(0.2);  // this manager now expects long frames

  FakeInputHost otherHost;
  InputManager other(&otherHost);
  // The clock is moved by hand because Frame serves the fixture's own manager. A fresh manager
  // eases from 1/60, giving 0.0225; with the long frames above as its history, 0.04 would count as
  // shorter and be taken whole.
  otherHost.seconds += 0.04;
  other.UpdateFrame();
  EXPECT_NEAR(other.step, 0.0225f, 1e-6);
}

TEST_F(InputTest, KeyMessagesAndModifiers) {
  Send(MakeKeyEvent(true, VK_SHIFT));
  Send(MakeKeyEvent(true, VK_CONTROL));
  Send(MakeKeyEvent(true, VK_A));
  EXPECT_TRUE(input.keyHeld[VK_A]);
  EXPECT_TRUE(input.keyPressed[VK_A]);
  EXPECT_EQ(input.modifiers, InputManager::kModifierShift | InputManager::kModifierControl);

  // Releasing Shift leaves Control's bits alone.
  Send(MakeKeyEvent(false, VK_SHIFT));
  EXPECT_EQ(input.modifiers, InputManager::kModifierControl);
  Send(MakeKeyEvent(true, VK_MENU));
  EXPECT_EQ(input.modifiers, InputManager::kModifierControl | InputManager::kModifierAlt);

  Send(MakeKeyEvent(false, VK_A));
  EXPECT_FALSE(input.keyHeld[VK_A]);
  // A release withdraws the press as well, so a key tapped between two frames leaves just the
  // release edge.
  EXPECT_FALSE(input.keyPressed[VK_A]);
  EXPECT_TRUE(input.keyReleased[VK_A]);

  // A key code beyond the tables is dropped.
  const auto before = input.keyHeld;
  input.HandleWindowMessage(&host.window, WM_KEYDOWN, 300, 0);
  // As an unsigned value this is the largest there is; narrowed to int before the range check it
  // would be -1 and could pass a test against the upper end alone.
  input.HandleWindowMessage(&host.window, WM_KEYUP, static_cast<std::uintptr_t>(-1), 0);
  EXPECT_EQ(input.keyHeld, before);

  input.wheel = 120.0f;
  input.ClearFrameEdges();
  EXPECT_FALSE(input.keyReleased[VK_A]);
  EXPECT_FALSE(input.keyPressed[VK_CONTROL]);
  EXPECT_TRUE(input.keyHeld[VK_CONTROL]);
  EXPECT_EQ(input.wheel, 0.0f);
}

TEST_F(InputTest, MouseMessages) {
  Send(MakeMouseMoveEvent(-5, 700));
  EXPECT_EQ(input.cursorX, -5.0f);
  EXPECT_EQ(input.cursorY, 700.0f);

  struct ButtonCase {
    int button;
    int keySlot;
  };
  // Slots don't follow the button numbers: 1 goes to 255 and 2 to 254.
  for (const ButtonCase c : {ButtonCase{0, 253}, ButtonCase{1, 255}, ButtonCase{2, 254}}) {
    SCOPED_TRACE(c.button);
    Send(MakeMouseButtonEvent(c.button, true, 1, 1));
    EXPECT_TRUE(input.mouseHeld[c.button]);
    EXPECT_TRUE(input.mousePressed[c.button]);
    EXPECT_TRUE(input.keyHeld[c.keySlot]);
    EXPECT_TRUE(input.keyPressed[c.keySlot]);

    // A second down while held is not a new press.
    input.ClearFrameEdges();
    Send(MakeMouseButtonEvent(c.button, true, 1, 1));
    EXPECT_FALSE(input.mousePressed[c.button]);

    Send(MakeMouseButtonEvent(c.button, false, 1, 1));
    EXPECT_FALSE(input.mouseHeld[c.button]);
    EXPECT_TRUE(input.mouseReleased[c.button]);
    EXPECT_FALSE(input.keyHeld[c.keySlot]);
    EXPECT_TRUE(input.keyReleased[c.keySlot]);
  }

  Send(MakeMouseWheelEvent(-2, 0, 0));
  EXPECT_EQ(input.wheel, -240.0f);
}

// Two flags follow a loss of focus: focusLost waits for a click, recentrePending for the first
// frame with focus. The click that clears focusLost takes the cursor back and is not reported as a
// press.
TEST_F(InputTest, FirstClickAfterFocusLossOnlyRecaptures) {
  input.SetActiveDevice(input.devices[4].get());
  host.active = false;
  Frame();
  EXPECT_TRUE(input.focusLost);
  EXPECT_TRUE(input.recentrePending);

  host.active = true;
  input.OnFocusChanged();  // focus back, mouse not yet recaptured: no cursor change
  EXPECT_EQ(host.window.GetShowCursorCount(), 0);

  Send(MakeMouseButtonEvent(0, true, 10, 10));
  EXPECT_FALSE(input.mousePressed[0]);
  EXPECT_FALSE(input.mouseHeld[0]);
  EXPECT_FALSE(input.focusLost);
  EXPECT_EQ(host.window.GetShowCursorCount(), 1);
  Send(MakeMouseButtonEvent(0, false, 10, 10));

  // The first frame back throws away the key presses.
  Send(MakeKeyEvent(true, VK_SPACE));
  Frame();
  EXPECT_FALSE(input.recentrePending);
  EXPECT_FALSE(input.keyPressed[VK_SPACE]);
  EXPECT_TRUE(input.keyHeld[VK_SPACE]);

  Send(MakeMouseButtonEvent(0, true, 10, 10));
  EXPECT_TRUE(input.mousePressed[0]);
}

// Focus comes back while a pad plays: that frame throws the key presses away, and a key
// pressed later, the one that hands the game to the keyboard, is kept.
TEST_F(InputTest, OnlyTheFirstFrameBackThrowsKeyPressesAwayWhicheverDeviceIsActive) {
  input.SetActiveDevice(input.devices[0].get());
  host.active = false;
  Frame();
  host.active = true;
  Send(MakeKeyEvent(true, VK_RETURN));
  Frame();
  EXPECT_FALSE(input.recentrePending);
  EXPECT_FALSE(input.keyPressed[VK_RETURN]);

  Frame();
  input.ClearFrameEdges();
  Send(MakeKeyEvent(true, VK_SPACE));
  // The switch comes after the press. Had the pad's frame left recentrePending set, the next frame
  // would throw Space away here.
  input.SetActiveDevice(input.devices[4].get());
  Frame();
  EXPECT_TRUE(input.keyPressed[VK_SPACE]);
  EXPECT_TRUE(input.IsAcceptPressed());
}

TEST_F(InputTest, MouseLookRecentresTheHiddenCursor) {
  input.SetActiveDevice(input.devices[4].get());
  input.ShowCursor(false, false);
  EXPECT_FALSE(host.window.IsCursorVisible());
  input.mouseSensitivity = 2.0f;
  Frame();

  host.window.MoveCursor(330, 235);
  input.wheel = 120.0f;
  Frame();
  // Measured from the centre (320, 240) and multiplied by the sensitivity of 2: (330 - 320) * 2 =
  // 20 and (235 - 240) * 2 = -10. The wheel is scaled too, 120 * 2 = 240.
  EXPECT_EQ(input.mouseDelta[0], 20.0f);
  EXPECT_EQ(input.mouseDelta[1], -10.0f);
  EXPECT_EQ(input.mouseDelta[2], 240.0f);
  int x = 0;
  int y = 0;
  host.window.GetCursorPos(x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);

  // A visible cursor or a pad as the active device leaves the cursor alone.
  const int setCount = host.window.GetSetCursorCount();
  // Neither frame below may move the cursor: in the first it is hidden but a pad is active, in the
  // second the mouse is active but the cursor shows.
  input.SetActiveDevice(input.devices[0].get());
  Frame();
  input.SetActiveDevice(input.devices[4].get());
  input.ShowCursor(true, false);
  Frame();
  EXPECT_EQ(host.window.GetSetCursorCount(), setCount);
}

TEST_F(InputTest, ShowCursorOnlyChangesWhenAskedTo) {
  input.ShowCursor(true, false);
  EXPECT_EQ(host.window.GetShowCursorCount(), 0);
  // The second argument forces the call even though the cursor already shows; without it, the
  // request before was dropped as no change.
  input.ShowCursor(true, true);
  EXPECT_EQ(host.window.GetShowCursorCount(), 1);
  input.ShowCursor(false, false);
  EXPECT_EQ(host.window.GetShowCursorCount(), 2);
  EXPECT_FALSE(input.cursorVisible);
}

TEST_F(InputTest, DeviceSlotsAndTheActiveDevice) {
  // Counts the pads alone; keyboard and mouse sit in slot 4 beside them.
  EXPECT_EQ(input.CountDevices(), 4);
  EXPECT_EQ(input.GetDevice(0), input.devices[0].get());
  EXPECT_EQ(input.GetDevice(1), input.devices[1].get());
  EXPECT_EQ(input.GetDevice(4), input.devices[4].get());
  EXPECT_TRUE(input.GetDevice(4)->IsKeyboardMouse());
  EXPECT_TRUE(input.GetDevice(4)->connected);
  EXPECT_EQ(input.GetDevice(5), nullptr);
  EXPECT_EQ(input.GetDeviceRaw(-1), nullptr);

  Pads().Connect(1, true);
  Pads().Connect(2, true);
  Frame();
  // Being connected is not enough: a pad is found once it shows input, as pad 2 does next.
  EXPECT_EQ(input.FindActiveDevice(), nullptr);

  Pads().SetState(2, Buttons(PadButton::A));
  Frame();
  InputDevice* found = input.FindActiveDevice();
  ASSERT_EQ(found, input.devices[2].get());
  input.SetActiveDevice(found);
  EXPECT_EQ(input.activeDevice, 2);
  // Index 0 stands for the active device once one is chosen, so it now gives slot 2; index 1 still
  // gives its own slot.
  EXPECT_EQ(input.GetDevice(0), found);
  EXPECT_EQ(input.GetActiveDevice(), found);
  EXPECT_EQ(input.GetDevice(1), input.devices[1].get());

  input.SetActiveDevice(nullptr);
  EXPECT_EQ(input.activeDevice, -1);
  EXPECT_EQ(input.GetDevice(0), input.devices[0].get());
  EXPECT_EQ(input.GetActiveDevice(), input.devices[0].get());
}

TEST_F(InputTest, KeyboardMouseActiveFollowsTheActiveDevice) {
  // None chosen: slot 0, a pad.
  EXPECT_FALSE(input.IsKeyboardMouseActive());
  input.SetActiveDevice(input.devices[InputDevice::kKeyboardMouseIndex].get());
  EXPECT_TRUE(input.IsKeyboardMouseActive());
  input.SetActiveDevice(input.devices[2].get());
  EXPECT_FALSE(input.IsKeyboardMouseActive());
  input.SetActiveDevice(input.devices[InputDevice::kKeyboardMouseIndex].get());
  input.SetActiveDevice(nullptr);
  EXPECT_FALSE(input.IsKeyboardMouseActive());
  // A slot whose device is gone is not the keyboard.
  input.activeDevice = InputDevice::kKeyboardMouseIndex;
  input.devices[InputDevice::kKeyboardMouseIndex].reset();
  EXPECT_FALSE(input.IsKeyboardMouseActive());
}

class KeyboardMouseActiveEngine : public EngineFixture {};

TEST_F(KeyboardMouseActiveEngine, AsksTheEnginesInputManager) {
  EXPECT_FALSE(IsKeyboardMouseActive());  // no engine
  InputManager& input = *Start().GetInputManager();
  EXPECT_FALSE(IsKeyboardMouseActive());
  input.SetActiveDevice(input.GetDeviceRaw(InputDevice::kKeyboardMouseIndex));
  EXPECT_TRUE(IsKeyboardMouseActive());
  // GetDeviceRaw goes by slot. GetDevice(0) would return the active device here, the keyboard
  // itself, and change nothing.
  input.SetActiveDevice(input.GetDeviceRaw(0));
  EXPECT_FALSE(IsKeyboardMouseActive());
}

TEST_F(InputTest, MenuDirection) {
  struct MenuCase {
    const char* name;
    int key;                // 0: none
    std::uint16_t buttons;  // pressed on the active pad this frame
    int expected;
  };
  const MenuCase cases[] = {
      {"up key", VK_UP, 0, kMenuUp},
      {"down key", VK_DOWN, 0, kMenuDown},
      {"left key", VK_LEFT, 0, kMenuLeft},
      {"right key", VK_RIGHT, 0, kMenuRight},
      {"enter", VK_RETURN, 0, kMenuAccept},
      {"space", VK_SPACE, 0, kMenuAccept},
      {"escape", VK_ESCAPE, 0, kMenuBack},
      {"keys before the pad", VK_ESCAPE, PadButton::DPadUp, kMenuBack},
      {"d-pad down", 0, PadButton::DPadDown, kMenuDown},
      {"d-pad before buttons", 0, PadButton::DPadRight | PadButton::A, kMenuRight},
      {"A", 0, PadButton::A, kMenuAccept},
      {"Start", 0, PadButton::Start, kMenuAccept},
      {"B", 0, PadButton::B, kMenuBack},
      {"Back", 0, PadButton::Back, kMenuBack},
      {"nothing", 0, 0, kMenuNone},
      {"other key", VK_A, PadButton::X, kMenuNone},
  };
  input.SetActiveDevice(input.devices[1].get());
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Lets go of the previous case's buttons for a frame and clears the key edges, so the presses
    // found below belong to this case.
    Pads().SetState(1, {});
    Frame();
    input.ClearFrameEdges();
    if (c.key != 0) Send(MakeKeyEvent(true, c.key));
    Pads().SetState(1, Buttons(c.buttons));
    Frame();
    EXPECT_EQ(input.GetMenuDirection(), c.expected);
    EXPECT_TRUE(input.IsMenuDirection(c.expected));
    // Narrower than kMenuAccept: Start gives that direction but doesn't count here. It also
    // ignores the order of choice, so D-pad right with A is both kMenuRight and an accept.
    EXPECT_EQ(input.IsAcceptPressed(),
              c.key == VK_RETURN || c.key == VK_SPACE || (c.buttons & PadButton::A) != 0);
    if (c.key != 0) Send(MakeKeyEvent(false, c.key));
  }
  EXPECT_EQ(kMenuNone, 134217727);
}

TEST_F(InputTest, MenuDirectionInSharedModeAsksEveryPad) {
  Pads().Connect(0, true);
  Frame();
  // Pad 3 isn't the active one, so its press is passed over until shared mode is on; the switch
  // needs no new frame.
  Pads().SetState(3, Buttons(PadButton::DPadLeft));
  Frame();
  EXPECT_EQ(input.GetMenuDirection(), kMenuNone);
  input.sharedMode = true;
  EXPECT_EQ(input.GetMenuDirection(), kMenuLeft);
}

// A spent accept press reads, for the rest of its frame, as held and not as pressed, by
// every question a reader may ask; the next press counts again. In shared mode, on any pad.
TEST_F(InputTest, ASpentAcceptIsNoPressForTheRestOfItsFrame) {
  struct SpendCase {
    const char* name;
    bool shared;
    int pad;
    int key;
  };
  const SpendCase cases[] = {
      {"A on the active pad", false, 1, 0}, {"A on another pad, shared", true, 2, 0},
      {"space", false, 1, VK_SPACE},         {"enter", false, 1, VK_RETURN},
  };
  input.SetActiveDevice(input.devices[1].get());
  for (const SpendCase& c : cases) {
    SCOPED_TRACE(c.name);
    input.sharedMode = c.shared;
    // The first pass spends the press; the second makes the same press again without spending it,
    // and the assertion on IsAcceptPressed shows that it counts.
    for (int pass = 0; pass < 2; ++pass) {
      Pads().SetState(1, {});
      // Needed for the shared case, where pad 2 is the one that pressed; without a frame of
      // release its next A would be no edge.
      Pads().SetState(c.pad, {});
      Frame();
      input.ClearFrameEdges();
      if (c.key != 0) {
        Send(MakeKeyEvent(true, c.key));
      } else {
        Pads().SetState(c.pad, Buttons(PadButton::A));
      }
      Frame();
      ASSERT_TRUE(input.IsAcceptPressed());
      if (pass == 0) {
        input.SpendAccept();
        EXPECT_FALSE(input.IsAcceptPressed());
        EXPECT_EQ(input.GetMenuDirection(), kMenuNone);
        // In the shared case the active pad 1 answers for pad 2, so the spending must have reached
        // that pad too.
        EXPECT_FALSE(input.GetActiveDevice()->WasPressed(PadButtonNumber::A));
        EXPECT_FALSE(input.GetActiveDevice()->IsLatched(PadButtonNumber::A));
        // Still held, not let go.
        EXPECT_EQ(input.GetActiveDevice()->IsDown(PadButtonNumber::A), c.key == 0);
        EXPECT_FALSE(input.GetActiveDevice()->WasReleased(PadButtonNumber::A));
      }
      if (c.key != 0) Send(MakeKeyEvent(false, c.key));
    }
  }
}

TEST_F(InputTest, ClearLatchesDropsPadAndKeyEdges) {
  Pads().SetState(0, Buttons(PadButton::A));
  Send(MakeKeyEvent(true, VK_A));
  Send(MakeMouseButtonEvent(0, true, 0, 0));
  Frame();
  ASSERT_TRUE(Pad(0).IsLatched(PadButtonNumber::A));
  // Drops the edges and latches of pads, keys and mouse but leaves the held states, so what is
  // still down goes on reading as down.
  input.ClearAllInput();
  EXPECT_FALSE(Pad(0).IsLatched(PadButtonNumber::A));
  EXPECT_FALSE(input.keyPressed[VK_A]);
  EXPECT_FALSE(input.mousePressed[0]);
  EXPECT_TRUE(input.keyHeld[VK_A]);
  EXPECT_TRUE(Pad(0).IsDown(PadButtonNumber::A));
}

}  // namespace
