#include "platform/FileStream.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/Directory.h"
#include "platform/FifoWatch.h"
#include "platform/FileTestFolder.h"

namespace {

using platform::FileStream;
using platform::SeekOrigin;

TEST(FileStream, ReadsWritesSeeksAndMeasures) {
  FileTestFolder folder;
  const std::string path = folder / "data.bin";
  FileStream out;
  ASSERT_TRUE(out.Open(path, "wb"));
  EXPECT_EQ(out.Write("hello world", 11), 11u);
  EXPECT_EQ(out.Size(), 11);
  EXPECT_EQ(out.Tell(), 11);
  EXPECT_TRUE(out.Close());

  FileStream in;
  ASSERT_TRUE(in.Open(path, "rb"));
  EXPECT_EQ(in.Size(), 11);
  ASSERT_TRUE(in.Seek(6, SeekOrigin::Begin));
  char word[6] = {};
  EXPECT_EQ(in.Read(word, 5), 5u);
  EXPECT_STREQ(word, "world");
  ASSERT_TRUE(in.Seek(-5, SeekOrigin::End));
  EXPECT_EQ(in.Tell(), 6);
  ASSERT_TRUE(in.Seek(-6, SeekOrigin::Current));
  EXPECT_EQ(in.Tell(), 0);
  EXPECT_FALSE(in.Seek(-1, SeekOrigin::Begin));
  in.Close();

  FileStream update;
  ASSERT_TRUE(update.Open(path, "r+b"));
  ASSERT_TRUE(update.Seek(0, SeekOrigin::Begin));
  EXPECT_EQ(update.Write("J", 1), 1u);
  update.Close();
  EXPECT_EQ(folder.Read("data.bin"), "Jello world");
}

// Reads of every size against the stream's buffer: small ones across its edges, large
// ones past it, seeks into and out of what it holds, and the short read at the end.
TEST(FileStream, ReadsAnyMixOfSizesAndSeeksAsTheBytesLie) {
  FileTestFolder folder;
  std::string bytes(3 * BUFSIZ + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131u + i / 251u) & 0xFF);
  folder.Write("big.bin", bytes);
  FileStream in;
  ASSERT_TRUE(in.Open(folder / "big.bin", "rb"));
  EXPECT_EQ(in.Size(), static_cast<int64_t>(bytes.size()));

  struct Step {
    int64_t seek;  // -1: read on from where the last step left
    size_t count;
  };
  const Step steps[] = {
      {-1, 10},          {-1, BUFSIZ},      {-1, 7},   {3, 20},
      {BUFSIZ - 5, 10},  {-1, 2 * BUFSIZ},  {100, 1},  {2 * BUFSIZ + 1, BUFSIZ},
      {-1, BUFSIZ},      {static_cast<int64_t>(bytes.size()) - 3, 10},
  };
  int64_t at = 0;
  for (const Step& step : steps) {
    if (step.seek >= 0) {
      ASSERT_TRUE(in.Seek(step.seek, SeekOrigin::Begin));
      at = step.seek;
    }
    EXPECT_EQ(in.Tell(), at);
    std::string got(step.count, '\0');
    const size_t read = in.Read(got.data(), got.size());
    const size_t expected = std::min(step.count, bytes.size() - static_cast<size_t>(at));
    ASSERT_EQ(read, expected) << "at " << at;
    EXPECT_EQ(got.substr(0, read), bytes.substr(static_cast<size_t>(at), read)) << "at " << at;
    at += static_cast<int64_t>(read);
  }
  EXPECT_EQ(in.Read(bytes.data(), 1), 0u);
  ASSERT_TRUE(in.Seek(-2, SeekOrigin::Current));
  char last[2] = {};
  EXPECT_EQ(in.Read(last, 2), 2u);
  EXPECT_EQ(std::string(last, 2), bytes.substr(bytes.size() - 2));
}

// Something in a file's place that is no plain file is never read, and
// looking at it never waits for a writer.
TEST(FileStream, ReadsOnlyPlainFilesAndNeverWaitsOnAPipe) {
  FileTestFolder folder;
  FifoWatch pipe(folder / "pipe");
  ASSERT_TRUE(pipe.Made());
  FileStream stream;
  EXPECT_FALSE(stream.Open(folder / "pipe", "rb"));
  EXPECT_FALSE(stream.Open(folder / "pipe", "r+b"));
  EXPECT_FALSE(stream.Open("/dev/null", "rb"));
  pipe.Stop();
  EXPECT_EQ(pipe.Released(), 0) << "the open waited for a writer";

  folder.Write("plain", "text");
  std::filesystem::create_symlink(folder / "plain", folder / "link");
  ASSERT_TRUE(stream.Open(folder / "link", "rb"));
  char bytes[4] = {};
  EXPECT_EQ(stream.Read(bytes, 4), 4u);
  stream.Close();
  ASSERT_TRUE(stream.Open(folder / "plain", "r+b"));
  EXPECT_EQ(stream.Write("T", 1), 1u);
  stream.Close();
  EXPECT_EQ(folder.Read("plain"), "Text");
}

