// Localized strings from synthetic key tables and string blobs, with the pad or the
// keyboard and mouse as the active device.
#include "core/LocalizedStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LocalizedStringsTestSupport.h"
#include "foundation/FileHandler.h"
#include "foundation/FileSystem.h"
#include "foundation/StringBlob.h"
#include "platform/FileTestFolder.h"
#include "platform/ScopedEnv.h"

namespace {

const char kTable[] = R"(
[strings]
{
  hint = 1;
  hint_keys = 2;
  jump = 3;
  pausehint = 4;
  unknown = 5;
  unclosed = 6;
  A = 10;
  START = 11;
  key_esc = 20;
  key_return = 21;
  key_space = 22;
  key_space_keys = 23;
  key_control = 24;
  key_up = 25;
  noblobtext = 900;
  tooBig = 65536;
  negative = -5;
  wrapsTo1 = 4294967297;
  notANumber = hello;
}
)";

const BlobTexts kTexts = {
    {1, u"Pad hint"},
    {2, u"Keyboard hint"},
    {3, u"Press [A] to jump"},
    {4, u"[start] pauses, [B] too"},
    {5, u"a[ZZ]b"},
    {6, u"x[y"},
    {10, u"\u0100"},
    {11, u"\u0101"},
    {20, u"Esc"},
    {21, u"Return"},
    {22, u"Space"},
    {23, u"Space bar"},
    {24, u"Ctrl"},
    {25, u"Up"},
};

StringBlob* LoadBlob(const BlobTexts& texts) {
  const std::vector<std::uint8_t> image = BuildStringBlobImage(texts);
  StringBlob* blob = StringBlob::LoadFromMemory(image.data(), image.size());
  EXPECT_NE(blob, nullptr);
  return blob;
}

std::u16string Text(const char16_t* text) { return text == nullptr ? u"<null>" : std::u16string(text); }

class LocalizedStringsTest : public EngineDeviceTest {
 protected:
  void SetUp() override {
    EngineDeviceTest::SetUp();
    strings_.SetGameBlob(LoadBlob(kTexts));
  }

  LocalizedStrings strings_{kTable};
};

TEST_F(LocalizedStringsTest, KeysVariantOnlyWhileTheKeyboardIsActive) {
  EXPECT_EQ(Text(strings_.GetString("hint", false)), u"Pad hint");
  UseKeyboard();
  EXPECT_EQ(Text(strings_.GetString("hint", false)), u"Keyboard hint");
  EXPECT_EQ(Text(strings_.GetString("hint", true)), u"Keyboard hint");
  UsePad();
  EXPECT_EQ(Text(strings_.GetString("hint", false)), u"Pad hint");
}

struct VariantCase {
  const char* key;
  bool keyboard;
  bool forMenu;
  std::u16string expected;
};

TEST_F(LocalizedStringsTest, PlaceholdersFollowTheDeviceAndTheMenuFlag) {
  const VariantCase cases[] = {
      // [A]: the pad glyph, the space bar's name, the return key's name in menus.
      {"jump", false, false, u"Press \u0100 to jump"},
      {"jump", false, true, u"Press \u0100 to jump"},
      {"jump", true, false, u"Press Space to jump"},
      {"jump", true, true, u"Press Return to jump"},
      // [start] counts as [START]; both it and [B] name the right mouse button, or escape in menus.
      {"pausehint", false, false, u"\u0101 pauses,  too"},
      {"pausehint", true, false, u"\u010C pauses, \u010C too"},
      {"pausehint", true, true, u"Esc pauses, Esc too"},
      // A name outside the table: one space for keyboard players, its (missing) text on a pad.
      {"unknown", true, false, u"a b"},
      {"unknown", true, true, u"a b"},
      {"unknown", false, false, u"ab"},
      // A '[' without its ']' is dropped, the rest kept.
      {"unclosed", true, false, u"xy"},
      {"unclosed", false, false, u"xy"},
  };
  for (const VariantCase& c : cases) {
    c.keyboard ? UseKeyboard() : UsePad();
    EXPECT_EQ(Text(strings_.GetString(c.key, c.forMenu)), c.expected)
        << c.key << (c.keyboard ? " keyboard" : " pad") << (c.forMenu ? " menu" : "");
  }
}

TEST_F(LocalizedStringsTest, APlaceholderNamesTheKeyBoundWhenItsTextIsFirstResolved) {
  GetGameOptions().keyJump = 81;
  UseKeyboard();
  EXPECT_EQ(Text(strings_.GetString("jump", false)), u"Press Q to jump");
  GetGameOptions().keyJump = 32;
  EXPECT_EQ(Text(strings_.GetString("jump", false)), u"Press Q to jump");  // cached
}

