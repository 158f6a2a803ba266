/*
 * Runs the shop's front-end menu as a state machine with two tables. StateTable gives a state its
 * enter, leave and update actions; the camera table gives the next state and camera flight for a
 * state and menu command. Update runs the state's action, reads a command and passes the matching
 * entry to FollowMenuEntry, which calls SetMenuState and then starts the flight. MenuCameraMoving
 * blocks input until the camera script clears it. The title leads through initialization to the
 * continue entry, and the launch states hand over to LevelManager or the cutscene.
 */
#include "ui/ZumboShopLevelMain.h"

#include <initializer_list>

#include "core/CutsceneMusic.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "objects/AnimCam.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "platform/VirtualKeys.h"
#include "render/models/ModelCache.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/AttractMode.h"
#include "ui/CreditsText.h"
#include "ui/FrontEndUI.h"
#include "ui/GameUI.h"
#include "ui/HUDUI.h"
#include "ui/SavedGamesScreen.h"
#include "ui/TitleHud.h"

TORVA_REGISTER_SCRIPT(ZumboShopLevelMain);

namespace {

using Shop = ZumboShopLevelMain;

// Line style flags of the menu texts.
constexpr int32_t kShopLineFlags = 5;
constexpr int32_t kShopTitleLineFlags = 6;
constexpr int32_t kShopMiddleLineFlags = 0x106;

constexpr const char* kShopSharedEffects[] = {
    "activator",       "arealoadvortex", "bugsLamp",        "bugsLampFewer", "bugsLampSmaller",
    "candleflame",     "candleflameb",   "dustCluster",     "dustMote",      "fireFlies",
    "fliestorvawater", "steamwrathojanice", "torchorange_a", "swinghooktarget"};

// Null when there is no engine, so callers test the result before using it.
InputManager* ShopInput() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}

std::u16string ShopText(const char* key, bool forMenu) {
  const char16_t* text = GetLocalizedStrings().GetString(key, forMenu);
  // A missing text becomes an empty string, because building a u16string from a null pointer is
  // undefined.
  return text != nullptr ? std::u16string(text) : std::u16string();
}

void HideHudNode() {
  if (HUDUI* hud = HUDUI::Get()) hud->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
}

void PlayShopSound(const char* name) { PlaySound(name, 0, nullptr, false, 0.0f, 0.0f); }

// The keys are virtual-key codes and index keyPressed directly; one pressed key is enough.
bool KeyboardPressed(const InputManager& input, std::initializer_list<int> keys) {
  for (int key : keys) {
    if (input.keyPressed[static_cast<size_t>(key)]) return true;
  }
  return false;
}

bool DevicePressed(const InputDevice* device, std::initializer_list<int> buttons) {
  // No device counts as nothing pressed, so callers can pass GetActiveDevice() without a test of
  // their own.
  if (device == nullptr) return false;
  for (int button : buttons) {
    if (device->WasPressed(button)) return true;
  }
  return false;
}

bool AnyPadConnected(const InputManager& input) {
  for (int slot = 0; slot < InputManager::kPadCount; ++slot) {
    const InputDevice* pad = input.GetDeviceRaw(slot);
    // The keyboard and mouse device is ruled out, so that a connected one is not mistaken for a
    // pad.
    if (pad != nullptr && pad->connected && !pad->IsKeyboardMouse()) return true;
  }
  return false;
}

// Whether the title speaks to a keyboard player. No device is chosen there until a press: on
// a machine with no pad plugged in the keyboard is the only one he can start with.
bool TitleNamesKeys() {
  const InputManager* input = ShopInput();
  if (input == nullptr) return false;
  // A negative activeDevice means that no device is chosen yet. With none chosen and a pad
  // connected the answer is false, and the title uses the pad's wording.
  return input->IsKeyboardMouseActive() || (input->activeDevice < 0 && !AnyPadConnected(*input));
}

// The four entries the player moves between with left and right. The options and the saved-game
// list are not among them, so quitting and the profile hint do not apply there.
bool IsMainMenuState(int32_t state) {
  return state == Shop::kContinue || state == Shop::kNewGame || state == Shop::kSavedGame || state == Shop::kExtras;
}

using CameraTable = std::array<std::array<Shop::MenuCameraEntry, Shop::kCommandCount>, Shop::kCameraRows>;

