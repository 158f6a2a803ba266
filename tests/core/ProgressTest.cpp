/*
 * Exercises the in-memory progress table, the chapter summaries of a save slot and their round
 * trip through the save files. The first fixture drives manager records and a live level's
 * counters directly. The second builds a small known game, saves it, compares the written text
 * with two golden strings, then loads it back and compares the fields. The live level's counters
 * reach the table when they are stored, and the table reaches the archive when progress is saved,
 * so the tests depend on that order. Later cases feed hand-written text to the readers to pin down
 * bad names, gaps, odd numbers and repeated sections.
 */
#include "core/ProgressRecords.h"

#include <gtest/gtest.h>

#include "core/GameSummary.h"
#include "foundation/Strings.h"
#include "SaveTestSupport.h"

namespace {

using ProgressTest = SaveFixture;

// The key is the last part of the path in lower case, so a full path and a bare name meet in one
// record. The size of 1 shows that the first lookup creates the record and the second finds it.
TEST_F(ProgressTest, LevelRecordsAreKeyedByTheLowerCasedFileName) {
  LevelProgress& full = manager_->FindLevelProgress("game:\\levels\\Bayou");
  LevelProgress& bare = manager_->FindLevelProgress("bayou");
  EXPECT_EQ(&full, &bare);
  EXPECT_EQ(full.name, "bayou");
  EXPECT_EQ(manager_->levelProgress.size(), 1u);
}

// Callers hold references to records across later lookups, so the tables must not move their
// elements when they grow. The loop adds 200 areas to the same level and 200 new levels, which
// would make a plain growing vector reallocate in both tables.
TEST_F(ProgressTest, NewAreasAreZeroedAndReferencesSurviveLaterRecords) {
  AreaProgress& first = manager_->FindAreaProgress("game:\\levels\\bayou", "Swamp");
  EXPECT_EQ(first.name, "swamp");
  EXPECT_EQ(first.WhammysFound, 0);
  EXPECT_EQ(first.JuneBugsRemaining, 0);
  first.WhammysFound = 7;
  for (int i = 0; i < 200; ++i) {
    manager_->FindAreaProgress("bayou", "area" + std::to_string(i));
    manager_->FindAreaProgress("level" + std::to_string(i), "x");
  }
  // Still the table's record: nothing moved it.
  EXPECT_EQ(first.WhammysFound, 7);
  EXPECT_EQ(&first, &manager_->FindAreaProgress("BAYOU", "swamp"));
}

// Both directions do nothing while the level is a shop: storing creates no record, and loading
// leaves the live counter at 3.
TEST_F(ProgressTest, StoreAndLoadSkipTheShop) {
  CurrentLevel& level = EnterLevel("game:\\levels\\zumboshop", "zumboshop");
  level.isShop = true;
  level.progress.PagesFound = 3;
  manager_->StoreAreaProgress();
  EXPECT_TRUE(manager_->levelProgress.empty());
  manager_->LoadAreaProgress();
  EXPECT_EQ(level.progress.PagesFound, 3);

  // With the flag cleared, the same calls work and the differently cased lookup finds the stored
  // record.
  level.isShop = false;
  manager_->StoreAreaProgress();
  const AreaProgress& stored = manager_->FindAreaProgress("zumboshop", "ZUMBOSHOP");
  EXPECT_EQ(stored.PagesFound, 3);
  EXPECT_EQ(stored.name, "zumboshop");  // the record keeps its name
  // Zeroing the live counters first means the 3 checked below can only have come from the record.
  level.progress = AreaProgress();
  manager_->LoadAreaProgress();
  EXPECT_EQ(level.progress.PagesFound, 3);
}

// Each counter keeps its own maximum, so a summary may mix runs: pages stay at max(5, 1) = 5 while
// dustbags rise to max(2, 9) = 9. Clusters are summarised as dustbags and whammys as icons.
TEST_F(ProgressTest, ChapterRecordsNeverGoDown) {
  CurrentLevel& level = EnterLevel("game:\\levels\\frenchQuarter", "Courtyard");
  SaveSlot& slot = manager_->saveSlots[0];
  level.progress.PagesFound = 5;
  level.progress.ClustersFound = 2;
  level.progress.WhammysFound = 1;
  level.progress.HeartsFound = 4;
  // Empty arguments fall back to the current area and level, which are recorded in lower case.
  slot.UpdateLevelSummary("", "");
  ASSERT_EQ(slot.chaptersFinished.size(), 1u);
  EXPECT_EQ(slot.chaptersFinished[0].name, "courtyard");
  EXPECT_EQ(slot.chaptersFinished[0].level, "frenchquarter");

  level.progress.PagesFound = 1;  // a replay with fewer pages
  level.progress.ClustersFound = 9;
  // The upper-case name must update the existing summary; a second entry would break the size
  // check that follows.
  slot.UpdateLevelSummary("COURTYARD", "");
  ASSERT_EQ(slot.chaptersFinished.size(), 1u);
  const ChapterSummary* summary = slot.FindLevelSummary("Courtyard");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->pages, 5);
  EXPECT_EQ(summary->dustbags, 9);
  EXPECT_EQ(summary->icons, 1);
  EXPECT_EQ(summary->hearts, 4);
  EXPECT_EQ(summary->powerskulls, 0);
  // Unlike the manager's lookups, this one creates nothing and returns null for an unknown
  // chapter.
  EXPECT_EQ(slot.FindLevelSummary("market"), nullptr);
}

