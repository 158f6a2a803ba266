#include <utility>
#include <vector>

#include "SdlTestWindow.h"

using namespace platform;

namespace {

// A controller made by SDL itself, with every button and axis of a standard pad, whose
// motors report what they are told.
struct VirtualPad {
  SDL_JoystickID instanceId = -1;
  SDL_Joystick* joystick = nullptr;
  std::vector<std::pair<Uint16, Uint16>> rumbles;

  static int SDLCALL Rumble(void* userdata, Uint16 low, Uint16 high) {
    static_cast<VirtualPad*>(userdata)->rumbles.emplace_back(low, high);
    return 0;
  }

  bool Attach() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    desc.button_mask = (1u << desc.nbuttons) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Virtual pad";
    desc.userdata = this;
    desc.Rumble = &VirtualPad::Rumble;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) return false;
    instanceId = SDL_JoystickGetDeviceInstanceID(device);
    joystick = SDL_JoystickOpen(device);
    if (!joystick) return false;
    // At rest: sticks centred, triggers released (the bottom of the raw range).
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) {
      const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
      SDL_JoystickSetVirtualAxis(joystick, axis, trigger ? SDL_JOYSTICK_AXIS_MIN : 0);
    }
    return true;
  }

  void Detach() {
    if (joystick) SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
      if (SDL_JoystickGetDeviceInstanceID(device) == instanceId) SDL_JoystickDetachVirtual(device);
    }
  }

  ~VirtualPad() { Detach(); }
};

class SdlGamePadsTest : public SdlTestWindow {
protected:
  void SetUp() override {
    SdlTestWindow::SetUp();
    if (HasFatalFailure()) return;
    pads_ = &dynamic_cast<SdlGamePads&>(window_->GetGamePads());
    for (int index = 0; index < GamePads::kMaxPads; ++index) {
      if (pads_->GetInstanceId(index) >= 0) GTEST_SKIP() << "a real controller is plugged in";
    }
  }

  // The pump opens new controllers and brings their values up to date.
  GamePadReading Read(int index) {
    Drain();
    GamePadReading reading;
    EXPECT_TRUE(pads_->GetState(index, reading)) << index;
    return reading;
  }

  SdlGamePads* pads_ = nullptr;
};

}  // namespace

TEST_F(SdlGamePadsTest, ControllersTakeTheFirstFreeSlotAndLeaveItWhenUnplugged) {
  VirtualPad first, second, third;
  ASSERT_TRUE(first.Attach()) << SDL_GetError();
  Drain();
  EXPECT_EQ(pads_->GetInstanceId(0), first.instanceId);
  ASSERT_TRUE(second.Attach());
  Drain();
  EXPECT_EQ(pads_->GetInstanceId(1), second.instanceId);

  first.Detach();
  Drain();
  EXPECT_EQ(pads_->GetInstanceId(0), -1);
  GamePadReading reading;
  EXPECT_FALSE(pads_->GetState(0, reading));
  EXPECT_FALSE(pads_->SetVibration(0, GamePadVibration{100, 100}));
  EXPECT_TRUE(pads_->GetState(1, reading)) << "the other pad keeps its slot";

  ASSERT_TRUE(third.Attach());
  Drain();
  EXPECT_EQ(pads_->GetInstanceId(0), third.instanceId);
}

TEST_F(SdlGamePadsTest, ButtonsTakeTheirXInputBits) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Attach()) << SDL_GetError();
  const std::pair<SDL_GameControllerButton, std::uint16_t> table[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 1 << 0},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1 << 1},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1 << 2},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1 << 3},
      {SDL_CONTROLLER_BUTTON_START, 1 << 4},         {SDL_CONTROLLER_BUTTON_BACK, 1 << 5},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, 1 << 6},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 1 << 7},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1 << 8},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1 << 9},
      {SDL_CONTROLLER_BUTTON_A, 1 << 12},            {SDL_CONTROLLER_BUTTON_B, 1 << 13},
      {SDL_CONTROLLER_BUTTON_X, 1 << 14},            {SDL_CONTROLLER_BUTTON_Y, 1 << 15},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0},
  };
  for (const auto& [button, bit] : table) {
    SDL_JoystickSetVirtualButton(pad.joystick, button, SDL_PRESSED);
    EXPECT_EQ(Read(0).gamepad.buttons, bit) << SDL_GameControllerGetStringForButton(button);
    SDL_JoystickSetVirtualButton(pad.joystick, button, SDL_RELEASED);
  }
  EXPECT_EQ(Read(0).gamepad.buttons, 0);
}

