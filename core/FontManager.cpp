/*
 * Loads bitmap fonts on request and keeps them by lower-cased name. The constructor reads the
 * scaling table once; GetFont tries the language's pack, fitted through FindConversion, before the
 * font's own. Returned pointers belong to the manager and are good until FreeFonts runs.
 */
#include "core/FontManager.h"

#include "foundation/LanguageText.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "render/assets/BitmapFont.h"

FontManager::FontManager() {
  const std::unique_ptr<TextData> file = TextData::CreateFromFile("game://localization.tdf");
  if (file == nullptr || !file->IsLoaded()) return;
  const TextData* section = file->FindSection("FontConversions", true);
  if (section == nullptr) return;
  for (const std::unique_ptr<TextData>& font : section->GetChildren()) {
    // Keys are lower-cased here and in FindConversion, so the two must change together. A font
    // listed twice adds to the same entry, and a repeated language overwrites the earlier values.
    std::map<std::string, FontConversion>& languages = conversions_[ToLower(font->GetName())];
    for (const std::unique_ptr<TextData>& language : font->GetChildren()) {
      FontConversion& conversion = languages[ToLower(language->GetName())];
      conversion.Xscaling = static_cast<float>(language->GetFloat("Xscaling", 1.0));
      conversion.Yscaling = static_cast<float>(language->GetFloat("Yscaling", 1.0));
      conversion.VerticalSpacing = static_cast<float>(language->GetFloat("VerticalSpacing", 0.0));
    }
  }
}

FontManager::~FontManager() = default;

FontManager& FontManager::Get() {
  static FontManager instance;
  return instance;
}

void FontManager::UnloadAll() { Get().FreeFonts(); }

const FontConversion* FontManager::FindConversion(std::string_view font, std::string_view language) const {
  const auto languages = conversions_.find(ToLower(font));
  if (languages == conversions_.end()) return nullptr;
  const auto found = languages->second.find(ToLower(language));
  return found != languages->second.end() ? &found->second : nullptr;
}

BitmapFont* FontManager::GetFont(std::string_view name) {
  std::string key = ToLower(name);
  // Fonts that failed to load are found here too, so a missing pack is not tried again until
  // FreeFonts empties the map.
  if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second.get();

  auto font = std::make_unique<BitmapFont>();
  const std::string lang = GetLanguageCode();
  if (font->Load("game:\\Media\\" + lang + ".xpr") == BitmapFont::kOk) {
    // The language's own pack stands in for every font, fitted to each one's place.
    if (const FontConversion* conversion = FindConversion(key, lang)) {
      // Without a row for this font and language the pack keeps its own scale and spacing.
      font->SetBaseScale(conversion->Xscaling, conversion->Yscaling);
      font->extraLineSpacing = conversion->VerticalSpacing;
    }
  } else {
    font->Load("game:\\Media\\" + GetFileName(name) + ".xpr");  // an empty font when this fails too
  }
  // Taken before the move below, which leaves the local pointer null; the font itself stays at the
  // same address.
  BitmapFont* result = font.get();
  fonts_.emplace(std::move(key), std::move(font));
  return result;
}

void FontManager::FreeFonts() {
  // Each font is released while it still exists; clearing the map then deletes it, and a later
  // GetFont loads it afresh.
  for (auto& [name, font] : fonts_) font->Release();
  fonts_.clear();
}
