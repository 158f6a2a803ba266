/*
 * Drawing and input each ask first whether the page applies, so a halted ride neither shows the
 * page nor reacts to the buttons. They meet in the selection, which the ride owns and lends by
 * pointer: input changes it and drawing places the bar from it. Accepting only opens a prompt on
 * the HUD; the restart value or the quit function is handed over with it. Leaving the ride is a
 * separate helper that a page's quit function can call.
 */
#include "levels/common/RidePausePage.h"

#include <cmath>

#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "core/ProgressRecords.h"
#include "foundation/Strings.h"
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
#include "ui/UINode.h"

namespace {

// Pad buttons: D-pad up and down, A.
constexpr int kRidePadUp = 0;
constexpr int kRidePadDown = 1;
constexpr int kRidePadAccept = 12;

void DrawRideRow(BitmapFont* font, float x, float y, const char16_t* text) {
  // A missing font or text drops just this row; the other rows and the bar are still drawn.
  if (font != nullptr && text != nullptr) font->DrawText(x, y, kOpaqueWhite, text, BitmapFont::kAlignCentre, 0.0f);
}

}  // namespace

bool RidePausePage::Applies() const {
  // A page without a halted function counts as never halted.
  if (areaName == nullptr || (halted != nullptr && halted())) return false;
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level == nullptr) return false;
  return GetFileName(level->levelPath) == areaName || level->areaName == areaName;
}

bool RidePausePage::Draw(BitmapFont* font) const {
  if (!Applies()) return false;
  LocalizedStrings& strings = GetLocalizedStrings();
  if (font != nullptr) font->SetScale(1.0f, 1.0f);
  DrawRideRow(font, columnX, restartY, strings.GetString("restartride", false));
  DrawRideRow(font, columnX, quitY, strings.GetString("quitride", false));
  SpriteImage bar;
  bar.SetTextureByName("optionsSelectedBar");
  // A left edge of 0 is a real position; only a negative one asks for centring. With the column at
  // 320 and a bar 200 wide, the bar starts at 220.
  const float left = barX >= 0.0f ? barX : columnX - static_cast<float>(bar.GetWidth()) * 0.5f;
  bar.x = static_cast<int32_t>(std::trunc(left));
  // Without a selection the bar rests on restart, the same line that accept then takes.
  bar.y = static_cast<int32_t>(selection != nullptr && *selection == 1 ? quitY : restartY);
  bar.Draw();
  DrawRideRow(font, columnX, selectY, strings.GetString("rideselect", true));
  return true;
}

void RidePausePage::HandleInput() const {
  if (!Applies()) return;
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return;
  const InputDevice* device = input->GetActiveDevice();
  const int command = input->GetMenuDirection();
  // The device may be null while the menu command still carries input, so each button test checks
  // it.
  auto pressed = [device](int button) { return device != nullptr && device->WasPressed(button); };
  if (pressed(kRidePadDown) || pressed(kRidePadUp) || command == kMenuUp || command == kMenuDown) {
    PlayFrontButton();
    // With two lines, up and down both mean the other line, so the selection wraps at either end.
    if (selection != nullptr) *selection = *selection == 0 ? 1 : 0;
    return;
  }
  if (!pressed(kRidePadAccept) && command != kMenuAccept) return;
  PlayFrontButton();
  HUDUI* hud = HUDUI::Get();
  if (hud == nullptr) return;
  if (selection == nullptr || *selection == 0) {
    // A page without a restart target still opens the prompt, with a null script.
    hud->OpenRestartPrompt(restartTarget != nullptr ? restartTarget() : nullptr, restartValue);
  } else {
    // The function is passed on, not called, so nothing is left until the player confirms.
    hud->OpenQuitPrompt(quit);
  }
}

TorvaScript* RidePauseHeroScript() {
  const Critter* hero = GetCritterManagerInterface().GetHero();
  return hero != nullptr ? hero->GetScript() : nullptr;
}

void LeaveRideFromPause(const char* levelPath, const char* area, const char* locator) {
  if (HUDUI* hud = HUDUI::Get()) hud->ClosePause();
  // The arrival locator is set before the level change is requested, so it is already in place
  // when the change is carried out. A missing HUD or hero skips its own step and does not hold up
  // the request.
  if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) hero->SetNextEntryLocator(locator, false);
  if (LevelManager* levels = LevelManager::Get()) {
    levels->RequestLevelChange(levelPath, area, true, ScriptManager::GetGameTime(), false);
  }
}
