// The options menu driven by the menu keys of a headless engine's input manager: its
// pages and rows, the volume sliders, the key bindings, the mouse speed, the video
// settings and the way back out, writing the player's options in a folder of its own.
#include "ui/OptionsMenuGuts.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/TaddoGameOptions.h"
#include "platform/FileTestFolder.h"
#include "platform/VirtualKeys.h"
#include "render/device/DisplayModes.h"
#include "scene/DeferredEvent.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "ui/TaddoCredits.h"
#include "ui/UINode.h"

namespace {

using platform::VK_DOWN;
using platform::VK_ESCAPE;
using platform::VK_LEFT;
using platform::VK_RETURN;
using platform::VK_RIGHT;
using platform::VK_UP;

// Relative to the test's own folder. A file at this path is what Saved() takes as proof that the
// options were written, and the apply test reads its text back.
constexpr const char* kOptionsFile = "ZumboTaddo/GameSettings.tdf";

// Counts the calls instead of setting a flag, so a test can tell that backing out reported once
// and that steps inside the menu reported nothing.
class ClosedListener final : public OptionsMenuGuts::Listener {
 public:
  void OnOptionsClosed() override { ++closed; }
  int closed = 0;
};

// The player's options are one instance for the process: each test starts from the
// defaults and leaves them so.
void ResetOptions() {
  // A default-constructed object supplies the values, so no default is repeated here. The copy
  // goes field by field: an option missing from this list would keep what one test gave it and
  // reach the next test.
  TaddoGameOptions fresh;
  TaddoGameOptions& options = GetGameOptions();
  options.musicVolume = fresh.musicVolume;
  options.soundVolume = fresh.soundVolume;
  options.cinematicVolume = fresh.cinematicVolume;
  options.subtitles = fresh.subtitles;
  options.hReverseCam = fresh.hReverseCam;
  options.vReverseCam = fresh.vReverseCam;
  options.vibrate = fresh.vibrate;
  options.mouseSpeed = fresh.mouseSpeed;
  options.keyForward = fresh.keyForward;
  options.keyBackward = fresh.keyBackward;
  options.keyLeft = fresh.keyLeft;
  options.keyRight = fresh.keyRight;
  options.keyJump = fresh.keyJump;
  options.keySpin = fresh.keySpin;
  options.keyAttack = fresh.keyAttack;
  options.keyHover = fresh.keyHover;
  options.keyWhammy = fresh.keyWhammy;
  options.keyPickup = fresh.keyPickup;
  options.keyCameraForward = fresh.keyCameraForward;
  options.keyCameraBack = fresh.keyCameraBack;
  options.keyLook = fresh.keyLook;
  options.videoQuality = fresh.videoQuality;
  options.screenWidth = fresh.screenWidth;
  options.screenHeight = fresh.screenHeight;
  options.displayMode = fresh.displayMode;
}

class OptionsMenuTest : public ::testing::Test {
 protected:
  // The folder, display state and options are put in order before the engine exists, so nothing
  // starts from an earlier test's values. Keyboard and mouse become the active device because the
  // helpers below press virtual keys. The menu is not made here: see Menu().
  void SetUp() override {
    std::filesystem::create_directories(folder / "ZumboTaddo");
    ResetDisplayState();
    ResetOptions();
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    input->SetActiveDevice(input->devices[InputDevice::kKeyboardMouseIndex].get());
  }
  // The menu goes first, while the engine it was made under still exists; left to the member's
  // destructor it would outlive the engine. The options, display state and sound volumes belong to
  // the process and not to the fixture, so they are put back for whichever test runs next.
  void TearDown() override {
    menu.reset();
    TorvaEngine::Destroy();
    ResetOptions();
    ResetDisplayState();
    SetAllVolumes(1.0f, 1.0f, 1.0f, 1.0f);
  }

  // Made on first use, so a test can set options or display modes before the menu reads them.
  // After menu.reset() the next call, also one made through Press or OpenPage, builds a new menu
  // from the values stored by then.
  OptionsMenuGuts& Menu() {
    if (!menu) {
      menu.reset(new OptionsMenuGuts());
      menu->listener = &listener;
    }
    return *menu;
  }

