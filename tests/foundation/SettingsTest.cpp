/*
 * Binds a table of setting rows to plain variables, then checks those variables and the text
 * written from them. Bound holds the variables, the rows that point at them and the Settings
 * object, so a test builds one and watches its members change. Binding writes the defaults,
 * loading writes each row's text value or its default again, and Format and SaveFile turn the
 * current members back into text. The file tests work in a folder of their own, and the last one
 * also swaps the clock of the shared FileSystem for a while.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/FileSystem.h"
#include "foundation/Settings.h"
#include "foundation/TextData.h"
#include "foundation/TorvaSettings.h"

namespace {

// One variable of every row type, bound through one table.
struct Bound {
  // No row has a default of -1 or "unset", so a member that still holds its start value was not
  // written by BindTable.
  float gravity = -1;
  int32_t flagBit = -1;
  int32_t hexCount = -1;
  std::string title = "unset";
  float colour[3] = {-1, -1, -1};
  float offset[3] = {-1, -1, -1};
  float plane[4] = {-1, -1, -1, -1};
  float quad[4] = {-1, -1, -1, -1};
  float pair[2] = {-1, -1};
  float scale = -1;
  float untouched = -1;

  // Columns are name, type number, minimum, maximum, default text, address of the variable, and
  // whether GetFlagged lists the row. As the members show, 0 and 8 are one float, 1 a string, 2
  // two floats, 3 and 5 three floats, 4 and 6 four floats, 7 an int, and 9 is a type Settings does
  // not know. The addresses belong to this very object, so a copied table would still write to the
  // original's members.
  SettingDefinition table[11] = {
      {"SYSTEM_GRAVITY", 0, 3.0f, 10.0f, "", &gravity, false},
      {"FLAG_BIT", 7, 0.0f, 1.0f, "", &flagBit, true},
      {"HEX_COUNT", 7, 0.0f, 100.0f, "0x10", &hexCount, false},
      {"TITLE", 1, 0.0f, 0.0f, "Bayou Nights", &title, true},
      {"FOG_COLOR", 5, 0.0f, 1.0f, ".5, .5, .5", colour, false},
      {"OFFSET", 3, 0.0f, 0.0f, "4,5,6", offset, false},
      {"PLANE", 6, 0.0f, 0.0f, "1,2,3,4", plane, false},
      {"QUAD", 4, 0.0f, 0.0f, "0.25,0.5", quad, false},
      {"PAIR", 2, 0.0f, 0.0f, "7,8", pair, false},
      {"SCALE", 8, 0.0f, 4.0f, "2.5", &scale, true},
      {"UNKNOWN", 9, 0.0f, 1.0f, "5", &untouched, true},
  };
  Settings settings;

  // Members are initialised in declaration order, so the start values and the table are in place
  // before the body binds them. The row count is passed by hand and must follow the array size.
  Bound() { settings.BindTable(table, 11); }
};

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TORVA_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and the process id keep tests and parallel runs out of each other's folders.
    folder_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
              ("settings_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left; removing a folder that does
    // not exist is no error.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

// Binding alone must fill the variables, with no load. The range matters only where the default
// text is empty: HEX_COUNT has the range 0..100 but gets 16 from "0x10", not the midpoint 50.
TEST(Settings, BindTableSetsDefaults) {
  Bound b;
  EXPECT_FLOAT_EQ(b.gravity, 6.5f);  // empty default: midpoint of 3..10
  EXPECT_EQ(b.flagBit, 0);           // midpoint 0.5 truncated
  EXPECT_EQ(b.hexCount, 16);         // "%i" knows "0x"
  EXPECT_EQ(b.title, "Bayou Nights");
  EXPECT_FLOAT_EQ(b.colour[0], 0.5f);
  EXPECT_FLOAT_EQ(b.colour[1], 0.5f);
  EXPECT_FLOAT_EQ(b.colour[2], 0.5f);
  EXPECT_FLOAT_EQ(b.offset[2], 6.0f);
  EXPECT_FLOAT_EQ(b.plane[3], 4.0f);
  EXPECT_FLOAT_EQ(b.quad[1], 0.5f);
  EXPECT_FLOAT_EQ(b.quad[2], -1.0f);  // not in the default text: kept
  EXPECT_FLOAT_EQ(b.pair[1], 8.0f);
  EXPECT_FLOAT_EQ(b.scale, 2.5f);
  EXPECT_FLOAT_EQ(b.untouched, -1.0f);  // unknown type skipped

  // An ASSERT, because the lines below index the list and would read past its end if it were
  // shorter. Four rows carry the flag, and the list keeps the table's order for the three that
  // remain.
  ASSERT_EQ(b.settings.GetFlagged().size(), 3u);  // the unknown row is not flagged either
  EXPECT_STREQ(b.settings.GetFlagged()[0].name, "FLAG_BIT");
  EXPECT_STREQ(b.settings.GetFlagged()[1].name, "TITLE");
  EXPECT_STREQ(b.settings.GetFlagged()[2].name, "SCALE");
}

TEST(Settings, FormatWritesOneLinePerRow) {
  Bound b;
  std::string out;
  // Lines come in table order with six decimals per float. QUAD shows all four components,
  // including the two its default never set, while the row of unknown type leaves no line at all.
  b.settings.Format(out);
  EXPECT_EQ(out,
            "SYSTEM_GRAVITY = 6.500000;\n"
            "FLAG_BIT = 0;\n"
            "HEX_COUNT = 16;\n"
            "TITLE = Bayou Nights;\n"
            "FOG_COLOR = 0.500000,0.500000,0.500000;\n"
            "OFFSET = 4.000000,5.000000,6.000000;\n"
            "PLANE = 1.000000,2.000000,3.000000,4.000000;\n"
            "QUAD = 0.250000,0.500000,-1.000000,-1.000000;\n"
            "PAIR = 7.000000,8.000000;\n"
            "SCALE = 2.500000;\n");
}

TEST(Settings, LoadFromTextDataByNameIgnoringCase) {
  Bound b;
  auto data = TextData::CreateFromText(
      "system_gravity = 8; flag_bit = 5; hex_count = 0x1F; title = Swamp;"
      "offset = 1,2; plane = 9, 8, 7, 6; scale = 100; unknown = 3;",
      "file");
  b.settings.LoadFromTextData(*data);
  EXPECT_FLOAT_EQ(b.gravity, 8.0f);
  // Only the keys in the text are matched regardless of case; FindEntry wants the exact row name
  // and gives null otherwise.
  EXPECT_EQ(b.settings.FindEntry("system_gravity"), nullptr);
  ASSERT_NE(b.settings.FindEntry("SYSTEM_GRAVITY"), nullptr);
  EXPECT_EQ(b.settings.FindEntry("SYSTEM_GRAVITY")->value, &b.gravity);
  EXPECT_EQ(b.flagBit, 5);  // no clamping to 0..1
  EXPECT_EQ(b.hexCount, 31);
  EXPECT_EQ(b.title, "Swamp");
  EXPECT_FLOAT_EQ(b.offset[0], 1.0f);
  EXPECT_FLOAT_EQ(b.offset[1], 2.0f);
  EXPECT_FLOAT_EQ(b.offset[2], 6.0f);  // '1,2' leaves the third component
  EXPECT_FLOAT_EQ(b.plane[3], 6.0f);
  // The row's maximum is 4, so this too shows that a loaded value is not limited to its range.
  EXPECT_FLOAT_EQ(b.scale, 100.0f);
  EXPECT_FLOAT_EQ(b.untouched, -1.0f);
}

TEST(Settings, MissingKeysGoBackToTheirDefaults) {
  Bound b;
  // The members are moved off their defaults first, so that the load has something to undo. A load
  // is no overlay on the current values: a row whose key is absent is set again, and gravity goes
  // from 1 back to 6.5.
  b.gravity = 1;
  b.hexCount = 1;
  b.title = "changed";
  b.colour[0] = 0.9f;
  b.settings.LoadFromTextData(*TextData::CreateFromText("", "file"));
  EXPECT_FLOAT_EQ(b.gravity, 6.5f);
  EXPECT_EQ(b.hexCount, 16);
  EXPECT_EQ(b.title, "Bayou Nights");
  EXPECT_FLOAT_EQ(b.colour[0], 0.5f);
}

// Each component is judged by itself: "nan, 0.25, inf" keeps 0.25 and takes 0.5 for the other two.
// 1e39 is a valid number but lies beyond the float range of about 3.4e38, so it counts as infinite
// too.
TEST(Settings, AColourComponentThatIsNoNumberTakesTheDefaults) {
  const struct {
    const char* text;
    float expected[3];
  } cases[] = {
      {"FOG_COLOR = nan, 0.25, inf;", {0.5f, 0.25f, 0.5f}},
      {"FOG_COLOR = 1e39, -1e39, 0.75;", {0.5f, 0.5f, 0.75f}},
      {"FOG_COLOR = 0.1, 0.2, 0.3;", {0.1f, 0.2f, 0.3f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh object per case, so no component can carry over from the case before.
    Bound b;
    b.settings.LoadFromTextData(*TextData::CreateFromText(c.text, "file"));
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b.colour[i], c.expected[i]) << i;
  }
}

TEST(Settings, GettersByExactName) {
  Bound b;
  // The second argument is returned when the lookup gives no number. No row holds -7, so that
  // result can only be the fallback.
  EXPECT_EQ(b.settings.GetInt("HEX_COUNT", -7), 16);
  EXPECT_EQ(b.settings.GetInt("hex_count", -7), -7);
  EXPECT_FLOAT_EQ(b.settings.GetFloat("SCALE", -7), 2.5f);
  EXPECT_FLOAT_EQ(b.settings.GetFloat("NOPE", -7), -7.0f);
  // Across types the value is converted, never reinterpreted.
  EXPECT_EQ(b.settings.GetInt("SCALE", -7), 2);
  // The int 16 must come back as 16.0; its bits read as a float would be a tiny number close to
  // zero.
  EXPECT_FLOAT_EQ(b.settings.GetFloat("HEX_COUNT", -7), 16.0f);
  // The name exists here, but a string row has no number to give, so the fallback is returned just
  // as for a missing name.
  EXPECT_FLOAT_EQ(b.settings.GetFloat("TITLE", -7), -7.0f);
  EXPECT_EQ(b.settings.GetInt("UNKNOWN", -7), -7);
}

TEST(Settings, FourFloatRowsRoundTripThroughText) {
  Bound b;
  // These values are exact both in binary and in six decimals, so the text loses nothing.
  b.plane[0] = 0.125f;
  b.plane[1] = -3.5f;
  b.plane[2] = 1000.0f;
  b.plane[3] = 0.0f;
  std::string out;
  b.settings.Format(out);
  EXPECT_NE(out.find("PLANE = 0.125000,-3.500000,1000.000000,0.000000;\n"), std::string::npos);

  // The second object starts from the defaults 1,2,3,4, so equal components can only have come
  // through the text.
  Bound other;
  other.settings.LoadFromTextData(*TextData::CreateFromText(out, "saved"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(other.plane[i], b.plane[i]);
  }
}

TEST_F(SettingsFileTest, SaveThenLoadRestoresToSixDecimals) {
  Bound b;
  const std::string path = PathOf("settings.tdf");
  EXPECT_FALSE(b.settings.SaveFile());  // no path yet

  b.settings.LoadFile(path);  // missing: defaults, path remembered
  EXPECT_EQ(b.settings.GetPath(), path);
  EXPECT_FLOAT_EQ(b.gravity, 6.5f);

  // Saved as "9.812346", which is the value expected after loading.
  b.gravity = 9.8123456f;
  b.scale = 1e-7f;  // below what six decimals keep
  // Outside the row's range 0..1, yet it must survive both saving and loading.
  b.flagBit = -3;
  b.title = "Chapter 2";
  b.colour[1] = 0.333333f;
  // Written as "-0.000000" and read as negative zero, which compares equal to 0.
  b.pair[0] = -0.0000004f;
  ASSERT_TRUE(b.settings.SaveFile());

  Bound other;
  other.settings.LoadFile(path);
  EXPECT_FLOAT_EQ(other.gravity, 9.812346f);
  EXPECT_FLOAT_EQ(other.scale, 0.0f);
  EXPECT_EQ(other.flagBit, -3);
  EXPECT_EQ(other.title, "Chapter 2");
  EXPECT_FLOAT_EQ(other.colour[1], 0.333333f);
  EXPECT_FLOAT_EQ(other.pair[0], 0.0f);
  EXPECT_EQ(other.hexCount, 16);
}

TEST(TorvaSettings, EngineRowsAndDefaults) {
  TorvaSettings& settings = GetTorvaSettings();
  // Two calls must give the same object, so its state is shared by the whole process and this test
  // only reads it.
  EXPECT_EQ(&settings, &GetTorvaSettings());
  EXPECT_FLOAT_EQ(settings.gammaCorrection, 1.0f);
  EXPECT_FLOAT_EQ(settings.spotbeamAlpha, 0.35f);
  // The lookup by row name must see the same value as the member, which shows that the row is
  // bound to it.
  EXPECT_FLOAT_EQ(settings.GetFloat("SPOTBEAM_ALPHA", 0), 0.35f);
  const SettingDefinition* gamma = settings.FindEntry("GAMMA_CORRECTION");
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(gamma->type, 0);
  EXPECT_FLOAT_EQ(gamma->minimum, 0.1f);
  EXPECT_FLOAT_EQ(gamma->maximum, 3.0f);
  EXPECT_EQ(settings.GetFlagged().size(), 2u);
  // Holds as long as nothing earlier in the process has loaded a file into the shared object.
  EXPECT_TRUE(settings.GetPath().empty());
}

}  // namespace

// The write-back replaces the file only when it does not already hold the text: saves of
// unchanged values leave the file (and its inode) alone; a changed value, a removed file and
// a file that does not parse are written.
TEST_F(SettingsFileTest, SaveReplacesTheFileOnlyWhenItsTextWouldChange) {
  const std::string path = PathOf("settings.tdf");
  // The inode tells a replaced file from one left alone or rewritten in place. 0 stands for a
  // missing file.
  const auto inode = [&] {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
  };
  Bound b;
  b.settings.LoadFile(path);  // missing: written
  ASSERT_TRUE(b.settings.SaveFile());
  const ino_t first = inode();
  ASSERT_NE(first, ino_t(0));
  ASSERT_TRUE(b.settings.SaveFile());
  EXPECT_EQ(inode(), first);

  b.gravity = 7.25f;
  ASSERT_TRUE(b.settings.SaveFile());
  const ino_t second = inode();
  EXPECT_NE(second, first);
  Bound reread;
  reread.settings.LoadFile(path);
  EXPECT_FLOAT_EQ(reread.gravity, 7.25f);
  // This object has never saved before, so leaving the file alone must come from comparing with
  // what the file holds, not from remembering an earlier save of its own.
  ASSERT_TRUE(reread.settings.SaveFile());
  EXPECT_EQ(inode(), second);

  std::filesystem::remove(path);
  ASSERT_TRUE(reread.settings.SaveFile());
  // Only existence is checked, since a file system may give a new file the number of the removed
  // one.
  EXPECT_NE(inode(), ino_t(0));

  {
    // Truncating keeps the inode, and the inner scope closes the stream so the text is on disk
    // before the load. GRAVITY is not a row name either (the row is SYSTEM_GRAVITY), so 3.0 can
    // reach no variable.
    std::ofstream garbled(path, std::ios::trunc);
    garbled << "GRAVITY = 3.0;\n{ {";
  }
  const ino_t third = inode();
  Bound fromGarbled;
  fromGarbled.settings.LoadFile(path);
  ASSERT_TRUE(fromGarbled.settings.SaveFile());
  EXPECT_NE(inode(), third);
  Bound whole;
  whole.settings.LoadFile(path);
  EXPECT_FLOAT_EQ(whole.gravity, 6.5f);

  // With the file's times old enough to be trusted, a save after a save that found
  // the file holding the values looks no further, unless the values or the file changed.
  FileSystem& fileSystem = GetFileSystem();
  // Reports a time one hour ahead, so a file written a moment ago looks an hour old.
  fileSystem.SetListingClock([] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch())
        .count();
  });
  const auto text = [&] {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_TRUE(whole.settings.SaveFile());
  const std::string saved = text();
  ASSERT_TRUE(whole.settings.SaveFile());
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the next save looks at it.
  std::ofstream(path, std::ios::trunc) << "GRAVITY = 1.0;\n";  // edited behind its back
  ASSERT_TRUE(whole.settings.SaveFile());
  EXPECT_EQ(text(), saved);
  ASSERT_TRUE(whole.settings.SaveFile());
  // The save just before found the file in step, so this checks that a changed value is still
  // written after such a save.
  whole.gravity = 2.5f;
  ASSERT_TRUE(whole.settings.SaveFile());
  Bound changed;
  changed.settings.LoadFile(path);
  EXPECT_FLOAT_EQ(changed.gravity, 2.5f);
  // GetFileSystem returns a reference, so the clock set above would outlive this test if it were
  // not cleared.
  fileSystem.SetListingClock({});
}
