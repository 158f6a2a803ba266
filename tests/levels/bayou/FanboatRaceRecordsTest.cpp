// The race's times as the player reads them, the best times in the save game (written
// and read back through the core's area block, whatever the process locale), the
// best-race rule and the records' reset.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/TextData.h"
#include "levels/bayou/fanboatrace/FanboatRaceRecords.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"

namespace {

// 59.96 would round up to a minute but must read 00:59.9, and 119.99 must stay at 01:59.9. Zero
// stands for no record and shows dashes, while 0.09 is a real time and shows 00:00.0 in both
// forms.
TEST(FanboatRaceTimes, EachPartIsTruncatedNeverRounded) {
  const struct {
    float seconds;
    const char* time;
    const char* record;
  } cases[] = {
      {59.96f, "00:59.9", "00:59.9"}, {61.05f, "01:01.0", "01:01.0"}, {0.0f, "00:00.0", "--:--.-"},
      {0.09f, "00:00.0", "00:00.0"},  {119.99f, "01:59.9", "01:59.9"}, {600.5f, "10:00.5", "10:00.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatRaceTime(c.seconds), c.time) << c.seconds;
    EXPECT_EQ(FormatRecordTime(c.seconds), c.record) << c.seconds;
  }
}

TEST(FanboatRaceTimes, TheGapLineCarriesItsSignAndNeverReadsZero) {
  const struct {
    float gap;
    const char* text;
  } cases[] = {
      {0.04f, "+00:00.1"}, {0.0f, "+00:00.1"},   {-0.0f, "+00:00.1"},   {-0.04f, "-00:00.1"},
      {1.25f, "+00:01.2"}, {-1.25f, "-00:01.2"}, {-75.5f, "-01:15.5"}, {0.1f, "+00:00.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRaceGap(c.gap), c.text) << c.gap;
}

// The best times live in process-wide state, so they are wiped on both sides of each test.
class FanboatRaceRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearFanboatRaceState(); }
  void TearDown() override { ClearFanboatRaceState(); }
};

TEST_F(FanboatRaceRecordsTest, TheBayouInstallsTheRecordsTheCoreSaves) {
  // The test installs nothing itself; the record book has to be in the core's seam already.
  EXPECT_NE(dynamic_cast<FanboatRaceRecordBook*>(&CoreServices::GetFanboatRaceRecords()), nullptr);
}

// A best of 0 means none yet, so 80.5 replaces it although it is larger. The lap record is set to
// 12 beforehand to show that submitting a race time leaves it alone.
TEST_F(FanboatRaceRecordsTest, OnlyAFasterRaceOrTheFirstReplacesTheBest) {
  FanboatRaceState& race = GetFanboatRaceState();
  const struct {
    float best;
    float time;
    float after;
  } cases[] = {{0.0f, 80.5f, 80.5f}, {80.5f, 75.0f, 75.0f}, {75.0f, 90.0f, 75.0f}, {75.0f, 75.0f, 75.0f}};
  for (const auto& c : cases) {
    race.bestRace = c.best;
    race.bestLap = 12.0f;
    SubmitRaceTime(c.time);
    EXPECT_EQ(race.bestRace, c.after) << c.best << " then " << c.time;
    EXPECT_EQ(race.bestLap, 12.0f);
  }
}

TEST_F(FanboatRaceRecordsTest, BestTimesSurviveSaveAndReloadWhateverTheLocaleAndCanBeReset) {
  FanboatRaceState& race = GetFanboatRaceState();
  // Both values are exact in binary and fit in six decimals, so the comparison after reloading can
  // demand equality.
  race.bestRace = 83.375f;
  race.bestLap = 26.5f;

  LevelProgress bayou;
  bayou.name = "bayou";
  AreaProgress area;
  area.name = "jimmysfanboat";
  bayou.areas.push_back(area);
  const std::string saved = bayou.WriteAreaProgress();
  // The whole block is matched, tabs included, and with a point as the decimal mark.
  EXPECT_NE(saved.find("\t\t\t[jimmysfanboat]\n\t\t\t{\n\t\t\t\tbestrace = 83.375000;\n\t\t\t\tbestlap = 26.500000;\n"),
            std::string::npos)
      << saved;

  // A zone load and a reset keep them; the records' reset drops them.
  ResetFanboatRaceState();
  EXPECT_EQ(race.bestRace, 83.375f);
  FanboatRaceRecordBook::Reset();
  EXPECT_EQ(race.bestRace, 0.0f);
  EXPECT_EQ(race.bestLap, 0.0f);

  // Copied into a string because a later setlocale call may overwrite the text its result points
  // to.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  bool switched = false;
  // Takes the first locale the machine has. The German and French ones write a decimal comma,
  // which is the hard case; C.UTF-8 is a fallback that uses a point.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      switched = true;
      break;
    }
  }
  LevelManager::Create();
  // The records were reset to 0 above, so what the checks below find can only come from the saved
  // text.
  ReadAreaProgress("game:\\levels\\bayou", *TextData::CreateFromText(saved, "bayou"));
  LevelManager::Destroy();
  if (switched) std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(race.bestRace, 83.375f);
  EXPECT_EQ(race.bestLap, 26.5f);
  EXPECT_EQ(CoreServices::GetFanboatRaceRecords().GetBestRace(), 83.375f);
  EXPECT_EQ(CoreServices::GetFanboatRaceRecords().GetBestLap(), 26.5f);
}

// Another game starts with the progress table emptied: the race's records go with it,
// so one save's best times never show in another's.
TEST_F(FanboatRaceRecordsTest, EmptyingTheProgressTableForgetsTheBestTimes) {
  FanboatRaceState& race = GetFanboatRaceState();
  race.bestRace = 70.0f;
  race.bestLap = 22.0f;
  LevelManager* levels = LevelManager::Create();
  // The manager is fresh and holds no bayou entry, so the records must be dropped by the clearing
  // itself and not through an area found in the table.
  levels->ClearLevelProgress();
  LevelManager::Destroy();
  EXPECT_EQ(race.bestRace, 0.0f);
  EXPECT_EQ(race.bestLap, 0.0f);
}

TEST_F(FanboatRaceRecordsTest, AValueThatIsNoTimeReadsAsNone) {
  // Exponents and a leading plus are accepted. A decimal comma, trailing text, a negative, nan,
  // inf or a value too large for a float gives 0, the same as a missing line.
  const struct {
    const char* block;
    float race;
    float lap;
  } cases[] = {
      {"bestrace = 61.500000;\nbestlap = 20.250000;\n", 61.5f, 20.25f},
      {"bestrace = 1e2;\nbestlap = +3.5;\n", 100.0f, 3.5f},
      {"", 0.0f, 0.0f},
      {"bestrace = 61,5;\nbestlap = abc;\n", 0.0f, 0.0f},
      {"bestrace = -4.0;\nbestlap = nan;\n", 0.0f, 0.0f},
      {"bestrace = inf;\nbestlap = 1e60;\n", 0.0f, 0.0f},
      {"bestrace = 12.5 x;\nbestlap = ;\n", 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    // Starting from 9 shows that reading writes both fields even when the block is empty.
    GetFanboatRaceState().bestRace = 9.0f;
    GetFanboatRaceState().bestLap = 9.0f;
    ReadFanboatRaceRecords(*TextData::CreateFromText(c.block, "jimmysfanboat"));
    EXPECT_EQ(GetFanboatRaceState().bestRace, c.race) << c.block;
    EXPECT_EQ(GetFanboatRaceState().bestLap, c.lap) << c.block;
  }
}

}  // namespace