// Builds the table of moves by state and command. Left and right form a ring from continue through
// new game, saved game and extras back to continue. For example, right on kNewGame goes to
// kSavedGame along camera_savedGame, and left on kSavedGame runs the same camera in reverse.
CameraTable BuildCameraTable() {
  CameraTable table;
  for (int32_t state = 0; state < Shop::kCameraRows; ++state) {
    // An entry starts out pointing at its own state, which FollowMenuEntry takes as no move, so
    // commands that are not set below do nothing.
    for (auto& entry : table[static_cast<size_t>(state)]) entry.nextState = state;
  }
  auto set = [&table](int32_t state, int command, int32_t next, const char* camera, bool reverse) {
    table[static_cast<size_t>(state)][static_cast<size_t>(command)] = Shop::MenuCameraEntry{next, camera, reverse};
  };
  set(Shop::kFlythrough, kMenuAccept, Shop::kWaitForStart, "", false);
  set(Shop::kWaitForStart, kMenuAccept, Shop::kInitialization, "", false);
  set(Shop::kAttract, kMenuAccept, Shop::kWaitForStart, "", false);
  set(Shop::kAttract, kMenuBack, Shop::kWaitForStart, "", false);
  set(Shop::kContinue, kMenuLeft, Shop::kExtras, "camera_continueA", true);
  set(Shop::kContinue, kMenuRight, Shop::kNewGame, "camera_newGame", false);
  set(Shop::kContinue, kMenuAccept, Shop::kLaunchSavedGame, "", false);
  set(Shop::kContinue, kMenuBack, Shop::kChangeProfile, "camera_continueA", false);
  set(Shop::kNewGame, kMenuLeft, Shop::kContinue, "camera_newGame", true);
  set(Shop::kNewGame, kMenuRight, Shop::kSavedGame, "camera_savedGame", false);
  set(Shop::kNewGame, kMenuAccept, Shop::kLaunchNewGame, "", false);
  set(Shop::kNewGame, kMenuBack, Shop::kChangeProfile, "camera_continueA", false);
  set(Shop::kSavedGame, kMenuLeft, Shop::kNewGame, "camera_savedGame", true);
  set(Shop::kSavedGame, kMenuRight, Shop::kExtras, "camera_chapters", false);
  set(Shop::kSavedGame, kMenuAccept, Shop::kChooseSavedGame, "camera_savedGameA", false);
  set(Shop::kSavedGame, kMenuBack, Shop::kChangeProfile, "camera_continueA", false);
  set(Shop::kChooseSavedGame, kMenuBack, Shop::kSavedGame, "camera_savedGameA", true);
  set(Shop::kExtras, kMenuLeft, Shop::kSavedGame, "camera_options", true);
  set(Shop::kExtras, kMenuRight, Shop::kContinue, "camera_continueA", false);
  set(Shop::kExtras, kMenuAccept, Shop::kOptions, "", false);
  set(Shop::kExtras, kMenuBack, Shop::kChangeProfile, "camera_continueA", false);
  set(Shop::kOptions, kMenuBack, Shop::kExtras, "", false);
  return table;
}

const CameraTable& ShopCameraTable() {
  // Built on the first call and shared from then on; CameraEntry hands out references into it.
  static const CameraTable table = BuildCameraTable();
  return table;
}

}  // namespace

// The state is kept outside the script object and outlives it, so the constructor has to reset it
// for a new visit.
int32_t& CurrentMenuState() {
  static int32_t state = ZumboShopLevelMain::kNothing;
  return state;
}

// True until the title flight first ends. Later visits to the shop then hurry the flight and go
// past the press-start line.
bool& FirstTitle() {
  static bool first = true;
  return first;
}

void ClearPlayerPads() {
  InputManager* input = ShopInput();
  if (input == nullptr) return;
  // With no pad connected the keyboard is the player's one device, and stays his: nothing
  // else would hand it back to him.
  if (input->IsKeyboardMouseActive() && !AnyPadConnected(*input)) return;
  // With no device chosen, the next start press in UpdateWaitForStart decides who plays.
  input->SetActiveDevice(nullptr);
}

