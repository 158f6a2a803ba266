// The frame loop: the respawn in the game update, the choice of the active input device,
// and what ends the frames of a level.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/FrameworkInterface.h"
#include "core/GameEngineServices.h"
#include "core/GameLoop.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "render/device/LoadScreen.h"
#include "scene/InputTestSupport.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"

namespace {

using LoopLog = std::vector<std::string>;

// The recording classes here write to one shared log, so a test can compare the order of calls
// across services and not just the calls themselves.
class LoopRecordingHero final : public HeroInterface {
 public:
  explicit LoopRecordingHero(LoopLog& log) : log_(log) {}
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  void Respawn(bool flag) override { log_.push_back(flag ? "respawn 1" : "respawn 0"); }

 private:
  LoopLog& log_;
};

class RecordingFramework final : public FrameworkInterface {
 public:
  explicit RecordingFramework(LoopLog& log) : log_(log) {}
  // Only the message number is logged; the sender and the argument are dropped, so the tests do
  // not check them.
  void BroadcastCritterMessage(TorvaScript*, int32_t number, MessageArgument) override {
    log_.push_back("critters " + std::to_string(number));
  }

 private:
  LoopLog& log_;
};

class RecordingLocators final : public FrameworkLocators {
 public:
  explicit RecordingLocators(LoopLog& log) : log_(log) {}
  void BroadcastLocatorMessage(TorvaScript*, int32_t number, MessageArgument) override {
    log_.push_back("locators " + std::to_string(number));
  }

 private:
  LoopLog& log_;
};

class RecordingCameras final : public FrameworkCameras {
 public:
  explicit RecordingCameras(LoopLog& log) : log_(log) {}
  void UpdateCameras() override { log_.push_back("cameras"); }

 private:
  LoopLog& log_;
};

class WidgetScript final : public TorvaScript {
 public:
  WidgetScript(TorvaSceneNode* node, LoopLog& log) : TorvaScript(node), log_(log) {}
  // Logs the argument as well as the number, because the argument carries the life count the
  // widget is to show.
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) override {
    log_.push_back("lives widget " + std::to_string(number) + " " + std::to_string(argument.AsInt()));
  }

 private:
  LoopLog& log_;
};

// A HUD with one widget, "lives".
class RecordingHud final : public HUDUIBase {
 public:
  // lives_ is declared before script_, so the node already exists when the script is constructed
  // on it. The attach waits for the body, when both are complete.
  explicit RecordingHud(LoopLog& log) : log_(log), lives_(0), script_(&lives_, log) { lives_.AttachScript(&script_); }
  TorvaSceneNode* FindWidget(const std::string& name) override { return name == "lives" ? &lives_ : nullptr; }
  void LateUpdate() override { log_.push_back("hud late update"); }

 private:
  LoopLog& log_;
  TorvaSceneNode lives_;
  WidgetScript script_;
};

class LoggedUi final : public GameUIBase {
 public:
  explicit LoggedUi(LoopLog& log) : log_(log) {}
  void Update() override { log_.push_back("ui update"); }

 private:
  LoopLog& log_;
};

// Gives a test a hook inside the frame: onUpdate runs from the UI's own update, so it can move the
// clock or request a level change while the frame is under way. An empty hook is skipped.
class LoopRecordingUi final : public GameUIBase {
 public:
  std::function<void()> onUpdate;
  int draws = 0;
  void Update() override {
    if (onUpdate) onUpdate();
  }
  void Draw() override { ++draws; }
};

class SilentScreen final : public LoadScreen {
 public:
  void Finish() override {}
  void Draw(float) override {}
};

class RecordingUiInterface final : public GameUiInterface {
 public:
  explicit RecordingUiInterface(LoopLog& log) : log_(log) {}
  // The quotes around the path and the area make empty strings visible in the log, as in "load
  // screen '' '' saving 1". The new screen is handed over as a raw pointer and not kept here.
  LoadScreen* CreateLoadScreen(const std::string& levelPath, const std::string& areaName, bool saving) override {
    log_.push_back("load screen '" + levelPath + "' '" + areaName + "' saving " + (saving ? "1" : "0"));
    return new SilentScreen();
  }
  void EndSaving(LoadScreen&, bool) override { log_.push_back("end saving"); }

 private:
  LoopLog& log_;
};

