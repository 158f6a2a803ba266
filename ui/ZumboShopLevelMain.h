#pragma once

// The shop level's main script: the front end's controller. It owns the front-end menu
// and runs a table-driven menu state machine: the title flight, the press-start title,
// the main menu ring (continue, new game, saved games, extras) whose spots are menu
// cameras in the shop, the saved-games screen, the options, and the start of a new or a
// saved game. A second table maps each state and menu command to the next state and the
// camera flight that goes with it. Main thread only.

#include <array>
#include <cstdint>
#include <string>

#include "core/LevelScript.h"

class FrontEndUI;
class SavedGamesScreen;
class TitleHud;

class ZumboShopLevelMain : public LevelScript {
 public:
  enum MenuState : int32_t {
    kFlythrough = 0,
    kWaitForStart = 1,
    kAttract = 2,
    kInitialization = 3,
    kContinue = 4,
    kNewGame = 5,
    kSavedGame = 6,
    kChooseSavedGame = 7,
    kExtras = 8,
    kOptions = 9,
    kLaunchNewGame = 10,
    kLaunchSavedGame = 11,
    kIntroCutscene = 12,
    kSignIn = 13,
    kLoadGame = 14,
    kNotSignedIn = 15,
    kGuestSignedIn = 16,
    kWaitSavedData = 17,
    kChangeProfile = 18,
    kNothing = 19,
    kStateCount = 20,
  };
  // Menu commands, in the input manager's order: up, down, left, right, accept, back.
  static constexpr int kCommandCount = 6;
  // States 0..9 have a row of the camera table.
  static constexpr int kCameraRows = 10;
  static constexpr int32_t kCorruptSaveError = 3;
  static constexpr int32_t kTitleFlightDoneMessage = 15;
  static constexpr int32_t kHideHudMessage = 20;
  static constexpr int32_t kCreditsEndedMessage = 22;
  static constexpr float kForwardPathSpeed = 3.0f;
  static constexpr float kInstantPathSpeed = 1000.0f;

  using Action = void (ZumboShopLevelMain::*)();
  using UpdateAction = void (ZumboShopLevelMain::*)(float);

  struct MenuStateEntry {
    const char* name;
    Action enter;
    Action leave;
    UpdateAction update;
  };

  struct MenuCameraEntry {
    int32_t nextState = 0;
    std::string camera;
    bool reverse = false;
  };

  static const std::array<MenuStateEntry, kStateCount>& StateTable();
  // The entry of a state 0..9 and a command 0..5.
  static const MenuCameraEntry& CameraEntry(int32_t state, int command);

  explicit ZumboShopLevelMain(TorvaSceneNode* node);
  ~ZumboShopLevelMain() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnEnter(TorvaSceneNode* node) override;
  void Kill() override;

  void SetMenuState(int32_t state, bool force);
  void FollowMenuEntry(const MenuCameraEntry& entry);
  void MoveMenuCamera(const std::string& name, bool reverse, bool instant);

  FrontEndUI* GetFrontEnd() const { return frontEnd_; }
  SavedGamesScreen* GetSavedGamesScreen() const { return savedGamesScreen_; }
  TitleHud* GetTitleOverlay() const { return titleOverlay_; }

  int32_t previousState = kNothing;
  int32_t missingSpace = 0;
  bool newSavePossible = false;
  bool menuInputEnabled = false;
  bool showGameInterface = false;
  int32_t pendingError = 0;

 private:
  // Returns true while an error waits to be acknowledged.
  bool WaitForErrorAcknowledge();
  void ShowSlotLines();
  // The press-start line in the wording of the device a player would start with.
  void ShowPressStart();

  void EnterWaitForStart();
  void LeaveWaitForStart();
  void UpdateWaitForStart(float dt);
  void EnterAttract();
  void LeaveAttract();
  void EnterInitialization();
  void EnterContinue();
  void LeaveContinue();
  void EnterNewGame();
  void EnterSavedGame();
  void LeaveNothing() {}
  void EnterChooseSavedGame();
  void LeaveChooseSavedGame();
  void UpdateChooseSavedGame(float dt);
  void EnterExtras();
  void EnterOptions();
  void LeaveOptions();
  void UpdateOptions(float dt);
  void EnterLaunchNewGame();
  void UpdateNothing(float) {}
  void EnterLaunchSavedGame();
  void EnterIntroCutscene();
  void EnterNotSignedIn();
  void EnterGuestSignedIn();
  void LeaveModal();
  void UpdateModal(float dt);
  void EnterNothing() {}

  FrontEndUI* frontEnd_ = nullptr;
  SavedGamesScreen* savedGamesScreen_ = nullptr;
  TitleHud* titleOverlay_ = nullptr;
  // The press-start line names a key, not a pad's button.
  bool pressStartNamesKeys_ = false;
};

// Program-wide state of the shop's menus, outliving one visit of the shop.
int32_t& CurrentMenuState();
// True until the title camera has flown its whole path once.
bool& FirstTitle();
// Forgets which pad is the player's: the next pad pressed becomes it.
void ClearPlayerPads();
