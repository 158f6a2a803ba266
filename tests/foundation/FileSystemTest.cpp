/*
 * Exercises how game paths turn into disk files or archive entries. A path has its prefix expanded
 * and its separators made uniform, is kept inside its root, and is then matched against the names
 * on disk, ignoring case where no exact name exists. Folder listings are cached on the way, so
 * many tests change the disk between two lookups and expect the second to see it. Tests that open
 * a File use the process's shared file system and put its root back afterwards; others make their
 * own. The last tests run lookups from several threads while files are being added.
 */
#include "foundation/FileSystem.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "foundation/ZipFileHandler.h"
#include "platform/Directory.h"
#include "platform/FileTestFolder.h"

namespace {

// A listing clock an hour ahead of the disk's: no folder looks as if it had just changed.
int64_t AnHourAhead() {
  // The file system takes its clock as nanoseconds since the system clock's epoch, so the sum is
  // converted whatever the clock's own tick is.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch())
      .count();
}

// The file system creates its save folder under the per-user data folder
// when first used; keep that inside the test area for every test here.
const bool gUserDataRedirected = [] {
  // Runs while the program's globals are set up, before a test can ask for the user folder. An
  // unset or empty variable falls back to the system's temporary folder.
  const char* base = std::getenv("TORVA_TEST_TMP");
  const std::filesystem::path root = std::filesystem::path(base != nullptr && base[0] != '\0'
                                                               ? base
                                                               : std::filesystem::temp_directory_path().c_str()) /
                                     "user-data";
  // The error code form does not throw; an exception during the setup of globals would end the
  // program before a test ran.
  std::error_code ignored;
  std::filesystem::create_directories(root, ignored);
  ::setenv("XDG_DATA_HOME", root.c_str(), 1);
  // The value has no meaning; a global needs an initializer for the lambda to run at this point.
  return true;
}();

// Points the process's file system at a fresh data root for one test.
class GameDataRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    previousRoot_ = GetFileSystem().GetDataRoot();
    // The root is one level below the test folder, which leaves room beside it for files that lie
    // outside the data root.
    root_ = folder_ / "root";
    std::filesystem::create_directories(root_);
    // The slash matters: expansion puts the root straight in front of the rest of the path, as
    // "data/" and "settings.tdf" give "data/settings.tdf".
    GetFileSystem().SetDataRoot(root_ + "/");
  }
  // The file system is shared by the whole process, so the next test must find the earlier root
  // again.
  void TearDown() override { GetFileSystem().SetDataRoot(previousRoot_); }

  std::string Write(const std::string& name, const std::string& text) { return folder_.Write("root/" + name, text); }
  // Gives the text, or a marker in angle brackets when opening or reading fails, so that a failure
  // shows up in the comparison. An empty file is not read at all, because a result of 0 from Read
  // counts as a failure.
  static std::string ReadWhole(std::string_view path) {
    File file;
    if (!file.OpenRead(path)) return "<not opened>";
    std::string text(static_cast<size_t>(file.GetSize()), '\0');
    if (!text.empty() && file.Read(text.data(), static_cast<int32_t>(text.size())) == 0) return "<not read>";
    return text;
  }

  FileTestFolder folder_;
  std::string root_;
  std::string previousRoot_;
};

