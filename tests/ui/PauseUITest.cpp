// The pause widget in a HUD of its own on a headless engine, with a level manager whose
// progress list the test fills: the quit and restart pages, browsing the areas, the
// options page, the music's volume and the ride pages' hooks, driven by keys and pad
// buttons as the HUD's late update passes them on.
#include "ui/PauseUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "platform/FileTestFolder.h"
#include "platform/VirtualKeys.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaScript.h"
#include "ui/HUDUI.h"
#include "ui/HelpUI.h"

namespace {

using platform::VK_ESCAPE;
using platform::VK_LEFT;
using platform::VK_RETURN;
using platform::VK_RIGHT;

// Pad button bits.
constexpr uint16_t kPadA = 1u << PadButtonNumber::A;
constexpr uint16_t kPadB = 1u << PadButtonNumber::B;
constexpr uint16_t kPadX = 1u << PadButtonNumber::X;
constexpr uint16_t kPadY = 1u << PadButtonNumber::Y;

// The quit prompt takes a plain function pointer, which cannot carry state of its own, so the
// calls are counted here. SetUp zeroes the count, as it outlives a single test.
int g_quitCalls = 0;
void CountQuit() { ++g_quitCalls; }

// Each test starts on the keyboard in the bayou's swamp, the second of two areas, with the
// carnival's single area as the only other level. Tests that change the list do so before opening
// the pause, unless a stale list is the point.
class PauseTest : public ui_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    std::filesystem::create_directories(folder / "ZumboTaddo");
    g_quitCalls = 0;
    UseKeyboard();
    levels = LevelManager::Create();
    // Neither half of the chapter replay condition holds at the start; the quit page test sets
    // both halves itself.
    levels->loadKind = kLoadRequested;
    levels->chapterReplay = false;
    // Two levels: the bayou with two areas, the carnival with one.
    levels->levelProgress.resize(2);
    levels->levelProgress[0].name = "bayou";
    levels->levelProgress[0].areas.resize(2);
    levels->levelProgress[0].areas[0].name = "dock";
    levels->levelProgress[0].areas[0].ClustersFound = 3;
    levels->levelProgress[0].areas[1].name = "swamp";
    levels->levelProgress[1].name = "carnival";
    levels->levelProgress[1].areas.resize(1);
    levels->levelProgress[1].areas[0].name = "midway";
    // The path and the area are capitalised unlike the names in the progress list. The tests still
    // expect "bayou" and "swamp" at indices 0 and 1, so the lookup has to ignore case.
    EnterLevel("game:\\levels\\Bayou", "Swamp");

    MakeHud();
    pause = dynamic_cast<PauseUI*>(hud->FindWidget("pause"));
    ASSERT_NE(pause, nullptr);
    help = hud->FindWidget("help");
    ASSERT_NE(help, nullptr);
    savedMusic = GetGameOptions().musicVolume;
  }

  void TearDown() override {
    // The options belong to the whole process, so a volume left behind would reach the next test.
    GetGameOptions().musicVolume = savedMusic;
    SetMusicVolume(1.0f);
    // The HUD goes while the level manager and the engine still exist, and the current level goes
    // before its manager. The pause and help pointers dangle from here on.
    hud.reset();
    levels->currentLevel.reset();
    LevelManager::Destroy();
    UiFixture::TearDown();
  }

  // Replaces the whole current level, so counters set on the previous one are gone.
  void EnterLevel(const std::string& path, const std::string& area) {
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levels->currentLevel->levelPath = path;
    levels->currentLevel->areaName = area;
  }

  void UseKeyboard() { input->SetActiveDevice(input->devices[InputDevice::kKeyboardMouseIndex].get()); }
  void UsePad() { input->SetActiveDevice(input->devices[0].get()); }

  void PressPad(uint16_t buttons) { Press({}, buttons); }
  // A failed ASSERT in here returns from this helper only; the calling test carries on after it.
  void OpenPause() {
    hud->OpenPause();
    ASSERT_TRUE(hud->pauseOpen);
  }

  // The folder has to be declared before userData, whose initializer reads its path. Destruction
  // runs the other way, so the environment object goes before the folder does.
  FileTestFolder folder;
  ScopedEnvironment userData{"XDG_DATA_HOME", folder.Path().c_str()};
  LevelManager* levels = nullptr;
  PauseUI* pause = nullptr;
  TorvaSceneNode* help = nullptr;
  float savedMusic = 1.0f;
};

