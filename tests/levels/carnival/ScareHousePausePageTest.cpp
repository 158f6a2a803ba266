// The scare house's page of the pause menu on a headless engine with our data's strings
// and fonts: when it stands in for the counters, its selection read once a frame by the
// pause's late update and kept between pauses, the restart confirmation that sends the
// ride 34, and the quit that leaves for the land of rides.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/ScareHousePausePage.h"
#include "platform/FileTestFolder.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"
#include "ui/TaddoUi.h"
#include "ui/UiTestSupport.h"

namespace {

constexpr uint16_t kScarePadUp = 1u << 0;
constexpr uint16_t kScarePadDown = 1u << 1;
constexpr uint16_t kScarePadA = 1u << 12;
constexpr uint16_t kScarePadB = 1u << 13;

// The hero's top script during the ride: the message numbers it hears.
class RideLog final : public TorvaScript {
 public:
  explicit RideLog(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) override {
    heard.push_back(number);
  }
  std::vector<int32_t> heard;
};

class ScareHousePausePageTest : public ui_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    std::filesystem::create_directories(folder / "ZumboTaddo");
    scarehouse::GetRideShared().pauseSelection = 0;
    scarehouse::GetRideShared().tryAgainOpen = false;
    CoreServices::SetGameUi(&GetTaddoUiService());
    GetLocalizedStrings().LoadGameStrings();
    levels = LevelManager::Create();
    levels->loadKind = kLoadRequested;
    levels->chapterReplay = false;
    EnterZone("game:\\levels\\carnival", "scarehouse");  // entered by hand: the pause page alone
    levels->FindAreaProgress("carnival", "scarehouse");
    MakeHud();
    pause = dynamic_cast<PauseUI*>(hud->FindWidget("pause"));
    ASSERT_NE(pause, nullptr);
    ride = new RideLog(hero);
    hero->AttachScript(ride);
    input->SetActiveDevice(input->devices[0].get());
  }

  void TearDown() override {
    scarehouse::GetRideShared().pauseSelection = 0;
    scarehouse::GetRideShared().tryAgainOpen = false;
    hud.reset();
    levels->currentLevel.reset();
    LevelManager::Destroy();
    UiFixture::TearDown();
  }

  void EnterZone(const std::string& path, const std::string& area) {
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levels->currentLevel->levelPath = path;
    levels->currentLevel->areaName = area;
  }

  // One frame with these pad buttons newly pressed: the HUD's late update, and so the
  // pause's.
  void PressPad(uint16_t buttons) {
    InputDevice& pad = *input->devices[0];
    pad.previous.buttons = 0;
    pad.current.buttons = buttons;
    pad.pressedMask = buttons;
    Frame(1.0f / 60.0f, 1.0f / 60.0f);
    input->ClearFrameEdges();
    pad.previous = pad.current;
    pad.current.buttons = 0;
    pad.pressedMask = 0;
  }

  FileTestFolder folder;
  ScopedEnvironment userData{"XDG_DATA_HOME", folder.Path().c_str()};
  LevelManager* levels = nullptr;
  PauseUI* pause = nullptr;
  RideLog* ride = nullptr;
};

TEST_F(ScareHousePausePageTest, ThePageStandsInByTheLevelFileNameOrTheAreaUnlessTryAgainIsOpen) {
  EXPECT_NE(PauseUI::FindPageHook("scarehouse"), nullptr);
  EXPECT_NE(PauseUI::FindPageInputHook("scarehouse"), nullptr);
  struct Case {
    const char* path;
    const char* area;
    bool tryAgainOpen;
    bool applies;
  };
  const Case cases[] = {
      {"game:\\levels\\carnival", "scarehouse", false, true},
      {"game:\\levels\\scarehouse", "ride", false, true},
      {"game:/levels/scarehouse", "ride", false, true},
      {"game:\\levels\\carnival", "scarehouse", true, false},
      {"game:\\levels\\carnival", "landorides", false, false},
      {"game:\\levels\\carnival", "ScareHouse", false, false},
      {"game:\\levels\\scarehouse\\", "ride", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.area + (c.tryAgainOpen ? " try-again open" : ""));
    EnterZone(c.path, c.area);  // entered by hand: which level and area the page answers
    scarehouse::GetRideShared().tryAgainOpen = c.tryAgainOpen;
    EXPECT_EQ(ScareHousePausePage::Applies(), c.applies);
    EXPECT_EQ(UpdateScareHousePausePage(nullptr), c.applies);
  }
  levels->currentLevel.reset();
  scarehouse::GetRideShared().tryAgainOpen = false;
  EXPECT_FALSE(ScareHousePausePage::Applies());
}

