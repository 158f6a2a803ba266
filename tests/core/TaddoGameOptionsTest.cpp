// The player's options against a per-user folder of their own: what the file holds after
// a load, what is saved when, what a broken file or a failed write leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/TaddoGameOptions.h"
#include "platform/FileStream.h"
#include "platform/FileTestFolder.h"
#include "render/device/DisplayModes.h"
#include "scene/DeferredEvent.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"

namespace {

// The defaults as a first start writes them: version 7 and display mode 1.
const char* const kFirstStartFile =
    "FILE_VERSION = 7;\n"
    "MUSIC_VOLUME = 1.000000;\n"
    "SOUND_VOLUME = 1.000000;\n"
    "CINEMATIC_VOLUME = 1.000000;\n"
    "SUBTITLES = 1;\n"
    "HREVERSECAM = 0;\n"
    "VREVERSECAM = 0;\n"
    "VIBRATE = 0;\n"
    "MOUSESPEED = 0.500000;\n"
    "KEY_FORWARD = 87;\n"
    "KEY_BACKWARD = 83;\n"
    "KEY_LEFT = 65;\n"
    "KEY_RIGHT = 68;\n"
    "KEY_JUMP = 32;\n"
    "KEY_HOVER = 16;\n"
    "KEY_LOOK = 17;\n"
    "KEY_SPIN = 255;\n"
    "KEY_ATTACK = 253;\n"
    "KEY_WHAMMY = 254;\n"
    "KEY_PICKUP = 81;\n"
    "KEY_CAMERAFORWARD = 38;\n"
    "KEY_CAMERABACK = 40;\n"
    "KEY12 = 0;\n"
    "KEY13 = 0;\n"
    "KEY14 = 0;\n"
    "VIDEO_QUALITY = 2;\n"
    "SCREEN_X = 0;\n"
    "SCREEN_Y = 0;\n"
    "SCREEN_WIDTH = 1920;\n"
    "SCREEN_HEIGHT = 1080;\n"
    "DISPLAY_MODE = 1;\n";

// Runs each options test against its own folder. The member order matters: userData's initialiser
// reads folder.Path(), so folder must be declared, and so constructed, before it. The display
// state and the SoundManager volumes are shared by the whole process, not held by the fixture,
// which is why both SetUp and TearDown put them in a known state.
class GameOptionsTest : public ::testing::Test {
 protected:
  // Relative to the per-user data folder that XDG_DATA_HOME names, so folder / kFile is the same
  // file that Load and Save use.
  static constexpr const char* kFile = "ZumboTaddo/GameSettings.tdf";

  void SetUp() override {
    std::filesystem::create_directories(folder / "ZumboTaddo");
    ResetDisplayState();
    // 0.2 differs from the default of 1.0, so a volume of 1.0 seen after Load must have been
    // applied by it.
    SetAllVolumes(0.2f, 0.2f, 0.2f, 0.2f);
  }
  void TearDown() override {
    ResetDisplayState();
    SetAllVolumes(1.0f, 1.0f, 1.0f, 1.0f);
  }

  // Reads the disk on every call, so text kept from before a step can be compared with the file
  // after it.
  std::string Saved() const { return folder.Read(kFile); }
  bool SavedExists() const { return std::filesystem::exists(folder / kFile); }

