#include "core/SaveSlot.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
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

// A place in the data's levels, as a progress file names it.
constexpr const char* kPlace = "level = game:\\levels\\frenchQuarter;\narea = courtyard;\n";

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
  MakeSave("a", std::string(kPlace) + "gametime = 1;\n", 2000);
  MakeSave("b", std::string(kPlace) + "gametime = 2;\n", 2000);
  MakeSave("c", std::string(kPlace) + "gametime = 3;\n", 1000);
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
  MakeSave("Save", "level = game:\\levels\\l;\narea = a;\ngametime = 5;\n", 1000);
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
  MakeSave("s", "level = game:\\levels\\l;\narea = a;\n", 1000);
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
  manager_->saveSlots[0].BeginGame();  // as a new game's slot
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
  MakeSave("other", "level = game:\\levels\\l;\narea = a;\ngametime = 7;\n", 500);  // another game's save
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

// A save leads only into the data's own levels: a level or zone that is no
// plain name there makes the save damaged, listed but never chosen nor
// continued.
TEST_F(SaveListTest, APlaceOutsideTheDataLevelsIsDamage) {
  const struct {
    const char* level;
    const char* area;
    bool place;
  } cases[] = {
      {"game:\\levels\\frenchQuarter", "courtyard", true},
      {"GAME:/Levels/bayou", "dock", true},
      {"game:levels\\sewers", "tunnels", true},  // as an exit of the data names a drive's level
      {"/tmp/elsewhere", "courtyard", false},
      {"levels\\bayou", "dock", false},
      {"game:\\levels\\..", "courtyard", false},
      {"game:\\levels\\..\\..\\elsewhere", "courtyard", false},
      {"game:\\levels\\bayou\\deeper", "dock", false},
      {"game:\\levels\\/tmp/elsewhere", "dock", false},
      {"game:\\..\\levels\\bayou", "dock", false},
      {"game:\\levels\\", "dock", false},
      {"", "dock", false},
      {"game:\\levels\\bayou", "", false},
      {"game:\\levels\\bayou", "..", false},
      {"game:\\levels\\bayou", "a/../../b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + c.area);
    std::filesystem::remove_all(root_);
    MakeSave("good", std::string(kPlace) + "gametime = 1;\n", 1000);
    std::string crafted = "gametime = 5;\n";
    if (c.level[0] != '\0') crafted += std::string("level = ") + c.level + ";\n";
    if (c.area[0] != '\0') crafted += std::string("area = ") + c.area + ";\n";
    MakeSave("crafted", crafted, 2000);
    for (const char* name : {"good", "crafted"}) ASSERT_TRUE(SaveArchive().Save(root_ + "/" + name + "/save.diary"));
    manager_->changeRequested = false;

    manager_->LoadSaveSlots();
    ASSERT_EQ(manager_->saveSlots.size(), 2u);
    EXPECT_EQ(manager_->saveSlots[0].gameTime, c.place ? 5 : -1);
    EXPECT_EQ(manager_->currentSlot, c.place ? 0 : 1);
    manager_->currentSlot = 0;
    EXPECT_EQ(manager_->ContinueSavedGame(), c.place);
    EXPECT_EQ(manager_->changeRequested, c.place);
    if (c.place) {
      EXPECT_EQ(manager_->nextLevel, c.level);
    }
  }

  // Nor is a progress file far beyond any save's read whole.
  std::filesystem::remove_all(root_);
  MakeSave("huge", std::string(kPlace) + "gametime = 3;\npad = " + std::string(kMaxProgressFileBytes, 'x') + ";\n",
           1000);
  manager_->LoadSaveSlots();
  ASSERT_EQ(manager_->saveSlots.size(), 1u);
  EXPECT_EQ(manager_->saveSlots[0].gameTime, -1);
  EXPECT_EQ(manager_->currentSlot, -1);
}

// Saves of one game follow each other by the number each records, whatever
// their folder times; saves of other games, and saves that record none,
// by their folder times.
TEST_F(SaveListTest, ASaveOfTheGameFollowsByItsNumber) {
  const auto save = [this](const std::string& name, const std::string& game, int number, int64_t time) {
    std::string text = std::string(kPlace) + "gametime = " + std::to_string(number) + ";\n";
    if (!game.empty()) text += "gameid = " + game + ";\nsavenumber = " + std::to_string(number) + ";\n";
    MakeSave(name, text, time);
  };
  const std::string game = "00000000000000aa";
  save("a", game, 1, 2000);
  save("b", game, 2, 2000);  // the same folder time: the name would put it second
  manager_->LoadSaveSlots();
  ASSERT_GE(manager_->currentSlot, 0);
  EXPECT_EQ(ToNarrow(manager_->saveSlots[size_t(manager_->currentSlot)].folderName), "b");

  save("c", "", 9, 1000);                     // older, and recording no game
  save("d", "notanidentity", 8, 2000);        // a damaged identity is none
  manager_->LoadSaveSlots();
  EXPECT_EQ(ToNarrow(manager_->saveSlots[size_t(manager_->currentSlot)].folderName), "b");
  save("e", "00000000000000bb", 1, 3000);     // another game, played later
  manager_->LoadSaveSlots();
  EXPECT_EQ(ToNarrow(manager_->saveSlots[size_t(manager_->currentSlot)].folderName), "e");
  EXPECT_TRUE(manager_->saveSlots[size_t(manager_->currentSlot)].gameId == "00000000000000bb");

  // The game numbers its own saves: a new game's first, then each save's.
  std::filesystem::remove_all(root_);
  manager_->saveSlots.clear();
  manager_->currentSlot = manager_->AddSaveSlot();
  manager_->StartNewGame();
  SaveIdentity first;
  ASSERT_TRUE(ReadSaveIdentity(manager_->saveSlots[0].folderPath, first));
  EXPECT_EQ(first.saveNumber, 1);
  EnterLevel("game:\\levels\\frenchQuarter", "courtyard");
  manager_->nextArea = "courtyard";
  manager_->SaveProgress();  // the same second: the same folder
  SaveIdentity second;
  ASSERT_TRUE(ReadSaveIdentity(manager_->saveSlots[0].folderPath, second));
  EXPECT_EQ(second.gameId, first.gameId);
  EXPECT_EQ(second.saveNumber, 2);
  EXPECT_TRUE(second.Follows(first));

  // A save from before the numbers is continued as a game of its own.
  std::filesystem::remove_all(root_);
  save("old", "", 4, 1000);
  ASSERT_TRUE(SaveArchive().Save(root_ + "/old/save.diary"));
  manager_->LoadSaveSlots();
  ASSERT_EQ(manager_->currentSlot, 0);
  ASSERT_TRUE(manager_->ContinueSavedGame());
  now_ += 61;
  manager_->SaveProgress();
  SaveIdentity continued;
  ASSERT_TRUE(ReadSaveIdentity(manager_->saveSlots[0].folderPath, continued));
  EXPECT_NE(continued.gameId, first.gameId);
  EXPECT_EQ(continued.saveNumber, 1);
  EXPECT_EQ(SaveFolders(), std::set<std::string>{"courtyard_04_21_2017_03_16_11_PM_gmt"});
}

// The start's tidy removes only the save root's own folders, never through a
// link, and a note in a save takes only earlier saves of that save's game,
// also when their folder times are equal; a save continued from a note that
// names another game's save leaves that save alone too.
TEST_F(SaveListTest, TheTidyTakesOnlyEarlierSavesOfTheGameAndNeverALink) {
  FileTestFolder elsewhere;
  // A folder outside the root that looks like a half-removed save, and one
  // that holds a whole save, each reached by a link of the root.
  elsewhere.Write("half/save.diary", "keep");
  elsewhere.Write("half/supersedes.txt", "keep");
  elsewhere.Write("half/notes.txt", "keep");
  elsewhere.Write("whole/save.diary", "keep");
  elsewhere.Write("whole/progress.tdf",
                  MakeXdfEnvelope(std::string(kPlace) + "gameid = 00000000000000aa;\nsavenumber = 1;\n"));
  SetFolderTime(elsewhere / "half", 1000);
  SetFolderTime(elsewhere / "whole", 1000);
  std::filesystem::create_directories(root_);
  std::filesystem::create_directory_symlink(elsewhere / "half", root_ + "/linkedHalf");
  std::filesystem::create_directory_symlink(elsewhere / "whole", root_ + "/linkedWhole");

  const auto save = [this](const std::string& name, const std::string& identity, int64_t time) {
    MakeSave(name, std::string(kPlace) + "gametime = 1;\n" + identity, time);
    ASSERT_TRUE(SaveArchive().Save(root_ + "/" + name + "/save.diary"));
    SetFolderTime(root_ + "/" + name, time);
  };
  save("earlier", "gameid = 00000000000000aa;\nsavenumber = 1;\n", 2000);
  save("theirs", "gameid = 00000000000000bb;\nsavenumber = 1;\n", 1000);
  save("unnumbered", "", 1000);
  save("latest", "gameid = 00000000000000aa;\nsavenumber = 2;\n", 2000);
  WriteFileBytes(root_ + "/latest/supersedes.txt", "earlier\ntheirs\nunnumbered\nlinkedWhole\nlinkedHalf\n");
  SetFolderTime(root_ + "/latest", 2000);

  manager_->LoadSaveSlots();
  EXPECT_EQ(folder_.Names("saves"),
            (std::set<std::string>{"latest", "theirs", "unnumbered", "linkedHalf", "linkedWhole"}));
  // The note keeps the names it may not take, to no effect.
  EXPECT_EQ(folder_.Names("saves/latest"), (std::set<std::string>{"progress.tdf", "save.diary", "supersedes.txt"}));
  EXPECT_EQ(elsewhere.Names("half"), (std::set<std::string>{"notes.txt", "save.diary", "supersedes.txt"}));
  EXPECT_EQ(elsewhere.Names("whole"), (std::set<std::string>{"progress.tdf", "save.diary"}));
  ASSERT_EQ(manager_->saveSlots.size(), 3u);  // a link is no save of the list
  ASSERT_GE(manager_->currentSlot, 0);
  EXPECT_EQ(ToNarrow(manager_->saveSlots[size_t(manager_->currentSlot)].folderName), "latest");

  // A save continued whose note names another game's save: the next save
  // replaces its own folder only.
  WriteFileBytes(root_ + "/latest/supersedes.txt", "theirs\nlinkedWhole\n");
  ASSERT_TRUE(manager_->ContinueSavedGame());
  EnterLevel("game:\\levels\\frenchQuarter", "courtyard");
  manager_->nextArea = "courtyard";
  manager_->SaveProgress();
  EXPECT_EQ(folder_.Names("saves"),
            (std::set<std::string>{"courtyard_04_21_2017_03_15_10_PM_gmt", "theirs", "unnumbered", "linkedHalf",
                                   "linkedWhole"}));
  EXPECT_EQ(elsewhere.Names("whole"), (std::set<std::string>{"progress.tdf", "save.diary"}));
}

// A save from before games were told apart goes for a note only when the note proves it
// that very save: the game writes the save's digest into the note of the save that
// continued it. A note dropped in with a save of its own names one in vain, at the start
// and at the next save of a game continued from it.
TEST_F(SaveListTest, ANoteTakesASaveWithoutAGameOnlyWhenItProvesItThatSave) {
  const auto save = [this](const std::string& name, const std::string& identity, int64_t time) {
    MakeSave(name, std::string(kPlace) + "gametime = 4;\n" + identity, time);
    ASSERT_TRUE(SaveArchive().Save(root_ + "/" + name + "/save.diary"));
    SetFolderTime(root_ + "/" + name, time);
  };
  save("older", "", 1000);
  save("newer", "", 1500);
  // A first save of another game, naming the older game's saves: bare, and with a digest it
  // cannot know.
  save("dropped", "gameid = 00000000000000cc;\nsavenumber = 1;\n", 1200);
  WriteFileBytes(root_ + "/dropped/supersedes.txt", "newer\nolder\t0123456789abcdef\n");
  SetFolderTime(root_ + "/dropped", 1200);
  manager_->LoadSaveSlots();
  EXPECT_EQ(SaveFolders(), (std::set<std::string>{"older", "newer", "dropped"}));
  ASSERT_GE(manager_->currentSlot, 0);
  EXPECT_EQ(ToNarrow(manager_->saveSlots[size_t(manager_->currentSlot)].folderName), "newer");

  const std::string newest = "courtyard_04_21_2017_03_15_10_PM_gmt";
  for (size_t i = 0; i < manager_->saveSlots.size(); ++i) {
    if (ToNarrow(manager_->saveSlots[i].folderName) == "dropped") manager_->currentSlot = int(i);
  }
  ASSERT_TRUE(manager_->ContinueSavedGame());
  EnterLevel("game:\\levels\\frenchQuarter", "courtyard");
  manager_->nextArea = "courtyard";
  ASSERT_TRUE(manager_->SaveProgress());
  EXPECT_EQ(SaveFolders(), (std::set<std::string>{"older", "newer", newest}));

  // The game's own note: the continued save's removal, cut short, is finished by the next start.
  std::filesystem::remove_all(root_);
  save("old", "", 1000);
  LevelManager::Destroy();
  manager_ = LevelManager::Create();
  manager_->LoadSaveSlots();
  ASSERT_TRUE(manager_->ContinueSavedGame());
  EnterLevel("game:\\levels\\frenchQuarter", "courtyard");
  manager_->nextArea = "courtyard";
  platform::SetFileFault(platform::FileFault::Remove, 0);
  ASSERT_TRUE(manager_->SaveProgress());
  platform::ClearFileFaults();
  EXPECT_EQ(SaveFolders(), (std::set<std::string>{"old", newest}));
  const std::string note = ReadFileBytes(root_ + "/" + newest + "/supersedes.txt");
  EXPECT_EQ(note.rfind("old\t", 0), 0u) << note;
  EXPECT_EQ(note.size(), 4u + 16u + 1u) << note;
  LevelManager::Destroy();
  manager_ = LevelManager::Create();
  manager_->LoadSaveSlots();
  EXPECT_EQ(SaveFolders(), std::set<std::string>{newest});

  // Nor does a digest prove another save: one replaced since the note was written stays.
  std::filesystem::remove_all(root_);
  save("replaced", "highestlevel = courtyard;\n", 1000);
  save("continuing", "gameid = 00000000000000dd;\nsavenumber = 1;\n", 2000);
  WriteFileBytes(root_ + "/continuing/supersedes.txt", "replaced\t" + note.substr(4, 16) + "\n");
  SetFolderTime(root_ + "/continuing", 2000);
  LevelManager::Destroy();
  manager_ = LevelManager::Create();
  manager_->LoadSaveSlots();
  EXPECT_EQ(SaveFolders(), (std::set<std::string>{"replaced", "continuing"}));
}

// The standard error into a pipe, which no limit on file sizes cuts short.
class StandardErrorPipe {
 public:
  StandardErrorPipe() {
    std::fflush(stderr);
    if (::pipe(fds_) == 0) {
      saved_ = ::dup(2);
      ::dup2(fds_[1], 2);
    }
  }
  std::string Take() {
    std::fflush(stderr);
    if (saved_ < 0) return {};
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    ::close(fds_[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(fds_[0]);
    return text;
  }
  ~StandardErrorPipe() { Take(); }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

// A save that cannot be written is said in one line, with where it was to go and why; the
// slot keeps describing the save before it, which stays whole.
TEST_F(SaveListTest, ASaveThatCannotBeWrittenIsSaidInOneLine) {
  EnterLevel("game:\\levels\\frenchQuarter", "courtyard");
  manager_->saveSlots[0].BeginGame();
  manager_->nextArea = "courtyard";
  ASSERT_TRUE(manager_->SaveProgress());
  const std::string first = "courtyard_04_21_2017_03_15_10_PM_gmt";
  const std::string second = "courtyard_04_21_2017_03_16_11_PM_gmt";
  const int32_t number = manager_->saveSlots[0].saveNumber;
  now_ += 61;

  // Files held to a few bytes: every write is cut short by the size limit.
  struct rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = limit;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  StandardErrorPipe error;
  const bool written = manager_->SaveProgress();
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const std::string said = error.Take();
  std::signal(SIGXFSZ, previousSignal);
  EXPECT_FALSE(written);
  EXPECT_EQ(said, "taddo: the game could not be saved to " + root_ + "/" + second + ": " + std::strerror(EFBIG) +
                      "; the save before it stays\n");
  EXPECT_EQ(manager_->saveSlots[0].saveNumber, number);
  EXPECT_EQ(SaveFolders(), std::set<std::string>{first});
  EXPECT_EQ(folder_.Names("saves/" + first), (std::set<std::string>{"progress.tdf", "save.diary"}));

  // A plain file where the save folder belongs.
  std::filesystem::remove_all(root_);
  WriteFileBytes(root_, "not a folder");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(manager_->SaveProgress());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "taddo: the game could not be saved to " + root_ + "/" + second +
                                                        ": " + std::strerror(ENOTDIR) + "; the save before it stays\n");
  EXPECT_EQ(ReadFileBytes(root_), "not a folder");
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
