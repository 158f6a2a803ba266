// The shop's menu state machine on menu cameras with short paths: which state and camera
// flight each menu command leads to, the title's first and later visits, press start,
// errors, texts and flags of the front end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SourceRoot.h"
#include "core/FontManager.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "core/SaveDiary.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "objects/AnimCam.h"
#include "objects/CameraTestSupport.h"
#include "platform/HeadlessAudioDevice.h"
#include "platform/VirtualKeys.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/WaveTestSupport.h"
#include "ui/FrontEndUI.h"
#include "ui/TitleHud.h"
#include "ui/ZumboShopLevelMain.h"

namespace {

using Shop = ZumboShopLevelMain;

// Runs the shop's level script on a real engine core and steers it with simulated keys and pad
// buttons, one frame at a time. SetUp builds the sounds, strings, save folder, cameras and script.
// Most tests then enter through EnterToPressStart or EnterToMainMenu, use Press for a command and
// Settle to wait out a camera flight, and read the state, the front end's lines and the current
// camera. FirstTitle and MenuCameraMoving give access to values that live outside the fixture, so
// SetUp and TearDown both put them back. Some tests set a menu state directly instead of walking
// to it.
constexpr float kShopFrame = 1.0f / 60.0f;
// The camera of the title flight comes first, followed by the six that the command table names. A
// table camera missing from this list would have no path, and its move would happen without a
// flight.
const char* const kMenuCameras[] = {"camera_continue", "camera_continueA", "camera_newGame", "camera_savedGame",
                                    "camera_chapters", "camera_savedGameA", "camera_options"};

// Owns the sound manager and the save folder; the level manager, input manager and shop script are
// plain pointers to objects that other code creates.
class ZumboShopTest : public camera_test::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    previousRoot_ = GetFileSystem().GetDataRoot();
    // The base fixture's data root is remembered first and put back in TearDown. The game strings
    // are loaded from this root, so it has to be set before LoadGameStrings.
    GetFileSystem().SetDataRoot(GeneratedDataRoot().string() + "/");
    GetLocalizedStrings().LoadGameStrings();
    const char* tmp = std::getenv("TORVA_TEST_TMP");
    // The test's name is part of the folder's name, so different tests running at the same time do
    // not write into each other's saves.
    saveRoot_ = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                ("zumboshop_saves_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(saveRoot_);
    // The save root is redirected before the level manager is created, so that the manager does
    // not work on the usual save folder.
    SaveDiary::SetSaveRootOverride(saveRoot_.string());

    auto device = std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{});
    sound = std::make_unique<SoundManager>(std::move(device));
    ASSERT_TRUE(sound->Init(16, 1));
    // Only the two menu sounds are loaded. They go in under their normalised names, while the
    // sound nodes are later counted by the plain ones.
    for (const char* name : {"frontbutton", "frontfocus"}) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }
    levels = LevelManager::Create();
    input = engine->GetInputManager();

    // Every path in one lent bundle: the fixture's arena is small. Each runs half a
    // second along +x.
    HotBuilder bundle;
    for (const char* name : kMenuCameras) {
      AddMenuCamera(name);
      AnimBuilder builder;
      // At the menu's flight speed of 3 a path of 0.5 s takes about 0.17 s, some ten frames of
      // 1/60 s, far below the 120 frames that Settle allows.
      builder.duration = 0.5f;
      builder.tracks.resize(1);
      builder.tracks[0].translation[0] = AnimBuilder::Channel::Curve({0.0f, 0.5f}, {{0.0f, 0.0f, 0.5f, 0.0f}});
      bundle.AddStored(std::string(name) + ".campath", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    AddCamera("taddocam")->SetName("taddocam");
    cameras->SetCurrentCamera("taddocam", 0.0f);

    // Both values outlast a single test. Without this the outcome of a test would depend on which
    // one ran before it, as the first title visit clears FirstTitle.
    FirstTitle() = true;
    MenuCameraMoving() = false;
    TorvaSceneNode* root = Scene().GetRoot();
    shop = dynamic_cast<Shop*>(ScriptManager::Instance().CreateScript("ZumboShopLevelMain", root));
    ASSERT_NE(shop, nullptr);
    LevelManager::BindLevelScript(*shop, *root);
    levels->currentLevel = std::make_unique<CurrentLevel>();
    // The level refers to the script by plain pointer, so a test that replaces the script has to
    // set this again.
    levels->currentLevel->levelScript = shop;
  }

  // The null checks are there because a failed ASSERT in SetUp can leave either pointer empty. The
  // level goes before the script it points to, and the level manager after both.
  void TearDown() override {
    if (levels != nullptr) levels->currentLevel.reset();
    if (shop != nullptr) shop->Kill();
    shop = nullptr;
    FirstTitle() = true;
    MenuCameraMoving() = false;
    LevelManager::Destroy();
    SaveDiary::SetSaveRootOverride("");
    std::error_code ignored;
    // With an error code passed in, a folder that cannot be removed does not throw out of the
    // tear-down.
    std::filesystem::remove_all(saveRoot_, ignored);
    CameraFixture::TearDown();
    sound.reset();
    FontManager::UnloadAll();
    GetFileSystem().SetDataRoot(previousRoot_);
  }

  // A camera that flies its path, with its script named as the level load names it.
  void AddMenuCamera(const char* name) {
    auto* camera = AddCamera<AnimCam>(name);
    camera->SetName(name);
    camera->playsPath = true;
    // The script's name is the camera's name plus "Main", so camera_newGame gets
    // camera_newGameMain.
    camera->AttachScriptByName(std::string(name) + "Main");
  }

  // One frame with these keys and pad-0 buttons pressed in it.
  void Press(std::initializer_list<int> keys, uint16_t buttons = 0) {
    // The key and the pad's pressed mask are written straight into the input manager, with no
    // device event behind them. Several keys and buttons can go down in the same frame.
    for (int key : keys) input->keyPressed[static_cast<size_t>(key)] = true;
    InputDevice& pad = *input->devices[0];
    pad.connected = true;
    pad.previous = pad.current;
    pad.current.buttons = buttons;
    pad.pressedMask = buttons;
    Frame(kShopFrame);
    // The presses are cleared once their frame is over; otherwise the following Frame would act on
    // the same key again.
    input->ClearFrameEdges();
    pad.previous = pad.current;
    pad.current.buttons = 0;
    pad.pressedMask = 0;
  }

  // Runs until no menu camera flies.
  void Settle() {
    // Returns at once when nothing flies and gives up after 120 frames, two seconds. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    for (int frame = 0; frame < 120 && MenuCameraMoving(); ++frame) Frame(kShopFrame);
    ASSERT_FALSE(MenuCameraMoving());
  }

  // Enters the shop and flies the title to the press-start title.
  void EnterToPressStart() {
    shop->OnEnter(Scene().GetRoot());
    ASSERT_EQ(CurrentMenuState(), Shop::kFlythrough);
    // The title flight ends by itself after a number of frames that the test does not fix, so the
    // loop watches the state and not a count.
    for (int frame = 0; frame < 120 && CurrentMenuState() == Shop::kFlythrough; ++frame) Frame(kShopFrame);
    ASSERT_EQ(CurrentMenuState(), Shop::kWaitForStart);
  }

  void EnterToMainMenu() {
    EnterToPressStart();
    // The command table leads from the title to kInitialization, yet after this single frame the
    // state is already kContinue: initialization passes on within the frame that reads the key.
    Press({platform::VK_RETURN});
    ASSERT_EQ(CurrentMenuState(), Shop::kContinue);
    // One frame more with nothing pressed, so that a test starts from a menu that has been updated
    // since the start key.
    Frame(kShopFrame);
  }

  // Counts the root's children of that name, so it gives a running total and not what sounds right
  // now. Tests take the count before and after an action and compare the two.
  int SoundsPlayed(const std::string& name) const {
    int count = 0;
    for (const TorvaSceneNode* node : engine->GetSceneManager()->GetRoot()->GetChildren()) {
      if (node->GetName() == name) ++count;
    }
    return count;
  }

  std::u16string Text(const char* key, bool forMenu) { return GetLocalizedStrings().GetString(key, forMenu); }

  // Only the texts are copied, in display order; a test that needs a line's flags reads the front
  // end itself.
  std::vector<std::u16string> Lines() const {
    std::vector<std::u16string> lines;
    for (const FrontEndLine& line : shop->GetFrontEnd()->lines) lines.push_back(line.text);
    return lines;
  }

  std::unique_ptr<SoundManager> sound;
  LevelManager* levels = nullptr;
  InputManager* input = nullptr;
  // Not owned. A test may kill the script and put a new one here, and TearDown then kills the new
  // one.
  Shop* shop = nullptr;

 private:
  std::string previousRoot_;
  std::filesystem::path saveRoot_;
};

