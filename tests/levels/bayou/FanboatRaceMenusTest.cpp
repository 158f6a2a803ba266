// The race's menus on a headless engine with our data's strings and fonts: the
// try-again screen's choices, and the race's pause page (its rows, its options and
// its input, read once a frame by the pause's late update).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "levels/bayou/fanboatrace/FanboatRacePausePage.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/bayou/fanboatrace/FanboatRaceTryAgainMenu.h"
#include "platform/FileTestFolder.h"
#include "platform/VirtualKeys.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"
#include "ui/TaddoUi.h"
#include "ui/UiTestSupport.h"

namespace {

// Pad button bits as PressPad writes them into the device's masks. Each is a single bit, so a
// press of one is not read as another.
constexpr uint16_t kRacePadUp = 1u << 0;
constexpr uint16_t kRacePadDown = 1u << 1;
constexpr uint16_t kRacePadA = 1u << 12;
constexpr uint16_t kRacePadB = 1u << 13;

// The opponent's script: "activate" and each message number.
class RaceOpponentLog final : public TorvaScript {
 public:
  explicit RaceOpponentLog(TorvaSceneNode* node) : TorvaScript(node) {}
  void Activate() override { log.push_back("activate"); }
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) override {
    // Just the number is logged, so the restart test below proves which message arrived, not who
    // sent it or with what argument.
    log.push_back(std::to_string(number));
  }
  std::vector<std::string> log;
};

// Runs the race's menus on the UI fixture's engine, HUD and input. The race state and the game UI
// seam are process-wide, so SetUp puts both in a known state and TearDown clears the race state
// again.
class FanboatRaceMenusTest : public ui_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // userData below points XDG_DATA_HOME at the temporary folder, so this subfolder is made there
    // and not in the developer's own data directory.
    std::filesystem::create_directories(folder / "ZumboTaddo");
    ClearFanboatRaceState();
    // The interface's own seam, whatever an earlier test left installed.
    CoreServices::SetGameUi(&GetTaddoUiService());
    GetLocalizedStrings().LoadGameStrings();
    levels = LevelManager::Create();
    levels->loadKind = kLoadRequested;
    levels->chapterReplay = false;
    // The zone has to be in place before a pause opens: the race page takes its rows from the
    // level path and area name set here.
    EnterZone("game:\\levels\\bayou", "jimmysfanboat");
    levels->FindAreaProgress("bayou", "jimmysfanboat");
    MakeHud();
    pause = dynamic_cast<PauseUI*>(hud->FindWidget("pause"));
    ASSERT_NE(pause, nullptr);
    auto* node = new Critter();
    node->SetName("racingopponent");
    engine->GetSceneManager()->AddNode(node, 0);
    // Registered under the name the try-again menu looks up. One test removes this entry to play
    // an opponent that is gone while the node itself stays.
    critters.RegisterCritter("racingopponent", node);
    opponent = new RaceOpponentLog(node);
    node->AttachScript(opponent);
    // The same device PressPad writes to, so its presses are the ones the menus read.
    input->SetActiveDevice(input->devices[0].get());
  }

  // The HUD goes first, and the pause pointer dangles from then on. The current level is dropped
  // while its manager still exists, and the base fixture ends last.
  void TearDown() override {
    ClearFanboatRaceState();
    hud.reset();
    levels->currentLevel.reset();
    LevelManager::Destroy();
    UiFixture::TearDown();
  }

  // Replaces the whole current level with one that has just a path and an area. Nothing is loaded,
  // so tests can move between zones cheaply.
  void EnterZone(const std::string& path, const std::string& area) {
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levels->currentLevel->levelPath = path;
    levels->currentLevel->areaName = area;
  }

  // One frame with these pad buttons newly pressed: the HUD's late update (and so the
  // pause's), then the node's when given.
  void PressPad(uint16_t buttons, FanboatRaceTryAgainMenu* node = nullptr) {
    InputDevice& pad = *input->devices[0];
    // Forcing the previous state to zero makes the press an edge whatever was held before. For A,
    // current and pressedMask both become 0x1000; at the end previous is 0x1000 and current 0, so
    // a second call with A is a second press.
    pad.previous.buttons = 0;
    pad.current.buttons = buttons;
    pad.pressedMask = buttons;
    Frame(1.0f / 60.0f, 1.0f / 60.0f);
    // A try-again menu is updated by hand, and before the edges are cleared, or it would see no
    // press at all.
    if (node != nullptr) node->LateUpdate();
    input->ClearFrameEdges();
    pad.previous = pad.current;
    pad.current.buttons = 0;
    pad.pressedMask = 0;
  }

  // The node is handed to the scene; the tests keep the raw pointer to ask IsAlive after a choice.
  FanboatRaceTryAgainMenu* MakeMenu(bool won) {
    auto* menu = new FanboatRaceTryAgainMenu(opponent, won);
    engine->GetSceneManager()->AddNode(menu, 0);
    return menu;
  }

  FileTestFolder folder;
  // Must stay declared after folder, whose path it reads while being constructed. Destruction runs
  // in reverse, so the variable is dealt with before the folder goes.
  ScopedEnvironment userData{"XDG_DATA_HOME", folder.Path().c_str()};
  LevelManager* levels = nullptr;
  PauseUI* pause = nullptr;
  RaceOpponentLog* opponent = nullptr;
};

