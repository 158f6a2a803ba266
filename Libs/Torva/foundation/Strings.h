#pragma once

// Shared text helpers. Narrow text is bytes (UTF-8 on this platform), wide
// text is UTF-16. Every function returns a new string.

#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

// Case: ASCII letters only, so keys never depend on the process locale.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
// Per UTF-16 unit: ASCII, Latin-1 and Latin Extended-A letters.
std::u16string ToUpperWide(std::u16string_view text);

// Paths. Separators are '/', '\\' and ':'; the extension starts at the last
// '.' after the last separator.
std::string StripExtension(std::string_view path);
std::string ReplaceExtension(std::string_view path, std::string_view extension);
std::string AddExtensionIfMissing(std::string_view path, std::string_view extension);
std::string GetFileName(std::string_view path);
std::string StripTrailingDigits(std::string_view text);

// Case-sensitive '*' and '?' matching. After "*c" the name jumps to the first
// c and never retries a later one, so "*a.txt" does not match "banana.txt".
bool MatchWildcard(std::string_view name, std::string_view pattern);

// Appends the value as "%f" does (six decimals) but always with a '.', whatever the
// process locale, so saved text reads back the same everywhere.
void AppendFixedFloat(std::string& out, double value);

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// UTF-8 <-> UTF-16. Malformed input never fails: each bad sequence becomes
// U+FFFD.
std::u16string ToWide(std::string_view text);
// The same, added to the end of out (whose storage a caller may keep between calls).
void AppendWide(std::u16string& out, std::string_view text);
std::string ToNarrow(std::u16string_view text);

// Replaces the characters that are unsafe in a folder name with '_'. A name
// that is empty or only dots is replaced whole, so it cannot name "." or "..".
std::u16string SanitizeFileName(std::u16string_view name);

namespace StringsDetail {
std::string WideArgument(const char16_t* text);
std::u16string FormatWideNarrowed(const char* format, ...);

// Wide string arguments become UTF-8 copies; everything else passes through.
template <typename T>
decltype(auto) Narrowed(const T& value) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, char16_t*> || std::is_same_v<D, const char16_t*>) {
    return WideArgument(value);
  } else if constexpr (std::is_same_v<D, std::u16string> || std::is_same_v<D, std::u16string_view>) {
    return ToNarrow(value);
  } else {
    return (value);
  }
}

// What a C variadic call accepts: string copies by their characters, the rest
// as plain scalars.
template <typename T>
auto VarArg(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return value.c_str();
  } else {
    using D = std::decay_t<const T>;
    static_assert(std::is_scalar_v<D>, "FormatWideString takes numbers, pointers and strings");
    return static_cast<D>(value);
  }
}
}  // namespace StringsDetail

// printf-style formatting with a narrow format into wide text. "%s" takes
// narrow strings (const char*, std::string) and wide ones (const char16_t*,
// std::u16string) alike; widths and precisions count UTF-8 bytes.
template <typename... Args>
std::u16string FormatWideString(const char* format, const Args&... args) {
  return StringsDetail::FormatWideNarrowed(
      format, StringsDetail::VarArg(StringsDetail::Narrowed(args))...);
}