TEST_F(ZumboShopTest, CameraTableOverEveryStateAndCommand) {
  struct Expected {
    int32_t state;
    int command;
    int32_t next;
    const char* camera;
    bool reverse;
  };
  // Only the moves that lead somewhere are listed. A return does not have to use the camera of the
  // way out: from kSavedGame right flies camera_chapters forwards, while left from kExtras flies
  // camera_options in reverse.
  const std::vector<Expected> moves = {
      {Shop::kFlythrough, kMenuAccept, Shop::kWaitForStart, "", false},
      {Shop::kWaitForStart, kMenuAccept, Shop::kInitialization, "", false},
      {Shop::kAttract, kMenuAccept, Shop::kWaitForStart, "", false},
      {Shop::kAttract, kMenuBack, Shop::kWaitForStart, "", false},
      {Shop::kContinue, kMenuLeft, Shop::kExtras, "camera_continueA", true},
      {Shop::kContinue, kMenuRight, Shop::kNewGame, "camera_newGame", false},
      {Shop::kContinue, kMenuAccept, Shop::kLaunchSavedGame, "", false},
      {Shop::kContinue, kMenuBack, Shop::kChangeProfile, "camera_continueA", false},
      {Shop::kNewGame, kMenuLeft, Shop::kContinue, "camera_newGame", true},
      {Shop::kNewGame, kMenuRight, Shop::kSavedGame, "camera_savedGame", false},
      {Shop::kNewGame, kMenuAccept, Shop::kLaunchNewGame, "", false},
      {Shop::kNewGame, kMenuBack, Shop::kChangeProfile, "camera_continueA", false},
      {Shop::kSavedGame, kMenuLeft, Shop::kNewGame, "camera_savedGame", true},
      {Shop::kSavedGame, kMenuRight, Shop::kExtras, "camera_chapters", false},
      {Shop::kSavedGame, kMenuAccept, Shop::kChooseSavedGame, "camera_savedGameA", false},
      {Shop::kSavedGame, kMenuBack, Shop::kChangeProfile, "camera_continueA", false},
      {Shop::kChooseSavedGame, kMenuBack, Shop::kSavedGame, "camera_savedGameA", true},
      {Shop::kExtras, kMenuLeft, Shop::kSavedGame, "camera_options", true},
      {Shop::kExtras, kMenuRight, Shop::kContinue, "camera_continueA", false},
      {Shop::kExtras, kMenuAccept, Shop::kOptions, "", false},
      {Shop::kExtras, kMenuBack, Shop::kChangeProfile, "camera_continueA", false},
      {Shop::kOptions, kMenuBack, Shop::kExtras, "", false},
  };
  for (int32_t state = 0; state < Shop::kCameraRows; ++state) {
    for (int command = 0; command < Shop::kCommandCount; ++command) {
      // A pair that is not in the list must keep its state and name no camera. Looping over the
      // whole table this way also catches an entry that moves when it should not.
      Expected expected{state, command, state, "", false};
      for (const Expected& move : moves) {
        if (move.state == state && move.command == command) expected = move;
      }
      const Shop::MenuCameraEntry& entry = Shop::CameraEntry(state, command);
      EXPECT_EQ(entry.nextState, expected.next) << state << "/" << command;
      EXPECT_EQ(entry.camera, expected.camera) << state << "/" << command;
      EXPECT_EQ(entry.reverse, expected.reverse) << state << "/" << command;
    }
  }
}

