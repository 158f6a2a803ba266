/*
 * Finds the line on which a key is set, for use in error messages. FindKeyLine scans a copy of the
 * text whose comments are replaced by blanks; line breaks survive, so lines counted in the copy
 * are those of the source. Keys match without regard to case.
 */
#include <cctype>
#include <string>

#include "tools/databuild/DataBuilder.h"

namespace {

// The length check comes first, so a key running past the end of the text is no match. tolower
// needs the unsigned char casts for bytes above 127.
bool SameLetters(const std::string& text, size_t at, const std::string& key) {
  if (at + key.size() > text.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(key[i]))) {
      return false;
    }
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text with comments blanked out, line breaks kept, so "// Key = 1" is no key.
std::string WithoutComments(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '/' && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out[i] == '/' && out[i + 1] == '*') {
      out[i] = out[i + 1] = ' ';
      for (i += 2; i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'); ++i) {
        if (out[i] != '\n') out[i] = ' ';
      }
      if (i < out.size()) out[i] = ' ';
      if (i + 1 < out.size()) out[i + 1] = ' ';
    }
  }
  return out;
}

}  // namespace

int FindKeyLine(const std::string& source, const std::string& key, int fromLine) {
  if (key.empty()) return 0;
  const std::string text = WithoutComments(source);
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      continue;
    }
    if (line < fromLine) continue;
    if (text[i] == '[') {
      // "[key]", blanks allowed inside the brackets.
      size_t at = i + 1;
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      if (!SameLetters(text, at, key)) continue;
      at += key.size();
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      if (at < text.size() && text[at] == ']') return line;
      continue;
    }
    // "key =" at the start of an entry: after a blank, ';', '{' or '}' or at the start.
    const bool entryStart = i == 0 || IsBlank(text[i - 1]) || text[i - 1] == ';' || text[i - 1] == '{' ||
                            text[i - 1] == '}';
    // The test before the key and the '=' after it work together: "Size" is found neither in
    // "FontSize = 1" nor in "Sizes = 1".
    if (!entryStart || !SameLetters(text, i, key)) continue;
    size_t at = i + key.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at < text.size() && text[at] == '=') return line;
  }
  return 0;
}