// Rows are indexed by the state's number, so their order must match the state constants. A null
// action is skipped by SetMenuState and Update.
const std::array<ZumboShopLevelMain::MenuStateEntry, ZumboShopLevelMain::kStateCount>&
ZumboShopLevelMain::StateTable() {
  static const std::array<MenuStateEntry, kStateCount> table = {{
      {"FLYTHROUGH", nullptr, nullptr, nullptr},
      {"WAITFORSTART", &Shop::EnterWaitForStart, &Shop::LeaveWaitForStart, &Shop::UpdateWaitForStart},
      {"ATTRACT", &Shop::EnterAttract, &Shop::LeaveAttract, nullptr},
      {"INITIALIZATION", &Shop::EnterInitialization, nullptr, nullptr},
      {"CONTINUE", &Shop::EnterContinue, &Shop::LeaveContinue, nullptr},
      {"NEWGAME", &Shop::EnterNewGame, nullptr, nullptr},
      {"SAVEDGAME", &Shop::EnterSavedGame, &Shop::LeaveNothing, nullptr},
      {"CHOOSE_SAVEDGAME", &Shop::EnterChooseSavedGame, &Shop::LeaveChooseSavedGame, &Shop::UpdateChooseSavedGame},
      {"EXTRAS", &Shop::EnterExtras, nullptr, nullptr},
      {"OPTIONS", &Shop::EnterOptions, &Shop::LeaveOptions, &Shop::UpdateOptions},
      {"LAUNCHNEWGAME", &Shop::EnterLaunchNewGame, nullptr, &Shop::UpdateNothing},
      {"LAUNCHSAVEDGAME", &Shop::EnterLaunchSavedGame, nullptr, nullptr},
      {"INTROCUTSCENE", &Shop::EnterIntroCutscene, nullptr, nullptr},
      {"SIGNIN", nullptr, nullptr, nullptr},
      {"LOADGAME", nullptr, nullptr, nullptr},
      {"NOTSIGNEDIN", &Shop::EnterNotSignedIn, &Shop::LeaveModal, &Shop::UpdateModal},
      {"GUESTSIGNEDIN", &Shop::EnterGuestSignedIn, &Shop::LeaveModal, &Shop::UpdateModal},
      {"WAITSAVEDDATA", &Shop::EnterNothing, &Shop::LeaveNothing, nullptr},
      {"CHANGEPROFILE", &Shop::EnterNothing, nullptr, nullptr},
      {"NOTHING", nullptr, nullptr, nullptr},
  }};
  return table;
}

// Neither index is checked here: the caller must keep the state below kCameraRows and the command
// within 0 to kCommandCount - 1, as Update does.
const ZumboShopLevelMain::MenuCameraEntry& ZumboShopLevelMain::CameraEntry(int32_t state, int command) {
  return ShopCameraTable()[static_cast<size_t>(state)][static_cast<size_t>(command)];
}

ZumboShopLevelMain::ZumboShopLevelMain(TorvaSceneNode* node) : LevelScript(node, false) {
  EnableUpdate();
  // From kNothing the change to kFlythrough in OnEnter is a real one, and no leave action of an
  // earlier visit runs, since the kNothing row is empty.
  CurrentMenuState() = kNothing;

  frontEnd_ = new FrontEndUI();
  TorvaEngine* engine = TorvaEngine::Instance();
  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) scene->AddNode(frontEnd_, 0);

  if (InputManager* input = ShopInput()) {
    input->ResumeClock();
    input->ShowCursor(true, true);
  }
  SetCameraSwitchNotifiesHud(false);
  if (LevelManager* levels = LevelManager::Get()) levels->ClearLevelProgress();
  HideHudNode();

  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    for (const char* effect : kShopSharedEffects) particles->RegisterSharedEffect(effect);
  }
  // Loaded once so that the cutscene finds them cached; the handles go at once.
  if (ModelCache* models = GetModelCache()) {
    models->Get("cycloneDebris_base");
    models->Get("zumbobox_base");
  }
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    // Hidden until the cutscene's debris animation sends trigger_swirldebris with a value above
    // zero.
    if (FireFlyNode* debris = particles->FindEffect("debrisspin")) {
      debris->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    }
  }

  uint64_t available = 0;
  uint64_t needed = 0;
  newSavePossible = CheckSaveStorage(available, needed, 1);
  // Compared before subtracting, because the unsigned difference would wrap if there were room
  // enough. With 300 available and 1000 needed, missingSpace becomes 700, and any value but 0
  // stops a new game from being launched.
  if (available < needed) missingSpace = static_cast<int32_t>(needed - available);
}

