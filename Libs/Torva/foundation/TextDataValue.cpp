/*
 * Turns an entry's text into its integer, real and flag readings once, at construction, through
 * number parsers tied to the "C" locale. The same parsers serve the float lists behind vector
 * values.
 */
#include "foundation/TextDataValue.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "foundation/CoreSystem.h"

namespace {

// Created on first use and kept for the life of the process.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

// Only `text` is folded, so `word` must be given in lower case.
bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != word[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace TextDataParse {

double ParseReal(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

float ParseFloat(const char* text, char** end) { return strtof_l(text, end, CLocale()); }

uint64_t ParseUnsigned(const char* text, char** end, int base) {
  return strtoull_l(text, end, base, CLocale());
}

long ParseLong(const char* text, char** end, int base) { return strtol_l(text, end, base, CLocale()); }

int ScanFloats(const std::string& text, char separator, float* out, int count) {
  const char* p = text.c_str();
  const bool blankSeparator = separator == ' ';
  for (int i = 0; i < count; ++i) {
    // "1,2" with ',' reads two floats, but "1 ,2" stops after one, as a blank stands where the
    // separator must.
    if (i > 0 && !blankSeparator) {
      if (*p != separator) {
        return i;
      }
      ++p;
    }
    // strtof skips leading blanks itself, as "%f" does.
    char* end = nullptr;
    const float value = ParseFloat(p, &end);
    if (end == p) {
      return i;
    }
    out[i] = value;
    p = end;
  }
  return count;
}

}  // namespace TextDataParse

TextDataValue::TextDataValue(std::string_view name, std::string_view text) : name_(name), text_(text) {
  // "0x" anywhere means hexadecimal from the third character on; the text
  // is taken to start with it.
  if (text_.find("0x") != std::string::npos) {
    // A match means at least two characters, so the skip stays inside the text; "0x1F" reads as
    // 31.
    wideInt_ = TextDataParse::ParseUnsigned(text_.c_str() + 2, nullptr, 16);
  } else {
    // Base 0 lets the prefix choose, so "010" reads as 8; "1.5" stops at the point and gives 1.
    wideInt_ = TextDataParse::ParseUnsigned(text_.c_str(), nullptr, 0);
  }
  real_ = TextDataParse::ParseReal(text_.c_str(), nullptr);
  if (real_ == 0.0 && wideInt_ != 0) {
    real_ = static_cast<double>(static_cast<int64_t>(wideInt_));
  }
  if (EqualsIgnoringCase(text_, "true")) {
    flag_ = true;
    wideInt_ = 1;
    real_ = 1.0;
  } else if (EqualsIgnoringCase(text_, "false")) {
    flag_ = false;
  } else {
    // The flag follows the integer reading, so "0.5" has a real of 0.5 but a false flag.
    flag_ = wideInt_ != 0;
  }
}

const TextDataValue& TextDataValue::GetEmpty() { return CoreSystem::Instance().GetEmptyValue(); }