  // One frame with these keys pressed.
  void Press(std::initializer_list<int> keys) {
    for (int key : keys) input->keyPressed[static_cast<size_t>(key)] = true;
    Menu().LateUpdate();
    // Ends the press. Without this the key would still count as newly pressed in the next frame
    // and act twice.
    input->ClearFrameEdges();
  }
  // Each press is a frame of its own, and a count of 0 does nothing, which OpenPage(0) and
  // SelectRow on the current row rely on. The braces in the call choose the list overload; a plain
  // Press(key) would call this function again without end.
  void Press(int key, int times = 1) {
    for (int i = 0; i < times; ++i) Press({key});
  }
  // From the main page: down to the row, then accept.
  void OpenPage(int mainRow) {
    // Counts from the first row, so the menu has to be on its main page with the cursor at 0, as a
    // new one is. Row 0 leads to the controls, 1 to the audio and 2 to the video page.
    Press(VK_DOWN, mainRow);
    Press(VK_RETURN);
  }
  void SelectRow(int row) {
    // Signed distance from the current row: from row 3 to row 0 it is -3, so three presses of up.
    // The way taken stays inside the list and does not depend on wrapping.
    const int moves = row - Menu().selectedRow;
    Press(moves < 0 ? VK_UP : VK_DOWN, moves < 0 ? -moves : moves);
  }
  bool Saved() const { return std::filesystem::exists(folder / kOptionsFile); }

  // A scene node is deleted through its own DeleteNow, so the unique_ptr must not use plain
  // delete. The pointer skips the deleter when it is empty, which lets TearDown reset a menu that
  // was never made.
  struct NodeDeleter {
    void operator()(OptionsMenuGuts* node) const { node->DeleteNow(); }
  };

  // The order of these two members matters: userData takes its path from folder, so folder is
  // built first and destroyed last. Both are ready before SetUp creates the engine, and options
  // saved by a test land in this folder and not in the player's real one.
  FileTestFolder folder;
  ScopedEnvironment userData{"XDG_DATA_HOME", folder.Path().c_str()};
  TorvaEngine* engine = nullptr;
  InputManager* input = nullptr;
  ClosedListener listener;
  std::unique_ptr<OptionsMenuGuts, NodeDeleter> menu;
};

TEST_F(OptionsMenuTest, StoredVolumesRoundToTheNearestEighthHalvesUp) {
  struct Case {
    float stored;
    float shown;
  };
  // The value is rounded in eighths: 0.3 is 2.4 eighths and becomes 2, or 0.25, while 0.3125 is
  // exactly 2.5 and goes up to 3, or 0.375. The ties chosen here are exact in binary, so they
  // really test the halfway rule.
  for (const Case& c : {Case{0.0f, 0.0f}, Case{0.06f, 0.0f}, Case{0.0625f, 0.125f}, Case{0.3f, 0.25f},
                        Case{0.3125f, 0.375f}, Case{0.55f, 0.5f}, Case{0.9375f, 1.0f}, Case{1.0f, 1.0f}}) {
    SCOPED_TRACE(c.stored);
    GetGameOptions().musicVolume = c.stored;
    GetGameOptions().soundVolume = c.stored;
    GetGameOptions().cinematicVolume = c.stored;
    // The rounding happens when a menu is built, so the previous case's menu has to go before
    // Menu() can pick up the new stored values.
    menu.reset();
    Menu();
    EXPECT_EQ(GetGameOptions().musicVolume, c.shown);
    EXPECT_EQ(GetGameOptions().soundVolume, c.shown);
    EXPECT_EQ(GetGameOptions().cinematicVolume, c.shown);
    // Applied to the sound system, not only stored.
    EXPECT_EQ(SoundManager::musicVolume, c.shown);
    EXPECT_EQ(SoundManager::cinematicVolume, c.shown);
  }
}

TEST_F(OptionsMenuTest, EachVolumeSliderHasNinePositionsAndItsMarkerFollows) {
  GetGameOptions().soundVolume = 0.0f;
  OpenPage(1);
  ASSERT_EQ(Menu().page, OptionsMenuGuts::kPageAudio);
  SelectRow(1);
  Press(VK_LEFT);  // already at the bottom
  EXPECT_EQ(GetGameOptions().soundVolume, 0.0f);

  // Only changes are recorded. Eight presses climb from 0 to 1 and the last two find the slider at
  // its top, so a slider that wrapped or went past 1 would give more than nine entries.
  std::vector<float> positions{GetGameOptions().soundVolume};
  for (int i = 0; i < 10; ++i) {
    Press(VK_RIGHT);
    if (GetGameOptions().soundVolume != positions.back()) positions.push_back(GetGameOptions().soundVolume);
  }
  ASSERT_EQ(positions.size(), 9u);
  for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i], static_cast<float>(i) / 8.0f);
  EXPECT_EQ(SoundManager::soundVolume, 1.0f);
  EXPECT_EQ(GetGameOptions().musicVolume, 1.0f) << "only the selected slider moves";

  // Bars start at x0 + 540 and the sliders are 75 units apart from y0 + 192.
  Menu().SetPosition(Vector3(100.0f, 50.0f, 0.0f));
  Press(VK_LEFT, 3);
  // Three steps of an eighth down from 1: 1 - 0.375 = 0.625.
  EXPECT_EQ(GetGameOptions().soundVolume, 0.625f);
  // 640 is the menu's x of 100 plus the bar's 540; the marker then moves along sliderSpan in
  // proportion to the volume. Slider 0 is still at 1, so its marker below stands a whole span to
  // the right.
  EXPECT_FLOAT_EQ(Menu().GetVolumeMarkerX(1), 640.0f + 0.625f * Menu().sliderSpan);
  // 267 is 192 + 75, the second slider's bar, and the marker adds 3 to that.
  EXPECT_FLOAT_EQ(Menu().GetVolumeMarkerY(1), 50.0f + 267.0f + 3.0f);
  EXPECT_FLOAT_EQ(Menu().GetVolumeMarkerX(0), 640.0f + Menu().sliderSpan);
}

