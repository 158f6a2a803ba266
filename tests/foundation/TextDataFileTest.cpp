/*
 * Checks how TextData trees travel between memory and disk: loading a file, sharing one read
 * between callers, parsing from an in-memory File, and saving. The disk tests write their input
 * into the fixture's folder, call TextData on that path, and then inspect the tree or the bytes
 * left behind. The shared-read test also swaps the clock of the common FileSystem, so it has to
 * take it out again before it ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "foundation/File.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "platform/FileTestFolder.h"

namespace {

class TextDataFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return folder_ / name; }

  FileTestFolder folder_;
};

TEST_F(TextDataFileTest, MissingFileGivesAnEmptyUnloadedSection) {
  TextData data;
  // Gives the section content first, so the empty values below prove that a failed load clears it.
  ASSERT_TRUE(data.ParseBlock("old = 1;", "old"));
  EXPECT_FALSE(data.LoadFile(PathOf("missing.tdf")));
  EXPECT_FALSE(data.IsLoaded());
  EXPECT_TRUE(data.GetValues().empty());
  // The factory returns an object even when the file is missing, so success is read from
  // IsLoaded() and not from the pointer.
  EXPECT_FALSE(TextData::CreateFromFile(PathOf("missing.tdf"))->IsLoaded());
}

TEST_F(TextDataFileTest, FileLoadStripsCommentsAndNamesTheRoot) {
  const std::string path = PathOf("level.tdf");
  // The braces in the block comment come before the real body. If they reached the parser, they
  // would be taken as the body of Zone and count would be lost.
  WriteFileBytes(path, "// header\r\n[Zone] /* old: [Gone]{} */\r\n{\r\n\tcount = 3; // three\r\n}\r\n");
  auto data = TextData::CreateFromFile(path);
  ASSERT_TRUE(data->IsLoaded());
  EXPECT_EQ(data->GetName(), path);
  EXPECT_EQ(data->GetChildren().size(), 1u);
  EXPECT_EQ(data->GetInt("zone/count", 0), 3);

  WriteFileBytes(path, "  // nothing but a comment\n");
  EXPECT_TRUE(data->LoadFile(path));
  EXPECT_TRUE(data->GetChildren().empty());

  WriteFileBytes(path, "// /* never closed\nx = 1;");
  EXPECT_FALSE(data->LoadFile(path));
  EXPECT_TRUE(data->GetValues().empty());
}

// Readers share one read of a file until it changes. A file whose times are
// too fresh to move with a later change is read again every time.
TEST_F(TextDataFileTest, SharedReadsFollowTheFile) {
  const std::string path = PathOf("damage.tdf");
  WriteFileBytes(path, "a = 1;");
  EXPECT_EQ(TextData::ReadShared(path)->GetInt("a", 0), 1);
  WriteFileBytes(path, "a = 2;");  // same size, likely the same time stamps
  EXPECT_EQ(TextData::ReadShared(path)->GetInt("a", 0), 2);

  FileSystem& fileSystem = GetFileSystem();
  // A clock one hour ahead makes the file look old enough for its read to be shared. With the real
  // clock the next check could not expect the same object twice.
  fileSystem.SetListingClock([] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch())
        .count();
  });
  const std::shared_ptr<const TextData> first = TextData::ReadShared(path);
  // Compares pointers: the second call must return the very same tree.
  EXPECT_EQ(TextData::ReadShared(path), first);
  // One byte longer than "a = 2;", so the change shows in the size even if the time stamps match.
  WriteFileBytes(path, "a = 30;");
  const std::shared_ptr<const TextData> changed = TextData::ReadShared(path);
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed->GetInt("a", 0), 30);
  EXPECT_EQ(first->GetInt("a", 0), 2);  // a reader's copy stays whole
  std::filesystem::remove(path);
  EXPECT_FALSE(TextData::ReadShared(path)->IsLoaded());
  WriteFileBytes(path, "a = 4;");
  EXPECT_EQ(TextData::ReadShared(path)->GetInt("a", 0), 4);
  fileSystem.SetListingClock({});
}

TEST_F(TextDataFileTest, StreamFromMemory) {
  std::string text = "a = 1; /* b = 2; */ c = 3;";
  File file;
  ASSERT_TRUE(file.OpenMemory(text.data(), int32_t(text.size())));
  auto data = TextData::CreateFromStream(file, "memory");
  ASSERT_TRUE(data->IsLoaded());
  EXPECT_EQ(data->GetName(), "memory");
  // Two and not three, because b sits inside the block comment.
  EXPECT_EQ(data->GetValues().size(), 2u);
  EXPECT_EQ(data->GetInt("c", 0), 3);
}

TEST_F(TextDataFileTest, SaveFileRoundTrip) {
  auto root = TextData::CreateEmpty();
  // SaveFile writes the sections below the root but not the root's own values, so the last check
  // expects this key to be gone.
  root->AddValue("rootOnly", "skipped");
  TextData* shaders = root->AddSection("Shaders");
  shaders->AddValue("name", "Water_Deep");
  shaders->AddValue("name", "sky dome");
  TextData* nested = shaders->AddSection("Nested");
  nested->AddValue("v", "1 2 3");
  root->AddSection("Second")->AddValue("k", "line one\nline two");

  const std::string path = PathOf("out.tdf");
  ASSERT_TRUE(root->SaveFile(path));
  const std::string written = ReadFileBytes(path);
  // Searching backwards from position 0 can match only at the start, so this asks whether the file
  // begins with a comment.
  ASSERT_EQ(written.rfind("//", 0), 0u);
  EXPECT_NE(written.find("\nVersion = 1;\n[Shaders]\n{\n\tname=Water_Deep;\n"), std::string::npos);

  auto reread = TextData::CreateFromFile(path);
  ASSERT_TRUE(reread->IsLoaded());
  EXPECT_EQ(reread->GetInt("Version", 0), 1);
  ASSERT_EQ(reread->GetChildren().size(), 2u);
  const TextData& section = *reread->GetChildren()[0];
  EXPECT_EQ(section.GetName(), "Shaders");
  ASSERT_EQ(section.GetValues().size(), 2u);
  EXPECT_EQ(section.GetValues()[1]->GetText(), "sky dome");
  EXPECT_EQ(reread->GetString("shaders/nested/v", ""), "1 2 3");
  EXPECT_EQ(reread->GetString("second/k", ""), "line one\nline two");
  EXPECT_EQ(reread->FindValue("rootOnly", true), nullptr);
}

TEST_F(TextDataFileTest, RefusedTreeLeavesTheOldFileAlone) {
  const std::string path = PathOf("keep.tdf");
  WriteFileBytes(path, "old = 1;");
  auto root = TextData::CreateEmpty();
  // The reader would strip "//example" as a comment, so the save is refused, and it must be
  // refused before the existing file is touched.
  root->AddSection("s")->AddValue("url", "http://example");
  EXPECT_FALSE(root->SaveFile(path));
  EXPECT_EQ(ReadFileBytes(path), "old = 1;");

  auto good = TextData::CreateEmpty();
  good->AddSection("s")->AddValue("k", "1");
  EXPECT_FALSE(good->SaveFile(PathOf("no/such/folder/x.tdf")));
}

}  // namespace