// The front end is a node of the scene: Kill detaches and frees it.
ZumboShopLevelMain::~ZumboShopLevelMain() = default;

void ZumboShopLevelMain::OnEnter(TorvaSceneNode* node) {
  LevelScript::OnEnter(node);
  // A flight left unfinished by an earlier visit must not lock this one's menus.
  MenuCameraMoving() = false;

  const CritterManager* critters = GetCritterManager();
  if (Critter* hero = critters != nullptr ? critters->GetHero() : nullptr) {
    hero->AttachScriptByName("ZumboShopTaddoMain");
  }

  // Set before the camera switch, so that the end of the title flight finds the menu in
  // kFlythrough.
  SetMenuState(kFlythrough, false);
  GameCam* title = SwitchToCamera("camera_continue", 0.0f, false, 0.0f);
  if (!FirstTitle()) {
    auto* camera = dynamic_cast<AnimCam*>(title);
    if (camera != nullptr && camera->path) {
      // Both speeds are set: the path's takes effect now, and the camera's is the one handed to
      // the path on later frames.
      camera->animationSpeed = kInstantPathSpeed;
      camera->path->SetSpeed(kInstantPathSpeed);
    } else if (CurrentMenuState() == kFlythrough) {
      // No flight to skip: the title is over at once.
      HandleMessage(nullptr, kTitleFlightDoneMessage, MessageArgument());
    }
  } else if (title == nullptr) {
    // Without a title camera nothing would ever end the flight.
    HandleMessage(nullptr, kTitleFlightDoneMessage, MessageArgument());
  }

  if (frontEnd_ != nullptr) frontEnd_->arrowsShown = false;
  AttractCounter() = 0;
  ClearPlayerPads();
  PlayCutsceneMusic("zumboShopCutscene", false);
  // Paired with FreeCreditsText in Kill.
  LoadCreditsText();
  if (critters != nullptr) {
    if (Critter* book = critters->FindCritter("chapterBook")) book->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  }
  // Pausing stays off for the whole menu; EnterIntroCutscene allows it again.
  if (HUDUI* hud = HUDUI::Get()) hud->pauseDisabled = true;
}

// Moves to a state by running the old one's leave action and then the new one's enter action. A
// number out of range is ignored, and so is the current state unless force is set, which runs its
// actions again.
void ZumboShopLevelMain::SetMenuState(int32_t state, bool force) {
  if (state < 0 || state >= kStateCount) return;
  int32_t& current = CurrentMenuState();
  if (state != current || force) {
    // Both are written before the actions run, because an enter action may call SetMenuState
    // itself. EnterInitialization does: the inner call then sees kInitialization as the previous
    // state and kContinue as the new one.
    previousState = current;
    current = state;
    if (InputManager* input = ShopInput()) input->ClearLatches();
    const auto& table = StateTable();
    if (previousState >= 0 && previousState < kStateCount) {
      if (Action leave = table[static_cast<size_t>(previousState)].leave) (this->*leave)();
    }
    if (Action enter = table[static_cast<size_t>(state)].enter) (this->*enter)();
  }
  // Read afresh, since an enter action may have moved on to another state than the one asked for.
  if (frontEnd_ != nullptr) frontEnd_->profileHintShown = IsMainMenuState(CurrentMenuState());
}

void ZumboShopLevelMain::FollowMenuEntry(const MenuCameraEntry& entry) {
  // An entry that leads to its own state is the table's way of saying that the command does
  // nothing here, so there is no sound either.
  if (entry.nextState == CurrentMenuState()) return;
  SetMenuState(entry.nextState, false);
  // No camera means a change on the spot, with the button sound and no flight.
  if (entry.camera.empty()) {
    PlayShopSound("frontbutton");
    return;
  }
  PlayShopSound("frontfocus");
  const int32_t state = CurrentMenuState();
  // The enter action has already run, so the state is read again. Arriving at the title or at
  // kChangeProfile jumps instead of flying.
  MoveMenuCamera(entry.camera, entry.reverse, state == kWaitForStart || state == kChangeProfile);
  // The enter action has already written the new text, which would otherwise show during the
  // flight. Update resets this from MenuCameraMoving, so the lines return when the flight ends, or
  // at once if none started.
  if (frontEnd_ != nullptr) frontEnd_->linesHidden = true;
}