TEST_F(OptionsMenuTest, TheMainPageHasFourRowsWithCreditsHiddenAndTheCursorWraps) {
  struct Case {
    bool creditsHidden;
    int rows;
  };
  for (const Case& c : {Case{false, 5}, Case{true, 4}}) {
    SCOPED_TRACE(c.creditsHidden ? "credits hidden" : "credits shown");
    menu.reset();
    Menu().creditsHidden = c.creditsHidden;
    EXPECT_EQ(Menu().GetRowCount(), c.rows);
    Press(VK_DOWN, 3);
    EXPECT_EQ(Menu().selectedRow, 3);
    Press(VK_DOWN);
    EXPECT_EQ(Menu().selectedRow, c.creditsHidden ? 0 : 4);
    Press(VK_UP);
    EXPECT_EQ(Menu().selectedRow, 3);
    // Brings the cursor from row 3 round to row 0 in either case: with five rows it takes two
    // presses (4, then 0), with four rows just one. The up press after it then starts from the
    // first row.
    Press(VK_DOWN, c.rows - 3);
    Press(VK_UP);
    EXPECT_EQ(Menu().selectedRow, c.rows - 1) << "up from the first row wraps to the last";
  }
  // The sub-pages' row counts.
  for (const auto& [mainRow, rows] : {std::pair{0, 6}, std::pair{1, 3}, std::pair{2, 4}}) {
    menu.reset();
    OpenPage(mainRow);
    EXPECT_EQ(Menu().GetRowCount(), rows);
    // Opening a page puts the cursor on its first row, so a single up press has to wrap to the
    // last one.
    Press(VK_UP);
    EXPECT_EQ(Menu().selectedRow, rows - 1);
  }
}

TEST_F(OptionsMenuTest, TheCreditsRowStartsTheCreditsRollAndAFrozenMenuReadsNoInput) {
  Menu().creditsHidden = false;
  SelectRow(OptionsMenuGuts::kCreditsRow);
  Press(VK_RETURN);
  EXPECT_TRUE(Menu().creditsRunning);
  EXPECT_EQ(Menu().page, OptionsMenuGuts::kPageMain);
  TaddoCredits* roll = nullptr;
  // The menu hands out no pointer to the roll, so it is looked for among the scripts of the root's
  // children, where starting the credits puts it.
  for (TorvaSceneNode* node : engine->GetSceneManager()->GetRoot()->GetChildren()) {
    if (auto* credits = dynamic_cast<TaddoCredits*>(node->GetScript())) roll = credits;
  }
  ASSERT_NE(roll, nullptr);

  // Both keys would show if the menu still listened: down would move the cursor off the credits
  // row and Escape on the main page would report the menu closed.
  Press(VK_DOWN);
  Press(VK_ESCAPE);
  EXPECT_EQ(Menu().selectedRow, OptionsMenuGuts::kCreditsRow);
  EXPECT_EQ(listener.closed, 0);
  roll->Kill();
  // The roll names the interface's font for the rest of a run; the next test starts afresh.
  UINode::SetSharedFontName("counters");
}