// Counting a find takes one from the remaining counter and adds one to the found counter of the
// live level.
TEST_F(ProgressTest, ClustersAndWhammysMoveFromRemainingToFound) {
  CurrentLevel& level = EnterLevel("game:\\levels\\bayou", "Swamp");
  level.progress.ClustersRemaining = 2;
  level.CountClusterFound();
  EXPECT_EQ(level.progress.ClustersRemaining, 1);
  EXPECT_EQ(level.progress.ClustersFound, 1);

  hero_.present = false;
  level.progress.WhammysRemaining = 3;
  level.CountWhammyFound();
  EXPECT_EQ(level.progress.WhammysRemaining, 2);
  EXPECT_EQ(level.progress.WhammysFound, 1);
  EXPECT_TRUE(manager_->levelProgress.empty());  // without a hero nothing else changes
  EXPECT_TRUE(hero_.GetFields().whammysLeft.empty());

  hero_.present = true;
  // With the hero back, the second find also reaches the table and the hero's own map. Remaining
  // has gone 3, 2, 1 and found 0, 1, 2, hence the 2 in the record and the 1 left for the hero.
  level.CountWhammyFound();
  EXPECT_EQ(manager_->FindAreaProgress("bayou", "swamp").WhammysFound, 2);
  EXPECT_EQ(hero_.GetFields().whammysLeft["Swamp"], 1);
}

