/*
 * Checks how a damage table is filled from sectioned text and what it answers for creature types
 * and their attacks. The fixture points the global file system at the test data, so those tests
 * load by level name, while the later ones parse text in memory and hand it to the table with a
 * level name. The data root is shared state outside the fixture, so it is saved before each test
 * and put back after it.
 */
#include "objects/DamageTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SourceRoot.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"

namespace {

// The fixture file as "game://damage.tdf".
class DamageTableFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the root is replaced, so TearDown can undo this change and also one a test makes
    // halfway through.
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot((SourceRoot() / "tests/objects/fixture").string() + "/");
  }
  void TearDown() override { GetFileSystem().SetDataRoot(previousRoot_); }

  DamageTable table;

 private:
  std::string previousRoot_;
};

// Uses EXPECT checks, so one call reports every field that differs. A failure points into this
// helper, which is why looping callers add a SCOPED_TRACE.
void ExpectRecord(const DamageRecord& r, int damage, float kbMin, float kbMax, int b0, int b1, int b2, int motes) {
  EXPECT_EQ(r.damage, damage);
  EXPECT_FLOAT_EQ(r.knockbackmin, kbMin);
  EXPECT_FLOAT_EQ(r.knockbackmax, kbMax);
  EXPECT_EQ(r.beads[0], b0);
  EXPECT_EQ(r.beads[1], b1);
  EXPECT_EQ(r.beads[2], b2);
  EXPECT_EQ(r.motes, motes);
}

TEST_F(DamageTableFile, AnAbsentTypeStartsWithOneAndHasNoRecord) {
  table.Load("bayou");
  ASSERT_FALSE(table.IsEmpty());
  EXPECT_EQ(table.GetStartHealth("Frog"), 1);
  // Damage -1 marks a missing record; the remaining fields are zero.
  ExpectRecord(table.GetDamageRecord("Frog", "Bite"), -1, 0.0f, 0.0f, 0, 0, 0, 0);
  // A known type without that attack answers the same.
  ExpectRecord(table.GetDamageRecord("Crab", "Bite"), -1, 0.0f, 0.0f, 0, 0, 0, 0);
}

TEST_F(DamageTableFile, GlobalIsReadAfterTheLevelAndWins) {
  table.Load("BAYOU");
  EXPECT_EQ(table.GetStartHealth("Crab"), 5) << "only the level lists it";
  // A type that is listed without the key answers 0, while a type that is not listed at all
  // answers 1, as Rat does below.
  EXPECT_EQ(table.GetStartHealth("Gator"), 0) << "global lists it without startHealth";
  EXPECT_EQ(table.GetStartHealth("Bat"), 3) << "only global lists it";
  EXPECT_EQ(table.GetStartHealth("Rat"), 1) << "another level's type";
  ExpectRecord(table.GetDamageRecord("Gator", "Bite"), 1, 3.0f, 3.0f, 4, 5, 0, 0);
  // The hero's sections are read like types; nothing asks for them.
  EXPECT_EQ(table.GetStartHealth("taddo"), 0);
}

TEST_F(DamageTableFile, NamesMatchInAnyCaseAndAttacksTakeTheirDefaults) {
  table.Load("Bayou");
  // Three spellings of the type times three of the attack: all nine lookups must find the same
  // record.
  for (const char* type : {"crab", "CRAB", "Crab"}) {
    for (const char* attack : {"headslam", "HEADSLAM", "HeadSlam"}) {
      SCOPED_TRACE(std::string(type) + " " + attack);
      ExpectRecord(table.GetDamageRecord(type, attack), 2, 3.0f, 3.0f, 0, 0, 0, 0);
    }
  }
  ExpectRecord(table.GetDamageRecord("crab", "punch"), 4, 1.5f, 6.0f, 1, 2, 3, 2);
}

TEST_F(DamageTableFile, ALevelWithoutASectionLoadsNothingNotEvenGlobal) {
  table.Load("frenchquarter");
  EXPECT_TRUE(table.IsEmpty());
  // Bat has 3 in the global section, so the answer 1 shows that global was not read either.
  EXPECT_EQ(table.GetStartHealth("Bat"), 1);
}

TEST_F(DamageTableFile, AMissingFileLoadsNothing) {
  // One directory above the fixture, where the table finds no file to load.
  GetFileSystem().SetDataRoot((SourceRoot() / "tests/objects").string() + "/");
  table.Load("bayou");
  EXPECT_TRUE(table.IsEmpty());
}

TEST_F(DamageTableFile, ALoadReplacesWhatTheTableHeld) {
  table.Load("bayou");
  table.Load("sewers");
  EXPECT_EQ(table.GetStartHealth("Crab"), 1) << "the bayou's type is gone";
  EXPECT_EQ(table.GetStartHealth("Rat"), 2);
  // A level without a section, or no file at all, leaves nothing of the last one.
  table.Load("frenchquarter");
  EXPECT_TRUE(table.IsEmpty());
  // Fills the table again, so that the empty result below comes from the failed load and not from
  // the one before.
  table.Load("sewers");
  GetFileSystem().SetDataRoot((SourceRoot() / "tests/objects").string() + "/");
  table.Load("sewers");
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.GetStartHealth("Rat"), 1);
}

// Reading stops at the first number that cannot be taken and keeps those before it: "1//2" gives
// 1, 0, 0 because the 2 is never reached. A value too large for an int ends it the same way.
TEST(DamageTableBeads, NumbersTheTextDoesNotSupplyStayZero) {
  struct Case {
    const char* beads;
    int expected[3];
  };
  const Case cases[] = {
      {"1/2/3", {1, 2, 3}},  {"4/5", {4, 5, 0}},    {"7", {7, 0, 0}},   {" 8/ 9/10", {8, 9, 10}},
      {"-1/2/3", {-1, 2, 3}}, {"x/1/2", {0, 0, 0}}, {"1//2", {1, 0, 0}}, {"99999999999/1/1", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beads);
    const std::string text = std::string("[level] { [crab] { [bite] { beads = ") + c.beads + "; } } }";
    const std::unique_ptr<TextData> file = TextData::CreateFromText(text, "damage");
    ASSERT_TRUE(file->IsLoaded());
    // A new table for each case, so no bead count can be left over from the previous one.
    DamageTable table;
    table.Load(*file, "level");
    const DamageRecord r = table.GetDamageRecord("crab", "bite");
    EXPECT_EQ(r.beads[0], c.expected[0]);
    EXPECT_EQ(r.beads[1], c.expected[1]);
    EXPECT_EQ(r.beads[2], c.expected[2]);
  }
}

// Level names are plain section names: one holding a separator reaches no nested section.
TEST(DamageTableLevelName, IsMatchedAgainstTopSectionsOnly) {
  const std::unique_ptr<TextData> file =
      TextData::CreateFromText("[bayou] { [crab] { startHealth = 5; [bite] { } } }", "damage");
  DamageTable table;
  // If the name were followed as a path, crab would act as the level and its bite section as a
  // type, and the table would not be empty.
  table.Load(*file, "bayou/crab");
  EXPECT_TRUE(table.IsEmpty());
}

}  // namespace
