/*
 * Fades a centred picture and a line of text together: LateUpdate moves the picture's alpha
 * towards 1 or 0, and Render uses that same alpha for the text.
 */
#include "ui/TitleHud.h"

#include <algorithm>

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "render/assets/BitmapFont.h"
#include "ui/FrontEndMenu.h"

TitleHud::TitleHud() {
  const UiLayout layout = GetUiLayout();
  picture.centred = true;
  picture.x = static_cast<int32_t>(layout.width / 2.0f);
  picture.y = static_cast<int32_t>(layout.height / 2.0f);
  picture.alpha = 0.0f;
  FontManager& fonts = FontManager::Get();
  countersFont = fonts.GetFont("pausecounters");
  menusFont = fonts.GetFont("menus");
  textFont = countersFont;
}

TitleHud::~TitleHud() = default;

void TitleHud::LateUpdate() {
  const float dt = FrontEndGameStep();
  picture.alpha = visible ? std::min(1.0f, picture.alpha + dt) : std::max(0.0f, picture.alpha - dt);
}

void TitleHud::Render(const Matrix4& /*world*/) {
  if (!InterfaceDrawEnabled()) return;
  picture.Draw();
  if (textKey.empty() || textFont == nullptr) return;
  // Truncation keeps the result within one byte: 1.0 gives 255.5, cut to 255, and 0.5 gives
  // 127.75, cut to 127.
  const auto alpha = static_cast<uint32_t>(picture.alpha * 255.5f);
  textFont->SetScale(1.0f, 1.0f);
  textFont->DrawText(GetUiLayout().width / 2.0f, textY, (alpha << 24) | 0xFFFFFFu,
                     GetLocalizedStrings().GetString(textKey, false), BitmapFont::kAlignCentre, 0.0f);
}