// The game core's seams replaced by recording ones; the HUD and GameUI made current.
class GameUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreServices::SetHero(&hero_);
    CoreServices::SetFramework(&framework_);
    CoreServices::SetLocators(&locators_);
    CoreServices::SetGameUi(&ui_);
  }
  // The fixture's members are destroyed after TearDown, so the services must let go of their
  // addresses here or they would point at dead objects.
  void TearDown() override {
    CoreServices::SetHero(nullptr);
    CoreServices::SetFramework(nullptr);
    CoreServices::SetLocators(nullptr);
    CoreServices::SetGameUi(nullptr);
  }

  // Declared first because the members below hold references to it; it is therefore built before
  // them and destroyed after them.
  LoopLog log_;
  LoopRecordingHero hero_{log_};
  RecordingFramework framework_{log_};
  RecordingLocators locators_{log_};
  RecordingUiInterface ui_{log_};
  RecordingHud hud_{log_};
};

// With one life left the respawn ends the game and the count stays 1. With 2 it drops to 1, and
// the widget gets message 25 with the new count before the hero respawns. 150 would become 149 but
// is capped at 99. When respawning is not allowed, the pending flag costs nothing and the update
// goes on without the broadcasts.
TEST_F(GameUpdateTest, APendingRespawnSpendsALifeOrEndsTheGame) {
  const struct {
    int32_t lives;
    bool allowed;
    bool goesOn;
    int32_t livesAfter;
    LoopLog log;
  } cases[] = {
      {1, true, false, 1, {"critters 2", "locators 2"}},
      {2, true, true, 1, {"critters 2", "locators 2", "lives widget 25 1", "respawn 1", "hud late update"}},
      {150, true, true, 99, {"critters 2", "locators 2", "lives widget 25 99", "respawn 1", "hud late update"}},
      {3, false, true, 3, {"hud late update"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lives << " lives, allowed " << c.allowed);
    // The log and the hero are shared by the rows, so each row starts with an empty log and sets
    // the three fields afresh.
    log_.clear();
    HeroFields& fields = hero_.GetFields();
    fields.lives = c.lives;
    fields.respawnPending = true;
    fields.respawnAllowed = c.allowed;
    EXPECT_EQ(UpdateGame(), c.goesOn);
    EXPECT_EQ(fields.lives, c.livesAfter);
    EXPECT_EQ(log_, c.log);
  }
}

TEST_F(GameUpdateTest, WithoutAPendingRespawnTheCamerasThenTheUiThenTheHudUpdate) {
  RecordingCameras cameras(log_);
  CoreServices::SetCameras(&cameras);
  // The object is passed to nothing: constructing it is enough to make it the current UI, which
  // the "ui update" entry depends on.
  LoggedUi ui(log_);
  hero_.GetFields().lives = 1;
  hero_.GetFields().respawnAllowed = true;
  EXPECT_TRUE(UpdateGame());
  // The fixture's TearDown does not reset the cameras, and this object dies with the test body, so
  // it is unhooked here.
  CoreServices::SetCameras(nullptr);
  EXPECT_EQ(log_, (LoopLog{"cameras", "ui update", "hud late update"}));
}

// Device choice on an input manager of its own: pads 0 to 3, the keyboard in slot 4.
class ActiveDeviceTest : public ::testing::Test {
 protected:
  // The idle times live outside the fixture and would carry over from one test to the next. The
  // step is the time a frame adds to a device that is not in use.
  void SetUp() override {
    keyboardIdleTime = 0.0f;
    padIdleTime = 0.0f;
    input_.step = 0.1f;
  }

  InputDevice* Keyboard() { return input_.devices[InputDevice::kKeyboardMouseIndex].get(); }
  // Asking for a pad also plugs it in. A test that never calls this has no connected pad, and a
  // bare call is enough to connect one.
  InputDevice* Pad(int slot) {
    input_.devices[static_cast<std::size_t>(slot)]->connected = true;
    return input_.devices[static_cast<std::size_t>(slot)].get();
  }
  InputDevice* Active() {
    return input_.activeDevice < 0 ? nullptr : input_.devices[static_cast<std::size_t>(input_.activeDevice)].get();
  }

  // Declared before input_, whose constructor takes its address.
  FakeInputHost host_;
  InputManager input_{&host_};
  TaddoGameOptions options_;
};

// The limits are exclusive: a trigger at 64 or an axis at 0.5 in either direction is still rest,
// while 65 or -0.51 counts. A single value beyond its limit is enough, and so is the changed flag
// with everything at zero.
TEST(PadActivityTest, OnlyChangeOrValuesBeyondTheThresholdsCount) {
  const struct {
    bool changed;
    int left;
    int right;
    float axes[4];
    bool active;
  } cases[] = {
      {false, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}, false},
      {true, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}, true},
      {false, 64, 64, {0.0f, 0.0f, 0.0f, 0.0f}, false},
      {false, 65, 0, {0.0f, 0.0f, 0.0f, 0.0f}, true},
      {false, 0, 65, {0.0f, 0.0f, 0.0f, 0.0f}, true},
      {false, 0, 0, {0.5f, -0.5f, 0.5f, -0.5f}, false},
      {false, 0, 0, {0.0f, 0.0f, 0.0f, -0.51f}, true},
      {false, 0, 0, {0.0f, 0.51f, 0.0f, 0.0f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.changed << " " << c.left << " " << c.right << " " << c.axes[0] << " "
                                    << c.axes[1] << " " << c.axes[2] << " " << c.axes[3]);
    EXPECT_EQ(IsPadActive(c.changed, c.left, c.right, c.axes), c.active);
  }
}

