/*
 * Exercises folder listing, file and folder operations and the lookup of well-known paths against
 * real files in temporary folders. Tests build a small tree through FileTestFolder, call the
 * platform functions on it, then check both the returned status and what is left on disk. Listings
 * are sorted before they are compared, so no test depends on the order in which the file system
 * returns names. Injected file faults are state shared by the platform calls, so the tests that
 * arm them end with none left armed.
 */
#include "platform/Directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/FileTestFolder.h"
#include "platform/UserFolders.h"

namespace {

TEST(Directory, MatchesListingWildcards) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // The less obvious rows: case is ignored on both sides, "*.*" also takes a name without a dot,
  // and "?" needs exactly one character. For "banana.txt" against "*a.txt" the star must not
  // settle for the first "a", which is followed by "n"; it has to grow to "banan" before the rest
  // fits.
  const Case cases[] = {
      {"World.TDF", "*.tdf", true},    {"world.tdf", "*.TDF", true},  {"world.tdfx", "*.tdf", false},
      {"README", "*.*", true},         {"README", "*", true},         {"", "*", true},
      {"banana.txt", "*a.txt", true},  {"abc", "a?c", true},          {"ac", "a?c", false},
      {"abc", "a*b*c", true},          {"abc", "abc*", true},         {"abcd", "abc", false},
      {"Taddo_Idle.ANIM", "taddo_*.anim", true}, {"x.tdf", "y*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MatchFileNamePattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  }
}

TEST(Directory, ListsNamesKindsAndSizes) {
  FileTestFolder folder;
  folder.Write("One.tdf", "12345");
  folder.Write("two.TDF", "");
  folder.Write("notes.txt", "x");
  // A folder whose name fits the pattern shows that the filter goes by name and does not drop
  // folders.
  std::filesystem::create_directories(folder / "Sub.tdf");

  std::vector<platform::DirectoryEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(folder.Path(), "*.tdf", entries));
  // Plain byte order puts capitals before small letters, giving One.tdf, Sub.tdf, two.TDF; the
  // indexes below rely on it.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "One.tdf");
  EXPECT_FALSE(entries[0].isFolder);
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_GT(entries[0].modifiedTime, 0);
  EXPECT_EQ(entries[1].name, "Sub.tdf");
  EXPECT_TRUE(entries[1].isFolder);
  EXPECT_EQ(entries[2].name, "two.TDF");

  // Emptied first, so the count below comes from the second listing alone.
  entries.clear();
  ASSERT_TRUE(platform::ListDirectory(folder.Path(), "*", entries));
  EXPECT_EQ(entries.size(), 4u);  // never "." or ".."
  EXPECT_FALSE(platform::ListDirectory(folder / "missing", "*", entries));
}

// A link is listed as what it leads to, and marked as a link, so a caller
// that must not reach through one can tell.
TEST(Directory, MarksLinksAndTellsARealFolder) {
  // The link's target lives in a second folder, so it adds no entry of its own to the listing
  // under test.
  FileTestFolder outside;
  FileTestFolder folder;
  std::filesystem::create_directories(folder / "real");
  folder.Write("file", "x");
  std::filesystem::create_directory_symlink(outside.Path(), folder / "away");
  std::filesystem::create_symlink(folder / "file", folder / "alias");

  std::vector<platform::DirectoryEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(folder.Path(), "*", entries));
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  // Must stop the test on a mismatch, since the loop below indexes `expected` by the number of
  // entries found.
  ASSERT_EQ(entries.size(), 4u);
  const struct {
    const char* name;
    bool isFolder;
    bool isLink;
  } expected[] = {{"alias", false, true}, {"away", true, true}, {"file", false, false}, {"real", true, false}};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].isFolder, expected[i].isFolder) << expected[i].name;
    EXPECT_EQ(entries[i].isLink, expected[i].isLink) << expected[i].name;
  }
  // IsRealFolder refuses a link even when it leads to a folder, while FolderExists follows it:
  // "away" fails the first and passes the second.
  EXPECT_TRUE(platform::IsRealFolder(folder / "real"));
  EXPECT_FALSE(platform::IsRealFolder(folder / "away"));
  EXPECT_TRUE(platform::FolderExists(folder / "away"));
  EXPECT_FALSE(platform::IsRealFolder(folder / "file"));
  EXPECT_FALSE(platform::IsRealFolder(folder / "missing"));
}

