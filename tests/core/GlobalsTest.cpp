/*
 * Checks the table of tuning variables in Globals and its round trip through settings.tdf. The
 * table tests read the rows of a fresh object and compare names, types, order and bound addresses
 * with fixed expectations. The file tests give each test a data folder of its own, point the file
 * system's data root at it, and then load, change and save a Globals there, comparing the bytes on
 * disk. A load has to come before a save, even with no file present, because saving a table that
 * was never loaded is refused. The data root, write fault, locale and folder permissions outlive a
 * single call, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "SourceRoot.h"
#include "core/Globals.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "platform/FileStream.h"
#include "platform/FileTestFolder.h"

// Handed to posix_spawnp so that the localedef child runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Takes the entry names of one folder without descending into it. The set makes two listings
// comparable whatever order the directory is read in. A folder that does not exist throws, so
// callers check for it first.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// ---------------------------------------------------------------------------
// The table itself.

TEST(GlobalsTable, RowsAreUniqueTypedAndBoundIntoTheObject) {
  const Globals globals;
  const SettingDefinition* rows = globals.GetRows();
  std::set<std::string> names;
  // Holds the bound addresses, so two rows sharing one variable would leave this set smaller than
  // the row count even though their names differ.
  std::set<const void*> variables;
  int floats = 0, ints = 0, colours = 0, texts = 0;
  const char* begin = reinterpret_cast<const char*>(&globals);
  for (int i = 0; i < Globals::kRowCount; ++i) {
    const SettingDefinition& row = rows[i];
    ASSERT_NE(row.name, nullptr) << "row " << i;
    names.insert(row.name);
    variables.insert(row.value);
    const char* value = static_cast<const char*>(row.value);
    // A row has to point into this very object. A pointer to a static or to another Globals would
    // make a load change the wrong variable.
    EXPECT_TRUE(value >= begin && value < begin + sizeof(Globals)) << row.name;
    // The type number decides how the value pointer may be cast, so an unknown number is a failure
    // rather than a row left uncounted.
    switch (row.type) {
      case 0: ++floats; break;
      case 1: ++texts; break;
      case 5: ++colours; break;
      case 7: ++ints; break;
      default: ADD_FAILURE() << row.name << " has type " << row.type;
    }
  }
  EXPECT_EQ(names.size(), 580u);
  EXPECT_EQ(variables.size(), 580u);
  // The four type counts add up to the row count: 509 + 59 + 9 + 3 = 580. Adding a row means
  // changing its type's count and both set sizes above.
  EXPECT_EQ(floats, 509);
  EXPECT_EQ(ints, 59);
  EXPECT_EQ(colours, 9);
  EXPECT_EQ(texts, 3);
}

TEST(GlobalsTable, SixRowsStayOffTheFlaggedList) {
  const Globals globals;
  std::set<std::string> unflagged;
  for (int i = 0; i < Globals::kRowCount; ++i) {
    if (!globals.GetRows()[i].flag) unflagged.insert(globals.GetRows()[i].name);
  }
  EXPECT_EQ(unflagged, (std::set<std::string>{"TADDO_AMBIENT_COLOR", "TADDO_POWERUP_COLOR", "TADDO_POWERUP_SIZE_MIN",
                                              "TADDO_POWERUP_SIZE_MAX", "TADDO_POWERUP_PULSE_FACTOR",
                                              "MISC_VEXMO_GLOW_COLOR"}));
  // The flagged list is the table less the six rows named above: 580 - 6 = 574.
  EXPECT_EQ(globals.GetFlagged().size(), 574u);
}

TEST(GlobalsTable, RunsInFileOrderWithTheSpringAndStaggerRowsMoved) {
  const Globals globals;
  std::vector<std::string> names;
  for (int i = 0; i < Globals::kRowCount; ++i) names.push_back(globals.GetRows()[i].name);
  // A name that is not found gives names.size(), which is 580. On the left of the checks below
  // that becomes 581, which no right side can equal, so a renamed row fails instead of matching by
  // chance.
  auto indexOf = [&names](const char* name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_EQ(names.front(), "GAMMA_CORRECTION");
  EXPECT_EQ(names.back(), "CRAB_JR_PATROL_RADIUS");
  // The six spring rows sit between the cannon and the zone rows, not with the hero's.
  EXPECT_EQ(indexOf("TADDO_SWING_FOV") + 1, indexOf("BOOMERANG_DEPART_SPEED"));
  EXPECT_EQ(indexOf("CANNON_TURN_SPEED") + 1, indexOf("TADDO_SPRING_JUMP_DIST"));
  EXPECT_EQ(indexOf("TADDO_SPRING_CAMERA_LOOKAHEAD") + 1, indexOf("ZGC_MIN_IMP_COUNT"));
  // The last zone row follows the two imp rows.
  EXPECT_EQ(indexOf("ZGC_CAM_LOOKAHEAD") + 1, indexOf("ZGCIMP_GRAB_RANGE"));
  EXPECT_EQ(indexOf("ZGCIMP_NEAR_ZOMBIE") + 1, indexOf("ZGC_IMP_CRYPT_STAGGER_DELAY"));
  EXPECT_EQ(indexOf("ZGC_IMP_CRYPT_STAGGER_DELAY") + 1, indexOf("FIREFLY_LIGHT_FREE_COLOR"));
}

// The level code reads these by formatted name: each name must find its own row.
TEST(GlobalsTable, NumberedFamiliesReadByFormattedName) {
  Globals globals;
  const struct {
    const char* format;
    std::vector<std::string> keys;
  } families[] = {
      {"EARTHWOODWATER_%s_TIME", {"BOATGATEA", "BOATGATEB", "BOATGATEC", "BOATGATED", "BOATGATEE"}},
      {"HANNAH_DEBRIS_FREQUENCY_%s_MIN", {"1", "2", "3"}},
      {"HANNAH_DEBRIS_FREQUENCY_%s_MAX", {"1", "2", "3"}},
      {"HANNAH_DEBRIS_SPEED_%s", {"1", "2", "3"}},
      {"HANNAH_WIND_STRENGTH%s", {"1", "2", "3"}},
      {"BUMPERCAR_SWITCH_TIMER%s", {"1", "2", "3"}},
  };
  // Raised before each write, so the 20 names get 101 to 120 in turn. No value repeats or equals
  // the -1 fallback, so a lookup that lands on another row cannot pass with an older number.
  float marker = 100.0f;
  for (const auto& family : families) {
    for (const std::string& key : family.keys) {
      const std::string name = FormatString(family.format, key.c_str());
      const SettingDefinition* row = globals.FindEntry(name);
      ASSERT_NE(row, nullptr) << name;
      // Has to stop the test before the write below, which treats the variable as a float.
      ASSERT_EQ(row->type, 0) << name;
      *static_cast<float*>(row->value) = ++marker;
      EXPECT_EQ(globals.GetFloat(name, -1.0f), marker) << name;
    }
  }
  // Ties the name to the member as well. The second wind strength is the 16th name visited, so
  // both sides hold 116.
  EXPECT_EQ(globals.hannahWindStrength2, globals.GetFloat("HANNAH_WIND_STRENGTH2", -1.0f));
  // No row has this name, so the caller's fallback comes back.
  EXPECT_EQ(globals.GetFloat("HANNAH_WIND_STRENGTH4", 1.0f), 1.0f);

  // The stage arrays are bound element by element.
  for (int stage = 0; stage < 3; ++stage) {
    // Names count from 1 and the array from 0, so HANNAH_WINDMILL_TIMER1 has to be bound to
    // element 0. Comparing addresses shows the binding itself, where equal defaults would hide a
    // mix-up.
    EXPECT_EQ(globals.FindEntry(FormatString("HANNAH_WINDMILL_TIMER%d", stage + 1))->value,
              &globals.hannahWindmillTimer[stage]);
  }
  for (int stage = 0; stage < 4; ++stage) {
    EXPECT_EQ(globals.FindEntry(FormatString("VEXMOBOT_VORTEX_RISE_SPEED%d", stage + 1))->value,
              &globals.vexmobotVortexRiseSpeed[stage]);
  }
}

// ---------------------------------------------------------------------------
// Loading and saving "game:\settings.tdf".

class GlobalsFileTest : public ::testing::Test {
 protected:
  // The test name and process id keep tests running at the same time out of each other's folders.
  // Process ids are reused, so whatever an earlier run left under the same name is removed first.
  void SetUp() override {
    const char* base = std::getenv("TORVA_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(base ? base : fs::temp_directory_path().string()) /
              ("globals_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    data_ = folder_ / "data";
    fs::create_directories(data_);
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data_.string() + "/");
  }

  // Also runs after a failed ASSERT or a skip has left the test early, so it cannot count on the
  // body having cleaned up. A fault of -1 means none.
  void TearDown() override {
    platform::SetFileWriteFault(-1);
    GetFileSystem().SetDataRoot(previousRoot_);
    // The read-only test may leave the folder without write permission, and its entries cannot be
    // removed until the owner has it back.
    fs::permissions(data_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }

  fs::path File() const { return data_ / "settings.tdf"; }

  // The file a fresh table writes: every row at its default.
  std::string DefaultText() {
    Globals globals;
    // Finds no file, as long as the caller has not written one yet, and so leaves the defaults. It
    // is still needed, since a table that was never loaded is not saved.
    LoadTuningVariables(globals);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(SaveTuningVariables(globals));
    std::string text = ReadFileBytes(File());
    fs::remove(File());
    return text;
  }

  fs::path folder_;
  fs::path data_;
  std::string previousRoot_;
};

TEST_F(GlobalsFileTest, WithoutAFileEveryRowKeepsItsDefault) {
  Globals globals;
  LoadTuningVariables(globals);
  EXPECT_EQ(globals.GetPath(), Globals::kFilePath);
  EXPECT_FLOAT_EQ(globals.systemGravity, 6.5f);  // empty default: the middle of 3..10
  EXPECT_FLOAT_EQ(globals.taddoStandingJumpHeight, 0.9f);

  const struct {
    const char* name;
    float value;
  } rows[] = {
      {"SYSTEM_GRAVITY", 6.5f},         {"SYSTEM_WALL_THRESHOLD", 0.8726647f},
      {"SYSTEM_SOUND_ROLLOFF_DIST", 7}, {"SYSTEM_ENABLE_SKY", 1},
      {"SYSTEM_HUD", 1},                {"GAMMA_CORRECTION", 1.2f},
      {"TADDO_START_HEALTH", 12},       {"TADDO_START_CLUSTER_COUNT", 90},
      {"TADDO_START_BEAD_COUNT", 0},    {"TADDO_DEFAULT_LIVES", 3},
      {"TADDO_ALL_POWERS", 0},          {"TADDO_IMMORTAL", 0},
      {"TADDO_RUNNING_JUMP_DIST", 0.9f}, {"TADDO_RUNNING_JUMP_HEIGHT", 0.9f},
      {"TADDO_STANDING_JUMP_DIST", 0.9f}, {"TADDO_STANDING_JUMP_HEIGHT", 0.9f},
      {"TADDO_DOUBLE_JUMP", 2.1f},      {"TADDO_HEIGHT", 0.25f},
      {"TADDO_RADIUS", 0.04f},          {"TADDO_TURN_SPEED", 2.75f},
      {"TADDO_QUIP_CHANCE_DAMAGE", 20}, {"TADDO_QUIP_CHANCE_PICKUP", 20},
      {"TADDO_QUIP_CHANCE_RESURRECT", 20}, {"TADDO_QUIP_CHANCE_MONSTER_KILLED", 20},
      {"WHAMMY_BEADS", 50},             {"MISC_BEAD_SMALL_VALUE", 1},
      {"MISC_BEAD_MED_VALUE", 5},       {"MISC_BEAD_LARGE_VALUE", 15},
      {"CAM_ELEVATION", 0.58f},         {"CAM_ORBITRADIUS", 0.71f},
      {"CAM_LOOKAHEAD", 1.75f},         {"CAM_FOV", 1.55f},
      {"CAM_MINDIST", 0.55f},           {"FIREFLY_LANTERN_TIMER", 265},
  };
  // None of the expected values is -1, so a row that is missing from the table shows up as a
  // mismatch.
  for (const auto& row : rows) {
    EXPECT_FLOAT_EQ(globals.GetFloat(row.name, -1.0f), row.value) << row.name;
  }
  // Rows of a type the reads above do not cover.
  EXPECT_EQ(globals.taddoDefaultLives, 3);
  EXPECT_EQ(globals.whammyBeads, 50);
  EXPECT_FLOAT_EQ(globals.systemBackgroundColor[1], 0.5f);
  EXPECT_FLOAT_EQ(globals.taddoPowerupColor[0], 0.698f);
  EXPECT_FLOAT_EQ(globals.taddoPowerupColor[2], 0.902f);
  EXPECT_FLOAT_EQ(globals.debugCamStart[2], 2.0f);
  EXPECT_FLOAT_EQ(globals.fireflyLightLanternColor[0], 3000.0f);
  EXPECT_FLOAT_EQ(globals.fireflyLightLanternColor[2], 0.0f);
  EXPECT_EQ(globals.miscPostbossMusicname, "postBossTune");
  EXPECT_EQ(globals.gatekeeperNoteSequence, "00,1,2,33,444");
  EXPECT_EQ(globals.gatekeeperNoteTiming, "0,500,750,1000,1250,1500,1750,2000,2250");
}

// The game rewrites a missing or damaged tuning file from the table's defaults: they are the
// values of our data, row for row, and nothing of a file that does not parse is kept.
TEST_F(GlobalsFileTest, AMissingOrGarbledFileIsRewrittenAsOurData) {
  const std::string ours = ReadFileBytes(SourceRoot() / "data-src" / "settings.tdf");
  // Guards the comparison below, which would prove nothing against an empty reference.
  ASSERT_FALSE(ours.empty());
  const struct {
    const char* name;
    const char* text;  // null: no file
  } cases[] = {
      {"missing", nullptr},
      {"garbled", "GAMMA_CORRECTION = 2;\nTADDO_DEFAULT_LIVES = 9;\n\x7f\x01#garbage\n"},
      {"cut short", "MONDOMOLE_PCT_BLOCK_FIRST = 0;\nMONDOMOLE_CHANCE_ALT_ATTACK = 0;\nCAM_FOV = 1"},
  };
  // The two damaged texts open with well-formed lines, so a loader that applied values as it read
  // would be caught: GAMMA_CORRECTION = 2 has to come back as the default 1.2. The cut-short text
  // ends before the semicolon of its last line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text != nullptr) WriteFileBytes(File(), c.text);
    Globals globals;
    LoadTuningVariables(globals);
    ASSERT_TRUE(SaveTuningVariables(globals));
    EXPECT_EQ(ReadFileBytes(File()), ours);
    // Takes away what this case saved, so that the next one starts from an empty folder whatever
    // the order.
    fs::remove(File());
  }
}

TEST_F(GlobalsFileTest, ValuesInTheFileReplaceTheDefaults) {
  // The lower-case cam_fov has to reach the CAM_FOV row, so names match without regard to case.
  // The commas in the note sequence belong to its text and do not split it.
  WriteFileBytes(File(), "TADDO_DEFAULT_LIVES = 5;\ncam_fov = 1.2;\nGATEKEEPER_NOTE_SEQUENCE = 1,2;\n");
  Globals globals;
  LoadTuningVariables(globals);
  EXPECT_EQ(globals.taddoDefaultLives, 5);
  EXPECT_FLOAT_EQ(globals.camFov, 1.2f);
  EXPECT_EQ(globals.gatekeeperNoteSequence, "1,2");
  EXPECT_FLOAT_EQ(globals.systemGravity, 6.5f);  // not in the file
}

TEST_F(GlobalsFileTest, AnUnreadRowIsWrittenBackInTheSameForm) {
  const std::string defaults = DefaultText();
  const std::string line = "CHOPPER_ACCEL = 5.000000;\n";
  ASSERT_NE(defaults.find(line), std::string::npos);

  // A designer's edit in a looser form comes back as the table writes it, and
  // every other line as it was.
  std::string edited = defaults;
  edited.replace(edited.find(line), line.size(), "CHOPPER_ACCEL = 2.5;\n");
  WriteFileBytes(File(), edited);
  Globals globals;
  LoadTuningVariables(globals);
  EXPECT_FLOAT_EQ(globals.chopperAccel, 2.5f);
  ASSERT_TRUE(SaveTuningVariables(globals));

  std::string expected = defaults;
  expected.replace(expected.find(line), line.size(), "CHOPPER_ACCEL = 2.500000;\n");
  EXPECT_EQ(ReadFileBytes(File()), expected);
  // Each row takes exactly one line, so the line count equals the row count.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 580);
}

// A numeric locale with a decimal comma for the C library, built on the spot
// with localedef so the test needs no installed locale, and a comma for the
// C++ streams too.
struct CommaNumpunct : std::numpunct<char> {
  // Reaches code that formats through C++ streams. The printf and strtod family follows setlocale
  // instead, which is why the test sets both.
  char do_decimal_point() const override { return ','; }
};

// On success the process's LC_NUMERIC is left switched to the new locale, and the caller has to
// restore it. On failure the numeric locale stays as it was.
bool BuildCommaLocale(const fs::path& folder) {
  fs::create_directories(folder);
  const std::string source = (folder / "comma.src").string();
  std::ofstream(source) << "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                           "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
  const std::string output = (folder / "comma").string();
  const char* args[] = {"localedef", "-c", "-i", source.c_str(), "-f", "ANSI_X3.4-1968", output.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // localedef warns about the categories left out and exits 1 all the same.
  if (posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char**>(args), environ) == 0) {
    int status = 0;
    // The locale files have to be complete before setlocale reads them. The exit status is not
    // looked at, since whether setlocale accepts the result is the real answer.
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  // LOCPATH tells glibc where to look for locale folders, here the one holding "comma". It is
  // needed only while setlocale loads the locale, which stays in force after the variable is gone.
  setenv("LOCPATH", folder.c_str(), 1);
  const bool built = std::setlocale(LC_NUMERIC, "comma") != nullptr;
  unsetenv("LOCPATH");
  return built;
}

TEST_F(GlobalsFileTest, WritesTheSameBytesUnderADecimalCommaLocale) {
  Globals reference;
  LoadTuningVariables(reference);
  // Both values have a fraction that a decimal comma would alter. It matters most in the colour
  // row, where commas already separate the parts: 12,25 would read as two numbers.
  reference.gammaCorrection = 0.5f;
  reference.fireflyLightFreeColor[1] = 12.25f;
  ASSERT_TRUE(SaveTuningVariables(reference));
  const std::string inC = ReadFileBytes(File());
  ASSERT_NE(inC.find("GAMMA_CORRECTION = 0.500000;\n"), std::string::npos);
  ASSERT_NE(inC.find("FIREFLY_LIGHT_FREE_COLOR = 300.000000,12.250000,0.000000;\n"), std::string::npos);

  // Copied into a string at once, because a later setlocale call may overwrite the buffer this
  // pointer refers to.
  const std::string savedNumeric = std::setlocale(LC_NUMERIC, nullptr);
  const bool commaInC = BuildCommaLocale(folder_ / "locale");
  // The locale owns the facet and deletes it. A locale built from a facet has no name, so making
  // it global leaves the C locale set just before untouched.
  std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  if (commaInC) {
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.5);
    EXPECT_STREQ(printed, "0,5");  // the locale is really in force
  }

  // Read back and written again under the comma locale: the same bytes.
  Globals globals;
  LoadTuningVariables(globals);
  const float gamma = globals.gammaCorrection;
  const float green = globals.fireflyLightFreeColor[1];
  const bool written = SaveTuningVariables(globals);
  const std::string inComma = ReadFileBytes(File());

  // The order matters: the classic locale has a name, so making it global also sets the whole C
  // locale to "C". The saved numeric locale therefore has to be restored after it.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_NUMERIC, savedNumeric.c_str());
  if (!commaInC) std::printf("note: no decimal-comma C locale could be built; only the C++ one was set\n");

  EXPECT_FLOAT_EQ(gamma, 0.5f);
  EXPECT_FLOAT_EQ(green, 12.25f);
  EXPECT_TRUE(written);
  EXPECT_EQ(inComma, inC);
}

// Clears CAP_DAC_OVERRIDE from this thread's effective set while it lives, so
// a test run by root meets folder permissions as a user would.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    // Version 3 of the interface spreads the capability bits over two structures, hence the arrays
    // of two. The header's pid stays 0, which means the calling thread.
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // Only the effective bit is cleared. The permitted set keeps it, which is what lets the
    // destructor raise it again.
    lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    changed_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutPermissionOverride() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

TEST_F(GlobalsFileTest, AReadOnlyDataFolderIsLeftUntouched) {
  const std::string original = "SYSTEM_GRAVITY = 9;\n// shipped with the game\n";
  WriteFileBytes(File(), original);
  const fs::path userData = GetFileSystem().GetSaveRoot();
  const bool userDataExisted = fs::exists(userData);
  const std::set<std::string> userListing = userDataExisted ? Listing(userData) : std::set<std::string>{};

  Globals globals;
  LoadTuningVariables(globals);
  ASSERT_FLOAT_EQ(globals.systemGravity, 9.0f);
  // Makes the table differ from the file, so a save that got through would show in the bytes.
  globals.systemGravity = 4.0f;  // a value changed at run time

  fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  bool saved = true;
  {
    const WithoutPermissionOverride asUser;
    // Tries the folder the way a save would, by creating a new file. If that works, the
    // permissions do not bind this process and the test could not show anything. The skip returns
    // from here, so the capability comes back through the destructor and the permissions through
    // TearDown.
    const int probe = open((data_ / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (probe >= 0) {
      close(probe);
      unlink((data_ / "probe").c_str());
      GTEST_SKIP() << "this process can write into a read-only folder";
    }
    saved = SaveTuningVariables(globals);
  }

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFileBytes(File()), original);
  EXPECT_EQ(Listing(data_), std::set<std::string>{"settings.tdf"});  // no temporary left behind
  if (userDataExisted) {
    EXPECT_EQ(Listing(userData), userListing);  // no copy written elsewhere
  } else {
    EXPECT_FALSE(fs::exists(userData));
  }
  EXPECT_FLOAT_EQ(globals.systemGravity, 4.0f);  // the game goes on with what it has
}

TEST_F(GlobalsFileTest, AWriteThatFailsKeepsThePreviousFile) {
  const std::string original = "TADDO_DEFAULT_LIVES = 7;\n";
  WriteFileBytes(File(), original);
  Globals globals;
  LoadTuningVariables(globals);
  // Set after the load, so that the failure falls on the save alone.
  platform::SetFileWriteFault(0);
  EXPECT_FALSE(SaveTuningVariables(globals));
  platform::SetFileWriteFault(-1);
  EXPECT_EQ(ReadFileBytes(File()), original);
  EXPECT_EQ(Listing(data_), std::set<std::string>{"settings.tdf"});

  // The same object saves once the fault is gone, so a failed attempt does not block later ones.
  // The 7 comes from the file, as the default is 3.
  ASSERT_TRUE(SaveTuningVariables(globals));
  EXPECT_NE(ReadFileBytes(File()).find("TADDO_DEFAULT_LIVES = 7;\n"), std::string::npos);
}

TEST_F(GlobalsFileTest, NothingIsSavedBeforeTheFileWasLoaded) {
  const Globals globals;
  // The folder is writable here, so the refusal comes from the missing load and not from the disk.
  EXPECT_FALSE(SaveTuningVariables(globals));
  EXPECT_TRUE(Listing(data_).empty());
}

}  // namespace
