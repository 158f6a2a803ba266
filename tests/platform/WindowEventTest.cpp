#include <gtest/gtest.h>

#include <string>

#include "platform/WindowEvent.h"

using namespace platform;

TEST(WindowEvent, CoordinatesRoundTripAsSignedWords) {
  const struct {
    int x, y;
  } cases[] = {{0, 0}, {-5, 7}, {1919, 1079}, {32767, -32768}, {-1, -1}};
  for (const auto& c : cases) {
    const WindowEvent move = MakeMouseMoveEvent(c.x, c.y);
    EXPECT_EQ(LowWordSigned(move.lParam), c.x);
    EXPECT_EQ(HighWordSigned(move.lParam), c.y);
  }
}

TEST(WindowEvent, WheelDeltaIs120ANotchInTheHighWord) {
  const WindowEvent up = MakeMouseWheelEvent(1, 300, 200, MK_SHIFT);
  EXPECT_EQ(up.message, WM_MOUSEWHEEL);
  EXPECT_EQ(HighWordSigned(up.wParam), 120);
  EXPECT_EQ(LowWordSigned(up.wParam), static_cast<int>(MK_SHIFT));
  EXPECT_EQ(HighWordSigned(MakeMouseWheelEvent(-3, 0, 0).wParam), -360);
  // Beyond what a 16-bit delta holds, the turn is cut rather than wrapped.
  EXPECT_LT(HighWordSigned(MakeMouseWheelEvent(-1000, 0, 0).wParam), 0);
}

TEST(WindowEvent, KeyFlagsMarkReleaseRepeatAndExtendedKeys) {
  const WindowEvent press = MakeKeyEvent(true, 'A');
  EXPECT_EQ(press.message, WM_KEYDOWN);
  EXPECT_EQ(press.wParam, 0x41u);
  EXPECT_EQ(press.lParam, 1);
  const WindowEvent repeat = MakeKeyEvent(true, 'A', true);
  EXPECT_NE(repeat.lParam & KF_REPEAT, 0);
  const WindowEvent release = MakeKeyEvent(false, 0x11, false, true);
  EXPECT_EQ(release.message, WM_KEYUP);
  EXPECT_NE(release.lParam & KF_UP, 0);
  EXPECT_NE(release.lParam & KF_REPEAT, 0);
  EXPECT_NE(release.lParam & KF_EXTENDED, 0);
}

TEST(WindowEvent, TextInputDecodesToUtf16Units) {
  const struct {
    const char* utf8;
    std::u16string units;
  } cases[] = {
      {"A", u"A"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
      {"a\x80" "b", u"a\uFFFDb"},              // stray continuation byte
      {"\xC3", u"\uFFFD"},                     // cut short at the end
      {"\xE2\x82" "A", u"\uFFFDA"},            // cut short before the next character
      {"\xC0\x80", u"\uFFFD"},                 // overlong
      {"\xED\xA0\x80", u"\uFFFD"},             // a surrogate written as UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD"},         // beyond U+10FFFF
      {"\xFF" "z", u"\uFFFDz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeTextInput(c.utf8), c.units) << c.utf8;
  }
}
