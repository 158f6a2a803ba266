/*
 * Draws an icon beside the trap's count of free onions. It keeps no count of its own: each render
 * asks the trap's script by message, and a missing trap or script gives -1, which leaves the whole
 * counter undrawn.
 */
#include "levels/bayou/bogwallow/OnionHud.h"

#include "core/FontManager.h"
#include "foundation/Strings.h"
#include "levels/bayou/bogwallow/TrapOnionMain.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "render/assets/BitmapFont.h"
#include "ui/HUDUI.h"

OnionHud::OnionHud() : TorvaSceneNode(kKindInterface) {
  SetName("onionhud");
  icon.SetTextureByName("onionIcon");
  icon.x = kIconX;
  icon.y = kIconY;
}

OnionHud::~OnionHud() = default;

int32_t OnionHud::AskTrap() {
  Critter* trap = GetCritterManagerInterface().FindCritter(TrapOnionMain::kTrapName);
  TorvaScript* script = trap != nullptr ? trap->GetScript() : nullptr;
  if (script == nullptr) return -1;
  // Starts at 0, so a script that leaves the message unanswered reads as no free onions, not as no
  // trap.
  int32_t count = 0;
  script->HandleMessage(nullptr, TrapOnionMain::kMessageAskFree, &count);
  return count;
}

void OnionHud::Render(const Matrix4& /*world*/) {
  const HUDUI* hud = HUDUI::Get();
  if (hud != nullptr && hud->suppressed) return;
  const int32_t count = AskTrap();
  if (count < 0) return;
  icon.Draw();
  BitmapFont* font = FontManager::Get().GetFont("counters");
  if (font == nullptr) return;
  font->SetScale(1.0f, 1.0f);
  font->DrawTextNarrow(kCountX, kCountY, kCountColour, FormatString("%i", count).c_str(), 0, 0.0f);
}
