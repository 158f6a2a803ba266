/*
 * Draws the race's page in the pause menu and handles its restart and quit choices. A static
 * registrar hooks Draw and HandleInput into PauseUI under the race zone's name. Both ask GetLayout
 * whether the options are available, so hidden options cannot be chosen. They share the selected
 * row through FanboatRaceState: HandleInput changes it and Draw places the highlight bar by it.
 * Accepting a row opens a HUD prompt, and the quit prompt calls back into QuitFanboatRace.
 */
#include "levels/bayou/fanboatrace/FanboatRacePausePage.h"

#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "foundation/Strings.h"
#include "levels/bayou/fanboatrace/FanboatRaceRecords.h"
#include "levels/bayou/fanboatrace/FanboatRaceRegions.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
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

constexpr uint32_t kRacePauseLabelColour = 0xFF7AACFFu;
// Pad buttons: D-pad up and down, A.
constexpr int kRacePausePadUp = 0;
constexpr int kRacePausePadDown = 1;
constexpr int kRacePausePadAccept = 12;

void DrawRacePauseCentred(BitmapFont* font, float x, float y, uint32_t colour, const char16_t* text) {
  if (font != nullptr) font->DrawText(x, y, colour, text, BitmapFont::kAlignCentre, 0.0f);
}

// The overload for the times, which FormatRecordTime returns as narrow strings. As in the other
// one, a null font skips the text, so Draw can pass on either font unchecked.
void DrawRacePauseCentred(BitmapFont* font, float x, float y, uint32_t colour, const std::string& text) {
  if (font != nullptr) font->DrawTextNarrow(x, y, colour, text.c_str(), BitmapFont::kAlignCentre, 0.0f);
}

bool DrawRacePauseHook(PauseUI& pause) {
  FanboatRacePausePage::Draw(pause.GetCountersFont(), pause.GetMenusFont());
  return true;
}

void RunRacePauseInput(PauseUI& /*pause*/) { FanboatRacePausePage::HandleInput(); }

// The race's records take the place of the area's counters in the pause.
struct RacePauseHookRegistrar {
  RacePauseHookRegistrar() {
    PauseUI::RegisterPageHook(FanboatRacePausePage::kZoneName, &DrawRacePauseHook);
    PauseUI::RegisterPageInputHook(FanboatRacePausePage::kZoneName, &RunRacePauseInput);
  }
};
// Its constructor runs during static initialization, in no fixed order relative to other source
// files. The two register functions therefore must not rely on another file's globals being
// constructed already.
const RacePauseHookRegistrar gRacePauseHookRegistrar;

}  // namespace

bool FanboatRacePausePage::InRaceZone() {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level == nullptr) return false;
  // Either the level path or the area name may identify the zone. Both are lowered before the
  // comparison, so kZoneName must itself stay in lower case.
  return ToLower(GetFileName(level->levelPath)) == kZoneName || ToLower(GetFileName(level->areaName)) == kZoneName;
}

FanboatRacePausePage::Layout FanboatRacePausePage::GetLayout() {
  const FanboatRaceState& race = GetFanboatRaceState();
  Layout layout;
  // The options vanish as soon as either boat has completed its laps, even if raceOver is not set
  // yet.
  layout.active = InRaceZone() && race.heroLap < kRaceLaps && race.opponentLap < kRaceLaps;
  layout.showOptions = layout.active && !race.raceOver;
  // With a race active the rows stand at 450, 590 and 855. Otherwise they start at 518, which
  // moves the two records down by 68 while no options are drawn below them.
  layout.y0 = layout.active ? 450.0f : 518.0f;
  layout.y1 = layout.y0 + 140.0f;
  layout.y2 = layout.y1 + 265.0f;
  return layout;
}

