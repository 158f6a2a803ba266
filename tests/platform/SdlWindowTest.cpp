/*
 * Pushes raw SDL events at a window and checks the Win32-style messages, key codes and window
 * state that come out. Many of the tests queue their whole input and read it with one Drain, so
 * results are compared by their place in the queue. The window-event test polls one message at a
 * time instead, because the window's state changes as each event is polled, not when it is pushed.
 * The rest covers scripted input, stop signals, game pads and the choice between an SDL and a
 * headless window.
 */
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "ScopedEnv.h"
#include "SdlTestWindow.h"
#include "platform/InputScript.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowEvent.h"

using namespace platform;

using SdlWindowTest = SdlTestWindow;

TEST_F(SdlWindowTest, OpensAWindowOfTheAskedSizeOnAMonitor) {
  EXPECT_EQ(window_->GetBackend(), WindowBackend::Sdl);
  EXPECT_NE(window_->GetSdlWindow(), nullptr);
  // The rectangle holds edges, not a size: 30 + 640 = 670 on the right and 40 + 480 = 520 at the
  // bottom.
  EXPECT_EQ(window_->GetClientRect(), (DisplayRect{30, 40, 670, 520}));
  const DisplayRect monitor = window_->GetMonitorRect();
  EXPECT_GT(monitor.Width(), 0);
  EXPECT_GT(monitor.Height(), 0);

  const std::vector<DisplayMode> modes = window_->GetDisplayModes();
  ASSERT_FALSE(modes.empty());
  for (std::size_t i = 0; i < modes.size(); ++i) {
    EXPECT_GT(modes[i].width, 0u);
    EXPECT_GT(modes[i].height, 0u);
    EXPECT_GT(modes[i].refreshNumerator, 0u);
    // Refresh rates are expected as whole numbers over a denominator of 1.
    EXPECT_EQ(modes[i].refreshDenominator, 1u);
    EXPECT_EQ(modes[i].format, kDisplayModeFormat);
    if (i > 0) {
      // Strictly less, so the list is sorted by width, then height, then refresh rate, and no two
      // neighbours may share all three.
      EXPECT_TRUE(std::tie(modes[i - 1].width, modes[i - 1].height, modes[i - 1].refreshNumerator) <
                  std::tie(modes[i].width, modes[i].height, modes[i].refreshNumerator));
    }
  }
}