TEST_F(ActiveDeviceTest, ANewlyActivePadTakesOverFromAnIdleKeyboard) {
  input_.SetActiveDevice(Keyboard());
  // Equal times rule out a switch by comparison alone. The first call adds 0.1 to both, giving 1.1
  // each, and the keyboard stays; in the second the trigger sets the pad's time to 0 while the
  // keyboard's grows to 1.2.
  keyboardIdleTime = 1.0f;
  padIdleTime = 1.0f;
  Pad(0)->current.leftTrigger = 64;  // at the threshold: not active
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Keyboard());

  Pad(0)->current.leftTrigger = 65;
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Pad(0));
  EXPECT_EQ(padIdleTime, 0.0f);
}

// The pause stops the clock: keys used in it leave both idle times at 0, and a pad press
// with no key down still takes over; with no pad plugged in, keys choose the keyboard.
TEST_F(ActiveDeviceTest, WhileTheClockStandsAPadPressWithNoKeyDownTakesOver) {
  // With a step of 0 neither idle time can grow, so both stay 0 and comparing them cannot pick a
  // device.
  input_.step = 0.0f;
  input_.keyHeld[38] = true;
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Keyboard()) << "no pad plugged in";

  input_.keyHeld[38] = false;
  // Only the current state gets the bit, so the button reads as newly pressed in this frame.
  Pad(0)->current.buttons = 0x2000;
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Pad(0));
}

TEST_F(ActiveDeviceTest, AnArrowKeyKeepsTheKeyboardWhileAPadMoves) {
  input_.SetActiveDevice(Keyboard());
  // The held arrow has to bring this from 3 down to 0. If the arrow did not count as keyboard use,
  // the moving pad, with its time at 0, would win.
  keyboardIdleTime = 3.0f;
  Pad(0)->current.thumbLX = 32767;
  Pad(0)->previous.buttons = 0x1000;  // a button let go is no press
  input_.keyHeld[38] = true;          // up arrow, bound to nothing here
  options_.keyCameraForward = 0;
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Keyboard()) << "equal idle times switch nothing";
  EXPECT_EQ(keyboardIdleTime, 0.0f);
}

// A key reads as held until the end of the frame its release arrives in, so a button pressed
// as it is let go would otherwise be lost: a press takes the pad over in its own frame.
TEST_F(ActiveDeviceTest, APadPressTakesOverFromTheKeyboardWhileAKeyStillReadsHeld) {
  // The trigger is an analog value and not a bit in the button mask, so it takes its own branch
  // below. In each round the held key and the pad press bring both idle times to 0, so only the
  // rule for presses can cause the switch.
  for (const int button : {PadButtonNumber::A, PadButtonNumber::DPadLeft, PadButtonNumber::RightTrigger}) {
    SCOPED_TRACE(button);
    input_.SetActiveDevice(Keyboard());
    // Both states are cleared so that the button of the previous round is neither still down nor
    // seen as just released.
    Pad(1)->previous = {};
    Pad(1)->current = {};
    if (button == PadButtonNumber::RightTrigger) {
      Pad(1)->current.rightTrigger = 200;
    } else {
      Pad(1)->current.buttons = static_cast<std::uint16_t>(1u << button);
    }
    input_.keyHeld[static_cast<std::size_t>(options_.keyLeft)] = true;
    ChooseActiveDevice(input_, options_);
    EXPECT_EQ(Active(), Pad(1));
    // The press must still be readable on the pad that has just become active, or the action bound
    // to it would be lost with the switch.
    EXPECT_TRUE(input_.GetActiveDevice()->WasPressed(button));
  }
}