TEST_F(FanboatRaceMenusTest, TheTryAgainScreenShowsTheResultAndClearsTheOnScreenText) {
  // Gives the menu something to clear, so the empty list below is the work of its construction.
  hud->AddOnScreenTextNarrow("2", 1);
  FanboatRaceTryAgainMenu* won = MakeMenu(true);
  EXPECT_TRUE(hud->GetOnScreenLines().empty());
  EXPECT_EQ(won->resultText, u"You beat Jimmy!");
  EXPECT_EQ(won->GetKind(), TorvaSceneNode::kKindInterface);
  EXPECT_NE(won->font, nullptr);
  FanboatRaceTryAgainMenu* lost = MakeMenu(false);
  EXPECT_EQ(lost->resultText, u"Jimmy wins the race.");
}

TEST_F(FanboatRaceMenusTest, AcceptingStartsANewRaceThroughTheOpponentFoundByName) {
  GetFanboatRaceState().raceOver = true;
  FanboatRaceTryAgainMenu* menu = MakeMenu(false);
  // Held while input is suspended; other buttons leave it up.
  input->inputBlocked = true;
  // The blocked press is used up here, because PressPad clears the edges. Lifting the block
  // afterwards therefore doesn't make the menu act late.
  PressPad(kRacePadA, menu);
  input->inputBlocked = false;
  PressPad(kRacePadUp, menu);
  EXPECT_TRUE(menu->IsAlive());
  EXPECT_TRUE(opponent->log.empty());

  PressPad(kRacePadA, menu);
  // The opponent is a stub that merely logs, so the flag can only have been cleared on the menu's
  // side and not by the opponent's Activate.
  EXPECT_FALSE(GetFanboatRaceState().raceOver);
  EXPECT_EQ(opponent->log, std::vector<std::string>{"activate"});
  EXPECT_FALSE(menu->IsAlive());
  EXPECT_FALSE(levels->changeRequested);

  // With the opponent gone the choice still closes the menu.
  critters.RemoveCritter("racingopponent");
  FanboatRaceTryAgainMenu* again = MakeMenu(true);
  input->keyPressed[platform::VK_RETURN] = true;
  // The keyboard way of accepting, with the update called directly and no HUD frame run.
  again->LateUpdate();
  input->ClearFrameEdges();
  EXPECT_FALSE(again->IsAlive());
}

TEST_F(FanboatRaceMenusTest, BackingOutReturnsToJimmysHub) {
  FanboatRaceTryAgainMenu* menu = MakeMenu(true);
  PressPad(kRacePadB, menu);
  EXPECT_FALSE(menu->IsAlive());
  EXPECT_TRUE(opponent->log.empty());
  // Leaving the zone is checked as a request with its target area; no level change is carried out
  // in the test.
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextArea, "crawdadjimmys");
}

