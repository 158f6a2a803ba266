/*
 * Parses the short values of a description strictly and finds the text line that an error message
 * should name. The value readers answer nullopt for text they cannot take whole, and the caller
 * turns that into a Failure with a line from Lines. Lines searches the raw text and keeps only a
 * reference to it, so the text must outlive it.
 */
#pragma once

// Small readers shared by the model and clip descriptions: strict number lists, colours,
// and the line a message points at.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TextDataValue.h"
#include "tools/databuild/DataBuilder.h"

namespace description_text {

inline bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Where a message points: the named sections in turn, then the key's n-th occurrence.
class Lines {
 public:
  explicit Lines(const std::string& text) : text_(text) {}

  int Of(std::initializer_list<std::string_view> sections, std::string_view key = {}, int occurrence = 0) const {
    int line = 1;
    for (std::string_view section : sections) {
      // The search starts at the line of the section before, so a bone's name is looked for from
      // the line of its group on. A name that is not found (0) leaves the last good line as the
      // answer.
      const int found = FindKeyLine(text_, std::string(section), line);
      if (found == 0) return line;
      line = found;
    }
    if (key.empty()) return line;
    int at = line;
    for (int i = 0; i <= occurrence; ++i) {
      // Later occurrences are searched from the line below the last hit, or the same line would be
      // found again.
      const int found = FindKeyLine(text_, std::string(key), i == 0 ? at : at + 1);
      if (found == 0) return at;
      at = found;
    }
    return at;
  }

 private:
  const std::string& text_;
};

// Exactly `count` floats (or `count` and up to `optional` more), nothing else.
inline std::optional<std::vector<float>> Floats(const std::string& text, size_t count, size_t optional = 0) {
  std::vector<float> out;
  const char* p = text.c_str();
  while (true) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    const float value = TextDataParse::ParseFloat(p, &end);
    if (end == p || !std::isfinite(value)) return std::nullopt;
    out.push_back(value);
    p = end;
  }
  // With count 5 and optional 2, six numbers pass as well; a caller that wants five or seven must
  // refuse six itself.
  if (out.size() < count || out.size() > count + optional) return std::nullopt;
  return out;
}

inline std::optional<uint32_t> Unsigned(const std::string& text, uint64_t limit) {
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  if (*p == '-' || *p == '\0') return std::nullopt;
  char* end = nullptr;
  const uint64_t value = TextDataParse::ParseUnsigned(p, &end, 0);
  while (end != nullptr && *end == ' ') ++end;
  // The limit is tested on the 64-bit value, before the narrowing could wrap 0x100000000 to 0.
  if (end == p || *end != '\0' || value > limit) return std::nullopt;
  return static_cast<uint32_t>(value);
}

inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added space ends the last word.
  for (char c : text + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

struct Failure {
  int line;
  std::string message;
};

}  // namespace description_text