TEST_F(ActiveDeviceTest, AnIdlePadHandsOverToTheKeyboardOnlyAfterHalfASecond) {
  for (const float padIdle : {0.3f, 0.5f}) {
    SCOPED_TRACE(padIdle);
    input_.SetActiveDevice(Pad(1));
    padIdleTime = padIdle;  // plus this frame's step
    input_.keyHeld[static_cast<std::size_t>(options_.keyJump)] = true;
    ChooseActiveDevice(input_, options_);
    EXPECT_EQ(Active(), padIdle + 0.1f > 0.5f ? Keyboard() : Pad(1));
  }
}

TEST_F(ActiveDeviceTest, EqualIdleTimesAndMouseMovementSwitchNothing) {
  input_.SetActiveDevice(Pad(0));
  // Both times grow to 2.1 and stay equal. If the mouse counted as keyboard use, the keyboard's
  // time would drop to 0 and the pad, idle for well over half a second, would lose control.
  keyboardIdleTime = 2.0f;
  padIdleTime = 2.0f;
  input_.mouseDelta = {30.0f, -12.0f, 0.0f};
  input_.mouseHeld[0] = true;
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Pad(0));
}

TEST_F(ActiveDeviceTest, ABoundMouseButtonIsNotKeyboardActivity) {
  input_.SetActiveDevice(Pad(0));
  keyboardIdleTime = 3.0f;
  padIdleTime = 0.0f;
  options_.keyAttack = InputManager::kMouseLeftKey;
  input_.keyHeld[InputManager::kMouseLeftKey] = true;
  ChooseActiveDevice(input_, options_);
  // The pad has been idle for only 0.1, so it would stay active even if the mouse button did
  // count. The keyboard's time growing to 3.1 instead of dropping to 0 is what shows that it does
  // not.
  EXPECT_GT(keyboardIdleTime, 3.0f);
  EXPECT_EQ(Active(), Pad(0));
}

TEST_F(ActiveDeviceTest, WithNoActiveDeviceTheActivePadOrTheFirstConnectedOneIsChosen) {
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(input_.activeDevice, -1) << "no pad connected";

  // Called only to plug the pad in. Pad 1 comes first in slot order but is at rest, so pad 2 with
  // its trigger pulled is preferred; once pad 2 rests too, the lower slot wins.
  Pad(1);
  Pad(2)->current.rightTrigger = 200;
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Pad(2));

  input_.SetActiveDevice(nullptr);
  Pad(2)->current.rightTrigger = 0;
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Pad(1));
}

// Both idle times start at 0, so one pad takes over from another at once, without the half second
// that a change to the keyboard needs.
TEST_F(ActiveDeviceTest, AnotherActivePadTakesOverFromTheActiveOne) {
  input_.SetActiveDevice(Pad(0));
  Pad(3)->current.thumbLX = 32767;
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Pad(3));
}

// A binding from the options file outside the 256-key table must not read past it: the
// next table holds a key pressed this frame, not held.
TEST_F(ActiveDeviceTest, ABindingOutsideTheKeyTableIsNotAKey) {
  input_.SetActiveDevice(Pad(0));
  // Large enough that one key wrongly read as held would show: the keyboard's time would fall to 0
  // and the pad, at 2.1, would hand over.
  padIdleTime = 2.0f;
  keyboardIdleTime = 2.0f;
  options_.keyForward = InputManager::kKeyCount + 44;
  input_.keyPressed[44] = true;
  ChooseActiveDevice(input_, options_);
  EXPECT_EQ(Active(), Pad(0));
  EXPECT_GT(keyboardIdleTime, 0.0f);
}

// The frames of a level on a headless engine with no renderer.
class LevelFramesTest : public GameUpdateTest {
 protected:
  // The recording services go in before the engine and the level manager are created, and TearDown
  // takes things down in the reverse order.
  void SetUp() override {
    GameUpdateTest::SetUp();
    EngineServices::Install(&services_);
    ASSERT_NE(TorvaEngine::Create("", false), nullptr);
    ASSERT_NE(LevelManager::Create(), nullptr);
    SetFrameRateClock([this] { return now_; });
  }
  void TearDown() override {
    // The clock function captures this fixture, so it is removed before the fixture goes away.
    SetFrameRateClock(nullptr);
    LevelManager::Destroy();
    TorvaEngine::Destroy();
    EngineServices::Install(nullptr);
    GameUpdateTest::TearDown();
  }