TEST_F(ZumboShopTest, MainMenuRingTurnsBothWaysWithItsFlightsAndSounds) {
  EnterToMainMenu();
  struct Step {
    int key;
    int32_t next;
    const char* camera;  // empty: no flight
    float speed;
  };
  // Up and down keep the state: nothing flies and nothing sounds.
  const std::vector<Step> steps = {
      {platform::VK_UP, Shop::kContinue, "", 0.0f},
      {platform::VK_LEFT, Shop::kExtras, "camera_continueA", -3.0f},
      {platform::VK_RIGHT, Shop::kContinue, "camera_continueA", 3.0f},
      {platform::VK_RIGHT, Shop::kNewGame, "camera_newGame", 3.0f},
      {platform::VK_DOWN, Shop::kNewGame, "", 0.0f},
      {platform::VK_RIGHT, Shop::kSavedGame, "camera_savedGame", 3.0f},
      {platform::VK_RIGHT, Shop::kExtras, "camera_chapters", 3.0f},
      {platform::VK_LEFT, Shop::kSavedGame, "camera_options", -3.0f},
      {platform::VK_LEFT, Shop::kNewGame, "camera_savedGame", -3.0f},
      {platform::VK_LEFT, Shop::kContinue, "camera_newGame", -3.0f},
  };
  for (const Step& step : steps) {
    // Earlier steps have played sounds too, so only the difference from these counts tells what
    // this step did.
    const int focus = SoundsPlayed("frontfocus");
    const int button = SoundsPlayed("frontbutton");
    Press({step.key});
    EXPECT_EQ(CurrentMenuState(), step.next) << step.camera;
    const bool flies = std::string(step.camera).size() > 0;
    EXPECT_EQ(MenuCameraMoving(), flies) << step.camera;
    EXPECT_EQ(SoundsPlayed("frontfocus"), focus + (flies ? 1 : 0)) << step.camera;
    EXPECT_EQ(SoundsPlayed("frontbutton"), button) << step.camera;
    if (flies) {
      // The camera manager reports names in small letters, so the expected name is lowered before
      // it is compared.
      EXPECT_EQ(cameras->GetCurrentName(), ToLower(step.camera));
      EXPECT_TRUE(shop->GetFrontEnd()->linesHidden);
      // No command is read while the camera flies, and the menu hides its lines and arrows.
      Press({platform::VK_RIGHT});
      // The second right press fell within the flight. Had it been read, the ring would be one
      // place further on.
      EXPECT_EQ(CurrentMenuState(), step.next);
      EXPECT_TRUE(shop->GetFrontEnd()->linesHidden);
      EXPECT_FALSE(shop->GetFrontEnd()->arrowsShown);
      Settle();
      // The lines come back through the menu's own update after the flight has ended, so one more
      // frame is needed before looking.
      Frame(kShopFrame);
      EXPECT_FALSE(shop->GetFrontEnd()->linesHidden);
    }
    EXPECT_TRUE(shop->GetFrontEnd()->arrowsShown);
  }
}