TEST(FileStream, RefusesFoldersAndMissingFiles) {
  FileTestFolder folder;
  std::filesystem::create_directories(folder / "sub");
  FileStream stream;
  EXPECT_FALSE(stream.Open(folder / "sub", "rb"));
  EXPECT_FALSE(stream.Open(folder / "sub", "r+b"));
  EXPECT_FALSE(stream.Open(folder / "sub", "wb"));
  EXPECT_FALSE(stream.Open(folder / "missing", "rb"));
  EXPECT_FALSE(stream.Open(folder / "missing", "r+b"));
  EXPECT_FALSE(stream.Open(folder / "no/such/folder/x", "wb"));
  EXPECT_FALSE(stream.Open(folder / "x", "a"));
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"sub"}));
}

TEST(FileStream, ReplacementAppearsOnlyWhenClosed) {
  FileTestFolder folder;
  folder.Write("save.dat", "old contents");
  FileStream out;
  ASSERT_TRUE(out.Open(folder / "save.dat", "wb"));
  out.Write("new", 3);
  ASSERT_TRUE(out.Flush());
  EXPECT_EQ(folder.Read("save.dat"), "old contents");
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(folder.Read("save.dat"), "new");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"save.dat"}));
}

TEST(FileStream, FailedWriteKeepsTheOldFileWhole) {
  // The fault hits the first, the second and the third write in turn.
  for (int writesBefore = 0; writesBefore < 3; ++writesBefore) {
    SCOPED_TRACE(writesBefore);
    FileTestFolder folder;
    folder.Write("save.dat", "old contents");
    FileStream out;
    ASSERT_TRUE(out.Open(folder / "save.dat", "wb"));
    platform::SetFileWriteFault(writesBefore);
    bool allWritten = true;
    for (int i = 0; i < 3; ++i) allWritten = out.Write("chunk", 5) == 5 && allWritten;
    EXPECT_FALSE(allWritten);
    EXPECT_TRUE(out.HasFailed());
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(folder.Read("save.dat"), "old contents");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"save.dat"}));
  }
  platform::SetFileWriteFault(-1);
}

TEST(FileStream, FailedSyncOrRenameKeepsTheOldFileWhole) {
  FileTestFolder folder;
  for (const platform::FileFault fault : {platform::FileFault::Sync, platform::FileFault::Rename}) {
    folder.Write("save.dat", "old contents");
    FileStream out;
    ASSERT_TRUE(out.Open(folder / "save.dat", "wb"));
    out.Write("new contents", 12);
    platform::SetFileFault(fault, 0);
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(folder.Read("save.dat"), "old contents");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"save.dat"}));
  }
  platform::ClearFileFaults();
}

TEST(FileStream, NewFileAppearsWithoutLeftovers) {
  FileTestFolder folder;
  {
    FileStream out;
    ASSERT_TRUE(out.Open(folder / "fresh.txt", "wb"));
    out.Write("abc", 3);
  }  // closing on destruction commits
  EXPECT_EQ(folder.Read("fresh.txt"), "abc");

  FileStream failed;
  ASSERT_TRUE(failed.Open(folder / "other.txt", "wb"));
  platform::SetFileWriteFault(0);
  EXPECT_EQ(failed.Write("abc", 3), 0u);
  failed.Close();
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"fresh.txt"}));
}