// The percentage is cut, not rounded: 2 of 3 is 66.67 and reports 66. A total of zero or less
// reports 0, which also avoids a division by zero.
TEST(WhammyCompletion, ReportsPercentOfTheChapterTotals) {
  struct Case {
    int64_t found;
    int64_t total;
    int32_t amount;
  };
  const Case cases[] = {{0, 0, 0}, {5, 0, 0}, {3, -2, 0}, {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {0, 10, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(WhammyCompletionAmount(c.found, c.total), c.amount) << c.found << "/" << c.total;
  }
}

// Stands in for the fan-boat race: it supplies fixed bests for saving, and counts and keeps what
// loading hands back. 61.5 and 20.25 are exact in binary, so they survive the six-decimal text and
// can be compared for equality.
class RecordingFanboat : public FanboatRaceRecords {
 public:
  void Read(const TextData& block) override {
    ++reads;
    race = static_cast<float>(block.GetFloat("bestrace", 0.0));
  }
  float GetBestRace() const override { return 61.5f; }
  float GetBestLap() const override { return 20.25f; }
  int reads = 0;
  float race = 0.0f;
};

// A small game: two levels, a fan-boat block, a selected slot with a
// chapter record and two seen cutscenes.
class SaveFileTest : public SaveFixture {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    CoreServices::SetFanboatRaceRecords(&fanboat_);
    // The counters are nearly all different, so a writer or reader that swaps two fields is
    // caught; ClustersFound and JuneBugsFound are the pair that share a value.
    AreaProgress& swamp = manager_->FindAreaProgress("game:\\levels\\bayou", "swamp");
    swamp.ClustersFound = 1;
    swamp.ClustersRemaining = 2;
    swamp.JugsMax = 3;
    swamp.JugsRemaining = 4;
    swamp.WhammysFound = 5;
    swamp.WhammysRemaining = 6;
    swamp.PagesFound = 7;
    swamp.PagesRemaining = 8;
    swamp.JuneBugsFound = 1;
    swamp.JuneBugsRemaining = 10;
    swamp.HeartsFound = 11;
    swamp.HeartsRemaining = 12;
    // This record just gives the race block its place in the saved level; its area counters are
    // not written, the race bests are.
    manager_->FindAreaProgress("bayou", "jimmysfanboat");
    manager_->FindLevelProgress("carnival");  // no areas yet
    CurrentLevel& level = EnterLevel("game:\\levels\\frenchQuarter", "courtyard");
    level.progress.PagesFound = 2;
    manager_->nextLevel = "game:\\levels\\frenchQuarter";
    manager_->nextArea = "market";
    SaveSlot& slot = manager_->saveSlots[0];
    slot.highestLevel = "courtyard";
    ChapterSummary chapter;
    chapter.name = "courtyard";
    chapter.level = "frenchquarter";
    chapter.dustbags = 1;
    chapter.hearts = 2;
    chapter.pages = 3;
    chapter.icons = 4;
    // Set to a non-zero value so that the tests can show it is left out of the progress file and
    // reads back as 0.
    chapter.powerskulls = 9;
    slot.chaptersFinished.push_back(chapter);
    slot.MarkCutsceneSeen("Intro");
    slot.MarkCutsceneSeen("gatorbite");
  }
  void TearDown() override {
    // The service holds a plain pointer to a member of this fixture, so it must be cleared before
    // the fixture is destroyed.
    CoreServices::SetFanboatRaceRecords(nullptr);
    SaveFixture::TearDown();
  }

  // The folder is named after the next area, not the current one, followed by the month, day, year
  // and 12-hour time of the save.
  std::string Folder() const { return root_ + "/market_04_21_2017_03_15_10_PM_gmt"; }

  RecordingFanboat fanboat_;
};

// Compared byte for byte, so tabs, field order and number format all count. Areas appear in the
// order they were created, and an area-less level still gets an empty Areas block. The courtyard
// block is there because saving first stores the live level's counters.
constexpr const char* kGoldenSaveData =
    "[taddo]\n{\n\tLives = 3;\n}\n"
    "[Levels]\n{\n"
    "\t[bayou]\n\t{\n\t\t[Areas]\n\t\t{\n"
    "\t\t\t[swamp]\n\t\t\t{\n"
    "\t\t\t\tClustersFound = 1;\n\t\t\t\tClustersRemaining = 2;\n\t\t\t\tJugsMax = 3;\n"
    "\t\t\t\tJugsRemaining = 4;\n\t\t\t\tWhammysFound = 5;\n\t\t\t\tWhammysRemaining = 6;\n"
    "\t\t\t\tPagesFound = 7;\n\t\t\t\tPagesRemaining = 8;\n\t\t\t\tJuneBugsFound = 1;\n"
    "\t\t\t\tJuneBugsRemaining = 10;\n\t\t\t\tHeartsFound = 11;\n\t\t\t\tHeartsRemaining = 12;\n"
    "\t\t\t}\n"
    "\t\t\t[jimmysfanboat]\n\t\t\t{\n\t\t\t\tbestrace = 61.500000;\n\t\t\t\tbestlap = 20.250000;\n\t\t\t}\n"
    "\t\t}\n\t}\n"
    "\t[carnival]\n\t{\n\t\t[Areas]\n\t\t{\n\t\t}\n\t}\n"
    "\t[frenchquarter]\n\t{\n\t\t[Areas]\n\t\t{\n"
    "\t\t\t[courtyard]\n\t\t\t{\n"
    "\t\t\t\tClustersFound = 0;\n\t\t\t\tClustersRemaining = 0;\n\t\t\t\tJugsMax = 0;\n"
    "\t\t\t\tJugsRemaining = 0;\n\t\t\t\tWhammysFound = 0;\n\t\t\t\tWhammysRemaining = 0;\n"
    "\t\t\t\tPagesFound = 2;\n\t\t\t\tPagesRemaining = 0;\n\t\t\t\tJuneBugsFound = 0;\n"
    "\t\t\t\tJuneBugsRemaining = 0;\n\t\t\t\tHeartsFound = 0;\n\t\t\t\tHeartsRemaining = 0;\n"
    "\t\t\t}\n"
    "\t\t}\n\t}\n"
    "}\n"
    "[trolleys]\n{\n}\n";

// The level value keeps its path and case, while chapters are grouped under the short lower-case
// level name. The cutscene lines carry two tabs although they stand outside any section, and the
// comparison expects them.
constexpr const char* kGoldenProgress =
    "level = game:\\levels\\frenchQuarter;\n"
    "area = market;\n"
    "gametime = 0;\n"
    "highestlevel = courtyard;\n"
    "[chaptersfinished]\n{\n"
    "\t[frenchquarter]\n\t{\n\t\t[courtyard]\n\t\t{\n"
    "\t\t\tdustbags = 1;\n\t\t\thearts = 2;\n\t\t\tpages = 3;\n\t\t\ticons = 4;\n"
    "\t\t}\n\t}\n"
    "}\n"
    "\t\tseencutscene_0 = intro;\n"
    "\t\tseencutscene_1 = gatorbite;\n";

TEST_F(SaveFileTest, WritesTheGoldenFiles) {
  manager_->SaveProgress();
  EXPECT_FALSE(manager_->saveOnChange);
  EXPECT_EQ(ReadArchiveEntry(Folder() + "/save.diary", "savedata.tdf"), kGoldenSaveData);
  EXPECT_EQ(ReadProgressText(Folder() + "/progress.tdf"), kGoldenProgress);
  // The zone entry is there even with nothing in the zone.
  EXPECT_EQ(ReadArchiveEntry(Folder() + "/save.diary", "frenchquarter_courtyard.tdf"), "");
  // Saving also updates the slot in memory, so it already points at the new folder and area
  // without a reload.
  const SaveSlot& slot = manager_->saveSlots[0];
  EXPECT_EQ(slot.folderPath, Folder());
  EXPECT_EQ(slot.area, "market");
}

TEST_F(SaveFileTest, ReadsBackWhatItWrote) {
  manager_->SaveProgress();
  // Copies are needed here: the loads below refill the same slot and table, and references would
  // compare the new data with itself.
  const SaveSlot written = manager_->saveSlots[0];
  const std::vector<LevelProgress> table(manager_->levelProgress.begin(), manager_->levelProgress.end());

  manager_->LoadSaveSlots();
  ASSERT_EQ(manager_->currentSlot, 0);
  const SaveSlot& read = manager_->saveSlots[0];
  EXPECT_EQ(read.level, written.level);
  EXPECT_EQ(read.area, written.area);
  EXPECT_EQ(read.gameTime, 0);
  EXPECT_EQ(read.highestLevel, "courtyard");
  EXPECT_EQ(read.seenCutscenes, written.seenCutscenes);
  ASSERT_EQ(read.chaptersFinished.size(), 1u);
  EXPECT_EQ(read.chaptersFinished[0].name, "courtyard");
  EXPECT_EQ(read.chaptersFinished[0].level, "frenchquarter");
  EXPECT_EQ(read.chaptersFinished[0].dustbags, 1);
  EXPECT_EQ(read.chaptersFinished[0].hearts, 2);
  EXPECT_EQ(read.chaptersFinished[0].pages, 3);
  EXPECT_EQ(read.chaptersFinished[0].icons, 4);
  EXPECT_EQ(read.chaptersFinished[0].powerskulls, 0);  // never saved
  EXPECT_EQ(ToNarrow(read.folderName), "market_04_21_2017_03_15_10_PM_gmt");

  ASSERT_TRUE(manager_->ContinueSavedGame());
  TextData saveData;
  ASSERT_TRUE(manager_->saveDiary.ReadTextData("saveData.tdf", saveData));
  // Emptying the table first ensures that the records checked below come from the saved text.
  manager_->ClearLevelProgress();
  manager_->ReadSavedLevels(*saveData.FindSection("Levels"));
  EXPECT_EQ(fanboat_.reads, 1);
  EXPECT_EQ(fanboat_.race, 61.5f);
  ASSERT_EQ(manager_->levelProgress.size(), 3u);
  const AreaProgress& swamp = manager_->FindAreaProgress("bayou", "swamp");
  // Bayou was the first level created and swamp its first area, hence the two zero indexes.
  const AreaProgress& before = table[0].areas[0];
  EXPECT_EQ(swamp.ClustersFound, before.ClustersFound);
  EXPECT_EQ(swamp.ClustersRemaining, before.ClustersRemaining);
  EXPECT_EQ(swamp.JugsMax, before.JugsMax);
  EXPECT_EQ(swamp.JugsRemaining, before.JugsRemaining);
  EXPECT_EQ(swamp.WhammysFound, before.WhammysFound);
  EXPECT_EQ(swamp.WhammysRemaining, before.WhammysRemaining);
  EXPECT_EQ(swamp.PagesFound, before.PagesFound);
  EXPECT_EQ(swamp.PagesRemaining, before.PagesRemaining);
  EXPECT_EQ(swamp.JuneBugsFound, 1);
  // The file has no field for the collected count; reading sets it from JuneBugsFound.
  EXPECT_EQ(swamp.JuneBugsCollected, 1);
  EXPECT_EQ(swamp.JuneBugsRemaining, before.JuneBugsRemaining);
  EXPECT_EQ(swamp.HeartsFound, before.HeartsFound);
  EXPECT_EQ(swamp.HeartsRemaining, before.HeartsRemaining);
  EXPECT_EQ(manager_->FindLevelProgress("bayou").areas.size(), 1u);  // no fan-boat record
  EXPECT_TRUE(manager_->FindLevelProgress("carnival").areas.empty());
}

TEST_F(SaveFileTest, ShopAndChapterReplaySavesWriteNothing) {
  for (const int32_t kind : {int32_t(kLoadShop), int32_t(kLoadChapter)}) {
    manager_->loadKind = kind;
    manager_->saveOnChange = true;
    // Adding the kind gives each pass its own value, so the second pass cannot succeed on what the
    // first one stored.
    manager_->currentLevel->progress.HeartsFound = 6 + kind;
    manager_->SaveProgress();
    EXPECT_FALSE(manager_->saveOnChange);
    EXPECT_TRUE(SaveFolders().empty()) << kind;
    // Only the area's counters are kept, in memory.
    EXPECT_EQ(manager_->FindAreaProgress("frenchquarter", "courtyard").HeartsFound, 6 + kind);
  }
}

TEST_F(SaveFileTest, TwoSavesLeaveOnlyTheSecond) {
  manager_->SaveProgress();
  // 61 seconds moves the folder's time from 03_15_10 to 03_16_11, so the second save gets a new
  // name and the older folder has to be removed.
  now_ += 61;
  manager_->nextArea = "courtyard";
  manager_->SaveProgress();
  EXPECT_EQ(SaveFolders(), std::set<std::string>{"courtyard_04_21_2017_03_16_11_PM_gmt"});
  manager_->LoadSaveSlots();
  ASSERT_EQ(manager_->saveSlots.size(), 1u);
  EXPECT_EQ(manager_->saveSlots[0].area, "courtyard");
  // Saved twice in one second: one folder, holding the newest archive.
  manager_->currentLevel->progress.PagesFound = 9;
  manager_->SaveProgress();
  EXPECT_EQ(SaveFolders(), std::set<std::string>{"courtyard_04_21_2017_03_16_11_PM_gmt"});
  EXPECT_NE(ReadArchiveEntry(root_ + "/courtyard_04_21_2017_03_16_11_PM_gmt/save.diary", "savedata.tdf")
                .find("PagesFound = 9;"),
            std::string::npos);
}

TEST_F(SaveFileTest, ProgressFileFaultsAreMended) {
  SaveSlot& slot = manager_->saveSlots[0];
  slot.gameTime = -1;
  manager_->loadKind = kLoadShop;  // keeps the slot's own place and time
  slot.level = "game:\\levels\\frenchQuarter";
  // A semicolon ends a value in this format, so the whole area line is dropped rather than written
  // broken.
  slot.area = "bad;area";
  slot.highestLevel = "";
  // The refused middle name must not leave a hole in the numbering: "three" is written as number
  // 1, because reading stops at the first missing number.
  slot.seenCutscenes = {"one", "two}", "three"};
  slot.chaptersFinished[0].name = "x]";
  const std::string text = slot.BuildProgressText();
  EXPECT_NE(text.find("gametime = 0;\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("area"), std::string::npos);
  EXPECT_EQ(text.find("highestlevel"), std::string::npos);
  EXPECT_EQ(text.find("x]"), std::string::npos);
  EXPECT_NE(text.find("seencutscene_1 = three;"), std::string::npos);

  // An old file holding -1 as its unsigned value reads as 0, not as a corrupt save.
  auto data =
      TextData::CreateFromText("level = game:\\levels\\bayou;\narea = dock;\ngametime = 4294967295;\n", "progress");
  SaveSlot read;
  // 4294967295 is 2^32 - 1, the unsigned form of a 32-bit -1.
  read.ReadProgressFile(*data, SaveFolderEntry{});
  EXPECT_EQ(read.gameTime, 0);
}

// Brackets and braces in a name would upset the section structure, so such an area or level is
// skipped. Finding trolleys, the last section, shows that the text before it still parses.
TEST_F(SaveFileTest, RefusedNamesAreLeftOutOfSaveData) {
  manager_->FindAreaProgress("bayou", "bad}name");
  manager_->FindLevelProgress("lev[el");
  manager_->SaveProgress();
  const std::string text = ReadArchiveEntry(Folder() + "/save.diary", "savedata.tdf");
  EXPECT_EQ(text.find("bad}name"), std::string::npos);
  EXPECT_EQ(text.find("lev[el"), std::string::npos);
  auto parsed = TextData::CreateFromText(text, "saveData");
  EXPECT_TRUE(parsed->IsLoaded());
  EXPECT_NE(parsed->FindSection("trolleys", true), nullptr);
}

// Number 1 is missing, so "c" at number 2 is never reached. The absent gametime reads as 0, and
// the folder's path and time come from the entry passed in, not from the text.
TEST(ProgressReading, CutscenesStopAtTheFirstGapAndLevelsMerge) {
  auto progress = TextData::CreateFromText(
      "level = game:\\levels\\bayou;\narea = dock;\nseencutscene_0 = a;\nseencutscene_2 = c;\n", "progress");
  SaveSlot slot;
  slot.ReadProgressFile(*progress, SaveFolderEntry{"/saves/x", u"x", 5});
  EXPECT_EQ(slot.seenCutscenes, std::vector<std::string>{"a"});
  EXPECT_EQ(slot.gameTime, 0);
  EXPECT_EQ(slot.folderTime, 5u);
  EXPECT_EQ(slot.folderPath, "/saves/x");
}

// The section is matched by the last part of the level path, ignoring case. Repeated levelwhammy
// keys all add to the set in lower case, while the similar key levelwhammys and the other level's
// section are ignored.
TEST(LevelWhammys, ComeFromTheLevelsOwnSectionOfTheDamageTable) {
  auto damage = TextData::CreateFromText(
      "[FrenchQuarter]\n{\n[levelWhammys]\n{\nlevelwhammy = ShrinkDoll;\nlevelwhammys = no;\n"
      "levelwhammy = gustdoll;\n}\n}\n[bayou]\n{\n[levelWhammys]\n{\nlevelwhammy = other;\n}\n}\n",
      "damage");
  CurrentLevel level;
  level.levelPath = "game:\\levels\\frenchQuarter";
  level.ReadLevelWhammys(damage.get());
  EXPECT_EQ(level.levelWhammys, (std::set<std::string>{"shrinkdoll", "gustdoll"}));

  CurrentLevel without;
  without.levelPath = level.levelPath;
  // A missing damage table is accepted and leaves the set empty.
  without.ReadLevelWhammys(nullptr);
  EXPECT_TRUE(without.levelWhammys.empty());
}

// The two spellings of bayou share a key, so the second section adds dock after swamp instead of
// replacing it. The fan-boat block adds no area, which keeps the count at 2, and carnival gets a
// record even without an Areas section.
TEST_F(ProgressTest, ALevelNamedTwiceFillsOneRecord) {
  auto levels = TextData::CreateFromText(
      "[Bayou]\n{\n[Areas]\n{\n[Swamp]\n{\nPagesFound = 2;\n}\n}\n}\n"
      "[BAYOU]\n{\n[Areas]\n{\n[dock]\n{\nJuneBugsFound = 1;\n}\n[JimmysFanboat]\n{\nbestrace = 3;\n}\n}\n}\n"
      "[carnival]\n{\n}\n",
      "Levels");
  manager_->ReadSavedLevels(*levels);
  ASSERT_EQ(manager_->levelProgress.size(), 2u);
  const LevelProgress& bayou = manager_->levelProgress[0];
  EXPECT_EQ(bayou.name, "bayou");
  ASSERT_EQ(bayou.areas.size(), 2u);
  EXPECT_EQ(bayou.areas[0].PagesFound, 2);
  EXPECT_EQ(bayou.areas[1].name, "dock");
  EXPECT_EQ(bayou.areas[1].JuneBugsCollected, 1);
  EXPECT_TRUE(manager_->levelProgress[1].areas.empty());
}

}  // namespace