TEST_F(OptionsMenuTest, SubtitlesAndTheControlsSwitchesFollowLeftRightAndAccept) {
  TaddoGameOptions& options = GetGameOptions();
  // Left and right set the switch to 0 and 1, whereas accept flips it. On this row accept opens no
  // page, which is why the page is checked at the end.
  SelectRow(OptionsMenuGuts::kSubtitlesRow);
  Press(VK_LEFT);
  EXPECT_EQ(options.subtitles, 0);
  Press(VK_RIGHT);
  EXPECT_EQ(options.subtitles, 1);
  Press(VK_RETURN);
  EXPECT_EQ(options.subtitles, 0);
  EXPECT_EQ(Menu().page, OptionsMenuGuts::kPageMain);

  menu.reset();
  OpenPage(0);
  // In row order, so that switches[row] is the option the selected row changes. Each round ends
  // with its switch at 0, and the last one leaves the cursor on the vibration row for the check
  // after the loop.
  int32_t* switches[3] = {&options.hReverseCam, &options.vReverseCam, &options.vibrate};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    SelectRow(row);
    Press(VK_RIGHT);
    EXPECT_EQ(*switches[row], 1);
    Press(VK_RETURN);
    EXPECT_EQ(*switches[row], 0);
    Press(VK_RETURN);
    EXPECT_EQ(*switches[row], 1);
    Press(VK_LEFT);
    EXPECT_EQ(*switches[row], 0);
  }
  // The vibration switch reaches the input manager too.
  Press(VK_RIGHT);
  EXPECT_TRUE(input->rumbleEnabled);
  Press(VK_RETURN);
  EXPECT_FALSE(input->rumbleEnabled);
}

TEST_F(OptionsMenuTest, MouseSpeedStepsByATenthBetweenATenthAndOne) {
  OpenPage(0);
  SelectRow(OptionsMenuGuts::kControlsMouseSpeedRow);
  TaddoGameOptions& options = GetGameOptions();
  ASSERT_FLOAT_EQ(options.mouseSpeed, 0.5f);
  Press(VK_LEFT);
  // Steps of a tenth are not exact in binary, so values between the ends are compared with a
  // tolerance. The ends are compared exactly, because the speed is held at 0.1 and 1.0 however
  // many presses follow. Each change must also reach the input manager.
  EXPECT_NEAR(options.mouseSpeed, 0.4f, 1e-6f);
  EXPECT_EQ(input->mouseSensitivity, options.mouseSpeed);
  Press(VK_LEFT, 10);
  EXPECT_EQ(options.mouseSpeed, 0.1f);
  EXPECT_EQ(input->mouseSensitivity, 0.1f);
  Press(VK_RIGHT, 20);
  EXPECT_EQ(options.mouseSpeed, 1.0f);
  EXPECT_EQ(input->mouseSensitivity, 1.0f);
  Press(VK_LEFT);
  EXPECT_NEAR(options.mouseSpeed, 0.9f, 1e-6f);
}

