/*
 * Shows how much laundry is left. LateUpdate asks the basket and hands the answer to Advance,
 * which stores the count and runs the pulse; Render then draws the icon and the number at
 * CountScale. A negative answer skips Advance, so the last count stays up.
 */
#include "levels/sewers/basketcase/LaundryBitsHud.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/FontManager.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/basketcase/BasketCaseRide.h"
#include "render/assets/BitmapFont.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaScript.h"
#include "ui/HUDUI.h"

LaundryBitsHud::LaundryBitsHud() {
  SetName("laundrybitshud");
  font = FontManager::Get().GetFont("counters");
  icon.SetTextureByName("laundryIcon");
}

LaundryBitsHud::~LaundryBitsHud() = default;

int32_t LaundryBitsHud::AskBasket() {
  // The basket may be gone (the zone unloading) while the counter still stands.
  TorvaScript* basket = level_common::TopScriptOf(basketcase::kBasketName);
  if (basket == nullptr) return -1;
  int32_t left = 0;
  basket->HandleMessage(nullptr, basketcase::kBasketAskLaundry, &left);
  return left;
}

void LaundryBitsHud::Advance(int32_t answer, float dt) {
  // Going from 42 to 41 starts a pulse, but the first answer after -1 does not, nor does a refill
  // from 0 to 100.
  if (shownCount > 0 && shownCount != answer) pulse = 0.0f;
  shownCount = answer;
  icon.x = kIconX;
  icon.y = kIconY;
  if (pulse >= 0.0f) {
    pulse += dt * kPulseRate;
    if (pulse > std::numbers::pi_v<float>) pulse = -1.0f;
  }
}

void LaundryBitsHud::LateUpdate() {
  UINode::LateUpdate();
  const int32_t answer = AskBasket();
  if (answer >= 0) Advance(answer, GatorNode::GetClock().GetStep());
}

// The pulse runs from 0 to pi, so the scale rises from 1 to 1.5 at pi / 2 and falls back to 1.
float LaundryBitsHud::CountScale() const { return pulse >= 0.0f ? 1.0f + 0.5f * std::sin(pulse) : 1.0f; }

void LaundryBitsHud::Render(const Matrix4& /*world*/) {
  const HUDUI* screen = HUDUI::Get();
  if (screen != nullptr && screen->fadeActive) return;
  icon.Draw();
  if (font == nullptr) return;
  char text[16];
  std::snprintf(text, sizeof text, "%i", static_cast<int>(shownCount));
  const float scale = CountScale();
  font->SetScale(scale, scale);
  font->DrawTextNarrow(kCountX, kCountY, kOpaqueWhite, text, 0, 0.0f);
  // The font belongs to the font manager, so its scale is put back for whoever draws with it next.
  font->SetScale(1.0f, 1.0f);
}