TEST_F(GameDataRoot, MixedCaseAndSeparatorsReachTheSameFile) {
  const std::string expected = Write("Levels/Bayou/World.TDF", "world");
  // Between them the paths mix both separators, double them, put two slashes after the prefix and
  // add a "." step. All must come out as the one spelling that is on disk.
  for (const char* path : {"game:\\Levels\\Bayou\\World.TDF", "game:\\levels\\bayou\\world.tdf",
                           "game:/LEVELS//Bayou/WORLD.tdf", "game://levels\\BAYOU/World.TDF",
                           "game:\\Levels/./bayou\\\\world.tdf"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(GetFileSystem().ResolvePath(path), expected);
    EXPECT_EQ(ReadWhole(path), "world");
  }
}

TEST_F(GameDataRoot, DotDotNeverLeavesTheRoot) {
  folder_.Write("secret.tdf", "secret");
  Write("Config/Options.tdf", "options");
  // What counts is the climb on the way, not where the path ends.
  // "Config/../../root/Config/Options.tdf" goes one folder down and two up, so it stands above the
  // root before coming back to a file that exists, and is still refused. Full disk paths that
  // start with the root obey the same rule.
  for (const std::string& path : std::vector<std::string>{"game:/../secret.tdf", "game:\\Config\\..\\..\\secret.tdf", "game:..\\secret.tdf",
                                 "game:/Config/../../root/Config/Options.tdf", "game:/..", root_ + "/../secret.tdf",
                                 root_ + "/Config/../../secret.tdf"}) {
    SCOPED_TRACE(path);
    std::string resolved;
    EXPECT_FALSE(GetFileSystem().ResolvePath(path, resolved));
    EXPECT_EQ(GetFileSystem().FindInSearchFolders(path), "");
    File file;
    EXPECT_FALSE(file.OpenRead(path));
    // A write let through here would overwrite the file outside the root; its text is compared
    // after the loop.
    EXPECT_FALSE(file.OpenWrite(path));
  }
  EXPECT_EQ(folder_.Read("secret.tdf"), "secret");
  // ".." that stays inside is fine.
  EXPECT_EQ(ReadWhole("game:/Config/../config/./options.tdf"), "options");
  EXPECT_EQ(ReadWhole(root_ + "/Config/../Config/Options.tdf"), "options");
}

TEST(FileSystemPrefixes, ExpandAtTheStartOnly) {
  FileTestFolder folder;
  // Set before the file system is made, so that "T:" stands for this test's folder.
  ScopedEnvironment userData("XDG_DATA_HOME", folder.Path().c_str());
  FileSystem fileSystem;
  // Expansion works on the text alone; no folder of this name is created for the test.
  fileSystem.SetDataRoot("data/");
  const std::string user = folder.Path();
  struct Case {
    const char* path;
    std::string expanded;
  };
  // "T:" is accepted in either case, unlike "game:", and gets a slash put in when the rest has
  // none: "T:x" becomes the user folder, "/" and "x". A prefix that is not recognized stays, but
  // separators are still turned and doubled ones joined.
  const Case cases[] = {
      {"game:\\settings.tdf", "data/settings.tdf"},
      {"game:\\music/Theme.ogg", "data/music/Theme.ogg"},
      {"game://x", "data/x"},
      {"GAME:\\x", "GAME:/x"},  // the prefix is case-sensitive
      {"mygame:\\x", "mygame:/x"},
      {"T:\\Options.tdf", user + "/Options.tdf"},
      {"t:/ZumboTaddo\\GameSettings.tdf", user + "/ZumboTaddo/GameSettings.tdf"},
      {"T:", user},
      {"T:x", user + "/x"},
      {"plain\\\\path", "plain/path"},
  };
  for (const Case& c : cases) EXPECT_EQ(fileSystem.ExpandPrefixes(c.path), c.expanded) << c.path;
}

TEST(FileSystemPrefixes, UserFolderPathsStayInside) {
  FileTestFolder folder;
  ScopedEnvironment userData("XDG_DATA_HOME", folder.Path().c_str());
  folder.Write("ZumboTaddo/GameSettings.tdf", "x");
  FileSystem fileSystem;
  // The user folder gets the same matching on disk as the data root: the answer has the case of
  // the names on disk.
  EXPECT_EQ(fileSystem.ResolvePath("T:\\zumbotaddo\\gamesettings.TDF"), folder / "ZumboTaddo/GameSettings.tdf");
  std::string resolved;
  EXPECT_FALSE(fileSystem.ResolvePath("T:\\..\\x", resolved));
  // The same escape with the user folder written out in full: one step down and two up ends above
  // it.
  EXPECT_FALSE(fileSystem.ResolvePath(folder / "ZumboTaddo/../../x", resolved));
}

TEST(FileSystemSaveRoot, IsCreatedUnderTheUserFolder) {
  FileTestFolder folder;
  // Neither "deep" nor "share" exists yet, so the save folder can only appear if its parents are
  // made too.
  const std::string userData = folder / "deep/share";
  ScopedEnvironment data("XDG_DATA_HOME", userData.c_str());
  FileSystem fileSystem;
  EXPECT_EQ(fileSystem.GetSaveRoot(), userData + "/ZumboTaddo");
  EXPECT_TRUE(platform::FolderExists(fileSystem.GetSaveRoot()));

  // A file in the way: the root is still named, creation stops quietly.
  FileTestFolder blocked;
  // A plain file now has the name of the first folder needed, so none of the folders below it can
  // be made.
  blocked.Write("deep", "not a folder");
  const std::string blockedData = blocked / "deep/share";
  ScopedEnvironment data2("XDG_DATA_HOME", blockedData.c_str());
  FileSystem second;
  EXPECT_EQ(second.GetSaveRoot(), blockedData + "/ZumboTaddo");
  EXPECT_FALSE(platform::FolderExists(second.GetSaveRoot()));
}

TEST_F(GameDataRoot, SearchFoldersFindFilesNotFolders) {
  Write("levels/x.tdf", "x");
  std::filesystem::create_directories(root_ + "/levels/Sub");
  FileSystem& fileSystem = GetFileSystem();
  // Separators become '/' before the prefix is resolved; the candidate keeps it.
  EXPECT_EQ(fileSystem.FindInSearchFolders("game:\\levels\\x.tdf"), "game:/levels/x.tdf");
  // The candidate keeps the case that was asked for, although the file was matched under another
  // spelling.
  EXPECT_EQ(fileSystem.FindInSearchFolders("game:\\LEVELS\\X.tdf"), "game:/LEVELS/X.tdf");
  EXPECT_EQ(fileSystem.FindInSearchFolders("game:\\levels\\Sub"), "");
  EXPECT_EQ(fileSystem.FindInSearchFolders("game:\\levels\\missing.tdf"), "");
  // The prefix is not recognized in capitals, so this is no path into the data root.
  EXPECT_EQ(fileSystem.FindInSearchFolders("GAME:\\levels\\x.tdf"), "");
}

TEST_F(GameDataRoot, SearchGivesTheResolvedPathOfWhatItFound) {
  Write("levels/Mixed.tdf", "x");
  FileSystem& fileSystem = GetFileSystem();
  const struct {
    const char* path;
    const char* candidate;  // empty: nothing found, the out-value untouched
  } cases[] = {
      {"game:\\levels\\Mixed.tdf", "game:/levels/Mixed.tdf"},
      {"game:\\LEVELS\\mixed.TDF", "game:/LEVELS/mixed.TDF"},
      {"game:\\levels\\missing.tdf", ""},
      {"game:\\levels", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Starting from a known text shows that a miss does not write to the out-value, not even to
    // clear it.
    std::string resolved = "untouched";
    EXPECT_EQ(fileSystem.FindInSearchFolders(c.path, &resolved), c.candidate);
    if (*c.candidate == '\0') {
      EXPECT_EQ(resolved, "untouched");
    } else {
      // The same path the handler would resolve the candidate to, on disk as written.
      EXPECT_EQ(resolved, fileSystem.ResolvePath(c.candidate));
      // Unlike the candidate, the resolved path has the spelling on disk, for folders as well as
      // for the file.
      EXPECT_EQ(resolved, root_ + "/levels/Mixed.tdf");
    }
  }
}

TEST_F(GameDataRoot, EarlierSearchFolderWins) {
  Write("A/Same.tdf", "a");
  Write("B/same.TDF", "b");
  Write("B/OnlyB.tdf", "only b");
  // A file system of its own, so that the search folders added here do not stay behind in the
  // shared one.
  FileSystem fileSystem;
  fileSystem.SetDataRoot(root_ + "/");
  fileSystem.AddSearchFolder("game:/A/");
  fileSystem.AddSearchFolder("game:/B/");
  // Both folders hold a match ignoring case, and the folder added first decides. The found path is
  // spelled as asked, while the listing below gives the names as they are on disk.
  EXPECT_EQ(fileSystem.FindInSearchFolders("same.tdf"), "game:/A/same.tdf");
  EXPECT_EQ(fileSystem.FindInSearchFolders("onlyb.tdf"), "game:/B/onlyb.tdf");

  const FileListing listing = fileSystem.FindFiles("", "*.TDF");
  // Entries are keyed by the lower-case name, which is how two spellings of one file fall
  // together. Single keys are checked, not the total, because a listing without a prefix also
  // takes in the working folder.
  ASSERT_EQ(listing.files.count("same.tdf"), 1u);
  EXPECT_EQ(listing.files.at("same.tdf").path, "game:/A/Same.tdf");
  EXPECT_EQ(listing.files.at("same.tdf").size, 1u);
  ASSERT_EQ(listing.files.count("onlyb.tdf"), 1u);
  EXPECT_EQ(listing.files.at("onlyb.tdf").path, "game:/B/OnlyB.tdf");
  EXPECT_EQ(listing.files.at("onlyb.tdf").name, "OnlyB.tdf");
}

TEST_F(GameDataRoot, FindFilesListsAFolder) {
  Write("Levels/World.TDF", "12345");
  Write("Levels/readme", "");
  Write("Levels/Bayou/Area.tdf", "");
  FileSystem& fileSystem = GetFileSystem();

  // "*.*" matches names without a dot as well, so "readme" is listed. The listing covers one
  // level: Bayou appears as a folder and its file does not.
  const FileListing all = fileSystem.FindFiles("game:\\levels", "*.*");
  EXPECT_EQ(all.folder, "game:/levels/");
  ASSERT_EQ(all.files.size(), 2u);
  EXPECT_EQ(all.files.at("world.tdf").name, "World.TDF");
  EXPECT_EQ(all.files.at("world.tdf").path, "game:/levels/World.TDF");
  EXPECT_EQ(all.files.at("world.tdf").size, 5u);
  // A null archive and a date of 0 mark an entry that came from disk.
  EXPECT_EQ(all.files.at("world.tdf").archive, nullptr);
  EXPECT_EQ(all.files.at("readme").archiveDate, 0u);
  EXPECT_EQ(all.folders, (std::map<std::string, std::string>{{"bayou", "Bayou"}}));

  // An empty pattern lets every name through, like "*.*".
  EXPECT_EQ(fileSystem.FindFiles("game:/Levels/", "").files.size(), 2u);
  const FileListing tdf = fileSystem.FindFiles("game:/LEVELS", "w*.TDF");
  ASSERT_EQ(tdf.files.size(), 1u);
  EXPECT_EQ(tdf.files.begin()->first, "world.tdf");
  // The pattern filters folders too, and "Bayou" does not fit "w*.TDF".
  EXPECT_TRUE(tdf.folders.empty());
  EXPECT_TRUE(fileSystem.FindFiles("game:/missing", "*").files.empty());
  // A folder above the root gives an empty listing, the same answer as a folder that does not
  // exist.
  EXPECT_TRUE(fileSystem.FindFiles("game:/..", "*").files.empty());
}

TEST_F(GameDataRoot, SeesFilesMadeAfterTheFolderWasListed) {
  Write("Levels/Old.tdf", "old");
  EXPECT_EQ(ReadWhole("game:/levels/OLD.tdf"), "old");   // the folder listing is now cached
  EXPECT_EQ(ReadWhole("game:/levels/NEW.tdf"), "<not opened>");
  Write("Levels/new.TDF", "new");                       // made behind the engine's back
  EXPECT_EQ(ReadWhole("game:/levels/NEW.tdf"), "new");
  // The same name comes back with another spelling, so an answer kept from the lookup before would
  // point at a file that is gone.
  std::filesystem::remove(root_ + "/Levels/new.TDF");
  Write("Levels/NeW.tdf", "renamed");
  EXPECT_EQ(ReadWhole("game:/levels/NEW.tdf"), "renamed");
}

// Listings stamped long after their folder last changed are trusted without
// reading the folder again; a change another program makes afterwards still
// shows at once. The folders' times are set far back first, so that each change
// moves them whatever the grain of the disk's clock.
TEST(FileSystemFolderCache, ATrustedListingSeesChangesMadeBehindItsBack) {
  FileTestFolder folder;
  folder.Write("root/Levels/Old.tdf", "old");
  FileSystem fileSystem;
  fileSystem.SetDataRoot(folder / "root/");
  fileSystem.SetListingClock(AnHourAhead);
  // Puts a folder's time at one fixed value, the zero of the file clock. Adding or removing an
  // entry then gives it a different time, even if two changes fall within one tick of the disk's
  // clock.
  const auto age = [&](const std::string& name) {
    std::filesystem::last_write_time(folder / name, std::filesystem::file_time_type{});
  };
  const std::string levels = folder / "root/Levels/";

  age("root/Levels");
  EXPECT_EQ(fileSystem.ResolvePath("game:/levels/OLD.TDF"), levels + "Old.tdf");
  // With no match, the folder still takes its spelling from disk and the last name stays as asked.
  EXPECT_EQ(fileSystem.ResolvePath("game:/levels/NEW.tdf"), levels + "NEW.tdf");  // nothing to match yet
  folder.Write("root/Levels/new.TDF", "new");
  EXPECT_EQ(fileSystem.ResolvePath("game:/levels/NEW.tdf"), levels + "new.TDF");

  // The write has moved the folder's time, so it is set back before the next change is tried.
  age("root/Levels");
  EXPECT_EQ(fileSystem.ResolvePath("game:/levels/NEW.tdf"), levels + "new.TDF");
  std::filesystem::remove(levels + "new.TDF");
  folder.Write("root/Levels/NeW.tdf", "renamed");
  EXPECT_EQ(fileSystem.ResolvePath("game:/levels/NEW.tdf"), levels + "NeW.tdf");

  // A folder made behind its back, in a folder whose listing is trusted.
  age("root");
  // Here a folder in the middle is missing, and everything from it onwards stays as asked.
  EXPECT_EQ(fileSystem.ResolvePath("game:/EXTRA/a.tdf"), folder / "root/EXTRA/a.tdf");
  folder.Write("root/Extra/A.tdf", "a");
  EXPECT_EQ(fileSystem.ResolvePath("game:/EXTRA/a.tdf"), folder / "root/Extra/A.tdf");
}

// A miss that a trusted listing answered, as written or through folders matched
// ignoring case, opens nothing; the file made afterwards opens at once.
TEST(FileSystemFolderCache, AFileMadeAfterAMissOpens) {
  FileTestFolder folder;
  folder.Write("root/Levels/Bayou/Textures/Old.dds", "old");
  // File opens through the shared file system, so this test has to change that one and restore it
  // at the end.
  FileSystem& fileSystem = GetFileSystem();
  const std::string previousRoot = fileSystem.GetDataRoot();
  fileSystem.SetDataRoot(folder / "root/");
  fileSystem.SetListingClock(AnHourAhead);
  // The cases go from a path spelled exactly as on disk, through folders matched ignoring case, to
  // a folder that does not exist at the time of the miss and is made together with its file.
  const struct {
    const char* asked;
    const char* made;  // under root/
  } cases[] = {
      {"game:/Levels/Bayou/Textures/new.dds", "Levels/Bayou/Textures/new.dds"},
      {"game:\\levels\\bayou\\textures\\second.dds", "Levels/Bayou/Textures/Second.DDS"},
      {"game:/LEVELS/Bayou/Textures/third.dds", "Levels/Bayou/Textures/third.dds"},
      {"game:/levels/swamp/textures/fourth.dds", "Levels/Swamp/Textures/Fourth.dds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    // Every round ages the folders again, because the file written in the round before moved the
    // time of the one it went into.
    for (const char* aged : {"root", "root/Levels", "root/Levels/Bayou", "root/Levels/Bayou/Textures"}) {
      std::filesystem::last_write_time(folder / aged, std::filesystem::file_time_type{});
    }
    File file;
    EXPECT_FALSE(file.OpenRead(c.asked));
    EXPECT_FALSE(file.OpenRead(c.asked));  // the listings are cached now
    folder.Write(std::string("root/") + c.made, "made");
    ASSERT_TRUE(file.OpenRead(c.asked));
    // Four bytes, the length of "made": the file opened is the one just written.
    EXPECT_EQ(file.GetSize(), 4);
  }
  // An empty clock takes the test's own clock out again, which matters because other tests use
  // this file system.
  fileSystem.SetListingClock({});
  fileSystem.SetDataRoot(previousRoot);
}

// Folder times set far back, so that the next change moves them whatever the grain of
// the disk's clock.
void AgeFolders(const std::string& root) {
  for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_directory()) std::filesystem::last_write_time(entry.path(), std::filesystem::file_time_type{});
  }
  // The iterator gives what is below the root but not the root itself.
  std::filesystem::last_write_time(root, std::filesystem::file_time_type{});
}

// A folder reached by matching names ignoring case is found that way again
// only while it holds: every change on the way shows at once.
TEST(FileSystemFolderCache, FoldedFoldersFollowChangesOnTheWay) {
  FileTestFolder folder;
  folder.Write("root/Levels/Bayou/Textures/Old.dds", "old");
  FileSystem fileSystem;
  fileSystem.SetDataRoot(folder / "root/");
  fileSystem.SetListingClock(AnHourAhead);
  const auto age = [&] { AgeFolders(folder / "root"); };
  const std::string old = "game:/levels/bayou/textures/old.dds";
  const std::string fresh = "game:/levels/bayou/textures/new.dds";

  age();
  EXPECT_EQ(fileSystem.ResolvePath(old), folder / "root/Levels/Bayou/Textures/Old.dds");
  // Asked twice on purpose: the second answer may come from what the first one remembered, and has
  // to be the same.
  EXPECT_EQ(fileSystem.ResolvePath(old), folder / "root/Levels/Bayou/Textures/Old.dds");
  EXPECT_EQ(fileSystem.ResolvePath(fresh), folder / "root/Levels/Bayou/Textures/new.dds");  // nothing to match

  folder.Write("root/Levels/Bayou/Textures/NEW.dds", "new");
  EXPECT_EQ(fileSystem.ResolvePath(fresh), folder / "root/Levels/Bayou/Textures/NEW.dds");

  age();
  // A rename shows in the parent, Levels, and not in the contents of the renamed folder. Checking
  // only the last folder of a remembered path would miss it.
  std::filesystem::rename(folder / "root/Levels/Bayou", folder / "root/Levels/baYou");
  EXPECT_EQ(fileSystem.ResolvePath(old), folder / "root/Levels/baYou/Textures/Old.dds");

  age();
  folder.Write("root/Levels/Swamp/x.dds", "");  // a change beside the folder only
  EXPECT_EQ(fileSystem.ResolvePath(old), folder / "root/Levels/baYou/Textures/Old.dds");
  age();
  // Now baYou and BaYou both match "bayou" ignoring case and neither is exact. "B" has a lower
  // character code than "b", so BaYou is taken, although baYou was the remembered one.
  folder.Write("root/Levels/BaYou/Textures/Old.dds", "");  // the smaller name wins
  EXPECT_EQ(fileSystem.ResolvePath(old), folder / "root/Levels/BaYou/Textures/Old.dds");

  age();
  // This makes a whole second chain of folders in lower case beside Levels. An exact name beats a
  // match ignoring case at every step, so the file in the new chain is the answer.
  folder.Write("root/levels/bayou/textures/old.dds", "as written");
  EXPECT_EQ(fileSystem.ResolvePath(old), folder / "root/levels/bayou/textures/old.dds");

  fileSystem.SetListingClock({});
}

// The folder first matched ignoring case lies below folders named as written: the parent
// made as written there is a new entry in it, and wins at once.
TEST(FileSystemFolderCache, AParentMadeAsWrittenBelowTheFirstMatchWins) {
  FileTestFolder folder;
  // "levels" already has the spelling that will be asked for; the first name that needs matching
  // is Bayou.
  folder.Write("root/levels/Bayou/Textures/deep.dds", "matched");
  FileSystem fileSystem;
  fileSystem.SetDataRoot(folder / "root/");
  fileSystem.SetListingClock(AnHourAhead);
  const std::string asked = "game:/levels/bayou/textures/deep.dds";
  AgeFolders(folder / "root");
  EXPECT_EQ(fileSystem.ResolvePath(asked), folder / "root/levels/Bayou/Textures/deep.dds");
  EXPECT_EQ(fileSystem.ResolvePath(asked), folder / "root/levels/Bayou/Textures/deep.dds");  // as remembered
  AgeFolders(folder / "root");
  // The new folder "bayou" changes the time of "levels" and leaves the data root's own entries as
  // they were, so "levels" has to be checked as well.
  folder.Write("root/levels/bayou/textures/deep.dds", "as written");
  EXPECT_EQ(fileSystem.ResolvePath(asked), folder / "root/levels/bayou/textures/deep.dds");
}

// Once a miss has listed a folder, its settled listing answers for the folder's other
// names: each answer is the one the names' own status would give.
TEST(FileSystemFolderCache, ASettledListingAnswersAsTheFolderWould) {
  FileTestFolder folder;
  // twin.dds and Twin.dds are two files, which needs a disk that tells case apart. The last name
  // makes Sub a folder inside Media.
  for (const char* name : {"Exact.dds", "Mixed.DDS", "twin.dds", "Twin.dds", "Sub/x.dds"}) {
    folder.Write(std::string("root/Media/") + name, name);
  }
  FileSystem fileSystem;
  fileSystem.SetDataRoot(folder / "root/");
  fileSystem.SetListingClock(AnHourAhead);
  AgeFolders(folder / "root");
  const std::string media = folder / "root/Media/";
  EXPECT_EQ(fileSystem.ResolvePath("game:/Media/missing.dds"), media + "missing.dds");  // lists the folder
  // TWIN.dds has no exact match and two ignoring case; "T" sorts before "t", so Twin.dds is the
  // answer. For "sub" the path is resolved to the folder's real name, but the search finds
  // nothing, since a folder is not a file.
  const struct {
    const char* asked;
    const char* found;  // under root/Media/
    bool opens;
  } cases[] = {
      {"game:/Media/Exact.dds", "Exact.dds", true}, {"game:/media/MIXED.dds", "Mixed.DDS", true},
      {"game:/Media/twin.dds", "twin.dds", true},   {"game:/Media/TWIN.dds", "Twin.dds", true},
      {"game:/Media/sub", "Sub", false},            {"game:/Media/gone.dds", "gone.dds", false},
  };
  // The second round asks everything again after the first has filled the caches, and no answer
  // may change.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.asked);
      EXPECT_EQ(fileSystem.ResolvePath(c.asked), media + c.found);
      std::string resolved;
      EXPECT_EQ(!fileSystem.FindInSearchFolders(c.asked, &resolved).empty(), c.opens);
    }
  }
  // A name answered as missing in both rounds must be found as soon as it exists.
  folder.Write("root/Media/gone.dds", "made");
  std::string resolved;
  EXPECT_FALSE(fileSystem.FindInSearchFolders("game:/Media/gone.dds", &resolved).empty());
  EXPECT_EQ(resolved, media + "gone.dds");
}

