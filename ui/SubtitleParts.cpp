/*
 * Cuts a marked-up subtitle into timed parts. SplitSubtitle goes from brace to brace and has
 * ReadSubtitleSeconds read what follows each closing one, keeping a running remainder for parts
 * without a time. The reader copies the characters it accepts into a small buffer and converts
 * that; bad input gives 0, not an error.
 */
#include "ui/SubtitleParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

constexpr double kHighest = std::numeric_limits<float>::max();
constexpr double kLowest = std::numeric_limits<float>::lowest();

}  // namespace

float ReadSubtitleSeconds(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  // The longest run of the number's characters; anything longer is not a time.
  constexpr size_t kMaxLength = 64;
  char digits[kMaxLength];
  size_t n = 0;
  const auto take = [&](char16_t c) {
    if (n == kMaxLength) return false;
    digits[n++] = static_cast<char>(c);
    return true;
  };
  // The sign stays out of the buffer, because from_chars does not accept a leading plus.
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  bool any = false;
  while (i < text.size() && IsDigit(text[i])) {
    if (!take(text[i++])) return 0.0f;
    any = true;
  }
  if (i < text.size() && text[i] == u'.') {
    if (!take(text[i++])) return 0.0f;
    while (i < text.size() && IsDigit(text[i])) {
      if (!take(text[i++])) return 0.0f;
      any = true;
    }
  }
  if (!any) return 0.0f;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      // The results can be ignored: a digit follows, and if the buffer is full its take fails and
      // returns 0. An "e" without digits is left out, so "2e" reads as 2.
      for (size_t k = i; k < j; ++k) take(text[k]);
      while (j < text.size() && IsDigit(text[j])) {
        if (!take(text[j++])) return 0.0f;
      }
    }
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits, digits + n, value, std::chars_format::general);
  if (error != std::errc() || !std::isfinite(value)) return 0.0f;
  const auto result = static_cast<float>(negative ? -value : value);
  return std::isfinite(result) ? result : 0.0f;
}

std::vector<SubtitlePart> SplitSubtitle(std::u16string_view text, float seconds) {
  std::vector<SubtitlePart> parts;
  if (text.empty() || text.front() != u'{') {
    parts.push_back({std::u16string(text), seconds});
    return parts;
  }
  // For "{A}2{B}{C}1" and 5 seconds, A gets 2 and leaves 3, B gets those 3 without using them up,
  // and C gets 1.
  float remaining = seconds;
  size_t open = 0;
  while (open != std::u16string_view::npos && open < text.size()) {
    const size_t close = text.find(u'}', open + 1);
    // A text whose first brace is never closed gives an empty list, so callers must not count on a
    // first part.
    if (close == std::u16string_view::npos) break;
    SubtitlePart part{std::u16string(text.substr(open + 1, close - open - 1)), 0.0f};
    const float time = ReadSubtitleSeconds(text.substr(close + 1));
    if (time != 0.0f) {
      part.seconds = time;
      // Many long parts would run the total past the largest float, to an endless part.
      remaining = static_cast<float>(std::clamp(static_cast<double>(remaining) - time, kLowest, kHighest));
    } else {
      part.seconds = remaining;
    }
    parts.push_back(std::move(part));
    // Whatever stands between the number and the next opening brace is dropped.
    open = text.find(u'{', close + 1);
  }
  return parts;
}