TEST_F(SdlGamePadsTest, TriggersScaleTo255AndSticksPointUp) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Attach()) << SDL_GetError();
  EXPECT_EQ(Read(0).gamepad, GamePadState{}) << "a pad at rest";

  const struct {
    SDL_GameControllerAxis axis;
    Sint16 raw;
    int expected;
  } table[] = {
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN, 0},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MAX, 255},
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MAX, 255},
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, -32768},
      {SDL_CONTROLLER_AXIS_LEFTX, 12345, 12345},
      {SDL_CONTROLLER_AXIS_LEFTY, -32768, 32767},  // pushed away: up
      {SDL_CONTROLLER_AXIS_LEFTY, 32767, -32767},
      {SDL_CONTROLLER_AXIS_LEFTY, 1000, -1000},
      {SDL_CONTROLLER_AXIS_RIGHTX, 32767, 32767},
      {SDL_CONTROLLER_AXIS_RIGHTY, -20000, 20000},
  };
  for (const auto& c : table) {
    SDL_JoystickSetVirtualAxis(pad.joystick, c.axis, c.raw);
    const GamePadState state = Read(0).gamepad;
    const int values[] = {state.thumbLX, state.thumbLY, state.thumbRX, state.thumbRY, state.leftTrigger,
                          state.rightTrigger};
    EXPECT_EQ(values[c.axis], c.expected) << SDL_GameControllerGetStringForAxis(c.axis) << " " << c.raw;
  }
  // A trigger half way down reads half way.
  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
  const int half = Read(0).gamepad.leftTrigger;
  EXPECT_GE(half, 127);
  EXPECT_LE(half, 128);
}

TEST_F(SdlGamePadsTest, PacketNumberMovesOnlyWhenTheStateChanges) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Attach()) << SDL_GetError();
  const std::uint32_t first = Read(0).packetNumber;
  EXPECT_EQ(Read(0).packetNumber, first);
  SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  const std::uint32_t pressed = Read(0).packetNumber;
  EXPECT_NE(pressed, first);
  EXPECT_EQ(Read(0).packetNumber, pressed);
  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_RIGHTX, 5);
  EXPECT_NE(Read(0).packetNumber, pressed);
}

TEST_F(SdlGamePadsTest, VibrationDrivesBothMotorsUntilChanged) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Attach()) << SDL_GetError();
  Read(0);
  ASSERT_TRUE(pads_->SetVibration(0, GamePadVibration{40000, 1000}));
  ASSERT_FALSE(pad.rumbles.empty());
  EXPECT_EQ(pad.rumbles.back(), (std::pair<Uint16, Uint16>{40000, 1000}));

  // SDL ends a rumble after its duration; reading the pad keeps it going, so the motors
  // run on past that time as a vibration set once does on Windows.
  const Uint64 start = SDL_GetTicks64();
  while (SDL_GetTicks64() - start < SdlGamePads::kRumbleDurationMs * 3 / 2) {
    Read(0);
    SDL_Delay(20);
  }
  EXPECT_EQ(pad.rumbles.back(), (std::pair<Uint16, Uint16>{40000, 1000}));

  ASSERT_TRUE(pads_->SetVibration(0, GamePadVibration{}));
  EXPECT_EQ(pad.rumbles.back(), (std::pair<Uint16, Uint16>{0, 0}));
}