void ZumboShopLevelMain::MoveMenuCamera(const std::string& name, bool reverse, bool instant) {
  RestorePlayerCamera(0.0f);
  auto* camera = dynamic_cast<AnimCam*>(SwitchToCamera(name, 0.0f, reverse, 0.0f));
  // A missing camera or path starts no flight, and nothing would end one: the menu
  // stays usable.
  if (camera == nullptr || !camera->path) return;
  // The camera hands its speed to the path each frame.
  // An instant flight backwards jumps to the path's start, where a backwards flight ends.
  const float speed = instant ? kInstantPathSpeed : kForwardPathSpeed;
  // The sign gives the direction: a reverse flight takes the same speed as a negative number.
  camera->animationSpeed = reverse ? -speed : speed;
  camera->path->SetSpeed(camera->animationSpeed);
  // Set last, when a flight is certain: input stays blocked until the camera's OnAnimationFinished
  // clears it.
  MenuCameraMoving() = true;
}

// Holds the menu while an error line is shown. It returns false just when no error is pending; the
// frame of the acknowledging press also returns true, so that Update does not use that press as a
// menu command.
bool ZumboShopLevelMain::WaitForErrorAcknowledge() {
  if (pendingError == 0) return false;
  const InputManager* input = ShopInput();
  if (input == nullptr) return true;
  const bool acknowledged = DevicePressed(input->GetActiveDevice(), {PadButtonNumber::A, PadButtonNumber::Start}) ||
                            KeyboardPressed(*input, {platform::VK_RETURN, platform::VK_SPACE});
  if (!acknowledged) return true;
  pendingError = 0;
  if (frontEnd_ != nullptr) frontEnd_->ClearLines();
  // Forced, so that the state is entered afresh and writes its lines again. After a corrupt save
  // picked from the continue entry this leads back to kContinue. The argument is passed by value,
  // so SetMenuState can overwrite previousState meanwhile.
  SetMenuState(previousState, true);
  return true;
}

// The order matters: the error comes first, then the state's own update, then the modal check, and
// last the shared menu command, which is looked up in whatever state is current by then.
void ZumboShopLevelMain::Update() {
  const GameUI* gameUi = GameUI::Get();
  if (gameUi != nullptr && (gameUi->screenState == 2 || gameUi->screenState == 3)) return;
  if (WaitForErrorAcknowledge()) return;

  InputManager* input = ShopInput();
  // Kept because the update action may change the state, and the quit test below needs the state
  // the frame began in.
  const int32_t stateBefore = CurrentMenuState();
  if (stateBefore >= 0 && stateBefore < kStateCount) {
    if (UpdateAction update = StateTable()[static_cast<size_t>(stateBefore)].update) (this->*update)(0.0f);
  }
  // Placed after the state's update, so that UpdateModal can still close the modal while the
  // ordinary menu is held.
  if (HUDUI* hud = HUDUI::Get(); hud != nullptr && hud->modalKind != 0) return;

  int command = kMenuNone;
  if (input != nullptr && menuInputEnabled && !MenuCameraMoving()) command = input->GetMenuDirection();
  if (frontEnd_ != nullptr) {
    if (FrontEndMenu* child = frontEnd_->GetChildMenu()) {
      child->LateUpdate();
      if (!child->IsOpen()) {
        frontEnd_->CloseChildMenu();
        // A child menu that closed itself counts as Back even with menu input disabled. In
        // kAttract this follows the table to kWaitForStart.
        command = kMenuBack;
      }
    }
    frontEnd_->linesHidden = MenuCameraMoving();
    const int32_t now = CurrentMenuState();
    frontEnd_->arrowsShown = !MenuCameraMoving() && (IsMainMenuState(now) || now == kOptions);
  }

  if (IsMainMenuState(CurrentMenuState())) {
    // Back has entries to kChangeProfile in these four states; dropping the command here keeps
    // them from being followed.
    if (command == kMenuBack) command = kMenuNone;
    // The Y that left the press-start title this frame does not quit as well.
    const bool quit = input != nullptr && (DevicePressed(input->GetActiveDevice(), {PadButtonNumber::Y}) ||
                                           KeyboardPressed(*input, {platform::VK_ESCAPE}));
    if (quit && IsMainMenuState(stateBefore)) {
      TorvaEngine::RequestQuit();
    }
  }

  const int32_t current = CurrentMenuState();
  // States from kCameraRows on have no row in the table, and a command outside the range means
  // that nothing was chosen.
  if (command >= 0 && command < kCommandCount && current >= 0 && current < kCameraRows) {
    FollowMenuEntry(CameraEntry(current, command));
  }

  // Raised by LeaveWaitForStart and used up once here, so the game interface stays hidden behind
  // the title.
  if (showGameInterface) {
    if (GameUI* ui = GameUI::Get()) ui->visible = true;
    showGameInterface = false;
  }
}

void ZumboShopLevelMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    // The first flight ends at the press-start line. On later visits it goes straight to
    // initialization, which passes on to kContinue with no start press.
    case kTitleFlightDoneMessage:
      if (FirstTitle()) {
        FirstTitle() = false;
        SetMenuState(kWaitForStart, false);
      } else {
        SetMenuState(kInitialization, false);
      }
      return;
    case kHideHudMessage:
      HideHudNode();
      return;
    case kCreditsEndedMessage:
      if (frontEnd_ != nullptr) frontEnd_->ClearCreditsRunning();
      return;
    default:
      LevelScript::HandleMessage(sender, number, argument);
  }
}

void ZumboShopLevelMain::Kill() {
  if (frontEnd_ != nullptr) {
    // Detached before it is deleted, so that the scene keeps no pointer to a freed node; the null
    // makes a second Kill skip this.
    frontEnd_->Detach();
    delete frontEnd_;
    frontEnd_ = nullptr;
  }
  FreeCreditsText();
  LevelScript::Kill();
}

void ZumboShopLevelMain::ShowSlotLines() {
  const LevelManager* levels = LevelManager::Get();
  if (frontEnd_ == nullptr || levels == nullptr) return;
  const int32_t slot = levels->currentSlot;
  // Cleared before the slot is checked, so that an invalid slot such as -1 leaves no text of an
  // earlier one.
  frontEnd_->ClearLines();
  if (slot < 0 || static_cast<size_t>(slot) >= levels->saveSlots.size()) return;
  const SaveSlot& save = levels->saveSlots[static_cast<size_t>(slot)];
  // The level's file name serves as the key of its localized title.
  frontEnd_->AddLine(ShopText(GetFileName(save.level).c_str(), false), kShopTitleLineFlags);
  frontEnd_->AddLine(ShopText(save.area.c_str(), false), kShopLineFlags);
}

void ZumboShopLevelMain::ShowPressStart() {
  // Remembered so that UpdateWaitForStart can tell when the wording no longer fits the connected
  // devices.
  pressStartNamesKeys_ = TitleNamesKeys();
  // The keyboard's wording is its own entry, which the lookup takes only for an active keyboard.
  if (frontEnd_ != nullptr) {
    frontEnd_->SetLine(ShopText(pressStartNamesKeys_ ? "pressstart_keys" : "pressstart", true), kShopLineFlags);
  }
}

void ZumboShopLevelMain::EnterWaitForStart() {
  // Comes before ShowPressStart, whose wording depends on the active device.
  ClearPlayerPads();
  ShowPressStart();
  if (titleOverlay_ != nullptr) titleOverlay_->Destroy();
  titleOverlay_ = new TitleHud();
  TorvaEngine* engine = TorvaEngine::Instance();
  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) scene->AddNode(titleOverlay_, 0);
  // Keeps Accept from leaving through the table: UpdateWaitForStart must first learn which device
  // was pressed. EnterContinue turns the input on again.
  menuInputEnabled = false;
  titleOverlay_->picture.SetTextureByName("taddologo");
  titleOverlay_->picture.alpha = 1.0f;
  titleOverlay_->textKey.clear();
  titleOverlay_->textFont = titleOverlay_->countersFont;
  titleOverlay_->visible = true;
}

void ZumboShopLevelMain::LeaveWaitForStart() {
  showGameInterface = true;
  if (titleOverlay_ != nullptr) {
    titleOverlay_->Destroy();
    titleOverlay_ = nullptr;
  }
  if (frontEnd_ != nullptr) frontEnd_->SetLine(std::u16string(), kShopLineFlags);
}