TEST_F(SdlWindowTest, KeysArriveAsVirtualKeyCodes) {
  // Several keys share a code: left and right Shift both give 0x10, and the keypad's Enter gives
  // 0x0D like Return. The side or origin of such a key is therefore not in wParam.
  const std::pair<SDL_Scancode, int> table[] = {
      {SDL_SCANCODE_A, 0x41},         {SDL_SCANCODE_Z, 0x5A},         {SDL_SCANCODE_1, 0x31},
      {SDL_SCANCODE_9, 0x39},         {SDL_SCANCODE_0, 0x30},         {SDL_SCANCODE_F1, 0x70},
      {SDL_SCANCODE_F12, 0x7B},       {SDL_SCANCODE_F13, 0x7C},       {SDL_SCANCODE_RETURN, 0x0D},
      {SDL_SCANCODE_ESCAPE, 0x1B},    {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_TAB, 0x09},
      {SDL_SCANCODE_SPACE, 0x20},     {SDL_SCANCODE_LEFT, 0x25},      {SDL_SCANCODE_UP, 0x26},
      {SDL_SCANCODE_RIGHT, 0x27},     {SDL_SCANCODE_DOWN, 0x28},      {SDL_SCANCODE_LSHIFT, 0x10},
      {SDL_SCANCODE_RSHIFT, 0x10},    {SDL_SCANCODE_LCTRL, 0x11},     {SDL_SCANCODE_RCTRL, 0x11},
      {SDL_SCANCODE_LALT, 0x12},      {SDL_SCANCODE_RALT, 0x12},      {SDL_SCANCODE_KP_0, 0x60},
      {SDL_SCANCODE_KP_5, 0x65},      {SDL_SCANCODE_KP_9, 0x69},      {SDL_SCANCODE_KP_ENTER, 0x0D},
      {SDL_SCANCODE_KP_PLUS, 0x6B},   {SDL_SCANCODE_KP_MINUS, 0x6D},  {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
      {SDL_SCANCODE_KP_DIVIDE, 0x6F}, {SDL_SCANCODE_KP_PERIOD, 0x6E}, {SDL_SCANCODE_MINUS, 0xBD},
      {SDL_SCANCODE_EQUALS, 0xBB},    {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
      {SDL_SCANCODE_BACKSLASH, 0xDC}, {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_APOSTROPHE, 0xDE},
      {SDL_SCANCODE_GRAVE, 0xC0},     {SDL_SCANCODE_COMMA, 0xBC},     {SDL_SCANCODE_PERIOD, 0xBE},
      {SDL_SCANCODE_SLASH, 0xBF},     {SDL_SCANCODE_INSERT, 0x2D},    {SDL_SCANCODE_DELETE, 0x2E},
      {SDL_SCANCODE_HOME, 0x24},      {SDL_SCANCODE_END, 0x23},       {SDL_SCANCODE_PAGEUP, 0x21},
      {SDL_SCANCODE_PAGEDOWN, 0x22},  {SDL_SCANCODE_CAPSLOCK, 0x14},  {SDL_SCANCODE_PAUSE, 0x13},
  };
  for (const auto& [scancode, virtualKey] : table) {
    PushKey(true, scancode);
    PushKey(false, scancode);
  }
  const std::vector<WindowEvent> events = Drain();
  // This must stop the test on a mismatch, since the loop below indexes by table row. Row i has
  // its press at 2 * i and its release right after, so F1, row 5, is at 10 and 11.
  ASSERT_EQ(events.size(), 2 * std::size(table));
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const char* name = SDL_GetScancodeName(table[i].first);
    EXPECT_EQ(events[2 * i].message, WM_KEYDOWN) << name;
    EXPECT_EQ(events[2 * i].wParam, static_cast<std::uintptr_t>(table[i].second)) << name;
    EXPECT_EQ(events[2 * i + 1].message, WM_KEYUP) << name;
    EXPECT_EQ(events[2 * i + 1].wParam, static_cast<std::uintptr_t>(table[i].second)) << name;
  }
}

TEST_F(SdlWindowTest, LettersFollowTheLayoutAndUnknownKeysAreDropped) {
  // The scancode says Q but the expected code is 0x41, so for letters the keycode of the layout
  // decides and not the place of the key.
  PushKey(true, SDL_SCANCODE_Q, SDLK_a);  // the A of a French keyboard
  // This key has no keycode and no virtual key to map to, so three pushes give two messages.
  PushKey(true, SDL_SCANCODE_POWER, SDLK_UNKNOWN);
  PushKey(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, true);
  const std::vector<WindowEvent> events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].wParam, 0x41u);
  EXPECT_EQ(events[0].lParam & (KF_REPEAT | KF_EXTENDED), 0);
  EXPECT_EQ(events[1].wParam, 0x11u);
  EXPECT_NE(events[1].lParam & KF_REPEAT, 0) << "auto-repeat";
  EXPECT_NE(events[1].lParam & KF_EXTENDED, 0) << "right Ctrl";
}

TEST_F(SdlWindowTest, ShiftAGivesThePressCharacterReleaseSequence) {
  PushKey(true, SDL_SCANCODE_LSHIFT);
  PushKey(true, SDL_SCANCODE_A);
  // The key events alone yield no WM_CHAR. The character comes from a text event of its own,
  // pushed here between the press and the release of A, where the message is expected.
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = window_->GetWindowId();
  std::strcpy(text.text.text, "A");
  Push(text);
  PushKey(false, SDL_SCANCODE_A);
  PushKey(false, SDL_SCANCODE_LSHIFT);

  const std::vector<WindowEvent> events = Drain();
  // 16 is the code of the Shift key; 65 is both the code of the A key and the character "A".
  const std::vector<std::pair<std::uint32_t, std::uintptr_t>> expected = {
      {WM_KEYDOWN, 16}, {WM_KEYDOWN, 65}, {WM_CHAR, 65}, {WM_KEYUP, 65}, {WM_KEYUP, 16}};
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events[i].message, expected[i].first) << i;
    EXPECT_EQ(events[i].wParam, expected[i].second) << i;
  }
}