TEST_F(ScareHousePausePageTest, TwoPressesReturnToRestartAndTheChoiceIsKeptAcrossPauses) {
  hud->OpenPause();
  ASSERT_TRUE(hud->pauseOpen);
  ASSERT_EQ(pause->areaName, "scarehouse");
  int32_t& selection = scarehouse::GetRideShared().pauseSelection;

  // Drawing reads no input.
  InputDevice& pad = *input->devices[0];
  pad.current.buttons = kScarePadDown;
  pad.pressedMask = kScarePadDown;
  pause->Render(Matrix4());
  EXPECT_EQ(selection, 0);
  pad.current.buttons = 0;
  pad.pressedMask = 0;

  for (const uint16_t button : {kScarePadDown, kScarePadUp}) {
    SCOPED_TRACE(button);
    PressPad(button);
    EXPECT_EQ(selection, 1);
    PressPad(button);
    EXPECT_EQ(selection, 0);
  }
  input->keyPressed[platform::VK_DOWN] = true;
  Frame(1.0f / 60.0f, 1.0f / 60.0f);
  input->ClearFrameEdges();
  EXPECT_EQ(selection, 1);

  // The next pause opens on the same choice.
  hud->ClosePause();
  hud->OpenPause();
  EXPECT_EQ(selection, 1);

  // With the try-again menu up the pause is its usual self.
  scarehouse::GetRideShared().tryAgainOpen = true;
  PressPad(kScarePadDown);
  PressPad(kScarePadA);
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(pause->page, PauseUI::kPageMain);
}

TEST_F(ScareHousePausePageTest, ConfirmingTheRestartSendsTheRide34WithoutALevelChange) {
  hud->OpenPause();
  PressPad(kScarePadA);
  EXPECT_EQ(pause->page, PauseUI::kPageRestart);
  EXPECT_EQ(pause->restartValue, scarehouse::kRideRestart);
  EXPECT_EQ(pause->restartTarget.Get(), ride);
  PressPad(kScarePadA);
  EXPECT_EQ(ride->heard, std::vector<int32_t>{34});
  EXPECT_FALSE(hud->pauseOpen);
  EXPECT_FALSE(levels->changeRequested);
}

TEST_F(ScareHousePausePageTest, QuittingLeavesForTheLandOfRidesAtTheScareHouseExit) {
  auto* taddo = dynamic_cast<Taddo*>(hero);
  ASSERT_NE(taddo, nullptr);
  hud->OpenPause();
  PressPad(kScarePadDown);
  PressPad(kScarePadA);
  EXPECT_EQ(pause->page, PauseUI::kPageQuit);
  EXPECT_EQ(pause->quitCallback, &QuitScareHouseRide);
  // Back out once, then confirm.
  PressPad(kScarePadB);
  ASSERT_EQ(pause->page, PauseUI::kPageMain);
  EXPECT_FALSE(levels->changeRequested);
  PressPad(kScarePadA);
  ASSERT_EQ(pause->page, PauseUI::kPageQuit);
  PressPad(kScarePadA);
  EXPECT_FALSE(hud->pauseOpen);
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextArea, "landorides");
  EXPECT_EQ(taddo->fields.targetLocation, "loadFromScareHouse");
  EXPECT_TRUE(ride->heard.empty());
}

}  // namespace