TEST_F(PauseTest, OpeningShowsTheCurrentAreaAndItsProgress) {
  // The pause stores the running area's counters first.
  levels->currentLevel->progress.PagesFound = 2;
  levels->currentLevel->progress.PagesRemaining = 5;
  // Hidden by hand first, so that the check below proves the opening itself brings the help back.
  help->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  OpenPause();
  EXPECT_FALSE(pause->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(help->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(pause->levelName, "bayou");
  EXPECT_EQ(pause->areaName, "swamp");
  EXPECT_EQ(pause->shownLevel, 0);
  EXPECT_EQ(pause->shownArea, 1);
  EXPECT_EQ(pause->levelCount, 2);
  // The areas are counted for the shown level alone: two in the bayou, though the list holds three
  // in all.
  EXPECT_EQ(pause->areaCount, 2);
  EXPECT_EQ(pause->GetPageCounterText(), u"2/5");
}

TEST_F(PauseTest, ThePageCounterStandsForTheJuneBugOnceThePagesAreFound) {
  struct Case {
    int32_t found;
    int32_t remaining;
    int32_t juneBug;
    std::u16string text;
  };
  // A found June bug gives 1/1 whatever the pages say, even with 3 remaining. Without it, 5 found
  // and 0 remaining gives 0/1, while 0 and 0 stays a page count of 0/0. Otherwise the text is
  // found over remaining as stored, so 1 and 4 reads 1/4 and not 1/5.
  for (const Case& c : {Case{0, 0, 0, u"0/0"}, Case{1, 4, 0, u"1/4"}, Case{5, 0, 0, u"0/1"}, Case{5, 0, 1, u"1/1"},
                        Case{0, 3, 1, u"1/1"}}) {
    pause->progress.PagesFound = c.found;
    pause->progress.PagesRemaining = c.remaining;
    pause->progress.JuneBugsFound = c.juneBug;
    EXPECT_EQ(pause->GetPageCounterText(), c.text) << c.found << " " << c.remaining << " " << c.juneBug;
  }
}

TEST_F(PauseTest, TheQuitPageHasNoProgressWarningInAChapterReplay) {
  struct Case {
    int32_t loadKind;
    bool replay;
    int32_t page;
  };
  for (const bool pad : {false, true}) {
    // The replay page needs both the chapter load and the replay flag; either one alone leads to
    // the ordinary quit page.
    for (const Case& c : {Case{kLoadChapter, true, PauseUI::kPageQuitReplay}, Case{kLoadChapter, false, PauseUI::kPageQuit},
                          Case{kLoadRequested, true, PauseUI::kPageQuit}}) {
      SCOPED_TRACE(::testing::Message() << (pad ? "Y " : "Q ") << c.loadKind << " " << c.replay);
      levels->loadKind = c.loadKind;
      levels->chapterReplay = c.replay;
      // The round before ended on a quit page with the prompt up. Back on the main page, the quit
      // key is read as such.
      pause->page = PauseUI::kPageMain;
      if (pad) UsePad(); else UseKeyboard();
      OpenPause();
      if (pad) {
        PressPad(kPadY);
      } else {
        Press({HelpUI::GetQuitKey()});
      }
      EXPECT_EQ(pause->page, c.page);
      // The key sets no callback. From the second round on, this also shows that the callback left
      // by the round before has been dropped.
      EXPECT_EQ(pause->quitCallback, nullptr);
      hud->ClosePause();
      // The rides' way in, with the pause closed.
      hud->OpenQuitPrompt(&CountQuit);
      EXPECT_EQ(pause->page, c.page);
      EXPECT_EQ(pause->quitCallback, &CountQuit);
    }
  }
}

TEST_F(PauseTest, ConfirmingTheQuitRunsTheRidesCallbackOrReturnsToTheShop) {
  OpenPause();
  hud->OpenQuitPrompt(&CountQuit);
  Press({VK_RETURN});
  EXPECT_EQ(g_quitCalls, 1);
  EXPECT_FALSE(levels->changeRequested) << "the ride's callback replaces the return to the shop";
  // The next level must not start paused.
  EXPECT_FALSE(hud->pauseOpen);
  EXPECT_FALSE(input->paused);

  OpenPause();
  hud->OpenQuitPrompt(nullptr);
  Press({VK_RETURN});
  // Still 1: a prompt opened with null must not run the callback of the prompt before it. Null
  // stands for the return to the shop.
  EXPECT_EQ(g_quitCalls, 1);
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->loadKind, kLoadShop);

  // B goes back to the main page and quits nothing.
  levels->changeRequested = false;
  OpenPause();
  UsePad();
  hud->OpenQuitPrompt(&CountQuit);
  PressPad(kPadB);
  EXPECT_EQ(pause->page, PauseUI::kPageMain);
  EXPECT_EQ(g_quitCalls, 1);
  EXPECT_TRUE(hud->pauseOpen);
}

// Keeps only the message numbers and needs no scene node, so a test can hold it on the stack. It
// has to outlive the prompt that points to it.
class RecordingScript final : public TorvaScript {
 public:
  RecordingScript() : TorvaScript(nullptr) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override { numbers.push_back(number); }
  std::vector<int32_t> numbers;
};

TEST_F(PauseTest, ConfirmingARestartClosesThePauseAndSendsTheValueToTheRide) {
  RecordingScript ride;
  OpenPause();
  hud->OpenRestartPrompt(&ride, 31);
  EXPECT_EQ(pause->page, PauseUI::kPageRestart);
  UsePad();
  PressPad(kPadB);
  EXPECT_EQ(pause->page, PauseUI::kPageMain);
  EXPECT_TRUE(ride.numbers.empty());

  // B left the confirmation without sending anything, so the prompt has to be opened anew before A
  // can confirm it.
  hud->OpenRestartPrompt(&ride, 31);
  PressPad(kPadA);
  // The value given to the prompt arrives as the message number, and exactly once.
  EXPECT_EQ(ride.numbers, std::vector<int32_t>{31});
  EXPECT_FALSE(hud->pauseOpen);
  EXPECT_EQ(pause->page, PauseUI::kPageMain);
}

TEST_F(PauseTest, TheMusicPlaysAtHalfVolumeInThePauseAndFullOnTheOptionsPage) {
  GetGameOptions().musicVolume = 0.75f;
  SetMusicVolume(0.75f);
  // A frame without input lets the HUD's late update set the volume, which is why one comes before
  // each check that follows a change.
  Press({});
  EXPECT_EQ(SoundManager::musicVolume, 0.75f) << "no pause, full volume";
  OpenPause();
  Press({});
  // Half of 0.75 is 0.375. Both are exact in binary, so the floats can be compared for equality.
  EXPECT_EQ(SoundManager::musicVolume, 0.375f);
  Press({HelpUI::GetOptionsKey()});
  ASSERT_EQ(pause->page, PauseUI::kPageOptions);
  Press({});
  EXPECT_EQ(SoundManager::musicVolume, 0.75f);
  EXPECT_EQ(GetGameOptions().musicVolume, 0.75f) << "the option keeps its value";
  // Called directly in place of the menu's own way back; the pause is on its main page again and
  // the next frame halves the volume.
  pause->OnOptionsClosed();
  Press({});
  EXPECT_EQ(SoundManager::musicVolume, 0.375f);
  hud->ClosePause();
  Press({});
  EXPECT_EQ(SoundManager::musicVolume, 0.75f);
}

TEST_F(PauseTest, TheOptionsKeyOpensTheOptionsAndHidesTheHelpUntilTheOptionsClose) {
  UsePad();
  OpenPause();
  PressPad(kPadX);
  EXPECT_EQ(pause->page, PauseUI::kPageOptions);
  EXPECT_TRUE(help->TestFlags(TorvaSceneNode::kFlagHidden));
  // The options menu's own back on its main page hands the pause its page 0 again.
  PressPad(kPadB);
  EXPECT_EQ(pause->page, PauseUI::kPageMain);
  EXPECT_FALSE(help->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(hud->pauseOpen);
  EXPECT_TRUE(pause->GetOptionsMenu()->creditsHidden);
  EXPECT_EQ(pause->GetOptionsMenu()->GetRowCount(), 4);
}

TEST_F(PauseTest, LeftAndRightBrowseTheAreasAcrossLevelsAndWrap) {
  OpenPause();
  struct Step {
    int key;
    const char* level;
    const char* area;
  };
  // Starting at the swamp, right runs past the bayou's last area into the carnival, and past the
  // last level to the bayou's dock. Left retraces this and enters a level at its last area, so
  // from midway it lands on the swamp and not the dock.
  for (const Step& step : {Step{VK_RIGHT, "carnival", "midway"}, Step{VK_RIGHT, "bayou", "dock"},
                           Step{VK_RIGHT, "bayou", "swamp"}, Step{VK_LEFT, "bayou", "dock"},
                           Step{VK_LEFT, "carnival", "midway"}, Step{VK_LEFT, "bayou", "swamp"}}) {
    Press({step.key});
    EXPECT_EQ(pause->levelName, step.level);
    EXPECT_EQ(pause->areaName, step.area);
  }
  Press({VK_LEFT});
  EXPECT_EQ(pause->progress.ClustersFound, 3) << "the shown area's record is copied";
  EXPECT_TRUE(pause->HasArrows());
}

TEST_F(PauseTest, WithOneAreaOrAnEmptyListBrowsingDoesNothingAndNoArrowsShow) {
  levels->levelProgress.resize(1);
  levels->levelProgress[0].areas.resize(1);
  levels->levelProgress[0].areas[0].name = "swamp";
  OpenPause();
  ASSERT_EQ(pause->areaCount, 1);
  EXPECT_FALSE(pause->HasArrows());
  Press({VK_RIGHT});
  Press({VK_LEFT});
  EXPECT_EQ(pause->areaName, "swamp");
  // A phase below zero is an arrow at rest; the ignored keys must not set one going.
  EXPECT_LT(pause->leftArrowPhase, 0.0f);
  EXPECT_LT(pause->rightArrowPhase, 0.0f);

  // The list emptied under an open pause: browsing reads nothing from it.
  hud->ClosePause();
  OpenPause();
  levels->levelProgress.clear();
  // Both counts are raised by hand, so the single-area check cannot stop the browsing early and
  // the keys really meet the empty list.
  pause->areaCount = 3;
  pause->levelCount = 2;
  Press({VK_RIGHT});
  Press({VK_LEFT});
  EXPECT_EQ(pause->areaName, "swamp");

  // The shop shows no counts and no arrows.
  hud->ClosePause();
  levels->currentLevel->isShop = true;
  OpenPause();
  // The shop flag outweighs the level path, which still names the bayou; level and area both take
  // the shop's name.
  EXPECT_EQ(pause->levelName, "zumboshop");
  EXPECT_EQ(pause->areaCount, 0);
  EXPECT_FALSE(pause->HasArrows());
  Press({VK_RIGHT});
  EXPECT_EQ(pause->areaName, "zumboshop");
}

int g_hookCalls = 0;
bool DockRecords(PauseUI& pause) {
  ++g_hookCalls;
  return pause.areaName == "dock";
}

TEST_F(PauseTest, ARidesPageHookDrawsForItsAreaOnly) {
  g_hookCalls = 0;
  // Registered as "Dock" and found for the area "dock", so hook names ignore case too.
  PauseUI::RegisterPageHook("Dock", &DockRecords);
  OpenPause();
  pause->Render(Matrix4());
  EXPECT_EQ(g_hookCalls, 0) << "the swamp has no hook";
  Press({VK_LEFT});
  ASSERT_EQ(pause->areaName, "dock");
  pause->Render(Matrix4());
  EXPECT_EQ(g_hookCalls, 1);
  // Null removes the hook. The registration is static and would otherwise stay in place for later
  // tests.
  PauseUI::RegisterPageHook("dock", nullptr);
  pause->Render(Matrix4());
  EXPECT_EQ(g_hookCalls, 1);
}

int g_inputHookCalls = 0;
void DockInput(PauseUI& pause) {
  // The count also picks the behaviour: the second call opens the quit prompt, so the test must
  // reach it in the frame that presses the left arrow.
  ++g_inputHookCalls;
  // A ride's page may open a confirmation from its input.
  if (g_inputHookCalls == 2) pause.OpenQuitPrompt(&CountQuit);
}

TEST_F(PauseTest, ARidesInputHookRunsOnceAFrameOnTheMainPageAndNotWhenDrawing) {
  g_inputHookCalls = 0;
  PauseUI::RegisterPageInputHook("Dock", &DockInput);
  OpenPause();
  Press({});
  EXPECT_EQ(g_inputHookCalls, 0) << "the swamp has no hook";
  Press({VK_LEFT});
  ASSERT_EQ(pause->areaName, "dock");
  pause->Render(Matrix4());
  pause->Render(Matrix4());
  // Neither drawing nor the frame that browsed to the dock ran the hook; its first call comes with
  // the next frame.
  EXPECT_EQ(g_inputHookCalls, 0);
  // A frame whose hook opens a confirmation leaves the main page's keys for later: the
  // left arrow of the same frame browses nowhere.
  Press({});
  EXPECT_EQ(g_inputHookCalls, 1);
  Press({VK_LEFT});
  EXPECT_EQ(g_inputHookCalls, 2);
  EXPECT_EQ(pause->page, PauseUI::kPageQuit);
  // Had the left arrow still been read after the hook, the page would have moved on from the dock
  // to the carnival's midway.
  EXPECT_EQ(pause->areaName, "dock");
  // Not on the confirmation page.
  Press({});
  EXPECT_EQ(g_inputHookCalls, 2);
  PauseUI::RegisterPageInputHook("dock", nullptr);
  EXPECT_EQ(PauseUI::FindPageInputHook("dock"), nullptr);
}

}  // namespace