TEST_F(ZumboShopTest, FlightSpeedsFollowDirectionAndInstantJumps) {
  struct Case {
    bool reverse;
    bool instant;
    float speed;
  };
  // The direction gives the sign and the instant flag the size: 3 or 1000. At 1000 one frame of
  // 1/60 s covers more than 16 s of path, so a path of 0.5 s is over in a single step.
  for (const Case& c : {Case{false, false, 3.0f}, Case{true, false, -3.0f}, Case{false, true, 1000.0f},
                        Case{true, true, -1000.0f}}) {
    MenuCameraMoving() = false;
    shop->MoveMenuCamera("camera_newGame", c.reverse, c.instant);
    EXPECT_TRUE(MenuCameraMoving());
    auto* camera = dynamic_cast<AnimCam*>(cameras->FindCamera("camera_newGame"));
    ASSERT_NE(camera, nullptr);
    // The path is present once the camera has been told to move, and the speed is read before any
    // frame has run, so it is the value the move has just set.
    ASSERT_TRUE(camera->path);
    EXPECT_EQ(camera->animationSpeed, c.speed);
    Settle();
  }
}

TEST_F(ZumboShopTest, MissingCameraOrPathLeavesTheMenuUsable) {
  EnterToMainMenu();
  // This camera is registered and set to play a path, but the bundle has no entry for it, unlike
  // the other name in the loop, which has no camera at all.
  auto* pathless = AddCamera<AnimCam>("camera_nopath");
  pathless->SetName("camera_nopath");
  pathless->playsPath = true;
  for (const char* name : {"camera_nowhere", "camera_nopath"}) {
    shop->MoveMenuCamera(name, false, false);
    EXPECT_FALSE(MenuCameraMoving()) << name;
  }
  // With no camera for the ring's next spot, the ring still turns.
  cameras->RemoveCamera("camera_newGame");
  // The state must change although the flight cannot start. If the moving flag were set without a
  // flight, nothing would clear it and the menu would read no more commands.
  Press({platform::VK_RIGHT});
  EXPECT_EQ(CurrentMenuState(), Shop::kNewGame);
  EXPECT_FALSE(MenuCameraMoving());
  // The way back uses the same missing camera in reverse, so this covers the other direction as
  // well.
  Press({platform::VK_LEFT});
  EXPECT_EQ(CurrentMenuState(), Shop::kContinue);
  // A flight left unfinished by an earlier visit does not lock the next one.
  MenuCameraMoving() = true;
  shop->OnEnter(Scene().GetRoot());
  EXPECT_FALSE(MenuCameraMoving());
}