// In a steady stretch (a level load) a data folder's status, read once, answers for the
// rest of it: a file made behind the engine's back shows only once the stretch ends. A
// write through the file system shows at once, and a folder outside the data root is
// read each time as ever.
TEST(FileSystemFolderCache, ASteadyStretchReadsEachDataFolderOnce) {
  FileTestFolder folder;
  folder.Write("root/Media/Old.dds", "old");
  // The same layout outside the data root, to compare with the folder inside it.
  folder.Write("outside/Media/Old.dds", "old");
  FileSystem& fileSystem = GetFileSystem();
  const std::string previousRoot = fileSystem.GetDataRoot();
  fileSystem.SetDataRoot(folder / "root/");
  fileSystem.SetListingClock(AnHourAhead);
  AgeFolders(folder / "root");
  AgeFolders(folder / "outside");
  // Gives the disk path of what was found, or an empty string, so that one comparison covers both
  // outcomes.
  const auto found = [&fileSystem](const std::string& path) {
    std::string resolved;
    return fileSystem.FindInSearchFolders(path, &resolved).empty() ? std::string() : resolved;
  };
  const std::string media = folder / "root/Media/";
  const std::string outside = folder / "outside/Media/";
  {
    // The stretch lasts as long as this object, so the braces mark where it begins and ends.
    const SteadyDataStretch stretch;
    EXPECT_EQ(found("game:/media/OLD.dds"), media + "Old.dds");
    EXPECT_EQ(found("game:/media/behind.dds"), "");  // the listing is kept now
    EXPECT_EQ(found(outside + "behind.dds"), "");
    folder.Write("root/Media/Behind.dds", "b");
    folder.Write("outside/Media/behind.dds", "b");
    // The file is on disk by now, but the folder's status was read earlier in this stretch and is
    // not read again.
    EXPECT_EQ(found("game:/media/behind.dds"), "");
    EXPECT_EQ(found(outside + "behind.dds"), outside + "behind.dds");
    EXPECT_EQ(found("game:/media/OLD.dds"), media + "Old.dds");
  }
  // The stretch has ended with its block, so the folder is looked at again and the file turns up.
  EXPECT_EQ(found("game:/media/behind.dds"), media + "Behind.dds");
  {
    const SteadyDataStretch stretch;
    // This miss comes first on purpose: the folder has then been read for this stretch, and
    // finding the file later can't be due to a first look.
    EXPECT_EQ(found("game:/media/written.dds"), "");
    File file;
    ASSERT_TRUE(file.OpenWrite("game:/media/Written.dds"));
    EXPECT_TRUE(file.Printf("w"));
    // The file is closed before the lookup, so what is tested is a finished write.
    file.Close();
    EXPECT_EQ(found("game:/media/written.dds"), media + "Written.dds");
  }
  fileSystem.SetListingClock({});
  fileSystem.SetDataRoot(previousRoot);
}

