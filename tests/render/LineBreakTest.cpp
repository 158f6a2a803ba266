// Line breaking of wide text with a width callback of one unit per character.
#include <gtest/gtest.h>

#include <string>

#include "render/assets/LineBreak.h"

namespace {

float OneUnit(char16_t) { return 1.0f; }
float WideLetterA(char16_t c) { return c == u'a' ? 5.0f : 1.0f; }

class LineBreakTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = GetCharWidthCallback();
    SetCharWidthCallback(OneUnit);
  }
  void TearDown() override { SetCharWidthCallback(previous_); }

  CharWidthCallback previous_ = nullptr;
};

struct BreakCase {
  const char* name;
  std::u16string text;
  unsigned width;
  int lastChar;   // index, -1 for none
  int nextStart;  // index, -1 for none
};

TEST_F(LineBreakTest, FindsTheLineEndAndTheNextStart) {
  const BreakCase cases[] = {
      {"break at the space", u"Hello world", 7, 4, 6},
      {"a run of spaces is left out of both lines", u"ab   cdef", 6, 1, 5},
      {"a word wider than the line is cut where it overflows", u"abcdefghij", 3, 2, 3},
      {"a line feed ends the line", u"ab\ncd", 100, 1, 3},
      {"trailing spaces before a line feed are not part of the line", u"ab  \ncd", 100, 1, 5},
      {"everything fits", u"abc", 100, 2, -1},
      {"a text starting with a line feed gives an empty line", u"\nab", 100, -1, 1},
      {"spaces and one line feed are skipped after a break", u"ab  \n\ncd", 3, 1, 5},
      {"ideographs break anywhere", u"\u4e00\u4e01\u4e02\u4e03", 2, 1, 2},
      {"a Latin word after an ideograph breaks right after it", u"\u4e00word", 3, 0, 1},
      {"leading spaces that overflow give an empty line", u"    ab", 2, -1, 4},
  };
  for (const BreakCase& c : cases) {
    const char16_t* last = reinterpret_cast<const char16_t*>(1);
    const char16_t* next = FindLineBreak(c.text.c_str(), c.width, &last);
    EXPECT_EQ(last == nullptr ? -1 : static_cast<int>(last - c.text.c_str()), c.lastChar) << c.name;
    EXPECT_EQ(next == nullptr ? -1 : static_cast<int>(next - c.text.c_str()), c.nextStart) << c.name;
  }
}

TEST_F(LineBreakTest, AFirstCharacterWiderThanTheLineStandsAlone) {
  SetCharWidthCallback(WideLetterA);
  const std::u16string text = u"abc";
  const char16_t* last = nullptr;
  const char16_t* next = FindLineBreak(text.c_str(), 3, &last);
  EXPECT_EQ(last, text.c_str());
  EXPECT_EQ(next, text.c_str() + 1);
}

TEST_F(LineBreakTest, WithoutACallbackOrTextNothingBreaks) {
  const char16_t* last = u"x";
  EXPECT_EQ(FindLineBreak(u"", 5, &last), nullptr);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(FindLineBreak(nullptr, 5, &last), nullptr);
  SetCharWidthCallback(nullptr);
  last = u"x";
  EXPECT_EQ(FindLineBreak(u"Hello world", 3, &last), nullptr);
  EXPECT_EQ(last, nullptr);
}

TEST_F(LineBreakTest, BreakPositions) {
  const std::u16string text = u"a b\u4e00c";
  const char16_t* s = text.c_str();
  EXPECT_FALSE(CanBreakLineBetween(s, s));      // the start
  EXPECT_TRUE(CanBreakLineBetween(s + 1, s));   // a space
  EXPECT_FALSE(CanBreakLineBetween(s + 2, s));  // inside Latin text
  EXPECT_TRUE(CanBreakLineBetween(s + 3, s));   // an ideograph
  EXPECT_TRUE(CanBreakLineBetween(s + 4, s));   // after an ideograph
}

}  // namespace