TEST_F(SdlWindowTest, TextInputBecomesUtf16Characters) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = window_->GetWindowId();
  std::strcpy(text.text.text, "\xC3\xA9\xF0\x9F\x98\x80");
  Push(text);
  const std::vector<WindowEvent> events = Drain();
  ASSERT_EQ(events.size(), 3u);
  // One text event gives three messages, one for each UTF-16 unit. The first character fits in a
  // single unit. The second lies above 0xFFFF and is split into a surrogate pair: 0x1F600 -
  // 0x10000 = 0xF600, whose upper ten bits are 0x3D and lower ten 0x200, giving 0xD83D and 0xDE00.
  const std::uintptr_t units[] = {0xE9, 0xD83D, 0xDE00};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].message, WM_CHAR);
    EXPECT_EQ(events[i].wParam, units[i]);
  }
}

TEST_F(SdlWindowTest, MouseMovesButtonsAndWheel) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = window_->GetWindowId();
  motion.motion.x = 120;
  motion.motion.y = 90;
  Push(motion);

  // The first six rows each expect their message at the matching place after the mouse move. The
  // last row is pushed too but must give nothing, so the check further down stops at six.
  const struct {
    Uint8 button;
    bool down;
    std::uint32_t message;
  } buttons[] = {
      {SDL_BUTTON_LEFT, true, WM_LBUTTONDOWN},    {SDL_BUTTON_LEFT, false, WM_LBUTTONUP},
      {SDL_BUTTON_RIGHT, true, WM_RBUTTONDOWN},   {SDL_BUTTON_RIGHT, false, WM_RBUTTONUP},
      {SDL_BUTTON_MIDDLE, true, WM_MBUTTONDOWN},  {SDL_BUTTON_MIDDLE, false, WM_MBUTTONUP},
      {SDL_BUTTON_X1, true, WM_NULL},  // no message for the side buttons
  };
  for (const auto& b : buttons) {
    SDL_Event event{};
    event.type = b.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window_->GetWindowId();
    event.button.button = b.button;
    event.button.state = b.down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = 120;
    event.button.y = 90;
    Push(event);
  }
  // One wheel step is worth 120, and a flipped direction turns the sign: 2 steps give 240, 1
  // flipped step gives -120. The third event has no vertical part and must give no message.
  for (auto [y, direction] : {std::pair{2, SDL_MOUSEWHEEL_NORMAL}, std::pair{1, SDL_MOUSEWHEEL_FLIPPED},
                              std::pair{0, SDL_MOUSEWHEEL_NORMAL}}) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // No position is filled in here, so the place expected in the wheel messages comes from the
    // mouse events before them.
    wheel.wheel.windowID = window_->GetWindowId();
    wheel.wheel.y = y;
    wheel.wheel.x = y == 0 ? 1 : 0;  // the last one only turns sideways
    wheel.wheel.direction = direction;
    Push(wheel);
  }

  const std::vector<WindowEvent> events = Drain();
  // One move, six button messages and two wheel messages; the side button and the sideways turn
  // leave no trace.
  ASSERT_EQ(events.size(), 1 + 6 + 2u);
  EXPECT_EQ(events[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(LowWordSigned(events[0].lParam), 120);
  EXPECT_EQ(HighWordSigned(events[0].lParam), 90);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(events[1 + i].message, buttons[i].message) << i;
    EXPECT_EQ(LowWordSigned(events[1 + i].lParam), 120);
  }
  EXPECT_EQ(events[1].wParam & MK_LBUTTON, MK_LBUTTON) << "the pressed button is in the state word";
  // The state word describes the buttons after the event, so a release no longer shows its own
  // button.
  EXPECT_EQ(events[2].wParam & MK_LBUTTON, 0u);
  EXPECT_EQ(events[7].message, WM_MOUSEWHEEL);
  EXPECT_EQ(HighWordSigned(events[7].wParam), 240);
  EXPECT_EQ(HighWordSigned(events[8].wParam), -120);
  // Wheel messages are placed in screen coordinates.
  EXPECT_EQ(LowWordSigned(events[7].lParam), 30 + 120);
  EXPECT_EQ(HighWordSigned(events[7].lParam), 40 + 90);

  int x = 0, y = 0;
  // The cursor is reported relative to the client area, unlike the wheel messages, which add the
  // window's origin.
  window_->GetCursorPos(x, y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 90);
}

