// The immediate-mode renderer's own font cache, apart from the game's font manager.

#include <string>

#include "foundation/LanguageText.h"
#include "foundation/Strings.h"
#include "render/assets/BitmapFont.h"
#include "render/device/CRenderImmMode.h"

namespace plix {

BitmapFont* CRenderImmMode::LoadFontPack(std::string_view name) {
  std::string key = ToLower(name);
  if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second.get();
  auto font = std::make_unique<BitmapFont>();
  // A pack for the current language replaces every font name.
  if (font->Load("game:\\Media\\" + GetLanguageCode() + ".xpr") != BitmapFont::kOk) {
    font->Load("game:\\Media\\" + GetFileName(name) + ".xpr");  // an empty font when this fails too
  }
  BitmapFont* result = font.get();
  fonts_.emplace(std::move(key), std::move(font));
  return result;
}

void CRenderImmMode::ReleaseFontPacks() { fonts_.clear(); }

}  // namespace plix
