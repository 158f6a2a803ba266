/*
 * Checks how a SaveDiary is written to a folder under the save root, replaces the folder of its
 * earlier save and is opened again, using real files in a test folder. The diary tests call
 * WriteToFolder or OpenFromSave and then look at the disk as well as the diary's own name and
 * entries. The save root override and the armed file faults are shared by the whole process, so
 * the fixture sets the root before a test and resets both after it. The last test drives the level
 * manager instead: it fails one file operation during a second save, then loads whatever is left.
 */
#include "core/SaveDiary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "platform/FileStream.h"
#include "SaveTestSupport.h"

namespace {

class SaveDiaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_ / "saves";
    SaveDiary::SetSaveRootOverride(root_);
  }
  void TearDown() override {
    platform::ClearFileFaults();
    SaveDiary::SetSaveRootOverride({});
  }
  // Takes in files, folders and hidden names alike, so a leftover temporary breaks an equality
  // check. With the error_code overload a missing root gives an empty set instead of an exception.
  std::set<std::string> Folders() const {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root_, error)) names.insert(entry.path().filename());
    return names;
  }

  FileTestFolder folder_;
  // Lies one level below folder_, so a test can put files beside the root and see whether a name
  // reaches out of it.
  std::string root_;
};

TEST_F(SaveDiaryTest, WritesSanitizedFoldersAndKeepsTheName) {
  SaveDiary diary;
  diary.StoreText("a.tdf", "x = 1;");
  std::string folder;
  ASSERT_TRUE(diary.WriteToFolder(u"court/yard: 1", folder));  // the root is made too
  // Slash, colon and space each become one underscore and runs are not merged, hence the two
  // before the 1. Only the folder name changes; the diary keeps the name as given.
  EXPECT_EQ(folder, root_ + "/court_yard__1");
  EXPECT_EQ(ToNarrow(diary.GetName()), "court/yard: 1");
  EXPECT_TRUE(platform::FileExists(folder + "/save.diary"));
  EXPECT_EQ(Folders(), std::set<std::string>{"court_yard__1"});
}

TEST_F(SaveDiaryTest, AnEmptyNameRemovesNothing) {
  // This diary has no earlier save. The folder would be lost if its empty name were turned into an
  // underscore and cleaned up as the old save.
  std::filesystem::create_directories(root_ + "/_");
  SaveDiary diary;
  std::string folder;
  ASSERT_TRUE(diary.WriteToFolder(u"one", folder));
  EXPECT_EQ(Folders(), (std::set<std::string>{"_", "one"}));
}

TEST_F(SaveDiaryTest, TheSameNameTwiceKeepsOneFolderWithTheNewestArchive) {
  SaveDiary diary;
  std::string folder;
  diary.StoreText("a.tdf", "v = 1;");
  ASSERT_TRUE(diary.WriteToFolder(u"save", folder));
  diary.StoreText("a.tdf", "v = 2;");
  ASSERT_TRUE(diary.WriteToFolder(u"save", folder));
  EXPECT_EQ(Folders(), std::set<std::string>{"save"});
  EXPECT_EQ(ReadArchiveEntry(folder + "/save.diary", "a.tdf"), "v = 2;");
}

TEST_F(SaveDiaryTest, TheOldFolderGoesOnlyWhenEmptyAndInsideTheRoot) {
  SaveDiary diary;
  std::string folder;
  ASSERT_TRUE(diary.WriteToFolder(u"first", folder));
  folder_.Write("saves/first/notes.txt", "mine");  // something the save did not write
  ASSERT_TRUE(diary.WriteToFolder(u"second", folder));
  EXPECT_EQ(Folders(), (std::set<std::string>{"first", "second"}));
  EXPECT_FALSE(platform::FileExists(root_ + "/first/save.diary"));
  EXPECT_TRUE(platform::FileExists(root_ + "/first/notes.txt"));

  // Names that are only dots become underscores and never reach the parent.
  folder_.Write("save.diary", "keep");
  SaveDiary dots;
  // The diary enters the next write with ".." as its earlier name. Used as a path, root_ + "/.."
  // is folder_, and the clean-up would delete the save.diary there.
  dots.OpenFile(u"..", "");
  ASSERT_TRUE(dots.WriteToFolder(u"third", folder));
  EXPECT_EQ(folder_.Read("save.diary"), "keep");
  for (const char16_t* name : {u"", u".", u"..", u"a/b"}) {
    // rfind with position 0 is a starts-with test. The slash in the prefix matters: without it a
    // sibling such as "saves2" would pass too.
    EXPECT_TRUE(SaveDiary::FolderForName(name).empty() || SaveDiary::FolderForName(name).rfind(root_ + "/", 0) == 0);
  }
  EXPECT_TRUE(SaveDiary::FolderForName(u"").empty());
}