// The names alone: files, folders and links that lead somewhere; a dangling
// link is left out, as the full listing leaves it out.
TEST(Directory, ListsNamesLikeTheFullListing) {
  FileTestFolder folder;
  folder.Write("One.tdf", "1");
  std::filesystem::create_directories(folder / "Sub");
  std::filesystem::create_symlink(folder / "One.tdf", folder / "ToOne");
  std::filesystem::create_symlink(folder / "Sub", folder / "ToSub");
  std::filesystem::create_symlink(folder / "gone", folder / "Dangling");

  std::vector<std::string> names;
  ASSERT_TRUE(platform::ListDirectoryNames(folder.Path(), names));
  std::sort(names.begin(), names.end());
  std::vector<platform::DirectoryEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(folder.Path(), "*", entries));
  std::vector<std::string> full;
  for (const platform::DirectoryEntry& entry : entries) full.push_back(entry.name);
  std::sort(full.begin(), full.end());
  // The literal list pins the right answer; the comparison after it pins that both listings agree.
  // Without the first, both could leave out the same name unnoticed.
  EXPECT_EQ(names, (std::vector<std::string>{"One.tdf", "Sub", "ToOne", "ToSub"}));
  EXPECT_EQ(names, full);
  EXPECT_FALSE(platform::ListDirectoryNames(folder / "missing", names));
}

TEST(Directory, CreatesFoldersAndReportsStatus) {
  FileTestFolder folder;
  // Success means the folder is there afterwards, not that this call made it. A plain file holding
  // the name is still a failure.
  EXPECT_TRUE(platform::CreateFolder(folder / "new"));
  EXPECT_TRUE(platform::CreateFolder(folder / "new"));  // already there
  EXPECT_TRUE(platform::FolderExists(folder / "new"));
  EXPECT_FALSE(platform::CreateFolder(folder / "a/b"));  // one level only
  folder.Write("file", "abc");
  EXPECT_FALSE(platform::CreateFolder(folder / "file"));
  EXPECT_TRUE(platform::FileExists(folder / "file"));
  EXPECT_FALSE(platform::FileExists(folder / "new"));

  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo(folder / "file", info));
  EXPECT_EQ(info.size, 3u);
  EXPECT_FALSE(info.isFolder);
  EXPECT_FALSE(platform::GetFileInfo(folder / "missing", info));

  folder.Write("target", "old");
  // Renaming onto an existing file replaces it: "target" held "old" and now reads "abc".
  EXPECT_TRUE(platform::RenameFile(folder / "file", folder / "target"));
  EXPECT_EQ(folder.Read("target"), "abc");
  EXPECT_TRUE(platform::RemoveFile(folder / "target"));
  // The first removal took the file, so a second one has nothing to remove and reports failure.
  EXPECT_FALSE(platform::RemoveFile(folder / "target"));
}

TEST(Directory, RemovesOnlyEmptyFolders) {
  FileTestFolder folder;
  ASSERT_TRUE(platform::CreateFolder(folder / "empty"));
  ASSERT_TRUE(platform::CreateFolder(folder / "full"));
  folder.Write("full/file", "x");
  folder.Write("plain", "x");
  EXPECT_TRUE(platform::RemoveFolder(folder / "empty"));
  EXPECT_FALSE(platform::FolderExists(folder / "empty"));
  EXPECT_FALSE(platform::RemoveFolder(folder / "empty"));  // gone already
  EXPECT_FALSE(platform::RemoveFolder(folder / "full"));
  // The refused removal must leave the folder's contents untouched, not empty it part of the way.
  EXPECT_EQ(folder.Read("full/file"), "x");
  EXPECT_FALSE(platform::RemoveFolder(folder / "plain"));
  EXPECT_TRUE(platform::FileExists(folder / "plain"));
  EXPECT_FALSE(platform::RemoveFolder(""));
  EXPECT_TRUE(platform::SyncFolder(folder.Path()));
  EXPECT_FALSE(platform::SyncFolder(folder / "missing"));
}