TEST_F(GameDataRoot, WritesLandInTheExistingFolder) {
  Write("Config/Keep.tdf", "");
  File file;
  // The folder is matched to the existing Config, while the new file keeps the name it was given.
  // Without the match a second folder, CONFIG, would appear beside it.
  ASSERT_TRUE(file.OpenWrite("game:\\CONFIG\\Fresh.tdf"));
  EXPECT_TRUE(file.Printf("fresh"));
  file.Close();
  EXPECT_EQ(folder_.Read("root/Config/Fresh.tdf"), "fresh");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/CONFIG"));
}

// Zip archives written here with minizip's writer.
struct ZipEntry {
  std::string name;
  std::string text;
  // Date in the upper 16 bits and time in the lower, so a larger number is a later moment.
  uint32_t dosDate;
};

// Writes the entries in the order given and tells whether every step worked. With stored set, the
// text goes in uncompressed and can be found again in the archive's bytes.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, bool stored = false) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool ok = true;
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    info.dosDate = entry.dosDate;
    // After a failure the remaining entries are skipped, because nothing to the right of a false
    // "ok" is run.
    ok = ok &&
         zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                               stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
         zipWriteInFileInZip(zip, entry.text.data(), static_cast<unsigned>(entry.text.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
  }
  // The close stands before "ok" so that it runs even after a failed entry; the other way round,
  // the archive would be left open.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The upper half packs seven bits of year since 1980, four of month and five of day: 0x5821 is 44,
// 1 and 1. In 0x5841 only the month differs, being 2. The lower half is zero, which is midnight.
constexpr uint32_t kOlder = 0x58210000;  // DOS dates: 2024-01-01 and 2024-02-01
constexpr uint32_t kNewer = 0x58410000;

TEST(FileSystemArchives, NewestEntryWinsAndTiesGoToTheFirst) {
  FileTestFolder folder;
  ASSERT_TRUE(WriteZip(folder / "a.zip", {{"levels/x.tdf", "a", kNewer}, {"tie.tdf", "a", kOlder}}));
  ASSERT_TRUE(WriteZip(folder / "b.zip", {{"Levels/X.TDF", "b", kOlder}, {"tie.tdf", "b", kOlder}}));
  ASSERT_TRUE(WriteZip(folder / "c.zip", {{"levels/x.tdf", "c", kOlder}}));
  FileSystem fileSystem;
  // Added as b, a, c, so that neither the first nor the last archive added is "a", the one
  // expected to win both lookups.
  ASSERT_TRUE(fileSystem.AddArchive("b", folder / "b.zip"));
  ASSERT_TRUE(fileSystem.AddArchive("a", folder / "a.zip"));
  ASSERT_TRUE(fileSystem.AddArchive("c", folder / "c.zip"));
  // The name "c" is taken, so the call is refused even though the file itself is a good archive.
  EXPECT_FALSE(fileSystem.AddArchive("c", folder / "a.zip"));
  EXPECT_FALSE(fileSystem.AddArchive("d", folder / "missing.zip"));

  ZipArchive* newest = fileSystem.FindInArchives("LEVELS\\x.tdf");
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->path, folder / "a.zip");
  ZipArchive* tie = fileSystem.FindInArchives("tie.tdf");
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(tie->path, folder / "a.zip");  // "a" sorts first
  EXPECT_EQ(fileSystem.FindInArchives("missing.tdf"), nullptr);

  // The entry is named here, which is why Open is given an empty path.
  ZipFileHandler handler(*newest, "levels/x.tdf");
  ASSERT_TRUE(handler.Open("", 0));
  EXPECT_EQ(handler.GetSize(), 1);
  EXPECT_STREQ(handler.GetContents(""), "a");
}