TEST_F(ZumboShopTest, FirstVisitAwaitsStartLaterVisitsGoStraightToTheMenu) {
  EnterToPressStart();
  // The first visit clears this value as it reaches the title, and that is what makes the second
  // half of the test a later visit.
  EXPECT_FALSE(FirstTitle());
  ASSERT_NE(shop->GetTitleOverlay(), nullptr);
  EXPECT_TRUE(shop->GetTitleOverlay()->visible);
  // No pad is plugged in: the line names the key that starts.
  EXPECT_EQ(Lines(), std::vector<std::u16string>{Text("pressstart_keys", true)});
  EXPECT_FALSE(shop->menuInputEnabled);

  // A later visit (a new load makes the cameras anew): the flight jumps to its end and
  // the menu opens without the title.
  RestorePlayerCamera(0.0f);
  cameras->RemoveCamera("camera_continue");
  AddMenuCamera("camera_continue");
  // The old script is killed and a new one bound, as on a new load. The level's pointer is moved
  // to the new script as well, so that it does not keep referring to the killed one.
  shop->Kill();
  shop = dynamic_cast<Shop*>(ScriptManager::Instance().CreateScript("ZumboShopLevelMain", Scene().GetRoot()));
  ASSERT_NE(shop, nullptr);
  LevelManager::BindLevelScript(*shop, *Scene().GetRoot());
  levels->currentLevel->levelScript = shop;
  EXPECT_EQ(CurrentMenuState(), Shop::kNothing);
  shop->OnEnter(Scene().GetRoot());
  // The jump ends the flight within the frames that deliver its end: never the title.
  for (int frame = 0; frame < 4; ++frame) {
    Frame(kShopFrame);
    // Checked after each frame, because a title that appeared for a moment and went again would
    // not be seen in the final state.
    EXPECT_NE(CurrentMenuState(), Shop::kWaitForStart);
  }
  EXPECT_EQ(CurrentMenuState(), Shop::kContinue);
  EXPECT_EQ(shop->GetTitleOverlay(), nullptr);
  EXPECT_TRUE(shop->menuInputEnabled);
}

TEST_F(ZumboShopTest, StartKeysLeaveThePressStartTitleButBDoesNot) {
  struct Case {
    const char* name;
    int key;
    uint16_t buttons;
    bool starts;
  };
  // The button constants are bit numbers, so each is shifted into the mask that Press expects. A
  // key of 0 stands for no key.
  const std::vector<Case> cases = {
      {"B", 0, 1u << PadButtonNumber::B, false},        {"START", 0, 1u << PadButtonNumber::Start, true},
      {"A", 0, 1u << PadButtonNumber::A, true},         {"X", 0, 1u << PadButtonNumber::X, true},
      {"Y", 0, 1u << PadButtonNumber::Y, true},         {"Enter", platform::VK_RETURN, 0, true},
      {"Space", platform::VK_SPACE, 0, true},           {"Escape", platform::VK_ESCAPE, 0, false},
  };
  EnterToPressStart();
  for (const Case& c : cases) {
    // The change is forced because after B or Escape the state is still kWaitForStart, and an
    // unforced change to the same state would not run its actions.
    shop->SetMenuState(Shop::kWaitForStart, true);
    if (c.key != 0) {
      Press({c.key}, c.buttons);
    } else {
      Press({}, c.buttons);
    }
    EXPECT_EQ(CurrentMenuState(), c.starts ? Shop::kContinue : Shop::kWaitForStart) << c.name;
    // The Y that starts does not quit as well.
    EXPECT_FALSE(TorvaEngine::IsQuitRequested()) << c.name;
  }
}