TEST_F(SdlWindowTest, WindowEventsBecomeWindowMessagesAndState) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, 15, 25);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED, 0);
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);  // nothing for the engine
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  // A quit event names no window, yet it has to pass the check that drops events of other windows.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);

  WindowEvent event;
  // Polls one message and leaves it in event, so that the lines after each call can look at its
  // parameters and at the state the window has reached by then.
  auto next = [&]() {
    EXPECT_TRUE(window_->PollEvent(event));
    return event.message;
  };
  EXPECT_EQ(next(), WM_SETFOCUS);
  EXPECT_TRUE(window_->IsActive());
  EXPECT_EQ(next(), WM_SIZE);
  EXPECT_EQ(event.wParam, SIZE_RESTORED);
  // A new size keeps the origin: 30 + 800 = 830 and 40 + 600 = 640. The move pushed next has not
  // been polled yet, so it must not show here.
  EXPECT_EQ(window_->GetClientRect(), (DisplayRect{30, 40, 830, 640}));
  EXPECT_EQ(next(), WM_MOVE);
  // A move keeps the size: 15 + 800 = 815 and 25 + 600 = 625.
  EXPECT_EQ(window_->GetClientRect(), (DisplayRect{15, 25, 815, 625}));
  EXPECT_EQ(next(), WM_SIZE);
  EXPECT_EQ(event.wParam, SIZE_MINIMIZED);
  EXPECT_TRUE(window_->IsMinimised());
  EXPECT_EQ(next(), WM_SIZE);
  EXPECT_EQ(event.wParam, SIZE_RESTORED);
  // Restoring reports the same SIZE_RESTORED as a plain resize, so the minimised state has to be
  // cleared by this event too.
  EXPECT_FALSE(window_->IsMinimised());
  EXPECT_EQ(next(), WM_MOUSELEAVE);
  EXPECT_EQ(next(), WM_KILLFOCUS);
  EXPECT_FALSE(window_->IsActive());
  EXPECT_EQ(next(), WM_DISPLAYCHANGE);
  EXPECT_EQ(LowWordSigned(event.lParam), window_->GetMonitorRect().Width());
  // The exposed event was pushed before the close one; finding WM_CLOSE straight after
  // WM_DISPLAYCHANGE shows that it was swallowed.
  EXPECT_EQ(next(), WM_CLOSE);
  EXPECT_EQ(next(), WM_QUIT);
  EXPECT_FALSE(window_->PollEvent(event));
}

TEST_F(SdlWindowTest, PostedMessagesComeFirstAndOtherWindowsAreIgnored) {
  PushKey(true, SDL_SCANCODE_B);
  SDL_Event foreign{};
  foreign.type = SDL_KEYDOWN;
  // Any id other than the window's own will do; the event must be dropped, not delivered as a C
  // key.
  foreign.key.windowID = window_->GetWindowId() + 100;
  foreign.key.keysym.scancode = SDL_SCANCODE_C;
  Push(foreign);
  // Posted after both key events but expected ahead of them, as posted messages do not wait behind
  // SDL's queue.
  window_->PostEvent(MakeSimpleEvent(WM_MOUSELEAVE));
  const std::vector<WindowEvent> events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].message, WM_MOUSELEAVE);
  EXPECT_EQ(events[1].wParam, 0x42u);
}

