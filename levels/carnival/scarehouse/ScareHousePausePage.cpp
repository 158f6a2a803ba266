#include "levels/carnival/scarehouse/ScareHousePausePage.h"

#include <cmath>

#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "foundation/Strings.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/assets/BitmapFont.h"
#include "render/assets/SpriteImage.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"
#include "ui/UINode.h"

namespace {

// Pad buttons: D-pad up and down, A.
constexpr int kScarePadUp = 0;
constexpr int kScarePadDown = 1;
constexpr int kScarePadAccept = 12;

void DrawScareRow(BitmapFont* font, float y, const char16_t* text) {
  if (font != nullptr && text != nullptr) font->DrawText(ScareHousePausePage::kColumnX, y, kOpaqueWhite, text,
                                                         BitmapFont::kAlignCentre, 0.0f);
}

bool DrawScareHousePauseHook(PauseUI& pause) { return UpdateScareHousePausePage(pause.GetCountersFont()); }

void RunScareHousePauseInput(PauseUI& /*pause*/) { ScareHousePausePage::HandleInput(); }

struct ScareHousePauseHookRegistrar {
  ScareHousePauseHookRegistrar() {
    PauseUI::RegisterPageHook(scarehouse::kAreaName, &DrawScareHousePauseHook);
    PauseUI::RegisterPageInputHook(scarehouse::kAreaName, &RunScareHousePauseInput);
  }
};
const ScareHousePauseHookRegistrar gScareHousePauseHookRegistrar;

}  // namespace

bool ScareHousePausePage::Applies() {
  if (scarehouse::GetRideShared().tryAgainOpen) return false;
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level == nullptr) return false;
  return GetFileName(level->levelPath) == scarehouse::kAreaName || level->areaName == scarehouse::kAreaName;
}

bool UpdateScareHousePausePage(BitmapFont* font) {
  if (!ScareHousePausePage::Applies()) return false;
  LocalizedStrings& strings = GetLocalizedStrings();
  if (font != nullptr) font->SetScale(1.0f, 1.0f);
  DrawScareRow(font, ScareHousePausePage::kRestartY, strings.GetString("restartride", false));
  DrawScareRow(font, ScareHousePausePage::kQuitY, strings.GetString("quitride", false));
  SpriteImage bar;
  bar.SetTextureByName("optionsSelectedBar");
  bar.x = static_cast<int32_t>(std::trunc(ScareHousePausePage::kColumnX - static_cast<float>(bar.GetWidth()) * 0.5f));
  bar.y = static_cast<int32_t>(scarehouse::GetRideShared().pauseSelection == 1 ? ScareHousePausePage::kQuitY
                                                                : ScareHousePausePage::kRestartY);
  bar.Draw();
  DrawScareRow(font, ScareHousePausePage::kSelectY, strings.GetString("rideselect", true));
  return true;
}

void ScareHousePausePage::HandleInput() {
  if (!Applies()) return;
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return;
  const InputDevice* device = input->GetActiveDevice();
  const int command = input->GetMenuDirection();
  auto pressed = [device](int button) { return device != nullptr && device->WasPressed(button); };
  int32_t& selection = scarehouse::GetRideShared().pauseSelection;
  if (pressed(kScarePadDown) || pressed(kScarePadUp) || command == kMenuUp || command == kMenuDown) {
    PlayFrontButton();
    selection = selection == 0 ? 1 : 0;
    return;
  }
  if (!pressed(kScarePadAccept) && command != kMenuAccept) return;
  PlayFrontButton();
  HUDUI* hud = HUDUI::Get();
  if (hud == nullptr) return;
  if (selection == 0) {
    const Critter* hero = GetCritterManagerInterface().GetHero();
    hud->OpenRestartPrompt(hero != nullptr ? hero->GetScript() : nullptr, scarehouse::kRideRestart);
  } else {
    hud->OpenQuitPrompt(&QuitScareHouseRide);
  }
}

void QuitScareHouseRide() {
  if (HUDUI* hud = HUDUI::Get()) hud->ClosePause();
  if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
    hero->SetNextEntryLocator(scarehouse::kLeaveLocator, false);
  }
  if (LevelManager* levels = LevelManager::Get()) {
    levels->RequestLevelChange(scarehouse::kCarnivalLevel, scarehouse::kLandORidesArea, true,
                               ScriptManager::GetGameTime(), false);
  }
}