// Waits for a start press and makes the device that gave it the player's. A pad counts with Start,
// A, X or Y, the keyboard with Enter or Space.
void ZumboShopLevelMain::UpdateWaitForStart(float /*dt*/) {
  InputManager* input = ShopInput();
  if (input == nullptr) return;
  // A pad plugged in or pulled out while the line waits.
  if (TitleNamesKeys() != pressStartNamesKeys_) ShowPressStart();
  InputDevice* device = input->FindActiveDevice();
  if (!DevicePressed(device, {PadButtonNumber::Start, PadButtonNumber::A, PadButtonNumber::X, PadButtonNumber::Y})) {
    device = nullptr;
  }
  // A pad that changed without a start button does not hide the keyboard's Enter.
  if (device == nullptr && KeyboardPressed(*input, {platform::VK_RETURN, platform::VK_SPACE})) {
    device = input->GetDeviceRaw(InputDevice::kKeyboardMouseIndex);
  }
  if (device == nullptr) return;
  // Chosen before the state changes, because the menus that follow read their buttons from the
  // active device.
  input->SetActiveDevice(device);
  SetMenuState(kInitialization, false);
}

// LeaveAttract undoes both steps: it restores the sound and closes the child menu.
void ZumboShopLevelMain::EnterAttract() {
  if (SoundManager* sound = SoundManager::Instance()) sound->SetMuted(true, false);
  if (frontEnd_ != nullptr) frontEnd_->SetChildMenu(new AttractMode());
}

void ZumboShopLevelMain::LeaveAttract() {
  if (SoundManager* sound = SoundManager::Instance()) sound->SetMuted(false, false);
  ClearPlayerPads();
  if (frontEnd_ != nullptr) frontEnd_->CloseChildMenu();
}

void ZumboShopLevelMain::EnterInitialization() {
  // The slots must be loaded before kContinue is entered, since EnterContinue decides by
  // currentSlot what to show.
  if (LevelManager* levels = LevelManager::Get()) levels->LoadSaveSlots();
  if (frontEnd_ != nullptr) frontEnd_->arrowsShown = true;
  SetMenuState(kContinue, false);
}

void ZumboShopLevelMain::EnterContinue() {
  menuInputEnabled = true;
  const LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || levels->currentSlot == -1) {
    // With no current slot the entry shows the new-game text while the state stays kContinue.
    // Accept then leads to kLaunchSavedGame, which finds slot -1 and passes on to kLaunchNewGame.
    EnterNewGame();
    return;
  }
  ShowSlotLines();
}

void ZumboShopLevelMain::LeaveContinue() {
  if (frontEnd_ != nullptr) frontEnd_->firstLineY = FrontEndMenu::kFirstLineY;
}

// EnterContinue calls this too, so the current state need not be kNewGame.
void ZumboShopLevelMain::EnterNewGame() {
  if (missingSpace != 0 || frontEnd_ == nullptr) return;
  if (newSavePossible) {
    frontEnd_->SetLine(ShopText("newgame", true), kShopLineFlags);
  } else {
    frontEnd_->SetLine(ShopText("allslotsfull", false), kShopMiddleLineFlags);
  }
}

void ZumboShopLevelMain::EnterSavedGame() {
  if (frontEnd_ != nullptr) frontEnd_->SetLine(ShopText("savegame", false), kShopLineFlags);
}

void ZumboShopLevelMain::EnterChooseSavedGame() {
  // The saved-games screen takes over the input, so the shared command in Update is off and
  // UpdateChooseSavedGame watches for Back itself.
  menuInputEnabled = false;
  if (frontEnd_ != nullptr) frontEnd_->ClearLines();
  if (savedGamesScreen_ != nullptr) savedGamesScreen_->Destroy();
  savedGamesScreen_ = new SavedGamesScreen();
  savedGamesScreen_->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) {
    scene->AddNode(savedGamesScreen_, 0);
  }
}

void ZumboShopLevelMain::LeaveChooseSavedGame() {
  menuInputEnabled = true;
  if (savedGamesScreen_ != nullptr) {
    savedGamesScreen_->Destroy();
    savedGamesScreen_ = nullptr;
  }
}