  FileTestFolder folder;
  ScopedEnvironment userData{"XDG_DATA_HOME", folder.Path().c_str()};
  TaddoGameOptions options;
};

// Covers both ways to end up with the defaults: no file at all, and a file whose version is below
// 7.
TEST_F(GameOptionsTest, AMissingOrOlderFileIsReplacedByTheDefaultsInDisplayMode1) {
  for (const bool olderFile : {false, true}) {
    SCOPED_TRACE(olderFile ? "FILE_VERSION 6" : "no file");
    // A new object for each pass, so the second cannot succeed on values the first one loaded.
    TaddoGameOptions loaded;
    // The first pass leaves a version 7 file behind. Removing a file that does not exist is no
    // error, so this also works on the first pass.
    std::filesystem::remove(folder / kFile);
    // Volume 0.3 and key 40 differ from the defaults 1.0 and 32, so a value carried over from the
    // older file would show below.
    if (olderFile) folder.Write(kFile, "FILE_VERSION = 6;\nMUSIC_VOLUME = 0.3;\nKEY_JUMP = 40;\n");
    // The first pass leaves the volumes at 1.0, which would hide a second Load that applied
    // nothing.
    SetAllVolumes(0.2f, 0.2f, 0.2f, 0.2f);

    loaded.Load();

    EXPECT_EQ(loaded.fileVersion, 7);
    EXPECT_FLOAT_EQ(loaded.musicVolume, 1.0f);
    EXPECT_EQ(loaded.keyJump, 32);
    EXPECT_EQ(loaded.displayMode, 1);
    EXPECT_EQ(Saved(), kFirstStartFile);
    // Applied as well: the volumes, and the display request (mode 1 runs borderless).
    EXPECT_FLOAT_EQ(SoundManager::musicVolume, 1.0f);
    EXPECT_FLOAT_EQ(SoundManager::soundVolume, 1.0f);
    EXPECT_FLOAT_EQ(SoundManager::cinematicVolume, 1.0f);
    EXPECT_FLOAT_EQ(SoundManager::cinematicSoundVolume, 1.0f);
    EXPECT_EQ(GetDisplayState().requestedMode, kDisplayModeBorderless);
    EXPECT_EQ(GetDisplayState().requestedWidth, 1920);
    EXPECT_EQ(GetDisplayState().requestedHeight, 1080);
  }
}

TEST_F(GameOptionsTest, ValuesOutsideTheirRangeAreClampedOnLoad) {
  // Mixes values below, above and inside their ranges. Bindings not listed here, such as
  // KEY_HOVER, are still covered by the loop over all the keys.
  folder.Write(kFile,
               "FILE_VERSION = 7;\n"
               "MUSIC_VOLUME = 2.5;\n"
               "MOUSESPEED = -1;\n"
               "SUBTITLES = 0;\n"
               "KEY_FORWARD = 300;\n"
               "KEY_LEFT = 37;\n"
               "KEY_JUMP = -5;\n"
               "KEY_SPIN = 2147483647;\n"
               "KEY14 = 256;\n"
               "VIDEO_QUALITY = -1;\n"
               "SCREEN_X = 5000;\n"
               "SCREEN_HEIGHT = 9999;\n"
               "DISPLAY_MODE = 7;\n");
  options.Load();

  struct Case {
    const char* name;
    // Returning float lets one table hold both the volume and the integer fields. The bounds
    // expected here, up to 4096, are exact as floats, so a plain EXPECT_EQ is enough.
    std::function<float()> value;
    float expected;
  };
  const Case cases[] = {
      {"MUSIC_VOLUME", [&] { return options.musicVolume; }, 1.0f},
      {"MOUSESPEED", [&] { return options.mouseSpeed; }, 0.0f},
      {"SUBTITLES (in range)", [&] { return float(options.subtitles); }, 0.0f},
      {"KEY_FORWARD", [&] { return float(options.keyForward); }, 255.0f},
      {"KEY_LEFT (in range)", [&] { return float(options.keyLeft); }, 37.0f},
      {"KEY_JUMP", [&] { return float(options.keyJump); }, 0.0f},
      {"KEY_SPIN", [&] { return float(options.keySpin); }, 255.0f},
      {"KEY14", [&] { return float(options.key14); }, 255.0f},
      {"VIDEO_QUALITY", [&] { return float(options.videoQuality); }, 0.0f},
      {"SCREEN_X", [&] { return float(options.screenX); }, 4096.0f},
      {"SCREEN_HEIGHT", [&] { return float(options.screenHeight); }, 2048.0f},
      {"DISPLAY_MODE", [&] { return float(options.displayMode); }, 2.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value(), c.expected) << c.name;

  // Every binding indexes the 256-entry key table.
  for (const int32_t key : {options.keyForward, options.keyBackward, options.keyLeft, options.keyRight,
                            options.keyJump, options.keyHover, options.keyLook, options.keySpin, options.keyAttack,
                            options.keyWhammy, options.keyPickup, options.keyCameraForward, options.keyCameraBack,
                            options.key12, options.key13, options.key14}) {
    EXPECT_GE(key, 0);
    EXPECT_LT(key, 256);
  }
  // A current file is applied, clamped, and not rewritten.
  EXPECT_FLOAT_EQ(SoundManager::musicVolume, 1.0f);
  // The display request gets the clamped 4096, not the 5000 in the file.
  EXPECT_EQ(GetDisplayState().requestedX, 4096);
  EXPECT_EQ(GetDisplayState().requestedQuality, 0);
  // The file still has the raw 300 although the loaded binding is 255, which shows that Load did
  // not write the clamped values back.
  EXPECT_NE(Saved().find("KEY_FORWARD = 300;"), std::string::npos);
}

TEST_F(GameOptionsTest, AWindowMoveIsSavedAtQuit) {
  // Compared as a difference, so listeners registered elsewhere do not matter.
  const size_t listeners = GetDisplayChangedListenerCount();
  options.Subscribe();
  options.Load();
  EXPECT_EQ(GetDisplayChangedListenerCount(), listeners + 1);
  // No file existed, so Load has just written the defaults, with SCREEN_X and SCREEN_Y at 0.
  const std::string before = Saved();

  // The window where the options put it: nothing to save.
  DeferredDisplayChangedEvent event;
  DispatchDisplayChanged(&event);
  EXPECT_FALSE(options.changed);

  // The new position goes into the shared display state and the event is sent unchanged, so the
  // listener has to take the position from that state.
  GetDisplayState().currentX = 120;
  GetDisplayState().currentY = 80;
  DispatchDisplayChanged(&event);
  EXPECT_TRUE(options.changed);
  EXPECT_EQ(options.screenX, 120);
  EXPECT_EQ(options.screenY, 80);
  // The move only marks the options as changed; the disk is untouched until Unsubscribe.
  EXPECT_EQ(Saved(), before);

  // Unsubscribing removes the listener, writes the pending change and clears the flag.
  options.Unsubscribe();
  EXPECT_EQ(GetDisplayChangedListenerCount(), listeners);
  EXPECT_FALSE(options.changed);
  std::string expected = before;
  // 13 is the length of "SCREEN_X = 0;". Building the expected text from the old one also proves
  // that no other line changed.
  expected.replace(expected.find("SCREEN_X = 0;"), 13, "SCREEN_X = 120;");
  expected.replace(expected.find("SCREEN_Y = 0;"), 13, "SCREEN_Y = 80;");
  EXPECT_EQ(Saved(), expected);
}

TEST_F(GameOptionsTest, QuittingWithoutAMoveWritesNothing) {
  options.Subscribe();
  options.Load();
  // With the file gone, any write at quit would bring it back, even one with identical contents
  // that a text comparison would miss.
  std::filesystem::remove(folder / kFile);
  DeferredDisplayChangedEvent event;
  DispatchDisplayChanged(&event);
  options.Unsubscribe();
  EXPECT_FALSE(SavedExists());
}

TEST_F(GameOptionsTest, AVolumeSetterAppliesAtOnceButWritesNothing) {
  options.Subscribe();
  options.Load();
  const std::string before = Saved();

  options.SetMusicVolume(0.25f);
  options.SetSoundVolume(0.5f);
  options.SetCinematicVolume(0.75f);
  EXPECT_FLOAT_EQ(SoundManager::musicVolume, 0.25f);
  EXPECT_FLOAT_EQ(SoundManager::soundVolume, 0.5f);
  EXPECT_FLOAT_EQ(SoundManager::cinematicVolume, 0.75f);
  EXPECT_FLOAT_EQ(options.musicVolume, 0.25f);
  // Volume setters leave the flag unset, so the Unsubscribe below has nothing to write and the
  // file keeps its old volumes.
  EXPECT_FALSE(options.changed);

  options.Unsubscribe();
  EXPECT_EQ(Saved(), before);
}

TEST_F(GameOptionsTest, DisplaySettersTakeEffectAtTheNextSave) {
  options.Load();
  // A copy, not a reference, so it still holds the old request after the setters run.
  const DisplayState requested = GetDisplayState();
  options.SetDisplayMode(kDisplayModeWindowed);
  options.SetScreenSize(1280, 720);
  options.SetVideoQuality(1);
  EXPECT_EQ(GetDisplayState().requestedMode, requested.requestedMode);
  EXPECT_EQ(GetDisplayState().requestedWidth, requested.requestedWidth);
  EXPECT_EQ(GetDisplayState().requestedQuality, requested.requestedQuality);

  ASSERT_TRUE(options.Save());
  // Save both writes the file and passes the display fields on as the new request.
  EXPECT_EQ(GetDisplayState().requestedMode, kDisplayModeWindowed);
  EXPECT_EQ(GetDisplayState().requestedWidth, 1280);
  EXPECT_EQ(GetDisplayState().requestedHeight, 720);
  EXPECT_EQ(GetDisplayState().requestedQuality, 1);
  EXPECT_NE(Saved().find("VIDEO_QUALITY = 1;\nSCREEN_X = 0;\nSCREEN_Y = 0;\nSCREEN_WIDTH = 1280;\n"
                         "SCREEN_HEIGHT = 720;\nDISPLAY_MODE = 0;\n"),
            std::string::npos);
}

TEST_F(GameOptionsTest, AFailedWriteIsReportedAndKeepsThePreviousFile) {
  options.Load();
  const std::string before = Saved();
  // Makes the options differ from the file, so a write that got through would change the text
  // compared below.
  options.SetMusicVolume(0.25f);

  platform::SetFileWriteFault(0);
  ::testing::internal::CaptureStderr();
  const bool saved = options.Save();
  const std::string report = ::testing::internal::GetCapturedStderr();
  // The fault is cleared before any check, so it cannot affect the second failure below or later
  // tests.
  platform::SetFileWriteFault(-1);

  EXPECT_FALSE(saved);
  // The file as it is on disk, not the game's own name for it.
  EXPECT_NE(report.find("could not be saved to " + folder / kFile + "\n"), std::string::npos) << report;
  EXPECT_EQ(Saved(), before);
  // The settings file must be the only entry, so a failed save may not leave a partial or
  // temporary file beside it.
  EXPECT_EQ(folder.Names("ZumboTaddo"), (std::set<std::string>{"GameSettings.tdf"}));
  // The options still apply to this run.
  EXPECT_FLOAT_EQ(SoundManager::musicVolume, 0.25f);

  // A folder that cannot hold the file fails the same way.
  std::filesystem::remove_all(folder / "ZumboTaddo");
  // A plain file now has the folder's name, so the path to the settings file cannot exist. This
  // failure comes from the file system, with no fault set.
  folder.Write("ZumboTaddo", "a file in the way");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(options.Save());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("could not be saved"), std::string::npos);
}

// The bound movement keys override the stick axis by axis; a binding outside the key table
// (the options file may hold anything) is never held.
TEST(MovementKeys, OverrideTheStickAxisByAxis) {
  TaddoGameOptions& keys = GetGameOptions();
  // These options are shared with the rest of the process, so the four bindings are kept here and
  // put back at the end. The checks between are all EXPECT, which carries on after a failure, so
  // the restore is still reached.
  const int32_t saved[] = {keys.keyForward, keys.keyBackward, keys.keyLeft, keys.keyRight};
  keys.keyForward = 'W';
  keys.keyBackward = 'S';
  keys.keyLeft = 'A';
  keys.keyRight = 300;
  struct Case {
    std::string held;
    float x, y;  // the stick's values going in
    float wantX, wantY;
  };
  // A held key replaces its axis with -1 or 1 and leaves the other axis to the stick: "A" turns
  // (0.3, -0.4) into (-1, -0.4). Forward wins when "WS" is held, and "AW" gives the full (-1, 1)
  // without scaling the diagonal.
  const Case cases[] = {
      {"", 0.3f, -0.4f, 0.3f, -0.4f},
      {"A", 0.3f, -0.4f, -1.0f, -0.4f},
      {"W", 0.3f, -0.4f, 0.3f, 1.0f},
      {"S", 0.3f, 0.4f, 0.3f, -1.0f},
      {"WS", 0.0f, 0.0f, 0.0f, 1.0f},
      {"AW", 0.0f, 0.0f, -1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    InputManager input;
    for (const char key : c.held) input.keyHeld[static_cast<size_t>(key)] = true;
    float x = c.x;
    float y = c.y;
    ApplyMovementKeys(input, x, y);
    EXPECT_EQ(x, c.wantX) << "held " << c.held;
    EXPECT_EQ(y, c.wantY) << "held " << c.held;
  }
  InputManager input;
  // With the whole table held, only the range check can make KeyIsHeld return false: 255 is the
  // last valid index, while 300 and -1 lie outside.
  input.keyHeld.fill(true);
  EXPECT_FALSE(input.KeyIsHeld(300));
  EXPECT_FALSE(input.KeyIsHeld(-1));
  EXPECT_TRUE(input.KeyIsHeld(255));
  float x = 0.5f;
  float y = 0.0f;
  ApplyMovementKeys(input, x, y);
  EXPECT_EQ(x, -1.0f);  // left is held; the right binding is out of the table
  keys.keyForward = saved[0];
  keys.keyBackward = saved[1];
  keys.keyLeft = saved[2];
  keys.keyRight = saved[3];
}

}  // namespace