TEST_F(SaveDiaryTest, OpenFromSaveOnlyOpensAFolderOfTheRoot) {
  SaveDiary written;
  written.StoreText("a.tdf", "v = 1;");
  ASSERT_TRUE(written.Save(folder_ / "save.diary"));  // beside the root, not in it
  std::filesystem::create_directories(root_ + "/empty");

  SaveDiary diary;
  diary.StoreText("left.tdf", "x = 1;");
  std::string folder;
  // Followed as paths, ".." and "../saves/.." both end at folder_, where a loadable archive waits;
  // "empty" exists but holds no archive.
  for (const char16_t* name : {u"..", u".", u"", u"../saves/..", u"empty", u"missing"}) {
    // Stored again on each pass because a failed open empties the diary; otherwise the check for
    // left.tdf would prove nothing after the first name.
    diary.StoreText("left.tdf", "x = 1;");
    EXPECT_FALSE(diary.OpenFromSave(name, folder)) << ToNarrow(name);
    EXPECT_TRUE(diary.GetName().empty());
    TextData data;
    EXPECT_FALSE(diary.ReadTextData("left.tdf", data));
    EXPECT_FALSE(diary.ReadTextData("a.tdf", data));
  }
  // The same archive opens once it lies in a folder of the root, so it was the place and not the
  // content that was refused.
  std::filesystem::copy_file(folder_ / "save.diary", root_ + "/empty/save.diary");
  EXPECT_TRUE(diary.OpenFromSave(u"empty", folder));
  EXPECT_EQ(folder, root_ + "/empty");
  EXPECT_EQ(ToNarrow(diary.GetName()), "empty");
}

TEST_F(SaveDiaryTest, AFailedCompletionTakesTheNewFolderBack) {
  SaveDiary diary;
  std::string folder;
  ASSERT_TRUE(diary.WriteToFolder(u"old", folder));
  EXPECT_FALSE(diary.WriteToFolder(u"new", folder, [](const std::string&, std::string&) { return false; }));
  EXPECT_TRUE(folder.empty());
  // The name must stay with the last good save, since the next write uses it to find the folder it
  // replaces.
  EXPECT_EQ(ToNarrow(diary.GetName()), "old");
  EXPECT_EQ(Folders(), std::set<std::string>{"old"});
  EXPECT_TRUE(platform::FileExists(root_ + "/old/save.diary"));
}

// The fallback save root lies under the data root ("game:"): every part of a
// save, folders and files, goes there.
TEST_F(SaveDiaryTest, ARootGivenAgainstTheDataRootIsUsedThere) {
  struct DataRoot {
    explicit DataRoot(const std::string& root) : previous(GetFileSystem().GetDataRoot()) {
      GetFileSystem().SetDataRoot(root);
    }
    // Restores the data root on every way out of the test, including the early return of a failed
    // ASSERT.
    ~DataRoot() { GetFileSystem().SetDataRoot(previous); }
    std::string previous;
  } dataRoot(folder_.Path() + "/");
  SaveDiary::SetSaveRootOverride("game:\\SaveGameData");
  EXPECT_EQ(SaveDiary::GetSaveRootPath(), folder_ / "SaveGameData");

  SaveDiary diary;
  diary.StoreText("a.tdf", "v = 1;");
  std::string folder;
  ASSERT_TRUE(diary.WriteToFolder(u"one", folder, [](const std::string&, std::string& bytes) {
    bytes = "progress";
    return true;
  }));
  EXPECT_EQ(folder, folder_ / "SaveGameData/one");
  EXPECT_EQ(ReadArchiveEntry(folder + "/save.diary", "a.tdf"), "v = 1;");
  EXPECT_EQ(ReadFileBytes(folder + "/progress.tdf"), "progress");
  // The old folder goes although it held two files: progress.tdf belongs to the save just as
  // save.diary does.
  ASSERT_TRUE(diary.WriteToFolder(u"two", folder));
  EXPECT_EQ(folder_.Names("SaveGameData"), std::set<std::string>{"two"});
}