TEST_F(FanboatRaceMenusTest, ThePageRowsDependOnTheZoneTheLapsAndTheRaceEnd) {
  // Either boat reaching lap 3 turns the page off and moves the first row from 450 to 518. A race
  // flagged as over keeps the page on at 450 but drops the options. Row two shows that the area's
  // letter case doesn't matter, row three that the level folder's name is enough by itself.
  const struct {
    const char* path;
    const char* area;
    int heroLap;
    int opponentLap;
    bool raceOver;
    bool active;
    bool options;
    float y0;
  } cases[] = {
      {"game:\\levels\\bayou", "jimmysfanboat", 0, 0, false, true, true, 450.0f},
      {"game:\\levels\\bayou", "JimmysFanboat", 2, 2, false, true, true, 450.0f},
      {"game:\\levels\\jimmysfanboat", "other", 0, 0, false, true, true, 450.0f},
      {"game:\\levels\\bayou", "jimmysfanboat", 3, 1, false, false, false, 518.0f},
      {"game:\\levels\\bayou", "jimmysfanboat", 1, 3, false, false, false, 518.0f},
      {"game:\\levels\\bayou", "jimmysfanboat", 1, 1, true, true, false, 450.0f},
      {"game:\\levels\\bayou", "crawdadjimmys", 0, 0, false, false, false, 518.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.area);
    EnterZone(c.path, c.area);
    FanboatRaceState& race = GetFanboatRaceState();
    race.heroLap = c.heroLap;
    race.opponentLap = c.opponentLap;
    race.raceOver = c.raceOver;
    const FanboatRacePausePage::Layout layout = FanboatRacePausePage::GetLayout();
    EXPECT_EQ(layout.active, c.active);
    EXPECT_EQ(layout.showOptions, c.options);
    EXPECT_EQ(layout.y0, c.y0);
    // The rows keep fixed distances: from 450 they fall at 450, 590 and 855, from 518 at 518, 658
    // and 923.
    EXPECT_EQ(layout.y1, c.y0 + 140.0f);
    EXPECT_EQ(layout.y2, c.y0 + 140.0f + 265.0f);
  }
}

TEST_F(FanboatRaceMenusTest, ThePauseReadsTheRacePageInputOnceAFrameApartFromDrawing) {
  hud->OpenPause();
  ASSERT_TRUE(hud->pauseOpen);
  ASSERT_EQ(pause->areaName, "jimmysfanboat");
  FanboatRaceState& race = GetFanboatRaceState();

  // Drawing reads no input: a press seen only by draws toggles nothing.
  InputDevice& pad = *input->devices[0];
  // The press is set on the pad without running a frame, so the two draws are the only code that
  // could react to it.
  pad.current.buttons = kRacePadDown;
  pad.pressedMask = kRacePadDown;
  pause->Render(Matrix4());
  pause->Render(Matrix4());
  EXPECT_EQ(race.pauseSelection, 0);
  pad.current.buttons = 0;
  pad.pressedMask = 0;

  // One press, one toggle, however often the page is drawn.
  PressPad(kRacePadDown);
  pause->Render(Matrix4());
  pause->Render(Matrix4());
  EXPECT_EQ(race.pauseSelection, 1);
  PressPad(kRacePadUp);
  EXPECT_EQ(race.pauseSelection, 0);
  input->keyPressed[platform::VK_DOWN] = true;
  Frame(1.0f / 60.0f, 1.0f / 60.0f);
  input->ClearFrameEdges();
  EXPECT_EQ(race.pauseSelection, 1);

  // Quit: the quit confirmation with the race's callback.
  PressPad(kRacePadA);
  // The selection is 1 at this point, left there by the Down key above, and that row is the quit
  // row.
  EXPECT_EQ(pause->page, PauseUI::kPageQuit);
  EXPECT_EQ(pause->quitCallback, &QuitFanboatRace);
  PressPad(kRacePadB);
  ASSERT_EQ(pause->page, PauseUI::kPageMain);

  // Restart: the confirmation, whose yes sends the opponent message 24.
  PressPad(kRacePadUp);
  // Up has moved the selection back to 0, the restart row, so the same button now opens the other
  // confirmation.
  PressPad(kRacePadA);
  EXPECT_EQ(pause->page, PauseUI::kPageRestart);
  EXPECT_EQ(pause->restartValue, FanboatRacePausePage::kRestartMessage);
  // The page resolves the opponent when the confirmation opens; the message itself goes out on the
  // second press of A.
  EXPECT_EQ(pause->restartTarget.Get(), opponent);
  PressPad(kRacePadA);
  EXPECT_EQ(opponent->log, std::vector<std::string>{"24"});
  EXPECT_FALSE(hud->pauseOpen);
}

TEST_F(FanboatRaceMenusTest, AFinishedRaceOffersNoOptionsAndQuittingGoesBackToTheHub) {
  FanboatRaceState& race = GetFanboatRaceState();
  race.raceOver = true;
  hud->OpenPause();
  // Without options Down leaves the selection at 0 and A opens no confirmation, so the pause stays
  // on its main page.
  PressPad(kRacePadDown);
  PressPad(kRacePadA);
  EXPECT_EQ(race.pauseSelection, 0);
  EXPECT_EQ(pause->page, PauseUI::kPageMain);

  // Called directly, since the page offers no way to it here. It is the function the quit
  // confirmation holds as its callback.
  QuitFanboatRace();
  EXPECT_FALSE(hud->pauseOpen);
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextArea, "crawdadjimmys");
}

}  // namespace