TEST_F(LocalizedStringsTest, MissingKeysAndRefusedIdsGiveEmptyTextNeverNull) {
  for (const char* key : {"nothing", "noblobtext", "tooBig", "negative", "wrapsTo1", ""}) {
    const char16_t* text = strings_.GetString(key, false);
    ASSERT_NE(text, nullptr) << key;
    EXPECT_EQ(Text(text), u"") << key;
  }
  EXPECT_EQ(strings_.FindStringId("wrapsTo1"), -1);
  EXPECT_EQ(strings_.FindStringId("tooBig"), -1);
  EXPECT_EQ(strings_.FindStringId("key_space"), 22);
  for (long long id : {-1LL, 65536LL, 4294967297LL}) EXPECT_EQ(Text(strings_.SubstituteGlyphs(id, false)), u"") << id;
  EXPECT_EQ(Text(strings_.SubstituteGlyphs(1, false)), u"Pad hint");
}

TEST_F(LocalizedStringsTest, KeysWithoutTextAreCountedWhenAskedForNotWhenProbed) {
  // The key names are looked up too, and this table has few of them.
  strings_.BuildKeyNames();
  EXPECT_EQ(strings_.GetMisses().count("key_tab"), 1u);
  strings_.ClearMisses();
  // Missing from the table, and in the table with nothing in the blob: both misses.
  for (const char* key : {"nothing", "noblobtext", "nothing"}) strings_.GetString(key, false);
  strings_.GetString("hint", false);
  // The keyboard's probe for "hint_keys" and "jump_keys" is no miss; "jump" is found.
  UseKeyboard();
  strings_.GetString("hint", false);
  strings_.GetString("jump", false);
  // Probes that may find nothing: an optional text and an id look-up.
  EXPECT_EQ(Text(strings_.GetOptionalString("vjump01", false)), u"");
  EXPECT_EQ(Text(strings_.GetOptionalString("hint", false)), u"Keyboard hint");
  EXPECT_EQ(strings_.FindStringId("absent"), -1);
  EXPECT_EQ(strings_.GetMisses(), (LocalizedStrings::MissCounts{{"noblobtext", 1u}, {"nothing", 2u}}));
  strings_.ClearMisses();
  EXPECT_TRUE(strings_.GetMisses().empty());

  // Without a blob only the table is known: a key it holds is no miss.
  LocalizedStrings tableOnly{kTable};
  tableOnly.GetString("noblobtext", false);
  tableOnly.GetString("nothing", false);
  EXPECT_EQ(tableOnly.GetMisses(), (LocalizedStrings::MissCounts{{"nothing", 1u}}));
}

