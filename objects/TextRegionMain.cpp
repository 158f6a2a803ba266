#include "objects/TextRegionMain.h"

#include "core/GameUiInterface.h"
#include "foundation/TextData.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TextRegionMain);

TextRegionMain::TextRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterStringVariable("onscreentext", &onscreentext, "");
}

TextRegionMain::~TextRegionMain() = default;

void TextRegionMain::LoadVariables(const TextData& section) {
  onscreentext = GetSavedString(section, "onscreentext", "");
  TorvaScript::LoadVariables(section);
}

void TextRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero() || onscreentext.empty()) return;
  GameUiInterface& ui = CoreServices::GetGameUi();
  // Still shown from a moment ago: neither a second line nor a new hold.
  if (ui.HasOnScreenText(onscreentext)) return;
  ui.ClearOnScreenText(false);
  ui.AddOnScreenText(onscreentext, 0);
  ui.SetOnScreenTextHold(true);
}

void TextRegionMain::OnExit(TorvaSceneNode* /*node*/) {
  // Anything leaving lets the text time out, even with the hero still inside.
  CoreServices::GetGameUi().SetOnScreenTextHold(false);
}