TEST(FileStream, ReplacingKeepsPermissions) {
  FileTestFolder folder;
  const std::string path = folder.Write("script.sh", "old");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  FileStream out;
  ASSERT_TRUE(out.Open(path, "wb"));
  out.Write("new", 3);
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// Files replaced together: no target changes before every temporary is
// written and synced, so a failure up to then leaves them all as they were.
// A link is followed and stays a link.
TEST(FileStream, ReplacesFilesTogetherOrLeavesThemAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void()> arm;
    bool replaced;
    const char* one;  // the contents afterwards
    const char* two;
  };
  using platform::FileFault;
  const Case cases[] = {
      {"no fault", [] {}, true, "new one", "new two"},
      {"first write", [] { platform::SetFileWriteFault(0); }, false, "old one", "old two"},
      {"second write", [] { platform::SetFileWriteFault(1); }, false, "old one", "old two"},
      {"first sync", [] { platform::SetFileFault(FileFault::Sync, 0); }, false, "old one", "old two"},
      {"second sync", [] { platform::SetFileFault(FileFault::Sync, 1); }, false, "old one", "old two"},
      {"first rename", [] { platform::SetFileFault(FileFault::Rename, 0); }, false, "old one", "old two"},
      {"second rename", [] { platform::SetFileFault(FileFault::Rename, 1); }, false, "new one", "old two"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FileTestFolder folder;
    folder.Write("one.dat", "old one");
    folder.Write("real.dat", "old two");
    std::filesystem::create_symlink(folder / "real.dat", folder / "two.dat");
    test.arm();
    EXPECT_EQ(platform::ReplaceFiles({{folder / "one.dat", "new one"}, {folder / "two.dat", "new two"}}),
              test.replaced);
    platform::ClearFileFaults();
    EXPECT_EQ(folder.Read("one.dat"), test.one);
    EXPECT_EQ(folder.Read("two.dat"), test.two);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "two.dat"));
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"one.dat", "real.dat", "two.dat"}));
  }

  // A file that cannot be made stops the others too.
  FileTestFolder folder;
  folder.Write("one.dat", "old one");
  EXPECT_FALSE(platform::ReplaceFiles({{folder / "one.dat", "new one"}, {folder / "missing/two.dat", "x"}}));
  EXPECT_EQ(folder.Read("one.dat"), "old one");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"one.dat"}));
  EXPECT_TRUE(platform::ReplaceFiles({{folder / "fresh.dat", ""}}));
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"fresh.dat", "one.dat"}));
}

// A writer in a forked process: it opens a replacement of `path` and writes,
// then either dies as a killed save does or, told to go on, commits and exits
// with 0 when the commit succeeded.
class ForeignWriter {
 public:
  ForeignWriter(const std::string& path, bool killed) {
    int ready[2];
    int go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      FileStream out;
      const bool opened = out.Open(path, "wb") && out.Write("theirs", 6) == 6 && out.Flush();
      char byte = opened ? 1 : 0;
      if (::write(ready[1], &byte, 1) != 1 || !opened) ::_exit(2);
      if (killed) ::raise(SIGKILL);
      if (::read(go[0], &byte, 1) != 1) ::_exit(3);
      ::_exit(out.Close() ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char byte = 0;
    opened_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
    ::close(ready[0]);
    if (killed) Reap();
  }
  ~ForeignWriter() {
    if (go_ >= 0) ::close(go_);
    Reap();
  }
  ForeignWriter(const ForeignWriter&) = delete;
  ForeignWriter& operator=(const ForeignWriter&) = delete;

  bool Opened() const { return opened_; }
  // Lets a live writer commit; its exit status.
  int Commit() {
    char byte = 1;
    if (::write(go_, &byte, 1) != 1) return -1;
    return Reap();
  }

 private:
  int Reap() {
    if (pid_ <= 0) return status_;
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return status_;
  }

  pid_t pid_ = -1;
  int go_ = -1;
  int status_ = -1;
  bool opened_ = false;
};

// Saves "ours" over `path`.
bool Save(const std::string& path) {
  FileStream out;
  return out.Open(path, "wb") && out.Write("ours", 4) == 4 && out.Close();
}

TEST(FileStream, NextSaveRemovesTheTemporariesOfKilledSaves) {
  FileTestFolder folder;
  const std::string path = folder.Write("save.dat", "old");
  for (int i = 0; i < 3; ++i) {
    ForeignWriter killed(path, true);
    ASSERT_TRUE(killed.Opened());
  }
  EXPECT_EQ(folder.Names().size(), 2u) << "each killed save removed the one before it";
  // A save killed in an earlier process that had this process's id, and files
  // that only look like temporaries of this file.
  folder.Write(".save.dat.tmp" + std::to_string(::getpid()) + "-999999", "stale");
  folder.Write(".save.dat.tmp1-", "not a temporary");
  folder.Write(".save.dat.tmpx-1", "not a temporary");
  folder.Write(".other.dat.tmp1-1", "another file's");
  EXPECT_EQ(folder.Names().size(), 6u);

  EXPECT_TRUE(Save(path));
  EXPECT_EQ(folder.Read("save.dat"), "ours");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"save.dat", ".save.dat.tmp1-", ".save.dat.tmpx-1",
                                                   ".other.dat.tmp1-1"}));
}