TEST_F(LocalizedStringsTest, KeyNames) {
  UseKeyboard();
  const std::pair<int, std::u16string> cases[] = {
      {27, u"Esc"},  {65, u"A"},      {90, u"Z"},   {48, u"0"},    {57, u"9"},        {112, u"F1"},
      {122, u"F11"}, {123, u" "},     {189, u"-"},  {220, u"\\"},  {188, u","},       {17, u"Ctrl"},
      {13, u"Return"}, {32, u"Space bar"}, {9, u""}, {192, u"~"}, {38, u"Up"},       {111, u"Num/"},
      {107, u"Num+"}, {253, u"\u010A"}, {254, u"\u010B"}, {255, u"\u010C"}, {0, u" "}, {300, u" "},
      {-1, u" "},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(Text(strings_.GetKeyName(code)), name) << code;
}

TEST_F(LocalizedStringsTest, ReturnedTextStaysValidWhenKeyNamesAreRebuilt) {
  UsePad();
  const char16_t* space = strings_.GetKeyName(32);
  const char16_t* hint = strings_.GetString("hint", false);
  ASSERT_EQ(Text(space), u"Space");
  UseKeyboard();
  strings_.BuildKeyNames();  // the keyboard wording renames the space bar
  EXPECT_EQ(Text(strings_.GetKeyName(32)), u"Space bar");
  for (int id = 100; id < 400; ++id) strings_.SubstituteGlyphs(id, false);
  EXPECT_EQ(Text(space), u"Space");
  UsePad();
  EXPECT_EQ(strings_.GetString("hint", false), hint);
  EXPECT_EQ(Text(hint), u"Pad hint");
}

// Texts whose placeholders name themselves, each other, a long chain of others, or key
// names whose own texts hold placeholders: every one resolves once and ends.
TEST_F(LocalizedStringsTest, SelfReferencingTextsEnd) {
  std::string table = "[strings]\n{\n  SELF = 1;\n  PING = 2;\n  PONG = 3;\n  key_esc = 4;\n  key_space = 5;\n";
  BlobTexts texts = {{1, u"me[self]"}, {2, u"ping[PONG]"}, {3, u"pong[PING]"}, {4, u"Esc[B]"}, {5, u"Space[A][start]"}};
  const int kChain = 30000;  // deep enough to exhaust the stack without the limit
  for (int i = 0; i < kChain; ++i) {
    table += "  C" + std::to_string(i) + " = " + std::to_string(100 + i) + ";\n";
    const std::string next = "[C" + std::to_string(i + 1) + "]";
    texts.emplace_back(static_cast<std::uint16_t>(100 + i), u"c" + std::u16string(next.begin(), next.end()));
  }
  table += "}\n";
  LocalizedStrings strings(table);
  strings.SetGameBlob(LoadBlob(texts));

  UseKeyboard();
  // The key-name table is still empty: resolving [A] builds it, which reads the texts of
  // escape and space, which hold placeholders themselves. The space bar's own text is
  // still being resolved then, so the space bar is named by its empty entry.
  EXPECT_EQ(Text(strings.GetString("key_space", false)), u"Space\u010C");
  EXPECT_EQ(Text(strings.GetKeyName(27)), u"Esc ");
  EXPECT_EQ(Text(strings.GetString("SELF", false)), u"me ");
  UsePad();
  EXPECT_EQ(Text(strings.GetString("SELF", false)), u"me");
  EXPECT_EQ(Text(strings.GetString("PING", false)), u"pingpong");
  EXPECT_EQ(Text(strings.GetString("PONG", false)), u"pong");
  // A chain deeper than the limit is cut there; its far end resolves later on its own.
  std::u16string cut = u"c";
  for (int i = 1; i < LocalizedStrings::kMaxResolveDepth; ++i) cut += u"c";
  EXPECT_EQ(Text(strings.GetString("C0", false)), cut);
  EXPECT_EQ(Text(strings.GetString("C29999", false)), u"c");
}

TEST_F(LocalizedStringsTest, LoadsTheTableAndTheBlobsOfTheLanguageFromTheDataRoot) {
  FileTestFolder data;
  const std::string previousRoot = GetFileSystem().GetDataRoot();
  GetFileSystem().SetDataRoot(data.Path() + "/");
  const auto writeBlob = [&data](const std::string& path, const BlobTexts& texts) {
    const std::vector<std::uint8_t> image = BuildStringBlobImage(texts);
    data.Write(path, std::string(image.begin(), image.end()));
  };
  data.Write("taddostrings.tdf", "[Strings]\n{\n  hello = 7;\n  sys = 8;\n}\n");
  writeBlob("Strings/en/TaddoStrings.blob", {{7, u"Hello"}, {13, u"Esc"}});
  writeBlob("Strings/en/SystemStrings.blob", {{8, u"System"}});
  writeBlob("Strings/FR/taddostrings.blob", {{7, u"Bonjour"}});

  struct Case {
    const char* locale;
    std::u16string hello;
    bool systemBlob;
  };
  for (const Case& c : {Case{"de_DE.UTF-8", u"Hello", false}, Case{"fr_FR.UTF-8", u"Bonjour", false},
                        Case{"C", u"Hello", true}}) {
    ScopedEnv locale("LC_ALL", c.locale);
    LocalizedStrings strings;
    strings.LoadSystemStrings();
    strings.LoadGameStrings();
    EXPECT_EQ(Text(strings.GetString("hello", false)), c.hello) << c.locale;
    EXPECT_EQ(strings.GetSystemBlob() != nullptr, c.systemBlob) << c.locale;  // no fallback
  }

  GetFileSystem().SetDataRoot(previousRoot);
}

TEST_F(LocalizedStringsTest, WithoutTheTableEveryKeyIsMissing) {
  FileTestFolder data;
  const std::string previousRoot = GetFileSystem().GetDataRoot();
  GetFileSystem().SetDataRoot(data.Path() + "/");
  {
    LocalizedStrings strings;
    strings.SetGameBlob(LoadBlob(kTexts));
    UseKeyboard();
    EXPECT_EQ(Text(strings.GetString("hint", false)), u"");
    EXPECT_EQ(Text(strings.GetString("jump", true)), u"");
    EXPECT_EQ(Text(strings.GetKeyName(65)), u"A");
    EXPECT_EQ(Text(strings.SubstituteGlyphs(3, false)), u"Press  to jump");  // no key_space
  }
  // A table without the section "strings" is no different.
  data.Write("TaddoStrings.tdf", "[other]\n{\n  hint = 1;\n}\n");
  LocalizedStrings strings;
  strings.SetGameBlob(LoadBlob(kTexts));
  EXPECT_EQ(Text(strings.GetString("hint", false)), u"");
  GetFileSystem().SetDataRoot(previousRoot);
}

TEST(StringLoadFailures, TheInstalledCallbackCountsEachFailedRead) {
  const int before = GetStringLoadFailureCount();
  SetFileReadErrorCallback(&CountStringLoadFailure);
  ReportFileReadError("game:\\strings\\de\\taddostrings.blob");
  ReportFileReadError("");
  SetFileReadErrorCallback(nullptr);
  ReportFileReadError("not counted");
  EXPECT_EQ(GetStringLoadFailureCount(), before + 2);
}

}  // namespace