TEST(FileSystemArchives, ListingsPreferDiskThenNewerEntries) {
  // A folder name no working folder of the tests holds: listings also search the working folder.
  FileTestFolder folder;
  folder.Write("root/Zonedata/World.TDF", "disk");
  ASSERT_TRUE(WriteZip(folder / "one.zip", {{"zonedata/world.tdf", "zip", kNewer},
                                            {"zonedata/Extra.tdf", "one", kOlder},
                                            {"zonedata/Sub/deep.tdf", "", kOlder},
                                            {"zonedata/notes.txt", "", kOlder},
                                            {"other/x.tdf", "", kOlder}}));
  // The newer copy of extra.tdf is in the archive that is added second, and its text is one
  // character longer, so the size tells which copy was listed.
  ASSERT_TRUE(WriteZip(folder / "two.zip", {{"zonedata/extra.tdf", "two!", kNewer}}));
  FileSystem fileSystem;
  fileSystem.SetDataRoot(folder / "root/");
  fileSystem.AddSearchFolder("game:/");
  ASSERT_TRUE(fileSystem.AddArchive("one", folder / "one.zip"));
  ASSERT_TRUE(fileSystem.AddArchive("two", folder / "two.zip"));

  // notes.txt fails the pattern, deep.tdf is one folder further down and x.tdf is in another
  // folder, which leaves two names.
  const FileListing listing = fileSystem.FindFiles("zonedata", "*.tdf");
  ASSERT_EQ(listing.files.size(), 2u);
  const FileListingEntry& world = listing.files.at("world.tdf");
  // The copy in the archive carries the newer test date and still loses: a file on disk comes
  // first whatever the dates are.
  EXPECT_EQ(world.path, "game:/zonedata/World.TDF");
  EXPECT_EQ(world.archive, nullptr);
  const FileListingEntry& extra = listing.files.at("extra.tdf");
  // An entry from an archive is listed under its name inside the archive, without a search folder
  // in front.
  EXPECT_EQ(extra.path, "zonedata/extra.tdf");
  EXPECT_EQ(extra.size, 4u);
  ASSERT_NE(extra.archive, nullptr);
  EXPECT_EQ(extra.archive->path, folder / "two.zip");
  EXPECT_EQ(extra.archiveDate, kNewer);
  EXPECT_TRUE(listing.folders.empty());  // "Sub" does not match "*.tdf"
  EXPECT_EQ(fileSystem.FindFiles("zonedata", "S*").folders, (std::map<std::string, std::string>{{"sub", "Sub"}}));

  // A folder holding ':' is looked for on disk only.
  EXPECT_TRUE(fileSystem.FindFiles("game:/zonedata", "extra.tdf").files.empty());
}