void FanboatRacePausePage::Draw(BitmapFont* font, BitmapFont* secondFont) {
  const FanboatRaceState& race = GetFanboatRaceState();
  const Layout layout = GetLayout();
  LocalizedStrings& strings = GetLocalizedStrings();
  if (font != nullptr) font->SetScale(1.0f, 1.0f);
  DrawRacePauseCentred(font, 510.0f, layout.y0, kRacePauseLabelColour, strings.GetString("bestrace", false));
  DrawRacePauseCentred(font, 510.0f, layout.y0 + 45.0f, kOpaqueWhite, FormatRecordTime(race.bestRace));
  DrawRacePauseCentred(font, 990.0f, layout.y0, kRacePauseLabelColour, strings.GetString("bestlap", false));
  DrawRacePauseCentred(font, 990.0f, layout.y0 + 45.0f, kOpaqueWhite, FormatRecordTime(race.bestLap));
  if (layout.showOptions) {
    DrawRacePauseCentred(font, 770.0f, layout.y1 + 5.0f, kOpaqueWhite, strings.GetString("restartrace", false));
    DrawRacePauseCentred(font, 770.0f, layout.y1 + 90.0f, kOpaqueWhite, strings.GetString("quitrace", false));
    SpriteImage bar;
    bar.SetTextureByName("optionsSelectedBar");
    // The bar's top lies 15 above the text of its row: with y1 = 590 it is at 580 for the restart
    // text at 595, and at 665 for the quit text at 680. A change to a text offset needs the same
    // change here.
    const float y = race.pauseSelection == 1 ? layout.y1 + 85.0f : layout.y1;
    bar.x = 390;
    bar.y = static_cast<int32_t>(y - 10.0f);
    bar.scaleX = 1.5f;
    bar.scaleY = 1.5f;
    bar.Draw();
    DrawRacePauseCentred(secondFont, 770.0f, layout.y2, kOpaqueWhite, strings.GetString("raceselect", true));
  }
  if (font != nullptr) font->SetScale(1.0f, 1.0f);
}

void FanboatRacePausePage::HandleInput() {
  if (!GetLayout().showOptions) return;
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return;
  const InputDevice* device = input->GetDevice(0);
  const int command = input->GetMenuDirection();
  // Without a device no button counts as pressed, but the menu command from the input manager
  // still works the page.
  auto pressed = [device](int button) { return device != nullptr && device->WasPressed(button); };
  FanboatRaceState& race = GetFanboatRaceState();
  if (pressed(kRacePausePadDown) || pressed(kRacePausePadUp) || command == kMenuUp || command == kMenuDown) {
    PlayFrontButton();
    // With only two rows, up and down both just switch to the other one, so the selection wraps at
    // either end. Returning here means that an accept in the same frame is ignored rather than
    // applied to the row just reached.
    race.pauseSelection = race.pauseSelection == 0 ? 1 : 0;
    return;
  }
  if (!pressed(kRacePausePadAccept) && command != kMenuAccept) return;
  PlayFrontButton();
  HUDUI* hud = HUDUI::Get();
  if (hud == nullptr) return;
  if (race.pauseSelection == 0) {
    Critter* opponent = GetCritterManagerInterface().FindCritter(fanboat_race::kOpponentName);
    // The prompt gets the opponent's script as the receiver of the restart message, or null when
    // no critter has that name.
    hud->OpenRestartPrompt(opponent != nullptr ? opponent->GetScript() : nullptr, kRestartMessage);
  } else {
    hud->OpenQuitPrompt(&QuitFanboatRace);
  }
}

// Each step is guarded on its own, so a missing HUD or hero does not prevent the level change. The
// entry locator is set before the request, so that it is already in place when the change is
// carried out.
void QuitFanboatRace() {
  if (HUDUI* hud = HUDUI::Get()) hud->ClosePause();
  if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
    hero->SetNextEntryLocator("loadFromJimmysFanboat", false);
  }
  if (LevelManager* levels = LevelManager::Get()) {
    levels->RequestLevelChange("game:\\levels\\bayou", "crawdadjimmys", true, ScriptManager::GetGameTime(), false);
  }
}
