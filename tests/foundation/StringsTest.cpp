/*
 * Checks the string helpers for case, paths, wildcards, formatting, UTF-8 and UTF-16 conversion
 * and file names. Most tests hold a table of inputs with expected results and loop over it,
 * printing the input when a case fails. The tables double as the exact rules for odd input, such
 * as trailing dots, malformed bytes and empty text.
 */
#include "foundation/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by the tests of functions that take one text and return one: StripExtension, GetFileName
// and StripTrailingDigits.
struct PathCase {
  const char* input;
  const char* expected;
};

struct PathExtensionCase {
  const char* path;
  const char* extension;
  const char* expected;
};

TEST(Strings, CaseConversionTouchesOnlyAsciiLetters) {
  EXPECT_EQ(ToLower("Crate_12.GATOR"), "crate_12.gator");
  EXPECT_EQ(ToUpper("earthwoodwater_gate1_time"), "EARTHWOODWATER_GATE1_TIME");
  // UTF-8 bytes of "É" and "é" pass through untouched.
  EXPECT_EQ(ToLower("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
  // The 't' between the two letters is raised while the bytes of "é" stay, so the conversion is
  // not a full Unicode one.
  EXPECT_EQ(ToUpper("\xC3\x89t\xC3\xA9"), "\xC3\x89T\xC3\xA9");
}

TEST(Strings, ToUpperWideMapsAsciiAndLatinLetters) {
  EXPECT_EQ(ToUpperWide(u"start"), u"START");
  // The exceptions matter here. Most of these letters lie 0x20 above their capital, but U+00FF
  // maps to U+0178, because 0x20 less would give U+00DF. U+00F7 is a sign, not a letter, and
  // U+00DF stays as it is.
  EXPECT_EQ(ToUpperWide(u"\u00e9t\u00e9 \u00f1 \u00fc \u00ff \u00f7 \u00df"),
            u"\u00c9T\u00c9 \u00d1 \u00dc \u0178 \u00f7 \u00df");
  EXPECT_EQ(ToUpperWide(u"\u0153\u0142\u017e\u0131"), u"\u0152\u0141\u017dI");
  // Already upper, digits, other scripts and lone surrogates are kept.
  EXPECT_EQ(ToUpperWide(u"A1\u00c9\u0152\u03b1\xd800"), u"A1\u00c9\u0152\u03b1\xd800");
}

TEST(Strings, StripExtension) {
  // Only the last dot counts, and only if it comes after the last '/', '\\' or ':'. A lone
  // trailing dot is removed, and a name that begins with its only dot becomes empty.
  const PathCase cases[] = {
      {"a.b/c", "a.b/c"},
      {"dir\\file.tar.gz", "dir\\file.tar"},
      {"model.gator", "model"},
      {"game:level.", "game:level"},
      {"game:.hidden", "game:"},
      {"d.x:file", "d.x:file"},
      {"noext", "noext"},
      {"", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(StripExtension(c.input), c.expected) << c.input;
  }
}

TEST(Strings, ReplaceAndAddExtension) {
  // The new extension may come with or without its dot, and the result has just one. A path that
  // has no extension gets one.
  const PathExtensionCase replaced[] = {
      {"model.gator", "anim", "model.anim"},
      {"model.gator", ".anim", "model.anim"},
      {"a.b/model", "anim", "a.b/model.anim"},
      {"model.", "anim", "model.anim"},
  };
  for (const PathExtensionCase& c : replaced) {
    EXPECT_EQ(ReplaceExtension(c.path, c.extension), c.expected) << c.path << " + " << c.extension;
  }
  // A trailing dot counts as no extension and is not doubled, while any real extension is kept
  // even if it differs from the one offered. Dots in folder names do not count.
  const PathExtensionCase added[] = {
      {"level", "tdf", "level.tdf"},
      {"level.", "tdf", "level.tdf"},
      {"level.x", "tdf", "level.x"},
      {"a.b/level", ".tdf", "a.b/level.tdf"},
      {"game:\\levels.d\\bayou", "tdf", "game:\\levels.d\\bayou.tdf"},
  };
  for (const PathExtensionCase& c : added) {
    EXPECT_EQ(AddExtensionIfMissing(c.path, c.extension), c.expected) << c.path << " + " << c.extension;
  }
}

TEST(Strings, GetFileNameAndStripTrailingDigits) {
  // The name starts after the last separator, whichever of ':', '\\' and '/' that is, so a path
  // ending in one has an empty name.
  const PathCase names[] = {
      {"game:file.tdf", "file.tdf"},
      {"game:\\levels/bayou\\zone.tdf", "zone.tdf"},
      {"plain.txt", "plain.txt"},
      {"dir/", ""},
      {"", ""},
  };
  for (const PathCase& c : names) {
    EXPECT_EQ(GetFileName(c.input), c.expected) << c.input;
  }
  // Only the run of digits at the end goes: "a1b2" keeps its 1, and a text of digits alone becomes
  // empty.
  const PathCase digits[] = {
      {"crate12", "crate"},
      {"007", ""},
      {"a1b2", "a1b"},
      {"crate", "crate"},
      {"", ""},
  };
  for (const PathCase& c : digits) {
    EXPECT_EQ(StripTrailingDigits(c.input), c.expected) << c.input;
  }
}

TEST(Strings, MatchWildcard) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // After '*' the match resumes at the first place where the next pattern character occurs and
  // never tries a later one. "banana.txt" against "*a.txt" stops at the 'a' in position 1, where
  // 'n' follows instead of '.'. In the same way "abcd" fails "a*c", as 'd' is left over. An empty
  // pattern matches nothing, not even an empty name.
  const Case cases[] = {
      {"banana.txt", "*a.txt", false},  // no retry at a later 'a'
      {"banana.txt", "*.txt", true},
      {"", "*", true},
      {"", "", false},
      {"", "?", false},
      {"abc", "", false},
      {"abc", "a*c", true},
      {"abcd", "a*c", false},
      {"ab", "ab*", true},
      {"ab", "ab**", false},
      {"abc", "*", true},
      {"abc", "a?c", true},
      {"ab", "a?c", false},
      {"abc", "ABC", false},
      {"a?c", "*?c", true},   // after '*' the '?' is a literal
      {"abc", "*?c", false},
      {"level1.tdf", "level?.*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.name, c.pattern), c.match) << "'" << c.name << "' vs '" << c.pattern << "'";
  }
}

TEST(Strings, FormatStringHandlesShortAndLongTexts) {
  EXPECT_EQ(FormatString("Ginger%03d", 7), "Ginger007");
  EXPECT_EQ(FormatString("reggie_q_ms_%02i %s %.2f", 4, "x", 1.5), "reggie_q_ms_04 x 1.50");
  EXPECT_EQ(FormatString("%s", ""), "");

  // Lengths around the stack buffer and far beyond it.
  for (size_t length : {1023u, 1024u, 1025u, 5000u}) {
    std::string expected(length, 'x');
    // A different last character exposes a result that lost its end or was cut one short.
    expected.back() = 'y';
    std::string result = FormatString("%s", expected.c_str());
    EXPECT_EQ(result.size(), length);
    EXPECT_EQ(result, expected);
  }
  // One bracket, a field of 4998 and another bracket make 5000 characters. The last five, from
  // position 4995, are three spaces, the digit and the bracket.
  std::string padded = FormatString("[%4998d]", 5);
  ASSERT_EQ(padded.size(), 5000u);
  EXPECT_EQ(padded.substr(4995), "   5]");
}

TEST(Strings, WideConversionRoundTrips) {
  const char* texts[] = {
      "",
      "plain ascii",
      "\xC3\xA9t\xC3\xA9 \xC3\x9F",            // é t é ß
      "\xE2\x82\xAC 100",                     // €
      "\xF0\x9F\x8E\xBA sax",                 // U+1F3BA, a surrogate pair in UTF-16
      "\xEF\xBF\xBF\xF4\x8F\xBF\xBF",         // U+FFFF and U+10FFFF
  };
  for (const char* text : texts) {
    EXPECT_EQ(ToNarrow(ToWide(text)), text) << text;
  }
  EXPECT_EQ(ToWide("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xBA"), u"\u00e9\u20ac\U0001F3BA");
  EXPECT_EQ(ToNarrow(u"\u00e9\u20ac\U0001F3BA"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xBA");

  std::string longText;
  // Each round adds 3 bytes but only 2 units, hence 1200 units from 1800 bytes.
  for (int i = 0; i < 600; ++i) longText += "\xC3\xA9z";
  EXPECT_EQ(ToWide(longText).size(), 1200u);
  EXPECT_EQ(ToNarrow(ToWide(longText)), longText);

  // Appending leaves what was there and adds what ToWide gives.
  std::u16string kept = u"kept ";
  AppendWide(kept, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xBA \x80");
  EXPECT_EQ(kept, u"kept \u00e9\u20ac\U0001F3BA \uFFFD");
}

TEST(Strings, MalformedTextBecomesReplacementCharacters) {
  struct Case {
    // Strings rather than pointers, so that the case with a zero in the middle keeps its full
    // length of 3.
    std::string narrow;
    std::u16string wide;
  };
  // A valid start that is cut short gives one mark for all its bytes, so E2 82 yields one. Where a
  // byte can never continue the sequence, each byte gets its own: 80 may not follow E0, so E0 80
  // AF yields three.
  const Case cases[] = {
      {"a\x80z", u"a\uFFFDz"},                    // stray continuation byte
      {"a\xC3", u"a\uFFFD"},                      // truncated at the end
      {"\xE2\x82z", u"\uFFFDz"},                  // truncated prefix counts once
      {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},    // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToWide(c.narrow), c.wide) << c.narrow;
  }
  // Unpaired surrogates, high and low, anywhere.
  EXPECT_EQ(ToNarrow(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00), char16_t(0xD83C)}),
            "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Strings, FormatWideStringTakesNarrowAndWideArguments) {
  const char16_t* wideName = u"Caf\u00e9";
  std::u16string wideString = u"\u20ac5";
  std::string narrowString = "narrow";
  EXPECT_EQ(FormatWideString("%02i:%02i%s", 12, 5, " AM"), u"12:05 AM");
  EXPECT_EQ(FormatWideString("%02i/%02i/%04i", 4, 21, 2017), u"04/21/2017");
  EXPECT_EQ(FormatWideString("[%s|%s|%s|%s]", wideName, wideString, narrowString, u"lit"),
            u"[Caf\u00e9|\u20ac5|narrow|lit]");
  // 2.25 is exact in binary and lies midway between 2.2 and 2.3; the tie goes to the even digit,
  // giving 2.2.
  EXPECT_EQ(FormatWideString("%s=%.1f", std::u16string_view(u"\U0001F3BA"), 2.25f), u"\U0001F3BA=2.2");
  EXPECT_EQ(FormatWideString("no arguments"), u"no arguments");
  // The cast gives the null pointer its wide type, so the wide-text path is the one tested.
  EXPECT_EQ(FormatWideString("%s", static_cast<const char16_t*>(nullptr)), u"(null)");

  std::u16string longWide(3000, u'\u00e9');  // 6000 UTF-8 bytes on the way
  EXPECT_EQ(FormatWideString("<%s>", longWide), u"<" + longWide + u">");
}

TEST(Strings, SanitizeFileName) {
  struct Case {
    std::u16string name;
    std::u16string expected;
  };
  // Each unwanted character becomes one underscore with no merging, so the colon and space in "My
  // Save: 1/2" give two. Dots are kept inside a name, but a name made only of dots has each one
  // replaced, and an empty name becomes a single underscore, so the result is never empty, "." or
  // "..".
  const Case cases[] = {
      {u"My Save: 1/2", u"My_Save__1_2"},
      {u"#<$+%>!`&*|{?\"=}/\\:@', ", std::u16string(23, u'_')},
      {u"Bayou 04/21/2017 11:59:07 PM gmt", u"Bayou_04_21_2017_11_59_07_PM_gmt"},
      {u"caf\u00e9-save_1.x", u"caf\u00e9-save_1.x"},
      {u"", u"_"},
      {u".", u"_"},
      {u"..", u"__"},
      {u"...", u"___"},
      {u"../up", u".._up"},  // the slash goes, so it stays inside the folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SanitizeFileName(c.name), c.expected) << ToNarrow(c.name);
  }
}

}  // namespace