  class NoRenderer final : public GameEngineServices {
   public:
    std::unique_ptr<RendererService> CreateRenderer() override { return nullptr; }
    std::unique_ptr<SoundService> CreateSoundManager() override { return nullptr; }
  };

  NoRenderer services_;
  // The test's clock moves only when a test adds to it, which makes the frame rates exact. It
  // starts away from 0, so only differences in time can give the expected rates.
  double now_ = 10.0;
  LoopRecordingUi gameUi_;
  GameRun run_;
};

TEST_F(LevelFramesTest, AChangeRequestedDuringAFrameEndsTheLoopAfterThatFrame) {
  int updates = 0;
  // The request comes in the middle of the third frame, which is still completed and counted; no
  // fourth frame begins.
  gameUi_.onUpdate = [&updates] {
    if (++updates == 3) LevelManager::Get()->changeRequested = true;
  };
  RunLevelFrames(run_);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(run_.frames, 3);
}

TEST_F(LevelFramesTest, TheFrameLimitEndsTheRunAsAQuitDoes) {
  run_.frameLimit = 5;
  RunLevelFrames(run_);
  EXPECT_EQ(run_.frames, 5);
  EXPECT_TRUE(run_.IsEnding());
}

// Four frames of 0.25 fill one second, so the rate stays 0 through the third frame and becomes 4
// on the fourth. The count then starts again: two frames of 0.5 give 2. The clock moves inside the
// UI update, so the frame has to read it after that update for the fourth one to reach the full
// second.
TEST_F(LevelFramesTest, TheFrameRateIsWrittenOnceASecondHasPassed) {
  gameUi_.onUpdate = [this] { now_ += 0.25; };
  FrameRateWindow window;
  BeginLevelFrames(window);
  for (int frame = 1; frame <= 3; ++frame) {
    ASSERT_EQ(RunLevelFrame(run_, window), LevelFrameResult::kContinue);
    EXPECT_EQ(gameUi_.framesPerSecond, 0.0f) << "after frame " << frame;
  }
  ASSERT_EQ(RunLevelFrame(run_, window), LevelFrameResult::kContinue);
  EXPECT_EQ(gameUi_.framesPerSecond, 4.0f);

  gameUi_.onUpdate = [this] { now_ += 0.5; };
  ASSERT_EQ(RunLevelFrame(run_, window), LevelFrameResult::kContinue);
  ASSERT_EQ(RunLevelFrame(run_, window), LevelFrameResult::kContinue);
  EXPECT_EQ(gameUi_.framesPerSecond, 2.0f);
}

TEST_F(LevelFramesTest, AGameOverSavesBehindASavingScreenAndReturnsToTheShop) {
  LevelManager& levels = *LevelManager::Get();
  // Both values differ from those expected at the end, so the checks below prove that the game
  // over set them.
  levels.loadKind = kLoadRequested;
  levels.changeRequested = false;
  HeroFields& fields = hero_.GetFields();
  fields.lives = 1;
  fields.respawnPending = true;
  fields.respawnAllowed = true;

  FrameRateWindow window;
  BeginLevelFrames(window);
  EXPECT_EQ(RunLevelFrame(run_, window), LevelFrameResult::kGameOver);
  // There is no "hud late update" entry: the game over leaves the game update before the HUD's
  // turn. The saving screen is opened and the saving ended within the same frame.
  EXPECT_EQ(log_, (LoopLog{"critters 2", "locators 2", "load screen '' '' saving 1", "end saving"}));
  EXPECT_EQ(levels.loadKind, kLoadShop);
  EXPECT_TRUE(levels.changeRequested);
  // The screen outlives the end of saving and stays with the level manager for the level change
  // that follows.
  EXPECT_NE(levels.loadScreen, nullptr);
}

TEST_F(LevelFramesTest, AGameOverInAChapterReplayShowsNoSaving) {
  LevelManager& levels = *LevelManager::Get();
  levels.loadKind = kLoadChapter;
  levels.chapterReplay = true;
  // A count already at 0 ends the game just as the last life does. In a replay the screen is
  // created with saving off, yet the end of saving is still reported to the UI.
  hero_.GetFields().lives = 0;
  hero_.GetFields().respawnPending = true;
  hero_.GetFields().respawnAllowed = true;
  FrameRateWindow window;
  BeginLevelFrames(window);
  EXPECT_EQ(RunLevelFrame(run_, window), LevelFrameResult::kGameOver);
  EXPECT_EQ(log_, (LoopLog{"critters 2", "locators 2", "load screen '' '' saving 0", "end saving"}));
}

}  // namespace
