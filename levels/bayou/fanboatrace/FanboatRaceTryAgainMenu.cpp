#include "levels/bayou/fanboatrace/FanboatRaceTryAgainMenu.h"

#include "core/FontManager.h"
#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "levels/bayou/fanboatrace/FanboatRaceRegions.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/common/TryAgainPrompt.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/assets/BitmapFont.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "ui/UINode.h"

FanboatRaceTryAgainMenu::FanboatRaceTryAgainMenu(TorvaScript* creatorScript, bool won)
    : TorvaSceneNode(kKindInterface), creator(creatorScript) {
  PlaySound("frontdialog", 0, nullptr, false, 0.0f, 0.0f);
  font = FontManager::Get().GetFont("pauseCounters");
  resultText = GetLocalizedStrings().GetString(won ? "jfbwon" : "jfblost", false);
  CoreServices::GetGameUi().ClearOnScreenText(false);
}

FanboatRaceTryAgainMenu::~FanboatRaceTryAgainMenu() = default;

void FanboatRaceTryAgainMenu::Render(const Matrix4& /*world*/) {
  if (font == nullptr) return;
  // The screen as the text is drawn on it: the renderer's layout, whatever the window's
  // size, so the lines stay centred at every display size.
  const UiLayout screen = GetUiLayout();
  const float width = screen.width;
  const float height = screen.height;
  font->SetScale(1.0f, 1.0f);
  font->DrawText(width * 0.5f, height * 0.35f, kOpaqueWhite, resultText.c_str(), BitmapFont::kAlignCentre, 0.0f);
  font->DrawText(width * 0.5f, height * 0.5f, kOpaqueWhite, GetLocalizedStrings().GetString("jfbtryagain", true),
                 BitmapFont::kAlignCentre, 0.0f);
}

void FanboatRaceTryAgainMenu::LateUpdate() {
  if (!IsAlive()) return;
  // The prompts' shared reader: START only opens the pause, and the menu waits under it.
  const level_common::PromptAnswer answer = level_common::ReadPromptAnswer();
  if (answer == level_common::PromptAnswer::kBack) {
    if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
      hero->SetNextEntryLocator("loadFromJimmysFanboat", false);
    }
    if (LevelManager* levels = LevelManager::Get()) {
      levels->RequestLevelChange("game:\\levels\\bayou", "crawdadjimmys", true, ScriptManager::GetGameTime(), false);
    }
    Destroy();
    return;
  }
  if (answer == level_common::PromptAnswer::kAccept) {
    GetFanboatRaceState().raceOver = false;
    // Asked by name: the opponent may have gone since it made the menu.
    Critter* opponent = GetCritterManagerInterface().FindCritter(fanboat_race::kOpponentName);
    if (TorvaScript* script = opponent != nullptr ? opponent->GetScript() : nullptr) script->Activate();
    Destroy();
  }
}
