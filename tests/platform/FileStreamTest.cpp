#include "platform/FileStream.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
