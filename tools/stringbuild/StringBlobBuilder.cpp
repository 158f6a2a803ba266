/*
 * Builds a blob of UTF-16 strings found by id from one language's texts and a key table.
 * BuildStringBlob reads the key table from disk, looks up the id of each text, unescapes the text
 * and collects the results in a map. The map's order gives BuildStringBlobImage the sorted list it
 * needs, and that function lays out header, entries and text as little-endian bytes. The output is
 * assigned only after every text has passed.
 */
#include "tools/stringbuild/StringBlobBuilder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"

namespace {

bool Fail(DataBuildError& error, int line, const std::string& message) {
  error.line = line;
  error.message = message;
  return false;
}

// "\n" and "\uXXXX" (a UTF-16 unit in hex); every other backslash stays as it is.
std::u16string Unescaped(const std::string& text) {
  std::u16string out;
  // Start of the text not yet copied. Runs end only at a backslash, a byte that never occurs
  // inside a multi-byte UTF-8 character, so no character is split between two conversions.
  size_t plain = 0;
  const auto flush = [&](size_t end) { out += ToWide(std::string_view(text).substr(plain, end - plain)); };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) continue;
    if (text[i + 1] == 'n') {
      flush(i);
      out += u'\n';
      plain = i + 2;
      ++i;
    } else if (text[i + 1] == 'u' && i + 6 <= text.size() &&
               text.substr(i + 2, 4).find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      flush(i);
      out += static_cast<char16_t>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
      plain = i + 6;
      i += 5;
    }
  }
  flush(text.size());
  return out;
}

}  // namespace

std::vector<std::uint8_t> BuildStringBlobImage(const StringBlobTexts& texts) {
  std::vector<std::uint8_t> out;
  const auto u16 = [&out](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out = {'L', 'S', 'B', 'L'};
  u32(28);  // the string table follows the header
  u32(4);
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  const size_t table = out.size();
  u32(0);  // chunk size, patched below
  u32(static_cast<std::uint32_t>(texts.size()));
  std::u16string text;
  for (const auto& [id, string] : texts) {
    u16(id);
    // Offsets count UTF-16 units, not bytes. "Esc" and "Hi" get 0 and 4, closing zeros included,
    // and the end entry below gets 7.
    u32(static_cast<std::uint32_t>(text.size()));
    text += string;
    text += u'\0';
  }
  // 0xFFFF closes the entries, which is why BuildStringBlob takes ids only up to 0xFFFE.
  u16(0xFFFF);
  u32(static_cast<std::uint32_t>(text.size()));
  for (char16_t unit : text) u16(unit);
  // The chunk size includes its own four bytes.
  const std::uint32_t size = static_cast<std::uint32_t>(out.size() - table);
  for (int i = 0; i < 4; ++i) out[table + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return out;
}

bool BuildStringBlob(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                     DataBuildError& error) {
  const std::string& text = source.text;
  const std::string tableName = description.GetString("Table", "");
  if (tableName.empty()) return Fail(error, 0, "Table (the key table) is missing");
  std::ifstream in(source.folder + "/" + tableName, std::ios::binary);
  const std::string tableText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::unique_ptr<TextData> table = TextData::CreateFromText(tableText, tableName);
  // The iterators read the stream's buffer directly and leave its state alone, so this test still
  // tells whether the file opened.
  if (!in || !table->IsLoaded()) return Fail(error, FindKeyLine(text, "Table"), "cannot read the key table " + tableName);
  const TextData* ids = table->FindSection("strings", true);
  if (ids == nullptr) return Fail(error, FindKeyLine(text, "Table"), tableName + " has no section strings");
  const TextData* strings = description.FindSection("strings", true);
  if (strings == nullptr) return Fail(error, 0, "the section [strings] is missing");

  std::map<std::uint16_t, std::u16string> byId;
  std::map<std::uint16_t, std::string> keyOfId;
  const int sectionLine = FindKeyLine(text, "strings");
  for (const TextDataValue* value : strings->GetValues()) {
    const std::string& key = value->GetName();
    const int line = FindKeyLine(text, key, sectionLine);
    const TextDataValue* id = ids->FindValue(key, true);
    if (id == nullptr) return Fail(error, line, key + " is not in " + tableName);
    // Kept wide until the range check, so 65536 is refused instead of wrapping to id 0.
    const std::int64_t number = id->GetWideInt();
    if (number < 0 || number > 0xFFFE) return Fail(error, line, key + " has id " + id->GetText() + ", not 0..65534");
    const std::uint16_t key16 = static_cast<std::uint16_t>(number);
    // emplace leaves the first text in place, so keyOfId still names the earlier key.
    if (!byId.emplace(key16, Unescaped(value->GetText())).second) {
      return Fail(error, line, key + " shares id " + std::to_string(number) + " with " + keyOfId[key16]);
    }
    keyOfId[key16] = key;
  }
  StringBlobTexts texts(byId.begin(), byId.end());
  out = BuildStringBlobImage(texts);
  return true;
}

void RegisterStringBuilders(DataBuilderRegistry& registry) {
  registry.Add({".strings.tdf", ".blob", &BuildStringBlob});
}