TEST_F(OptionsMenuTest, AKeyBoundToAnotherRowSwapsTheTwoRows) {
  TaddoGameOptions& options = GetGameOptions();
  struct Case {
    const char* what;
    int row;  // the row that waits
    std::vector<int> pressed;
    int rowKey;       // the waiting row's key afterwards
    int32_t* other;   // a row that may have changed
    int otherKey;     // its key afterwards
  };
  // A swap gives the waiting row's old key to the row that held the new one. With 'S' pressed on
  // row 5, backward loses 'S' and gets 255, the key row 5 had. The look key is outside the rows,
  // so binding 17 to row 7 leaves it at 17 as well.
  const std::vector<Case> cases = {
      {"a free key binds", 4, {'Z'}, 'Z', &options.keyForward, 'W'},
      {"the jump key on forward swaps them", 0, {' '}, ' ', &options.keyJump, 'W'},
      {"the row's own key changes nothing", 9, {'Q'}, 'Q', &options.keyForward, 'W'},
      {"a mouse button swaps with the row that held it", 4, {InputManager::kMouseMiddleKey},
       InputManager::kMouseMiddleKey, &options.keyWhammy, ' '},
      {"of two keys the lowest code is taken", 10, {'X', 'B'}, 'B', &options.keyCameraBack, 40},
      {"a key below a mouse button is taken first", 5, {InputManager::kMouseLeftKey, 'S'}, 'S',
       &options.keyBackward, 255},
      {"the look key is not a row: no swap", 7, {17}, 17, &options.keyLook, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases rebind keys, so each starts again from the defaults. The pointers in the table
    // stay valid because ResetOptions assigns into the same options object.
    ResetOptions();
    menu.reset();
    OpenPage(0);
    SelectRow(OptionsMenuGuts::kControlsKeysRow);
    Press(VK_RETURN);
    ASSERT_TRUE(Menu().keyViewOpen);
    Press(VK_DOWN, c.row);
    Press(VK_RETURN);
    ASSERT_EQ(Menu().waitingKeyRow, c.row);
    // The keys are set by hand instead of through Press, which would clear them at the end of the
    // frame. The check below has to see what LateUpdate itself left of them.
    for (int key : c.pressed) input->keyPressed[static_cast<size_t>(key)] = true;
    Menu().LateUpdate();
    EXPECT_EQ(*OptionsMenuGuts::KeyRowBinding(c.row), c.rowKey);
    EXPECT_EQ(*c.other, c.otherKey);
    EXPECT_EQ(Menu().waitingKeyRow, OptionsMenuGuts::kNoKeyRow);
    // Only one key a frame: everything else pressed is gone.
    for (int key : c.pressed) EXPECT_FALSE(input->keyPressed[static_cast<size_t>(key)]);
    input->ClearFrameEdges();
    // Each key is bound to one row only.
    for (int a = 0; a < OptionsMenuGuts::kKeyRowCount; ++a) {
      for (int b = a + 1; b < OptionsMenuGuts::kKeyRowCount; ++b) {
        EXPECT_NE(*OptionsMenuGuts::KeyRowBinding(a), *OptionsMenuGuts::KeyRowBinding(b)) << a << " and " << b;
      }
    }
  }
}

TEST_F(OptionsMenuTest, EscapeWhileWaitingAndBackStepOutOfTheKeyViewOneLevelAtATime) {
  OpenPage(0);
  SelectRow(OptionsMenuGuts::kControlsKeysRow);
  Press(VK_RETURN);
  // Two rows down is the key for moving left, whose binding 'A' must survive the cancelled wait.
  Press(VK_DOWN, 2);
  Press(VK_RETURN);
  ASSERT_EQ(Menu().waitingKeyRow, 2);

  // Escape with a menu key in the same frame: Escape is the way out and binds nothing.
  Press({VK_ESCAPE, VK_UP});
  EXPECT_EQ(Menu().waitingKeyRow, OptionsMenuGuts::kNoKeyRow);
  EXPECT_TRUE(Menu().keyViewOpen);
  EXPECT_EQ(GetGameOptions().keyLeft, 'A');
  EXPECT_EQ(Menu().selectedKeyRow, 2) << "the up key did not move the cursor either";
  EXPECT_EQ(Menu().page, OptionsMenuGuts::kPageControls);

  Press(VK_ESCAPE);
  EXPECT_FALSE(Menu().keyViewOpen);
  EXPECT_EQ(Menu().page, OptionsMenuGuts::kPageControls);
  EXPECT_EQ(Menu().selectedRow, OptionsMenuGuts::kControlsKeysRow);

  Press(VK_ESCAPE);
  EXPECT_EQ(Menu().page, OptionsMenuGuts::kPageMain);
  EXPECT_EQ(Menu().selectedRow, 0) << "the main page's row comes back";
  // Opening a page puts the main page's row on this stack and leaving takes it off again, so it
  // has to be empty once the menu is back at the top.
  EXPECT_TRUE(Menu().rowStack.empty());
  EXPECT_EQ(listener.closed, 0);
  EXPECT_FALSE(Saved());

  // Back on the main page saves and tells the owner.
  Press(VK_ESCAPE);
  EXPECT_EQ(listener.closed, 1);
  EXPECT_TRUE(Saved());
}

TEST_F(OptionsMenuTest, StartBacksOutOnceAndDoesNotAlsoAccept) {
  InputDevice* pad = input->devices[0].get();
  // The menu keys still work with the pad active, so OpenPage can be used as in the other tests.
  input->SetActiveDevice(pad);
  OpenPage(2);
  ASSERT_EQ(Menu().page, OptionsMenuGuts::kPageVideo);

  // Builds a fresh press by hand: nothing held before, START down now and marked as newly pressed.
  // Clearing the previous state makes the second call a new press and not a held button. If START
  // also accepted, the first press would return to the main page on row 2 and open the video page
  // again at once.
  auto pressStart = [&] {
    pad->previous = {};
    pad->current = {};
    pad->current.buttons = 0x0010;  // START
    pad->pressedMask = 0x0010;
    Menu().LateUpdate();
    pad->previous = pad->current;
    pad->pressedMask = 0;
  };
  pressStart();
  EXPECT_EQ(Menu().page, OptionsMenuGuts::kPageMain);
  EXPECT_EQ(Menu().selectedRow, 2);
  pressStart();
  EXPECT_EQ(listener.closed, 1);
  EXPECT_EQ(Menu().page, OptionsMenuGuts::kPageMain) << "START closed the menu; it opened no page";
}

TEST_F(OptionsMenuTest, TheDisplayModeChoiceOnlyYieldsWindowedOrFullscreen) {
  struct Case {
    int stored;
    int key;
    int result;
  };
  // Mode 2 can be stored and is shown as it is, but the row never steps to it: from 2, left gives
  // 1 and right gives 0. Between 0 and 1 both keys simply change over, since each end wraps to the
  // other.
  for (const Case& c : {Case{0, VK_LEFT, 1}, Case{1, VK_LEFT, 0}, Case{2, VK_LEFT, 1}, Case{0, VK_RIGHT, 1},
                        Case{1, VK_RIGHT, 0}, Case{2, VK_RIGHT, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.stored << (c.key == VK_LEFT ? " left" : " right"));
    GetGameOptions().displayMode = c.stored;
    menu.reset();
    OpenPage(2);
    ASSERT_EQ(Menu().pendingDisplayMode, c.stored);
    Press(c.key);
    EXPECT_EQ(Menu().pendingDisplayMode, c.result);
  }
}

TEST_F(OptionsMenuTest, TheResolutionRowWalksTheDisplayModesAndAnEmptyListLeavesItAlone) {
  // No display modes: the row neither moves nor reads past the list.
  OpenPage(2);
  SelectRow(2);
  Press(VK_RIGHT);
  Press(VK_LEFT);
  EXPECT_EQ(Menu().resolutionIndex, 0);
  EXPECT_EQ(Menu().pendingWidth, 1920);
  EXPECT_EQ(Menu().pendingHeight, 1080);

  // The menu copies the mode list when it is built, so the list is set first and the menu made
  // anew. Each mode is packed into one number, the width in the upper 16 bits and the height in
  // the lower.
  GetDisplayState().displayModes = {{1280, 720}, {1920, 1080}, {2560, 1440}};
  menu.reset();
  ASSERT_EQ(Menu().displayModes, (std::vector<int32_t>{1280 << 16 | 720, 1920 << 16 | 1080, 2560 << 16 | 1440}));
  OpenPage(2);
  EXPECT_EQ(Menu().resolutionIndex, 1) << "the stored size is found";
  SelectRow(2);
  Press(VK_RIGHT);
  EXPECT_EQ(Menu().pendingWidth, 2560);
  // From index 2, the last of three modes, right wraps to 0, and the left press after it wraps
  // back to 2.
  Press(VK_RIGHT);
  EXPECT_EQ(Menu().resolutionIndex, 0);
  EXPECT_EQ(Menu().pendingHeight, 720);
  Press(VK_LEFT);
  EXPECT_EQ(Menu().resolutionIndex, 2);

  // A stored size that is not a mode shows as the first mode's index.
  GetGameOptions().screenWidth = 1000;
  menu.reset();
  OpenPage(2);
  EXPECT_EQ(Menu().resolutionIndex, 0);
  // The index falls back to 0, but the pending size keeps the stored 1000 and is not replaced by
  // the first mode's 1280.
  EXPECT_EQ(Menu().pendingWidth, 1000);
}

TEST_F(OptionsMenuTest, ApplyStoresAndSavesOnlyTheVideoSettingsThatChanged) {
  GetDisplayState().displayModes = {{1280, 720}, {1920, 1080}};
  OpenPage(2);
  SelectRow(OptionsMenuGuts::kVideoApplyRow);
  // Accepting with the pending values equal to the stored ones must write no file, so a later
  // Saved() proves that the changes below caused the save.
  Press(VK_RETURN);
  EXPECT_FALSE(Saved()) << "nothing changed";

  SelectRow(0);
  Press(VK_RIGHT);  // windowed -> fullscreen
  Press(VK_DOWN);
  Press(VK_LEFT);  // quality 2 -> 1
  Press(VK_DOWN);
  Press(VK_LEFT);  // 1280 x 720
  Press(VK_DOWN);
  Press(VK_RETURN);
  const TaddoGameOptions& options = GetGameOptions();
  EXPECT_EQ(options.displayMode, 1);
  EXPECT_EQ(options.videoQuality, 1);
  EXPECT_EQ(options.screenWidth, 1280);
  EXPECT_EQ(options.screenHeight, 720);
  ASSERT_TRUE(Saved());
  const std::string saved = folder.Read(kOptionsFile);
  EXPECT_NE(saved.find("VIDEO_QUALITY = 1;"), std::string::npos);
  EXPECT_NE(saved.find("SCREEN_WIDTH = 1280;"), std::string::npos);
  EXPECT_NE(saved.find("DISPLAY_MODE = 1;"), std::string::npos);
  EXPECT_EQ(GetDisplayState().requestedQuality, 1) << "saving hands the request on";
}

TEST_F(OptionsMenuTest, ADisplayChangeBecomesThePendingSizeAndTheStoredMode) {
  // The menu starts listening when it is built, so it has to exist before the event is sent. The
  // event is given no values here: the menu takes the new size and mode from the display state.
  Menu();
  GetDisplayState().currentMode = 2;
  GetDisplayState().currentWidth = 1600;
  GetDisplayState().currentHeight = 900;
  DeferredDisplayChangedEvent event;
  DispatchDisplayChanged(&event);
  EXPECT_EQ(Menu().pendingWidth, 1600);
  EXPECT_EQ(Menu().pendingHeight, 900);
  EXPECT_EQ(Menu().pendingDisplayMode, 2);
  EXPECT_EQ(GetGameOptions().displayMode, 2);

  // A deleted menu no longer listens.
  const size_t listeners = GetDisplayChangedListenerCount();
  menu.reset();
  // The count was taken with the menu alive, so exactly one entry has to go. An entry left behind
  // would have the next display change call a deleted menu.
  EXPECT_EQ(GetDisplayChangedListenerCount(), listeners - 1);
}

// A HUD whose counter widgets are plain nodes.
class CounterHud final : public HUDUIBase {
 public:
  // Holds one node for each counter, plus "help", which is there to show that the layout view
  // leaves other widgets alone.
  CounterHud() {
    for (const char* name : {"health", "beads", "clusters", "pages", "lives", "skulls", "help"}) {
      nodes.emplace_back(std::make_unique<TorvaSceneNode>(TorvaSceneNode::kKindInterface));
      nodes.back()->SetName(name);
    }
  }
  TorvaSceneNode* FindWidget(const std::string& name) override {
    for (auto& node : nodes) {
      if (node->GetName() == name) return node.get();
    }
    return nullptr;
  }
  std::vector<std::unique_ptr<TorvaSceneNode>> nodes;
};

TEST_F(OptionsMenuTest, TheLayoutViewHidesTheCountersUntilBackClosesIt) {
  // The menu is never handed this HUD: constructing it is enough for the menu to find its widgets.
  // It is a local, so it is gone before TearDown deletes the menu.
  CounterHud hud;
  OpenPage(0);
  SelectRow(OptionsMenuGuts::kControlsLayoutRow);
  Press(VK_RETURN);
  ASSERT_TRUE(Menu().layoutViewOpen);
  for (auto& node : hud.nodes) {
    EXPECT_EQ(node->TestFlags(TorvaSceneNode::kFlagHidden), node->GetName() != "help") << node->GetName();
  }
  // The picture takes the whole screen: the cursor stays.
  Press(VK_DOWN);
  EXPECT_EQ(Menu().selectedRow, OptionsMenuGuts::kControlsLayoutRow);

  Press(VK_ESCAPE);
  EXPECT_FALSE(Menu().layoutViewOpen);
  EXPECT_EQ(Menu().page, OptionsMenuGuts::kPageControls);
  for (auto& node : hud.nodes) EXPECT_FALSE(node->TestFlags(TorvaSceneNode::kFlagHidden)) << node->GetName();
}

}  // namespace