TEST(Directory, TellsWhetherItMadeTheFolderAndSyncsAnOpenFolder) {
  FileTestFolder folder;
  bool made = false;
  // The extra output separates the two kinds of success: true when this call made the folder,
  // false when it was there already.
  EXPECT_TRUE(platform::CreateFolder(folder / "new", made));
  EXPECT_TRUE(made);
  EXPECT_TRUE(platform::CreateFolder(folder / "new", made));
  EXPECT_FALSE(made);
  folder.Write("file", "abc");
  // Set to true beforehand so that the false below proves the failing call writes the output too,
  // rather than leaving an old value.
  made = true;
  EXPECT_FALSE(platform::CreateFolder(folder / "file", made));
  EXPECT_FALSE(made);

  platform::OpenFolder open(folder.Path());
  EXPECT_TRUE(open.Sync());
  // The count is the number of syncs let through before one fails. With 1, the first passes, the
  // second fails and the third passes again.
  platform::SetFileFault(platform::FileFault::Sync, 1);
  EXPECT_TRUE(open.Sync());
  EXPECT_FALSE(open.Sync());  // the seam counts each sync
  EXPECT_TRUE(open.Sync());
  // Constructing an OpenFolder on a path that is missing or is no folder gives no error by itself;
  // the failure shows when Sync is called.
  EXPECT_FALSE(platform::OpenFolder(folder / "missing").Sync());
  EXPECT_FALSE(platform::OpenFolder(folder / "file").Sync());
  platform::ClearFileFaults();
}

TEST(Directory, FaultSeamFailsTheChosenCallOnce) {
  FileTestFolder folder;
  folder.Write("a", "1");
  folder.Write("b", "2");
  // A count of 1 lets the removal of "a" through and fails that of "b", which must then still be
  // on disk.
  platform::SetFileFault(platform::FileFault::Remove, 1);
  EXPECT_TRUE(platform::RemoveFile(folder / "a"));
  EXPECT_FALSE(platform::RemoveFile(folder / "b"));  // the second call fails
  EXPECT_TRUE(platform::FileExists(folder / "b"));
  EXPECT_TRUE(platform::RemoveFile(folder / "b"));  // then the seam is disarmed

  // A count of 0 fails the very next call of that kind, and the folder must not appear despite the
  // attempt.
  platform::SetFileFault(platform::FileFault::CreateFolder, 0);
  EXPECT_FALSE(platform::CreateFolder(folder / "new"));
  EXPECT_FALSE(platform::FolderExists(folder / "new"));
  platform::SetFileFault(platform::FileFault::Sync, 0);
  EXPECT_FALSE(platform::SyncFolder(folder.Path()));
  platform::SetFileFault(platform::FileFault::Rename, 0);
  folder.Write("c", "3");
  EXPECT_FALSE(platform::RenameFile(folder / "c", folder / "d"));
  // Armed and cleared without a call between, so the successful removal below shows that clearing
  // disarms a fault that has not fired.
  platform::SetFileFault(platform::FileFault::Remove, 0);
  platform::ClearFileFaults();
  EXPECT_TRUE(platform::RemoveFile(folder / "c"));
}

TEST(Directory, FindsTheRunningProgram) {
  const std::string program = platform::GetExecutablePath();
  ASSERT_FALSE(program.empty());
  // The path must be absolute, so that it stays valid if the working directory changes.
  EXPECT_EQ(program[0], '/');
  EXPECT_TRUE(platform::FileExists(program));
}

TEST(UserFolders, FollowTheDataHomeThenTheHomeFolder) {
  {
    // The inner block ends this override before the fallback cases begin. Trailing slashes are
    // dropped from the value, so joining a name gives a single separator.
    ScopedEnvironment data("XDG_DATA_HOME", "/srv/data//");
    EXPECT_EQ(platform::GetLocalAppDataFolder(), "/srv/data");
    EXPECT_EQ(platform::GetUserDataFolder("ZumboTaddo"), "/srv/data/ZumboTaddo");
  }
  ScopedEnvironment home("HOME", "/home/player");
  // Values that are not an absolute path are passed over in favour of .local/share under HOME. The
  // cast is needed because a bare nullptr has another type than the strings, and the list would
  // not compile.
  for (const char* ignored : {"relative/data", "", static_cast<const char*>(nullptr)}) {
    ScopedEnvironment data("XDG_DATA_HOME", ignored);
    EXPECT_EQ(platform::GetLocalAppDataFolder(), "/home/player/.local/share");
  }
}

}  // namespace
