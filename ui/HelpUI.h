#pragma once

// The "help" widget of the HUD: a small legend in the lower right of the pause screen
// naming the buttons or keys that quit, open the options and resume. It slides in from
// below; the pause menu shows it on its main page and hides it while the options are
// open. Main thread only.

#include <array>
#include <string>

#include "ui/UINode.h"

class BitmapFont;

class HelpUI : public UINode {
 public:
  static constexpr Vector3 kOffset{0.0f, 337.5f, 0.0f};

  HelpUI();

  void Render(const Matrix4& world) override;

  // The pause menu's keyboard keys: the first character of the localized "helpexit" and
  // "helpoptions" texts, upper-cased, when it is an ASCII letter or digit (that key's
  // virtual-key code); otherwise Q and O.
  static int GetQuitKey();
  static int GetOptionsKey();
  static int KeyOfText(const char16_t* text, int fallback);
  // The control column of the legend for the active device: the keys' names with the
  // keyboard and mouse, the pad's button words (glyphs) with a pad.
  static std::array<std::u16string, 3> GetControlTexts();

 private:
  BitmapFont* font_ = nullptr;
};
