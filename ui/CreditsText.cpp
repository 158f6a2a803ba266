/*
 * Loads the credits text for the current language and turns each string into a CreditsLine. One
 * blob is held at a time, in a function-local static; loading again or freeing it invalidates
 * pointers from GetCreditsText, whereas parsed lines hold their own copies of the text.
 */
#include "ui/CreditsText.h"

#include <string_view>

#include "foundation/LanguageText.h"
#include "foundation/StringBlob.h"

namespace {

constexpr std::u16string_view kSplit = u"<split>";

struct BlobFree {
  void operator()(StringBlob* blob) const { StringBlob::Free(blob); }
};

std::unique_ptr<StringBlob, BlobFree>& LoadedText() {
  static std::unique_ptr<StringBlob, BlobFree> blob;
  return blob;
}

}  // namespace

std::vector<CreditsLine> ReadCreditsLines(const StringBlob* blob) {
  std::vector<CreditsLine> lines;
  const int count = StringBlob::GetCount(blob);
  if (count > 0) lines.reserve(static_cast<size_t>(count));
  for (int index = 0; index < count; ++index) {
    const int id = StringBlob::GetIdByIndex(blob, index);
    // A negative id gives an empty text but still adds a line.
    std::u16string_view text = id >= 0 ? StringBlob::GetString(blob, static_cast<uint16_t>(id)) : std::u16string_view();
    CreditsLine& line = lines.emplace_back();
    // A tag is only looked for where the line is long enough to hold one.
    if (text.size() >= 3) {
      const std::u16string_view tag = text.substr(0, 3);
      if (tag == u"<b>") {
        line.shadowed = true;
        line.shadowColour = CreditsLine::kBlueShadow;
      } else if (tag == u"<w>") {
        line.shadowed = true;
        line.shadowColour = CreditsLine::kGreyShadow;
      } else if (tag == u"<s>") {
        line.small = true;
      }
      // Only a recognised tag is cut off, and only one per line; other text in angle brackets
      // stays visible.
      if (line.shadowed || line.small) text.remove_prefix(3);
    }
    // "<s>Art<split>Ann" becomes a small line with "Art" on the left and "Ann" as its text.
    if (const size_t split = text.find(kSplit); split != std::u16string_view::npos) {
      line.split = true;
      line.leftText = std::u16string(text.substr(0, split));
      text.remove_prefix(split + kSplit.size());
    }
    line.text = std::u16string(text);
  }
  return lines;
}

std::string CreditsTextPath(const std::string& language) { return "game:\\strings\\" + language + "\\credits.blob"; }

void LoadCreditsText() {
  std::unique_ptr<StringBlob, BlobFree>& loaded = LoadedText();
  // The old blob is freed first, so two are never held together.
  loaded.reset();
  loaded.reset(StringBlob::Load(CreditsTextPath(GetLanguageCode())));
  // English is the fallback; if that fails too, the text stays null.
  if (loaded == nullptr) loaded.reset(StringBlob::Load(CreditsTextPath("en")));
}

void FreeCreditsText() { LoadedText().reset(); }

const StringBlob* GetCreditsText() { return LoadedText().get(); }