// One look per folder and process takes the leftovers of every file in it; a
// folder looked at already, or one this process made, is not read again for
// each save: what a later killed save leaves waits for the next session. The
// leftovers carry this process's id with no stream owning them, as those of an
// earlier process that had the same id.
TEST(FileStream, AFolderIsClearedOfLeftoversOncePerProcess) {
  FileTestFolder folder;
  const std::string self = std::to_string(::getpid());
  const std::string a = folder.Write("a.dat", "old");
  folder.Write(".a.dat.tmp" + self + "-999999", "killed");
  folder.Write(".b.dat.tmp" + self + "-999998", "killed");
  EXPECT_TRUE(Save(folder / "c.dat"));
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"a.dat", "c.dat"}));

  folder.Write(".a.dat.tmp" + self + "-999997", "killed later");
  EXPECT_TRUE(Save(a));
  EXPECT_EQ(folder.Read("a.dat"), "ours");
  EXPECT_EQ(folder.Names().size(), 3u);

  ASSERT_TRUE(platform::CreateFolder(folder / "made"));
  folder.Write("made/.d.dat.tmp" + self + "-999996", "killed");
  EXPECT_TRUE(Save(folder / "made/d.dat"));
  EXPECT_EQ(folder.Names("made").size(), 2u);
}

TEST(FileStream, SavingLeavesTheTemporariesOfLiveWritersAlone) {
  FileTestFolder folder;
  const std::string path = folder.Write("save.dat", "old");

  // Another process still writing.
  ForeignWriter foreign(path, false);
  ASSERT_TRUE(foreign.Opened());
  EXPECT_TRUE(Save(path));
  EXPECT_EQ(folder.Names().size(), 2u);
  EXPECT_EQ(foreign.Commit(), 0);
  EXPECT_EQ(folder.Read("save.dat"), "theirs");

  // Another writer of this process.
  FileStream first;
  ASSERT_TRUE(first.Open(path, "wb"));
  first.Write("first", 5);
  EXPECT_TRUE(Save(path));
  EXPECT_TRUE(first.Close());
  EXPECT_EQ(folder.Read("save.dat"), "first");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"save.dat"}));
}

// A folder built under a temporary name and swapped into place: while this
// process owns it a sweep leaves it; once released (or its writer gone) the
// sweep takes it with its files, every time it is asked.
TEST(FileStream, TemporaryFoldersAreSweptOnceTheirWriterIsGone) {
  FileTestFolder folder;
  const std::string target = folder / "save";
  std::string building;
  ASSERT_TRUE(platform::CreateTemporaryFolderFor(target, building));
  EXPECT_EQ(building.rfind(folder / ".save.tmp" + std::to_string(::getpid()) + "-", 0), 0u);
  EXPECT_TRUE(platform::IsTemporaryName(building.substr(building.rfind('/') + 1)));
  for (const char* name : {"save", ".save", ".save.tmp", ".save.tmpx-1", ".save.tmp1-"}) {
    EXPECT_FALSE(platform::IsTemporaryName(name)) << name;
  }
  folder.Write(building.substr(folder.Path().size() + 1) + "/a.dat", "new");

  // Nothing there to swap with; then the swap of two folders.
  errno = 0;
  EXPECT_FALSE(platform::ExchangePaths(building, target));
  EXPECT_EQ(errno, ENOENT);
  folder.Write("save/a.dat", "old");
  ASSERT_TRUE(platform::ExchangePaths(building, target));
  EXPECT_EQ(folder.Read("save/a.dat"), "new");
  EXPECT_EQ(ReadFileBytes(building + "/a.dat"), "old");

  platform::RemoveDeadTemporaries(folder.Path());
  EXPECT_EQ(folder.Names().size(), 2u) << "still this process's own";
  platform::ReleaseTemporary(building);
  platform::RemoveDeadTemporaries(folder.Path());
  EXPECT_EQ(folder.Names(), std::set<std::string>{"save"});

  // One of a writer that has gone, found by a second sweep of the folder.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  folder.Write(".save.tmp" + std::to_string(gone) + "-1/progress.tdf", "killed");
  platform::RemoveDeadTemporaries(folder.Path());
  EXPECT_EQ(folder.Names(), std::set<std::string>{"save"});
}

}  // namespace