// A program drives the window as a user would, as it drives the headless one: its messages
// come after SDL's own, with the mouse state it pushed, and its pads are read in place of the
// controllers from the first it sets; until then the window reads only its controllers.
TEST_F(SdlWindowTest, AScriptFeedsMessagesAfterSdlsOwnAndItsPadsOnceOneIsSet) {
  InputScript* script = window_->GetInputScript();
  ASSERT_NE(script, nullptr);
  // The dynamic type tells which source is in use: the controllers now, the scripted pads after
  // SetState below.
  EXPECT_NE(dynamic_cast<SdlGamePads*>(&window_->GetGamePads()), nullptr);

  script->PushKey(VK_SHIFT, true);
  script->PushMouseMove(12, 34);
  script->PushMouseButton(0, true);
  // Pushed after the scripted input but expected first, since SDL's queue is read before the
  // script's.
  PushKey(true, SDL_SCANCODE_B);
  std::vector<WindowEvent> events = Drain();
  // The B key from SDL, then Shift, the mouse move and the button press in the order they were
  // scripted.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].message, WM_KEYDOWN);
  EXPECT_EQ(events[0].wParam, 0x42u);
  EXPECT_EQ(events[1].message, WM_KEYDOWN);
  EXPECT_EQ(events[1].wParam, static_cast<std::uintptr_t>(VK_SHIFT));
  EXPECT_EQ(events[3].message, WM_LBUTTONDOWN);
  // The scripted Shift is still held when the button goes down, so both show in the state word.
  EXPECT_EQ(events[3].wParam, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(events[3].lParam, MakeLParam(12, 34));
  int x = 0, y = 0;
  window_->GetCursorPos(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);

  GamePadState state;
  state.buttons = PadButton::A;
  script->GetPads().SetState(2, state);
  // Fetched again after SetState, because the window now hands out another object than the one
  // checked at the start.
  GamePads& pads = window_->GetGamePads();
  EXPECT_EQ(dynamic_cast<SdlGamePads*>(&pads), nullptr);
  GamePadReading reading;
  ASSERT_TRUE(pads.GetState(2, reading));
  EXPECT_EQ(reading.gamepad, state);
  EXPECT_FALSE(pads.GetState(0, reading)) << "no scripted pad in that slot";
}

// A program without the game's handlers (a test program, a tool) ends on a stop signal, as a
// time limit means it to: taken as a window quit it would end every later run in the process.
TEST_F(SdlWindowTest, AStopSignalEndsAProgramWithoutTheGamesHandlersAndIsNoWindowQuit) {
  for (const int signal : {SIGTERM, SIGINT}) {
    // The block runs in a child process, so the signal does not end the test run itself. Dying by
    // the signal is the one outcome that passes. A child that outlives it exits with 3 if polling
    // gave WM_QUIT and with 4 if not, which tells the two failures apart.
    EXPECT_EXIT(
        {
          std::raise(signal);
          bool quit = false;
          for (const WindowEvent& event : Drain()) quit = quit || event.message == WM_QUIT;
          std::exit(quit ? 3 : 4);
        },
        testing::KilledBySignal(signal), "")
        << signal;
  }
}

TEST_F(SdlWindowTest, CursorAndWindowCallsAreHarmlessWithoutADisplay) {
  window_->SetCursorPos(200, 100);
  int x = 0, y = 0;
  // The position just set must be read back even though no real pointer exists to move.
  window_->GetCursorPos(x, y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  window_->ShowCursor(false);
  window_->ShowCursor(true);
  window_->Minimise();
  window_->SetStyle(WindowStyle::Borderless);
  EXPECT_EQ(window_->GetStyle(), WindowStyle::Borderless);
  window_->SetStyle(WindowStyle::Windowed);
  window_->SetBounds(0, 0, 320, 200);
  // With the origin at zero the right and bottom edges equal the width and height.
  EXPECT_EQ(window_->GetClientRect(), (DisplayRect{0, 0, 320, 200}));
  Drain();
}

TEST_F(SdlWindowTest, AMissingControllerIsHarmless) {
  GamePads& pads = window_->GetGamePads();
  // A cast to a reference throws when the type does not match, so the test fails here if the
  // window reads its pads from anywhere else.
  auto& sdlPads = dynamic_cast<SdlGamePads&>(pads);
  // Runs from one below the first slot to one past the last, so both out-of-range indexes are
  // tried along with the empty slots.
  for (int index = -1; index <= GamePads::kMaxPads; ++index) {
    if (sdlPads.GetInstanceId(index) >= 0) continue;  // a real pad on this machine
    GamePadReading reading;
    // A marker value: a failed GetState must leave the caller's reading as it was.
    reading.packetNumber = 9;
    EXPECT_FALSE(pads.GetState(index, reading)) << index;
    EXPECT_EQ(reading.packetNumber, 9u);
    EXPECT_FALSE(pads.SetVibration(index, GamePadVibration{65535, 65535})) << index;
  }
}

// Both cases lack a usable display and differ in whether SDL_VIDEODRIVER names a driver. Without a
// name, SDL's own fall-back is not accepted and a headless window is expected; a driver that was
// asked for by name is kept.
TEST(SdlWindowChoice, AnUnreachableDisplayRunsHeadlessUnlessADriverIsNamed) {
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  {
    // SDL settles for its display-less driver when the X server is not there.
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv display("DISPLAY", ":97");
    std::unique_ptr<Window> window = OpenPreferredWindow(WindowDesc{}, false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetBackend(), WindowBackend::Headless);
  }
  {
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv display("DISPLAY", nullptr);
    std::unique_ptr<Window> window = OpenPreferredWindow(WindowDesc{}, false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetBackend(), WindowBackend::Sdl);
  }
}