// The quit flag stays set for the rest of a process: each case runs in a child, which
// exits 3 when the state held and the quit came as expected.
TEST_F(ZumboShopTest, YOrEscapeOnTheMainMenuQuitsAndBackIsDropped) {
  // In this style the child process runs the test again from its beginning instead of going on
  // from a copy of the parent, which does not mix well with running threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    int key;
    uint16_t buttons;
    bool quits;
  };
  for (const Case& c : {Case{"B", 0, uint16_t(1u << PadButtonNumber::B), false},
                        Case{"Escape", platform::VK_ESCAPE, 0, true},
                        Case{"Y", 0, uint16_t(1u << PadButtonNumber::Y), true}}) {
    // The statement runs in the child, so the parent's own shop is never entered. The child exits
    // with 4 when the state moved, a camera flew or the quit flag was not as expected, and only 3
    // passes.
    EXPECT_EXIT(
        {
          EnterToMainMenu();
          input->SetActiveDevice(input->devices[0].get());
          if (c.key != 0) {
            Press({c.key}, c.buttons);
          } else {
            Press({}, c.buttons);
          }
          const bool held = CurrentMenuState() == Shop::kContinue && !MenuCameraMoving();
          std::exit(held && TorvaEngine::IsQuitRequested() == c.quits ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "")
        << c.name;
  }
}

TEST_F(ZumboShopTest, NoSlotShowsTheNewGameTextAndLaunchesANewGame) {
  EnterToMainMenu();
  // A current slot of -1 means that there is none, which is why kContinue offers the new game text
  // here and not a level and an area.
  ASSERT_EQ(levels->currentSlot, -1);
  EXPECT_EQ(Lines(), std::vector<std::u16string>{Text("newgame", true)});
  // Rules out that the line above passed by comparing two empty texts.
  EXPECT_FALSE(Text("newgame", true).empty());
  shop->newSavePossible = false;
  shop->SetMenuState(Shop::kNewGame, true);
  EXPECT_EQ(Lines(), std::vector<std::u16string>{Text("allslotsfull", false)});
  EXPECT_EQ(shop->GetFrontEnd()->lines[0].flags, 0x106);
  // No slot and no room for a new one: launching stays put.
  shop->SetMenuState(Shop::kLaunchSavedGame, true);
  // Without a slot the request for a saved game turns into one for a new game. As no new save is
  // possible, it stays in that state and no slot is chosen.
  EXPECT_EQ(CurrentMenuState(), Shop::kLaunchNewGame);
  EXPECT_EQ(levels->currentSlot, -1);
}

TEST_F(ZumboShopTest, CorruptSaveShowsItsErrorUntilAcknowledged) {
  EnterToMainMenu();
  // The slot looks complete, but its folder does not exist, so the menu can show it and only
  // loading it fails.
  SaveSlot slot;
  slot.level = "game:\\levels\\frenchQuarter";
  slot.area = "courtyard";
  slot.folderPath = "no such folder";
  levels->saveSlots.push_back(slot);
  levels->currentSlot = 0;
  // The state is already kContinue, so it has to be forced for the lines to be written again from
  // the new slot. The level's line uses the last part of the level path, frenchQuarter, as its
  // text key.
  shop->SetMenuState(Shop::kContinue, true);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{Text("frenchQuarter", false), Text("courtyard", false)}));

  Press({platform::VK_RETURN});
  // The failed launch keeps its state while the error is pending; the message takes the place of
  // the menu's lines until it is acknowledged.
  EXPECT_EQ(CurrentMenuState(), Shop::kLaunchSavedGame);
  EXPECT_EQ(shop->pendingError, Shop::kCorruptSaveError);
  EXPECT_EQ(Lines(), std::vector<std::u16string>{Text("corruptsave", true)});
  // Other keys do not acknowledge it, and nothing moves meanwhile.
  for (int key : {platform::VK_RIGHT, platform::VK_ESCAPE, platform::VK_LEFT}) {
    Press({key});
    EXPECT_EQ(CurrentMenuState(), Shop::kLaunchSavedGame);
    EXPECT_EQ(shop->pendingError, Shop::kCorruptSaveError);
  }
  Press({platform::VK_SPACE});
  EXPECT_EQ(shop->pendingError, 0);
  // Acknowledging the error leads back to the menu entry that launched the save, with the slot's
  // two lines shown again and the slot still selected.
  EXPECT_EQ(CurrentMenuState(), Shop::kContinue);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{Text("frenchQuarter", false), Text("courtyard", false)}));
}

