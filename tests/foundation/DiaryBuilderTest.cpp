// The initial save archive built from its description and read back by the save archive.

#include <gtest/gtest.h>

#include <string>

#include "DescriptionBuildSupport.h"
#include "foundation/SaveArchive.h"
#include "foundation/TextData.h"
#include "tools/savebuild/DiaryBuilder.h"

namespace {

TEST(DiaryBuilder, EntriesReadBackAsTheirSections) {
  // Three shapes of entry go in: a section with nothing in it, nested sections holding values, and
  // a bare value at the top of an entry. The leading comment line must not become an entry or stop
  // the build.
  const DescriptionBuild built = BuildDescriptionText(&BuildDiary,
                                                      "// the starting state\n"
                                                      "[saveData.tdf]\n{\n  [Levels] { }\n}\n"
                                                      "[frenchQuarter_courtyard.tdf]\n{\n"
                                                      "  [Objects] { [crate01] { type = crate; pos = 1 2 3; } }\n"
                                                      "  [Regions] { }\n  [Locators] { }\n}\n"
                                                      "[notes.tdf]\n{\n  Count = 2;\n}\n");
  ASSERT_TRUE(built.built) << built.error.line << ": " << built.error.message;
  SaveArchive archive;
  ASSERT_TRUE(archive.LoadFromMemory(built.bytes.data(), built.bytes.size()));

  TextData saveData;
  ASSERT_TRUE(archive.ReadTextData("saveData.tdf", saveData));
  EXPECT_NE(saveData.FindSection("Levels", true), nullptr);

  TextData zone;
  // The description spells this entry with a capital Q, so reading it in lower case shows that the
  // case of an entry's name does not matter here.
  ASSERT_TRUE(archive.ReadTextData("frenchquarter_courtyard.tdf", zone));
  for (const char* section : {"Objects", "Regions", "Locators"}) EXPECT_NE(zone.FindSection(section, true), nullptr) << section;
  EXPECT_EQ(zone.GetString("Objects/crate01/type", ""), "crate");
  // The value runs up to the semicolon, so its inner spaces survive as one string.
  EXPECT_EQ(zone.GetString("Objects/crate01/pos", ""), "1 2 3");

  TextData notes;
  ASSERT_TRUE(archive.ReadTextData("notes.tdf", notes));
  EXPECT_EQ(notes.GetInt("Count", 0), 2);
}

TEST(DiaryBuilder, BadDescriptionsNameTheirLine) {
  const std::string longName(48, 'x');
  const std::vector<BadDescription> cases = {
      {"[a.tdf] { }\nVersion = 1;\n", 2},
      {"[a.tdf] { }\n[b.tdf] { }\n[A.TDF]\n{\n}\n", 3},
      {"[a.tdf] { }\n[" + longName + "] { }\n", 2},
  };
  ExpectBadDescriptionsFail(&BuildDiary, cases);
}

TEST(DiaryBuilder, TwoBuildsGiveTheSameBytes) {
  // The names are given out of alphabetical order, and the two builds must still agree byte for
  // byte.
  const std::string text = "[z.tdf] { [Objects] { a = 1; } }\n[a.tdf] { b = 2; }\n";
  ExpectSameBytesTwice(&BuildDiary, text);
}

}  // namespace
