// String tables built into "LSBL" blobs and read back by the string-blob reader, with the
// ids of the key table.

#include <gtest/gtest.h>

#include <string>

#include "DescriptionBuildSupport.h"
#include "foundation/StringBlob.h"
#include "platform/FileTestFolder.h"
#include "tools/stringbuild/StringBlobBuilder.h"

namespace {

class StringBlobBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ids are picked for the cases below: TITLE and SAME share 7, UNUSED has an id that gets
    // no text, and BIG exceeds the 16-bit maximum of 65535.
    folder_.Write("TaddoStrings.tdf",
                  "[strings]\n{\n\tkey_esc = 4;\n\tHINT_JUMP = 20;\n\tTITLE = 7;\n\tSAME = 7;\n\tUNUSED = 9;\n\tBIG = 70000;\n}\n");
  }
  DescriptionBuild Build(const std::string& text) {
    return BuildDescriptionText(&BuildStringBlob, "Table = TaddoStrings.tdf;\n" + text, folder_.Path());
  }

  FileTestFolder folder_;
};

TEST_F(StringBlobBuilderTest, TextsReadBackUnderTheirTableIds) {
  // The lower-case "title" must find the key TITLE. In the built text, "\\n" is a backslash and an
  // n, which the builder turns into a line break.
  const DescriptionBuild built = Build(
      "[strings]\n{\n"
      "  HINT_JUMP = Press [A] to jump.\\nHold it to go higher.;\n"
      "  key_esc = Échap \\u010A;\n"
      "  title = \\1.5Zumbo 🎺;\n"
      "}\n");
  ASSERT_TRUE(built.built) << built.error.line << ": " << built.error.message;
  StringBlob* blob = StringBlob::LoadFromMemory(built.bytes.data(), built.bytes.size());
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(StringBlob::GetCount(blob), 3);
  // In id order, whatever the order written.
  EXPECT_EQ(StringBlob::GetIdByIndex(blob, 0), 4);
  EXPECT_EQ(StringBlob::GetIdByIndex(blob, 1), 7);
  EXPECT_EQ(StringBlob::GetIdByIndex(blob, 2), 20);
  EXPECT_EQ(StringBlob::GetString(blob, 20), u"Press [A] to jump.\nHold it to go higher.");
  EXPECT_EQ(StringBlob::GetString(blob, 4), u"\u00C9chap \u010A");
  // Other backslashes stay for the fonts; text beyond 16 bits becomes a surrogate pair.
  EXPECT_EQ(StringBlob::GetString(blob, 7), u"\\1.5Zumbo \U0001F3BA");
  // Id 9 is in the key table but was given no text, and it reads as empty.
  EXPECT_TRUE(StringBlob::GetString(blob, 9).empty());
  StringBlob::Free(blob);
}

TEST_F(StringBlobBuilderTest, BadTablesNameTheirLine) {
  const std::vector<BadDescription> cases = {
      {"[strings]\n{\n  key_esc = Esc;\n  MISSING = No;\n}\n", 5},
      {"[strings]\n{\n  TITLE = One;\n  SAME = Two;\n}\n", 5},
      {"[strings]\n{\n  BIG = Too far;\n}\n", 4},
      {"\n[other] { }\n", 0},
  };
  ExpectBadDescriptionsFail([this](const std::string& text) { return Build(text); }, cases);
  // These two bypass Build, so line numbers count from the text as written here.
  EXPECT_FAILS_AT_LINE(BuildDescriptionText(&BuildStringBlob, "Table = nowhere.tdf;\n[strings] { }\n", folder_.Path()), 1);
  EXPECT_FAILS_AT_LINE(BuildDescriptionText(&BuildStringBlob, "[strings] { }\n", folder_.Path()), 0);
}

TEST_F(StringBlobBuilderTest, TwoBuildsGiveTheSameBytes) {
  // The keys stand in the id order 7, 4, 20, so the builder has sorting to do in both runs.
  const std::string text = "[strings] { TITLE = Zumbo; key_esc = Esc; HINT_JUMP = Jump; }";
  ExpectSameBytesTwice([this](const std::string& t) { return Build(t); }, text);
}

}  // namespace
