/*
 * Handles paths, letter case, wildcard names, printf-style formatting and conversion between UTF-8
 * and UTF-16, holding no state between calls. The extension functions share FindExtension, so they
 * agree on what an extension is. Formatting funnels into FormatStringV, and wide formatting runs
 * in UTF-8 first and is widened afterwards. ToWide and ToNarrow walk their input once and put
 * U+FFFD where it is malformed.
 */
#include "foundation/Strings.h"

#include <charconv>

#include <cstdio>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Position of the extension's '.', or npos when the path has none.
size_t FindExtension(std::string_view path) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return dot;
  // A separator after the dot puts the dot in a folder name: "maps.old/town" has no extension.
  for (size_t i = dot + 1; i < path.size(); ++i) {
    if (IsSeparator(path[i])) return std::string_view::npos;
  }
  return dot;
}

// Maps one unit to one unit, so lengths never change; 0xDF stays as it is, since its usual capital
// form is two letters.
char16_t UpperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 0x20;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;  // 0xF7 is the division sign
  // This capital lies outside Latin-1, so the usual offset of 0x20 does not apply.
  if (c == 0xFF) return 0x178;
  if (c > 0x17F) return c;
  if (c == 0x131) return u'I';
  if (c == 0x17F) return u'S';
  // Latin Extended-A pairs: capital on the even code in these runs...
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
    // 0x101 becomes 0x100, while 0x100 is kept.
    return (c & 1) ? c - 1 : c;
  }
  // ...and on the odd code in these.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
    // 0x13A becomes 0x139, while 0x139 is kept.
    return (c & 1) ? c : c - 1;
  }
  return c;
}

// Picks the shortest form for the code point and spreads its bits six at a time over the trailing
// bytes: U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

std::u16string ToUpperWide(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperUnit(c);
  return out;
}

std::string StripExtension(std::string_view path) {
  // npos as the length keeps the whole path.
  return std::string(path.substr(0, FindExtension(path)));
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  std::string out = StripExtension(path);
  // An empty extension still adds the dot, so "a.txt" turns into "a.".
  if (extension.empty() || extension.front() != '.') out += '.';
  out += extension;
  return out;
}

std::string AddExtensionIfMissing(std::string_view path, std::string_view extension) {
  size_t dot = FindExtension(path);
  // A bare dot at the end counts as missing: "town." with "txt" becomes "town.txt".
  if (dot != std::string_view::npos && dot + 1 < path.size()) return std::string(path);
  return ReplaceExtension(path, extension);
}

std::string GetFileName(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    // A path ending in a separator gives an empty name.
    if (IsSeparator(path[i - 1])) return std::string(path.substr(i));
  }
  return std::string(path);
}

std::string StripTrailingDigits(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9') --end;
  return std::string(text.substr(0, end));
}

bool MatchWildcard(std::string_view name, std::string_view pattern) {
  // An empty name matches "*" alone; even an empty pattern fails.
  if (name.empty()) return pattern == "*";
  size_t p = 0;
  size_t n = 0;
  while (p < pattern.size() && n < name.size()) {
    char c = pattern[p];
    if (c == '*') {
      if (p + 1 == pattern.size()) return true;
      // A literal search for the next pattern character, even '?'.
      size_t found = name.find(pattern[p + 1], n);
      if (found == std::string_view::npos) return false;
      n = found + 1;
      // The star and the character after it are both used up, as the search has already matched
      // that character.
      p += 2;
    } else if (c == '?') {
      ++n;
      ++p;
    } else {
      if (c != name[n]) return false;
      ++n;
      ++p;
    }
  }
  if (n < name.size()) return false;
  // A single star may be left over and stand for nothing: "ab" matches "ab*", but not "ab*c".
  return p == pattern.size() || pattern.substr(p) == "*";
}

std::string FormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatStringV(format, args);
  va_end(args);
  return out;
}

std::string FormatStringV(const char* format, va_list args) {
  if (format == nullptr) return {};
  char buffer[1024];
  va_list first;
  // vsnprintf uses up the list it is given, so each pass works on its own copy and args stays
  // usable for the second.
  va_copy(first, args);
  int length = std::vsnprintf(buffer, sizeof(buffer), format, first);
  va_end(first);
  if (length < 0) return {};
  // The length leaves out the terminator, so 1023 characters still fit and 1024 take the second
  // pass.
  if (static_cast<size_t>(length) < sizeof(buffer)) return std::string(buffer, static_cast<size_t>(length));
  // Too long for the stack: format once more straight into the result.
  std::string out(static_cast<size_t>(length), '\0');
  va_list second;
  va_copy(second, args);
  // The extra byte is the string's own terminator slot, which vsnprintf overwrites with another
  // zero.
  std::vsnprintf(out.data(), out.size() + 1, format, second);
  va_end(second);
  return out;
}

std::u16string ToWide(std::string_view text) {
  std::u16string out;
  AppendWide(out, text);
  return out;
}

void AppendWide(std::u16string& out, std::string_view text) {
  // UTF-8 never takes fewer bytes than UTF-16 takes units, so this one reservation is enough.
  out.reserve(out.size() + text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    // Continuation count and the allowed range of the second byte, which
    // rules out overlong forms, surrogates and code points past U+10FFFF.
    int extra = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    int got = 0;
    while (got < extra && j < text.size()) {
      unsigned char b = static_cast<unsigned char>(text[j]);
      unsigned char lo = got == 0 ? low : 0x80;
      unsigned char hi = got == 0 ? high : 0xBF;
      // The offending byte is not consumed; i = j decodes it afresh as a lead, so E2 82 41 gives
      // U+FFFD and then 'A'.
      if (b < lo || b > hi) break;
      cp = (cp << 6) | (b & 0x3F);
      ++j;
      ++got;
    }
    // A broken sequence gives one U+FFFD for its valid prefix.
    if (got < extra) {
      out += kReplacement;
    } else if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits give 0xD83D and the lower ten 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i = j;
  }
}

std::string ToNarrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // 0xD83D and 0xDE00 join to U+1F600; the extra ++i then skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;  // unpaired surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string SanitizeFileName(std::u16string_view name) {
  static constexpr std::u16string_view kUnsafe = u"#<$+%>!`&*|{?\"=}/\\:@', ";
  if (name.find_first_not_of(u'.') == std::u16string_view::npos) {
    // ".." turns into "__", and an empty name into a single "_".
    return std::u16string(name.empty() ? 1 : name.size(), u'_');
  }
  std::u16string out(name);
  for (char16_t& c : out) {
    if (kUnsafe.find(c) != std::u16string_view::npos) c = u'_';
  }
  return out;
}

namespace StringsDetail {

std::string WideArgument(const char16_t* text) {
  // printf's own spelling, so a null wide string reads like a null narrow one.
  if (text == nullptr) return "(null)";
  return ToNarrow(text);
}

std::u16string FormatWideNarrowed(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string narrow = FormatStringV(format, args);
  va_end(args);
  return ToWide(narrow);
}

}  // namespace StringsDetail

void AppendFixedFloat(std::string& out, double value) {
  char buffer[400];  // the largest double in fixed notation fits
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
  // to_chars writes no terminator, so the end of the text comes from result.ptr.
  out.append(buffer, result.ptr);
}
