#include "core/SaveSlot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/GameSummary.h"
#include "foundation/Strings.h"
#include "SaveTestSupport.h"

namespace {

TEST(SaveName, UsesATwelveHourUtcClock) {
  struct Case {
    int64_t time;
    const char* name;
  };
  const Case cases[] = {
      {kSaveTime, "courtyard 04/21/2017 03:15:10 PM gmt"},
      {kSaveTime - (15 * 3600 + 10 * 60 + 1), "courtyard 04/21/2017 12:05:09 AM gmt"},
      {kSaveTime - (3 * 3600 + 15 * 60 + 10), "courtyard 04/21/2017 12:00:00 PM gmt"},
      {kSaveTime - (3 * 3600 + 15 * 60 + 11), "courtyard 04/21/2017 11:59:59 AM gmt"},
      {0, "courtyard 01/01/1970 12:00:00 AM gmt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToNarrow(FormatSaveName("courtyard", c.time)), c.name) << c.time;
  }
  EXPECT_EQ(ToNarrow(SanitizeFileName(FormatSaveName("courtyard", kSaveTime))),
            "courtyard_04_21_2017_03_15_10_PM_gmt");
}

TEST(SaveSlotCutscenes, KeepsOneLowerCaseEntry) {
  SaveSlot slot;
  slot.MarkCutsceneSeen("IntroCut");
  slot.MarkCutsceneSeen("INTROCUT");
  ASSERT_EQ(slot.seenCutscenes.size(), 1u);
  EXPECT_EQ(slot.seenCutscenes[0], "introcut");
  EXPECT_TRUE(slot.HasSeenCutscene("introCUT"));
  EXPECT_FALSE(slot.HasSeenCutscene("outro"));
}

TEST(SaveStorage, AlwaysHasRoomAndLeavesTheCounts) {
  uint64_t available = 7, needed = 9;
  EXPECT_TRUE(CheckSaveStorage(available, needed, 1));
  EXPECT_EQ(available, 7u);
  EXPECT_EQ(needed, 9u);
}

class SaveListTest : public SaveFixture {
 protected:
  // A save folder with the given progress text and last-write time (seconds).
  void MakeSave(const std::string& name, const std::string& progress, int64_t seconds, bool envelope = true) {
    const std::string path = root_ + "/" + name;
    std::filesystem::create_directories(path);
    WriteFileBytes(path + "/progress.tdf", envelope ? MakeXdfEnvelope(progress) : progress);
    SetFolderTime(path, seconds);
  }
};

TEST_F(SaveListTest, AnEmptyOrMissingRootListsNothing) {
  manager_->currentSlot = 3;
  manager_->LoadSaveSlots();
  EXPECT_TRUE(manager_->saveSlots.empty());
  EXPECT_EQ(manager_->currentSlot, -1);
  std::filesystem::create_directories(root_);
  manager_->LoadSaveSlots();
  EXPECT_TRUE(manager_->saveSlots.empty());
  EXPECT_EQ(manager_->currentSlot, -1);
}

TEST_F(SaveListTest, ACorruptSaveIsListedButNeverChosen) {
  MakeSave("older", "level = game:\\levels\\frenchQuarter;\narea = courtyard;\ngametime = 42;\n", 1000);
  std::string damaged = MakeXdfEnvelope("level = x;\n");
  damaged[12] ^= 1;  // the checksum
  MakeSave("newest", damaged, 3000, false);
  MakeSave("nofile", "", 4000);
  std::filesystem::remove(root_ + "/nofile/progress.tdf");

  manager_->LoadSaveSlots();
  ASSERT_EQ(manager_->saveSlots.size(), 2u);  // the folder without a progress file is skipped
  EXPECT_EQ(manager_->saveSlots[0].gameTime, -1);
  EXPECT_TRUE(manager_->saveSlots[0].level.empty());
  ASSERT_EQ(manager_->currentSlot, 1);
  const SaveSlot& chosen = manager_->saveSlots[1];
  EXPECT_EQ(chosen.gameTime, 42);
  EXPECT_EQ(chosen.area, "courtyard");
  EXPECT_EQ(chosen.folderPath, root_ + "/older");
  EXPECT_EQ(ToNarrow(chosen.folderName), "older");
  EXPECT_EQ(chosen.folderTime, uint64_t(1000) * 1000000000u);
}

TEST_F(SaveListTest, ChoosesTheNewestAndTheFirstOfEqualTimes) {
  MakeSave("a", "gametime = 1;\n", 2000);
  MakeSave("b", "gametime = 2;\n", 2000);
  MakeSave("c", "gametime = 3;\n", 1000);
  manager_->LoadSaveSlots();
  ASSERT_EQ(manager_->saveSlots.size(), 3u);
  ASSERT_EQ(manager_->currentSlot, 0);
  EXPECT_EQ(manager_->saveSlots[0].gameTime, 1);
  EXPECT_EQ(manager_->saveSlots[2].gameTime, 3);
}

TEST_F(SaveListTest, ANewGameContinuesAtTheCourtyard) {
  manager_->currentSlot = manager_->AddSaveSlot();
  EXPECT_EQ(manager_->StartNewGame(), 0);
  EXPECT_TRUE(manager_->newGame);
  EXPECT_EQ(SaveFolders(), std::set<std::string>{"courtyard_04_21_2017_03_15_10_PM_gmt"});

  // Back in the shop: the list is read again and the new save continued.
  manager_->loadKind = kLoadShop;
  manager_->changeRequested = false;
  manager_->nextLevel.clear();
  manager_->nextArea.clear();
  manager_->LoadSaveSlots();
  ASSERT_EQ(manager_->currentSlot, 0);
  EXPECT_EQ(manager_->saveSlots[0].level, "game:\\levels\\frenchQuarter");
  ASSERT_TRUE(manager_->ContinueSavedGame());
  EXPECT_FALSE(manager_->newGame);
  EXPECT_TRUE(manager_->changeRequested);
  EXPECT_EQ(manager_->loadKind, kLoadRequested);
  EXPECT_EQ(manager_->nextLevel, "game:\\levels\\frenchQuarter");
  EXPECT_EQ(manager_->nextArea, "courtyard");
  EXPECT_EQ(ToNarrow(manager_->saveDiary.GetName()), "courtyard_04_21_2017_03_15_10_PM_gmt");
}

TEST_F(SaveListTest, ContinueComparesTheFolderPathExactly) {
  MakeSave("Save", "level = l;\narea = a;\ngametime = 5;\n", 1000);
  SaveArchive archive;
  ASSERT_TRUE(archive.Save(root_ + "/Save/save.diary"));
  manager_->LoadSaveSlots();
  ASSERT_EQ(manager_->currentSlot, 0);
  manager_->saveSlots[0].folderPath = root_ + "/save";
  EXPECT_FALSE(manager_->ContinueSavedGame());
  EXPECT_FALSE(manager_->changeRequested);
  manager_->saveSlots[0].folderPath = root_ + "/Save";
  EXPECT_TRUE(manager_->ContinueSavedGame());
  EXPECT_EQ(manager_->nextGameTime, 5.0f);
}

TEST_F(SaveListTest, ContinueWithoutADiaryRequestsNothing) {
  MakeSave("s", "level = l;\narea = a;\n", 1000);
  manager_->LoadSaveSlots();
  ASSERT_EQ(manager_->currentSlot, 0);
  EXPECT_FALSE(manager_->ContinueSavedGame());
  EXPECT_FALSE(manager_->changeRequested);
  manager_->currentSlot = -1;
  EXPECT_FALSE(manager_->ContinueSavedGame());
}

// What saves cut short by failed removals leave, and leftovers of killed
// saves: the next start's first read of the list leaves one whole save of the
// game, and never takes a complete save that no newer one of its game
// supersedes.
TEST_F(SaveListTest, TheFirstReadClearsWhatKilledSavesLeft) {
  EnterLevel("game:\\levels\\frenchQuarter", "courtyard");
  manager_->nextArea = "courtyard";
  const auto save = [this](int pages, bool removalFails) {
    manager_->currentLevel->progress.PagesFound = pages;
    if (removalFails) platform::SetFileFault(platform::FileFault::Remove, 0);
    manager_->SaveProgress();
    platform::ClearFileFaults();
  };
  save(1, false);
  save(2, true);  // the same second: the folder it replaced stays, hidden
  now_ += 61;
  save(3, true);  // a new folder: the previous one stays whole
  const std::string newest = "courtyard_04_21_2017_03_16_11_PM_gmt";
  EXPECT_EQ(SaveFolders().size(), 3u);

  const std::string self = std::to_string(::getpid());
  MakeSave("other", "level = l;\narea = a;\ngametime = 7;\n", 500);  // another game's save
  WriteFileBytes(root_ + "/other/save.diary", "");
  WriteFileBytes(root_ + "/other/supersedes.txt", newest + "\n../x\n");  // older: takes nothing
  SetFolderTime(root_ + "/other", 500);
  for (const char* half : {"olderHalf", "keptHalf", "newerHalf"}) {
    std::filesystem::create_directories(root_ + "/" + half);
    WriteFileBytes(root_ + "/" + half + "/save.diary", "");
  }
  WriteFileBytes(root_ + "/keptHalf/notes.txt", "mine");
  WriteFileBytes(root_ + "/" + newest + "/.save.diary.tmp" + self + "-999998", "killed");
  std::filesystem::create_directories(root_ + "/.lost.tmp" + self + "-999999");
  WriteFileBytes(root_ + "/.lost.tmp" + self + "-999999/progress.tdf", MakeXdfEnvelope("gametime = 9;\n"));
  SetFolderTime(root_ + "/olderHalf", 1000);
  SetFolderTime(root_ + "/keptHalf", 1000);
  SetFolderTime(root_ + "/newerHalf", 4102444800);  // 2100: newer than any save

  // The next start.
  LevelManager::Destroy();
  manager_ = LevelManager::Create();
  manager_->LoadSaveSlots();
  EXPECT_EQ(folder_.Names("saves"), (std::set<std::string>{newest, "other", "keptHalf", "newerHalf"}));
  EXPECT_EQ(folder_.Names("saves/" + newest), (std::set<std::string>{"progress.tdf", "save.diary"}));
  EXPECT_EQ(folder_.Names("saves/keptHalf"), std::set<std::string>{"notes.txt"});
  EXPECT_EQ(folder_.Names("saves/other"), (std::set<std::string>{"progress.tdf", "save.diary", "supersedes.txt"}));
  ASSERT_EQ(manager_->saveSlots.size(), 2u);
  ASSERT_GE(manager_->currentSlot, 0);
  EXPECT_EQ(ToNarrow(manager_->saveSlots[size_t(manager_->currentSlot)].folderName), newest);
  ASSERT_TRUE(manager_->ContinueSavedGame());
  TextData saveData;
  ASSERT_TRUE(manager_->saveDiary.ReadTextData("saveData.tdf", saveData));
  EXPECT_EQ(saveData.GetInt("Levels/frenchquarter/Areas/courtyard/PagesFound", -1), 3);

  // Only the first read tidies: a later one lists what is there.
  std::filesystem::create_directories(root_ + "/olderHalf");
  SetFolderTime(root_ + "/olderHalf", 1000);
  manager_->LoadSaveSlots();
  EXPECT_TRUE(std::filesystem::exists(root_ + "/olderHalf"));
  EXPECT_EQ(manager_->saveSlots.size(), 2u);
}

TEST_F(SaveListTest, BuildSaveNameReadsTheInjectedClock) {
  now_ = kSaveTime - 15 * 3600 - 10 * 60 - 1;  // 00:05:09
  EXPECT_EQ(ToNarrow(manager_->BuildSaveName("bayou")), "bayou 04/21/2017 12:05:09 AM gmt");
}

TEST(GameSummaryTest, FindsChaptersAndGivesAnEmptyOneOutOfRange) {
  FileTestFolder folder;
  const std::string path = folder.Write("chapters.tdf",
                                        "[Courtyard]\n{\n level = frenchQuarter;\n zumboicons = 4;\n pages = 2;\n"
                                        " powerskulls = 1;\n hearts = 3;\n dustbags = -5;\n other = 9;\n}\n"
                                        "[bayouone]\n{\n level = bayou;\n}\n");
  GameSummary summary;
  ASSERT_TRUE(summary.Load(path));
  ASSERT_EQ(summary.GetChapterCount(), 2);
  const ChapterSummary& first = summary.GetChapter(0);
  EXPECT_EQ(first.name, "Courtyard");
  EXPECT_EQ(first.level, "frenchQuarter");
  EXPECT_EQ(first.icons, 4);
  EXPECT_EQ(first.pages, 2);
  EXPECT_EQ(first.powerskulls, 1);
  EXPECT_EQ(first.hearts, 3);
  EXPECT_EQ(first.dustbags, 0);  // negative totals read as 0

  struct Case {
    const char* name;
    int index;
  };
  for (const Case& c : {Case{"FINISHED", 2}, Case{"finished", -1}, Case{"COURTYARD", 0}, Case{"BayouOne", 1},
                        Case{"nowhere", -1}}) {
    EXPECT_EQ(summary.FindChapterIndex(c.name), c.index) << c.name;
  }
  for (int index : {-1, 2}) {
    EXPECT_TRUE(summary.GetChapter(index).name.empty());
    EXPECT_EQ(summary.GetChapter(index).icons, 0);
  }
  EXPECT_FALSE(summary.Load(folder / "missing.tdf"));
  EXPECT_EQ(summary.GetChapterCount(), 2);  // a failed load keeps the list
}

}  // namespace
