#include "render/assets/LineBreak.h"

namespace {

CharWidthCallback g_charWidth = nullptr;

constexpr char16_t kBreakLineFeed = 10;

// Tabs, carriage returns and spaces, then at most one line feed; null at the terminator.
const char16_t* SkipToNextLine(const char16_t* p) {
  while (IsLineBreakSpace(*p)) ++p;
  if (*p == kBreakLineFeed) ++p;
  return *p == 0 ? nullptr : p;
}

}  // namespace

void SetCharWidthCallback(CharWidthCallback callback) { g_charWidth = callback; }
CharWidthCallback GetCharWidthCallback() { return g_charWidth; }

bool IsLineBreakSpace(char16_t c) { return c == 9 || c == 13 || c == 32 || c == 0x3000; }

bool IsWideCharacter(char16_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFDC);
}

bool CanBreakLineBetween(const char16_t* position, const char16_t* textStart) {
  if (position == textStart) return false;
  if (IsLineBreakSpace(*position) || IsWideCharacter(*position)) return true;
  return IsWideCharacter(position[-1]);
}

const char16_t* FindLineBreak(const char16_t* text, unsigned maxWidth, const char16_t** lastChar) {
  const char16_t* ignored = nullptr;
  const char16_t*& last = lastChar != nullptr ? *lastChar : ignored;
  last = nullptr;
  if (g_charWidth == nullptr || text == nullptr || *text == 0) return nullptr;

  const float limit = static_cast<float>(maxWidth);
  const char16_t* p = text;
  float sum = 0.0f;
  bool overflowed = false;
  for (;;) {
    if (*p == kBreakLineFeed) break;
    sum += g_charWidth(*p);
    if (sum > limit) {
      overflowed = true;
      break;
    }
    if (p[1] == 0) {
      ++p;
      break;
    }
    ++p;
  }

  if (p == text) {
    // The first character alone does not fit (or is a line feed): take it on its own so
    // that every call advances.
    if (!IsLineBreakSpace(*p) && *p != kBreakLineFeed) last = p;
    return SkipToNextLine(p + 1);
  }

  if (!overflowed) {
    if (*p == kBreakLineFeed) ++p;
    const char16_t* s = p - 1;
    for (const char16_t* q = p - 1;; --q) {
      if (!IsLineBreakSpace(*q) && *q != kBreakLineFeed) {
        last = q;
        break;
      }
      if (q == text) break;
    }
    if (*s == kBreakLineFeed) return p;
    if (*p == 0) return nullptr;
    return SkipToNextLine(p);
  }

  const char16_t* q = p;
  for (;;) {
    if (IsLineBreakSpace(*q)) {
      while (q > text && IsLineBreakSpace(q[-1])) --q;
      if (q == text) return SkipToNextLine(q);
    }
    if (CanBreakLineBetween(q, text)) break;
    --q;
    if (q == text) {
      // One word wider than the line: cut it where it overflowed.
      last = p - 1;
      return p;
    }
  }
  last = q - 1;
  return SkipToNextLine(q);
}