TEST(FileSystemArchives, FileOpensAnEntryAndRejectsDamage) {
  FileTestFolder folder;
  ASSERT_TRUE(WriteZip(folder / "packed.zip", {{"zipped-test/Packed.tdf", "packed text", kOlder}}));
  // Added to the shared file system because File looks there. The archive's own disk path serves
  // as its name, since a name already in use would be refused.
  ASSERT_TRUE(GetFileSystem().AddArchive(folder / "packed.zip", folder / "packed.zip"));
  File file;
  ASSERT_TRUE(file.OpenRead("zipped-test\\packed.TDF"));
  EXPECT_EQ(file.GetPath(), "");  // an archive entry has no path of its own
  ASSERT_EQ(file.GetSize(), 11);
  char text[12] = {};
  // Asking for 12 of 11 bytes gives nothing and does not move the position, which is why the next
  // read still gets the whole text.
  EXPECT_EQ(file.Read(text, 12), 0);  // all or nothing
  EXPECT_EQ(file.Read(text, 11), 11);
  EXPECT_STREQ(text, "packed text");

  // A stored entry with one byte changed fails its check.
  ASSERT_TRUE(WriteZip(folder / "bad.zip", {{"bad.tdf", "checked bytes", kOlder}}, true));
  std::string image = folder.Read("bad.zip");
  const size_t at = image.find("checked bytes");
  ASSERT_NE(at, std::string::npos);
  // Changing the case of one letter leaves all lengths and offsets as they were; only the checksum
  // recorded for the entry no longer fits.
  image[at] = 'C';
  folder.Write("bad.zip", image);
  FileSystem fileSystem;
  ASSERT_TRUE(fileSystem.AddArchive("bad", folder / "bad.zip"));
  ZipArchive* archive = fileSystem.FindInArchives("bad.tdf");
  // The archive can still be added and the entry found by name, so the damage comes to light when
  // the entry is opened.
  ASSERT_NE(archive, nullptr);
  ZipFileHandler handler(*archive, "bad.tdf");
  EXPECT_FALSE(handler.Open("", 0));
  ZipFileHandler missing(*archive, "other.tdf");
  EXPECT_FALSE(missing.Open("", 0));
}

}  // namespace

