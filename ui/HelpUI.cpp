/*
 * Draws the pause screen's three-row legend in two passes, the action labels right-aligned and the
 * matching controls centred in a column beside them. The static key functions derive the quit and
 * options keys from localized text, and GetControlTexts builds the control column from those same
 * functions, so the letters shown agree with the keys they return.
 */
#include "ui/HelpUI.h"

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "platform/VirtualKeys.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputManager.h"
#include "ui/HudWidgets.h"

TORVA_REGISTER_HUD_WIDGET("help", HelpUI);

namespace {

constexpr const char* kLegendKeys[3] = {"helpexit", "helpoptions", "helpresume"};

}  // namespace

HelpUI::HelpUI() {
  font_ = FontManager::Get().GetFont("pausecounters");
  SetFlyInOffset(kOffset);
}

int HelpUI::KeyOfText(const char16_t* text, int fallback) {
  if (text == nullptr) return fallback;
  // An empty text has its terminator here, which is neither letter nor digit, so it gives the
  // fallback.
  char16_t first = text[0];
  if (first >= u'a' && first <= u'z') first = static_cast<char16_t>(first - u'a' + u'A');
  if ((first >= u'A' && first <= u'Z') || (first >= u'0' && first <= u'9')) return static_cast<int>(first);
  return fallback;
}

int HelpUI::GetQuitKey() { return KeyOfText(GetLocalizedStrings().GetString("helpexit", false), 'Q'); }

int HelpUI::GetOptionsKey() { return KeyOfText(GetLocalizedStrings().GetString("helpoptions", false), 'O'); }

std::array<std::u16string, 3> HelpUI::GetControlTexts() {
  LocalizedStrings& strings = GetLocalizedStrings();
  if (IsKeyboardMouseActive()) {
    // The keys that work, which may differ from the text's first character.
    return {std::u16string(1, static_cast<char16_t>(GetQuitKey())),
            std::u16string(1, static_cast<char16_t>(GetOptionsKey())),
            std::u16string(strings.GetKeyName(platform::VK_ESCAPE))};
  }
  return {std::u16string(strings.GetString("Y", false)), std::u16string(strings.GetString("X", false)),
          std::u16string(strings.GetString("START", false))};
}

void HelpUI::Render(const Matrix4& /*world*/) {
  if (font_ == nullptr) return;
  const Vector3& position = *GetPosition();
  font_->SetScale(1.0f, 1.0f);
  // Truncated to whole units. With the widget at x 0 the labels end at 1725 and the controls are
  // centred on 1815.
  const auto x0 = static_cast<float>(static_cast<int>(position.x + 1575.0f + 150.0f));
  const auto y0 = static_cast<float>(static_cast<int>(position.y + 900.0f));
  const float h = font_->GetFontHeight();
  LocalizedStrings& strings = GetLocalizedStrings();
  for (int row = 0; row < 3; ++row) {
    font_->DrawText(x0, y0 + h * static_cast<float>(row), kOpaqueWhite, strings.GetString(kLegendKeys[row], false),
                    BitmapFont::kAlignRight, 0.0f);
  }
  // The order must match kLegendKeys: exit, options, resume.
  const std::array<std::u16string, 3> controls = GetControlTexts();
  for (int row = 0; row < 3; ++row) {
    font_->DrawText(x0 + 90.0f, y0 + h * static_cast<float>(row), kOpaqueWhite, controls[static_cast<size_t>(row)].c_str(),
                    BitmapFont::kAlignCentre, 0.0f);
  }
}
