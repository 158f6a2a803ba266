#pragma once

// The bitmap fonts of the HUD, menus, load screen and credits, by short name
// ("menus", "hints", "pausecounters" ...), each loaded once from a font pack under
// "game:\Media\". A language may ship one pack of its own ("game:\Media\<lang>.xpr")
// that stands in for every font; "game://localization.tdf" then gives, per font
// and language, the scale and extra line spacing that fit it in that font's place.
// Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>

class BitmapFont;

struct FontConversion {
  float Xscaling = 1.0f;
  float Yscaling = 1.0f;
  float VerticalSpacing = 0.0f;  // added to the line height at each new line
};

class FontManager {
 public:
  // Reads the conversions of "game://localization.tdf" (section "FontConversions");
  // without the file or the section there are none.
  FontManager();
  ~FontManager();
  FontManager(const FontManager&) = delete;
  FontManager& operator=(const FontManager&) = delete;

  // The instance, built on first use.
  static FontManager& Get();
  // Frees every font of the instance; the engine's shutdown calls it.
  static void UnloadAll();

  // The font of that name (any case), loaded on first request. Never null: a
  // font whose pack does not load is returned empty.
  BitmapFont* GetFont(std::string_view name);
  // Releases and deletes every font; the conversions stay.
  void FreeFonts();

  size_t GetFontCount() const { return fonts_.size(); }
  // Null when the font has no row for the language; both names in any case.
  const FontConversion* FindConversion(std::string_view font, std::string_view language) const;

 private:
  std::map<std::string, std::unique_ptr<BitmapFont>> fonts_;                   // by lower-cased name
  std::map<std::string, std::map<std::string, FontConversion>> conversions_;  // font -> language
};