// A save under the name of the save it replaces (the same second) replaces
// that save's folder whole: a failure at any step, the renames included,
// keeps the folder's pair as it was and leaves no temporary.
TEST_F(SaveDiaryTest, AFailedSaveIntoTheSameFolderKeepsItsPair) {
  using platform::FileFault;
  // Each number is the zero-based place of the failing operation among those of its kind. The
  // labels therefore depend on the order of a save's steps: archive, progress file, then folder.
  const std::pair<const char*, std::function<void()>> faults[] = {
      {"archive write", [] { platform::SetFileWriteFault(0); }},
      {"progress write", [] { platform::SetFileWriteFault(1); }},
      {"archive sync", [] { platform::SetFileFault(FileFault::Sync, 0); }},
      {"progress sync", [] { platform::SetFileFault(FileFault::Sync, 1); }},
      {"folder sync", [] { platform::SetFileFault(FileFault::Sync, 2); }},
      {"archive rename", [] { platform::SetFileFault(FileFault::Rename, 0); }},
      {"progress rename", [] { platform::SetFileFault(FileFault::Rename, 1); }},
      {"folder swap", [] { platform::SetFileFault(FileFault::Rename, 2); }},
      {"folder made", [] { platform::SetFileFault(FileFault::CreateFolder, 0); }},
  };
  const auto progress = [](const char* text) {
    // Captures the pointer, not the characters, so the text must outlive the callback; the
    // literals passed below do.
    return [text](const std::string&, std::string& bytes) {
      bytes = text;
      return true;
    };
  };
  for (const auto& [name, arm] : faults) {
    SCOPED_TRACE(name);
    SaveDiary diary;
    std::string folder;
    diary.StoreText("a.tdf", "v = 1;");
    ASSERT_TRUE(diary.WriteToFolder(u"same", folder, progress("first")));
    diary.StoreText("a.tdf", "v = 2;");
    // Armed only after the good save, so that counting starts with the second one.
    arm();
    EXPECT_FALSE(diary.WriteToFolder(u"same", folder, progress("second")));
    platform::ClearFileFaults();
    const std::string saved = root_ + "/same";
    // Version 1 must sit beside "first"; either one next to a part of the second save would be a
    // torn pair.
    EXPECT_EQ(ReadArchiveEntry(saved + "/save.diary", "a.tdf"), "v = 1;");
    EXPECT_EQ(ReadFileBytes(saved + "/progress.tdf"), "first");
    EXPECT_EQ(folder_.Names("saves/same"), (std::set<std::string>{"progress.tdf", "save.diary"}));
    EXPECT_EQ(Folders(), std::set<std::string>{"same"});
  }
}

// A save that fails at any write, sync, rename, removal or folder creation
// leaves a save that loads: the new one when it was completed, else the last.
class SaveFaultTest : public SaveFixture {
 protected:
  // A complete save of area `area`, then the save list read back.
  void Save(const std::string& area) {
    manager_->nextArea = area;
    // The page count marks the save inside the diary: 1 for area "a", 2 for "b".
    manager_->currentLevel->progress.PagesFound = area == "a" ? 1 : 2;
    manager_->SaveProgress();
  }
};

TEST_F(SaveFaultTest, EveryFailureLeavesTheLastGoodSaveLoadable) {
  struct Kind {
    const char* name;
    std::function<void(int)> arm;
  };
  const Kind kinds[] = {
      {"write", [](int n) { platform::SetFileWriteFault(n); }},
      {"sync", [](int n) { platform::SetFileFault(platform::FileFault::Sync, n); }},
      {"rename", [](int n) { platform::SetFileFault(platform::FileFault::Rename, n); }},
      {"remove", [](int n) { platform::SetFileFault(platform::FileFault::Remove, n); }},
      {"create", [](int n) { platform::SetFileFault(platform::FileFault::CreateFolder, n); }},
  };
  for (const Kind& kind : kinds) {
    // If a save has no more than n operations of a kind, the fault does not fire and the save
    // completes, which the checks below accept too.
    for (int n = 0; n < 5; ++n) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(n));
      std::filesystem::remove_all(root_);
      manager_->saveSlots.clear();
      manager_->currentSlot = -1;
      manager_->saveDiary.OpenFile(u"", "");
      EnterLevel("game:\\levels\\frenchQuarter", "courtyard");
      now_ = kSaveTime;
      Save("a");
      ASSERT_EQ(SaveFolders().size(), 1u);
      // Older than anything written now, so the listing's choice is plain.
      SetFolderTime(root_ + "/a_04_21_2017_03_15_10_PM_gmt", 1000);

      // Moves the name from 03_15_10 to 03_16_11, so the second save gets a folder of its own
      // instead of replacing the first.
      now_ += 61;
      kind.arm(n);
      Save("b");
      platform::ClearFileFaults();

      const std::set<std::string> folders = SaveFolders();
      const bool completed = folders.count("b_04_21_2017_03_16_11_PM_gmt") != 0;
      // Only a failed save fixes the whole set. After a completed one the old folder may remain,
      // as when its removal was the step that failed.
      if (!completed) {
        EXPECT_EQ(folders, std::set<std::string>{"a_04_21_2017_03_15_10_PM_gmt"});
      }
      manager_->LoadSaveSlots();
      ASSERT_GE(manager_->currentSlot, 0);
      const SaveSlot& slot = manager_->saveSlots[size_t(manager_->currentSlot)];
      EXPECT_GE(slot.gameTime, 0);
      EXPECT_EQ(slot.area, completed ? "b" : "a");
      ASSERT_TRUE(manager_->ContinueSavedGame());
      TextData saveData;
      ASSERT_TRUE(manager_->saveDiary.ReadTextData("saveData.tdf", saveData));
      // The area above comes from the slot and this count from the diary, so both must point to
      // the same save. The default of -1 keeps a missing entry from passing as either count.
      EXPECT_EQ(saveData.GetInt("Levels/frenchquarter/Areas/courtyard/PagesFound", -1), completed ? 2 : 1);
    }
  }
}

}  // namespace