namespace {

// Files written through the file layer are found at once under any case,
// while other threads look names up in the same folder, even when every listing
// is taken to be settled.
TEST(FileSystemThreaded, FilesWrittenWhileOthersLookUpAreFoundAtOnce) {
  FileTestFolder folder;
  for (int i = 0; i < 4; ++i) folder.Write("root/Levels/Old" + std::to_string(i) + ".TDF", "x");
  FileSystem& fileSystem = GetFileSystem();
  const std::string previousRoot = fileSystem.GetDataRoot();
  fileSystem.SetDataRoot(folder / "root/");
  fileSystem.SetListingClock(AnHourAhead);
  // The threads only count what went wrong, and the total is compared once after all of them have
  // ended.
  std::atomic<int> wrong{0};
  std::atomic<bool> writing{true};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < 60; ++i) {
      const std::string name = "Made" + std::to_string(i) + ".tdf";
      File file;
      // The steps are joined so that the first failure skips the rest and counts once.
      if (!file.OpenWrite("game:/Levels/" + name) || !file.Printf("made") || !file.Close()) ++wrong;
      // Looked up at once in another case: with the clock an hour ahead the listing passes for
      // settled, so the write itself has to make the new name known.
      if (fileSystem.ResolvePath("game:/LEVELS/made" + std::to_string(i) + ".TDF") != folder / ("root/Levels/" + name)) {
        ++wrong;
      }
    }
    // Set after the last file, this lets the reading threads stop.
    writing = false;
  });
  for (int t = 0; t < 3; ++t) {
    // The thread's number is captured by value, because the loop goes on changing it after the
    // thread has started.
    threads.emplace_back([&, t] {
      // Runs for as long as files are being written, and for at least 50 rounds if the writer is
      // done early.
      for (int i = 0; writing || i < 50; ++i) {
        const int n = (i + t) % 4;
        if (fileSystem.ResolvePath("game:\\levels\\old" + std::to_string(n) + ".tdf") !=
            folder / ("root/Levels/Old" + std::to_string(n) + ".TDF")) {
          ++wrong;
        }
        // The result does not matter. A name that is never there sends the lookup through the miss
        // path while the folder is changing.
        fileSystem.ResolvePath("game:/levels/missing.tdf");
      }
    });
  }
  // The threads use the file system, its clock and the local variables by reference, so they must
  // end before any of these is restored or destroyed.
  for (std::thread& thread : threads) thread.join();
  fileSystem.SetListingClock({});
  fileSystem.SetDataRoot(previousRoot);
  EXPECT_EQ(wrong.load(), 0);
}

TEST(FileSystemThreaded, CaseLookupsFromManyThreads) {
  FileTestFolder folder;
  for (int i = 0; i < 8; ++i) folder.Write("root/Levels/File" + std::to_string(i) + ".TDF", "x");
  FileSystem fileSystem;
  fileSystem.SetDataRoot(folder / "root/");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Offsets the threads so that they ask for different files at the same step: at step 6,
        // thread 3 asks for file 9 % 8 = 1 and thread 0 for file 6.
        const int n = (i + t) % 8;
        const std::string path = fileSystem.ResolvePath("game:\\LEVELS\\file" + std::to_string(n) + ".tdf");
        if (path != folder / ("root/Levels/File" + std::to_string(n) + ".TDF")) ++wrong;
        // New names keep the cached listings changing underneath.
        if (t == 0 && i % 20 == 0) folder.Write("root/Levels/Extra" + std::to_string(i) + ".tdf", "");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