TEST_F(ZumboShopTest, ProfileHintAndArrowsShowInTheirStates) {
  EnterToMainMenu();
  for (int32_t state = 0; state < Shop::kStateCount; ++state) {
    if (state == Shop::kLaunchNewGame || state == Shop::kLaunchSavedGame || state == Shop::kIntroCutscene ||
        state == Shop::kInitialization) {
      continue;  // they move on, or leave the shop
    }
    shop->SetMenuState(state, true);
    ASSERT_EQ(CurrentMenuState(), state);
    const bool hint = state == 4 || state == 5 || state == 6 || state == 8;
    EXPECT_EQ(shop->GetFrontEnd()->profileHintShown, hint) << state;
    // Setting a state may have started a flight, and the arrows stay hidden while one runs.
    // Clearing the flag leaves the state alone to decide.
    MenuCameraMoving() = false;
    shop->Update();
    // The arrows show in the four states that have the hint and in state 9, so the two sets are
    // not the same.
    const bool arrows = hint || state == 9;
    EXPECT_EQ(shop->GetFrontEnd()->arrowsShown, arrows) << state;
  }
}

TEST_F(ZumboShopTest, SettingTheCurrentStateRunsNoActions) {
  EnterToMainMenu();
  shop->SetMenuState(Shop::kSavedGame, false);
  // The lines are emptied and the hint switched off by hand, so that whatever the next call writes
  // can be told from what was there before.
  shop->GetFrontEnd()->ClearLines();
  const int32_t previous = shop->previousState;
  input->keyPressed[platform::VK_LEFT] = true;
  shop->GetFrontEnd()->profileHintShown = false;
  shop->SetMenuState(Shop::kSavedGame, false);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(shop->previousState, previous);
  EXPECT_TRUE(input->keyPressed[platform::VK_LEFT]) << "latches are kept";
  // Setting the same state again is not entirely without effect: the hint is still brought up to
  // date, while lines, previous state and key latches are left alone.
  EXPECT_TRUE(shop->GetFrontEnd()->profileHintShown);
  // Forced, it runs them.
  shop->SetMenuState(Shop::kSavedGame, true);
  EXPECT_EQ(Lines(), std::vector<std::u16string>{Text("savegame", false)});
  // Running the actions also drops keys that are still latched, so a press meant for the old state
  // does not act in the new one.
  EXPECT_FALSE(input->keyPressed[platform::VK_LEFT]);
}

TEST_F(ZumboShopTest, OptionsOpenAndReturnToExtrasWhenClosed) {
  EnterToMainMenu();
  shop->SetMenuState(Shop::kExtras, false);
  Press({platform::VK_RETURN});
  EXPECT_EQ(CurrentMenuState(), Shop::kOptions);
  EXPECT_TRUE(shop->GetFrontEnd()->optionsOpen);
  EXPECT_FALSE(shop->menuInputEnabled);
  // The test reports the closing itself instead of working through the options screen. The state
  // only changes in the frame after it.
  shop->GetFrontEnd()->OnOptionsClosed();
  Frame(kShopFrame);
  EXPECT_EQ(CurrentMenuState(), Shop::kExtras);
  EXPECT_TRUE(shop->menuInputEnabled);
  EXPECT_EQ(Lines(), std::vector<std::u16string>{Text("extras", false)});
}

TEST_F(ZumboShopTest, SavedGamesOpenAndBackFliesReturn) {
  EnterToMainMenu();
  shop->SetMenuState(Shop::kSavedGame, false);
  Press({platform::VK_RETURN});
  EXPECT_EQ(CurrentMenuState(), Shop::kChooseSavedGame);
  EXPECT_EQ(cameras->GetCurrentName(), "camera_savedgamea");
  ASSERT_NE(shop->GetSavedGamesScreen(), nullptr);
  // Commands are not read during a flight, so Escape would be lost if it were pressed before the
  // camera has arrived.
  Settle();
  Press({platform::VK_ESCAPE});
  EXPECT_EQ(CurrentMenuState(), Shop::kSavedGame);
  EXPECT_EQ(shop->GetSavedGamesScreen(), nullptr);
  // Going back flies the same camera again, so its name alone cannot show that a flight started;
  // the moving flag does.
  EXPECT_TRUE(MenuCameraMoving());
  EXPECT_EQ(cameras->GetCurrentName(), "camera_savedgamea");
  Settle();
}

}  // namespace