void ZumboShopLevelMain::UpdateChooseSavedGame(float /*dt*/) {
  // Menu input is off while the screen browses: read back here.
  const InputManager* input = ShopInput();
  if (input == nullptr || savedGamesScreen_ == nullptr || MenuCameraMoving()) return;
  // Back leaves the list only while the screen is browsing; in its other modes the press is not
  // taken here.
  if (input->GetMenuDirection() == kMenuBack && savedGamesScreen_->mode == SavedGamesScreen::kBrowsing) {
    // The leave action destroys savedGamesScreen_, so it must not be used after this call. Update
    // does not act on the same Back again, because it drops Back in kSavedGame.
    FollowMenuEntry(CameraEntry(kChooseSavedGame, kMenuBack));
  }
}

void ZumboShopLevelMain::EnterExtras() {
  if (frontEnd_ != nullptr) frontEnd_->SetLine(ShopText("extras", false), kShopLineFlags);
}

void ZumboShopLevelMain::EnterOptions() {
  if (frontEnd_ != nullptr) {
    frontEnd_->ClearLines();
    frontEnd_->OpenOptions();
  }
  menuInputEnabled = false;
}

void ZumboShopLevelMain::LeaveOptions() {
  if (frontEnd_ != nullptr) {
    // This runs before EnterExtras writes its line; in the other order the new text would be
    // wiped.
    frontEnd_->ClearLines();
    frontEnd_->OnOptionsClosed();
  }
  menuInputEnabled = true;
}

// The front end closes the options by itself, and polling optionsOpen is how the menu learns of it
// and returns to kExtras.
void ZumboShopLevelMain::UpdateOptions(float /*dt*/) {
  if (CurrentMenuState() == kOptions && frontEnd_ != nullptr && !frontEnd_->optionsOpen) SetMenuState(kExtras, false);
}

void ZumboShopLevelMain::EnterLaunchNewGame() {
  if (missingSpace != 0 || !newSavePossible) return;
  // The new slot becomes the current one before the cutscene, whose end calls StartNewGame without
  // naming a slot.
  if (LevelManager* levels = LevelManager::Get()) levels->currentSlot = levels->AddSaveSlot();
  SetMenuState(kIntroCutscene, false);
}

void ZumboShopLevelMain::EnterLaunchSavedGame() {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr) return;
  if (levels->currentSlot == -1) {
    SetMenuState(kLaunchNewGame, false);
    return;
  }
  ShowSlotLines();
  if (levels->ContinueSavedGame()) return;
  if (frontEnd_ != nullptr) frontEnd_->SetLine(ShopText("corruptsave", true), kShopTitleLineFlags);
  // Keeps the message on screen: from the next Update on, WaitForErrorAcknowledge stops the menu
  // until it is confirmed.
  pendingError = kCorruptSaveError;
}

void ZumboShopLevelMain::EnterIntroCutscene() {
  if (frontEnd_ != nullptr) frontEnd_->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  // The menu must not react to input while the cutscene plays.
  DisableUpdate();
  if (HUDUI* hud = HUDUI::Get()) hud->pauseDisabled = false;
  ScriptManager& scripts = ScriptManager::Instance();
  // Creating the script is enough to start the cutscene, because its constructor calls Begin.
  if (scripts.IsClassRegistered("ZumboShopCutscene") && scripts.CreateScript("ZumboShopCutscene", nullptr) != nullptr) {
    return;
  }
  // Without the cutscene the new game starts at once, as the cutscene's end would.
  if (LevelManager* levels = LevelManager::Get()) levels->StartNewGame();
}

void ZumboShopLevelMain::EnterNotSignedIn() {
  // A modalKind other than 0 stops Update after the state's own action, so UpdateModal alone
  // handles input until LeaveModal sets 0 again.
  if (HUDUI* hud = HUDUI::Get()) hud->modalKind = 3;
}

void ZumboShopLevelMain::EnterGuestSignedIn() {
  if (HUDUI* hud = HUDUI::Get()) hud->modalKind = 4;
}

void ZumboShopLevelMain::LeaveModal() {
  if (HUDUI* hud = HUDUI::Get()) hud->modalKind = 0;
}

void ZumboShopLevelMain::UpdateModal(float /*dt*/) {
  const InputManager* input = ShopInput();
  // Accept goes back through initialization, which loads the save slots again before showing
  // kContinue.
  if (input != nullptr && input->GetMenuDirection() == kMenuAccept) SetMenuState(kInitialization, false);
}
