// Subtitle and on-screen text → the HUD: the bytes as UTF-8 text (the narrow path) and as
// UTF-16 units, each queued as a subtitle and posted as a line, and split on its own.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/Strings.h"
#include "ui/HUDUI.h"
#include "ui/SubtitleParts.h"

namespace {

// Splits the text and checks what any split must give.
void Split(std::u16string_view text) {
  const std::vector<SubtitlePart> parts = SplitSubtitle(text, 4.0f);
  if (text.empty() || text.front() != u'{') {
    if (parts.size() != 1 || parts[0].text != text || parts[0].seconds != 4.0f) std::abort();
    return;
  }
  size_t opens = 0;
  for (const char16_t c : text) opens += c == u'{';
  if (parts.size() > opens) std::abort();
  size_t characters = 0;
  for (const SubtitlePart& part : parts) {
    if (!std::isfinite(part.seconds)) std::abort();
    characters += part.text.size() + 2;
  }
  if (characters > text.size()) std::abort();
  if (!std::isfinite(ReadSubtitleSeconds(text))) std::abort();
}

HUDUI& Hud() {
  // One for the process: it lives outside any scene and needs no engine.
  static HUDUI* const hud = new HUDUI();
  return *hud;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view narrow(reinterpret_cast<const char*>(data), size);
  const std::u16string wide = ToWide(narrow);
  // Whatever the bytes, the conversion gives text that converts back to itself.
  if (ToWide(ToNarrow(wide)) != wide) std::abort();
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

  Split(wide);
  Split(units);

  HUDUI& hud = Hud();
  hud.AddOnScreenTextNarrow(narrow, 0);
  if (hud.GetOnScreenLines().size() != 1 || hud.GetOnScreenLines()[0].text != wide) std::abort();
  if (!hud.HasOnScreenText(wide)) std::abort();
  hud.QueueSubtitle(units, 3.0f);
  hud.QueueSubtitle(wide, 3.0f);
  while (!hud.GetSubtitles().empty()) hud.DropSubtitle();
  hud.ClearOnScreenText(true);
  return 0;
}
