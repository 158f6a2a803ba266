/*
 * Checks File against a real temporary folder: reads, writes, memory blocks and asynchronous
 * reads. The fixture points the "game:" prefix at that folder by swapping the shared data root,
 * and the tests compare sizes, contents on disk and the paths collected by the read-error
 * callback. Data root, callback and write fault are process-wide, so they are put back after each
 * test. Several tests reuse one File, because a new open closes the previous one, and for a write
 * that close is what replaces the target.
 */
#include "foundation/File.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FileHandler.h"
#include "foundation/FileSystem.h"
#include "platform/FileStream.h"
#include "platform/FileTestFolder.h"

namespace {

// The callback is a plain function pointer and can carry no object, so the reported paths are
// collected in a global that SetUp empties.
std::vector<std::string> gFileReadErrors;
void RecordFileReadError(const char* path) { gFileReadErrors.emplace_back(path); }

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old root has to be read before it is replaced, or TearDown would have nothing to
    // restore.
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(folder_.Path() + "/");
    gFileReadErrors.clear();
    SetFileReadErrorCallback(&RecordFileReadError);
  }
  void TearDown() override {
    SetFileReadErrorCallback(nullptr);
    // A negative value leaves no write fault armed, so a test that stops early cannot make a later
    // test's writes fail.
    platform::SetFileWriteFault(-1);
    GetFileSystem().SetDataRoot(previousRoot_);
  }

  FileTestFolder folder_;
  std::string previousRoot_;
};

TEST_F(FileTest, OpenReadKeepsTheSearchCandidateAsPath) {
  folder_.Write("Config/Options.tdf", "opts");
  File file;
  ASSERT_TRUE(file.OpenRead("game:\\config\\options.tdf"));
  EXPECT_TRUE(file.IsOpen());
  // The name on disk is "Config/Options.tdf", yet the path reported is the lower-case form with
  // forward slashes, so lookup ignores case while GetPath keeps the normalized request.
  EXPECT_EQ(file.GetPath(), "game:/config/options.tdf");
  EXPECT_EQ(file.GetSize(), 4);
  // One byte more than is read, zero-filled, so the four characters end in a terminator for the
  // string comparison.
  char text[5] = {};
  EXPECT_EQ(file.Read(text, 4), 4);
  EXPECT_STREQ(text, "opts");
  EXPECT_TRUE(gFileReadErrors.empty());
}

TEST_F(FileTest, MissingFileLeavesTheFileClosed) {
  folder_.Write("present.tdf", "x");
  File file;
  // Opening a file that exists first means each failed open below must also drop the state of an
  // earlier success.
  ASSERT_TRUE(file.OpenRead("game:/present.tdf"));
  // Four ways to fail: an absent file, an upper-case prefix, the bare root, and a step to the
  // parent folder. The second and fourth name a file that exists, so the prefix or the parent step
  // is what fails them.
  for (const char* path : {"game:\\missing.tdf", "GAME:\\present.tdf", "game:/", "game:/../present.tdf"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(file.OpenRead(path));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), "");
    EXPECT_EQ(file.GetSize(), 0);
    char byte;
    EXPECT_EQ(file.Read(&byte, 1), 0);
  }
  EXPECT_TRUE(gFileReadErrors.empty());  // a closed file reports nothing
  EXPECT_FALSE(file.Printf("x"));
  EXPECT_EQ(file.Write("x", 1), 0);
}

TEST_F(FileTest, ReadsThatDeliverNothingAreReported) {
  folder_.Write("three.bin", "abc");
  File file;
  ASSERT_TRUE(file.OpenRead("game:/three.bin"));
  char buffer[8];
  // A request for zero bytes counts as a read that delivered nothing. It gives the first of the
  // two reports below, and the read at the end gives the second; the full read between them adds
  // none.
  EXPECT_EQ(file.Read(buffer, 0), 0);
  EXPECT_EQ(file.Read(buffer, 3), 3);
  EXPECT_EQ(file.Read(buffer, 1), 0);  // at the end
  EXPECT_EQ(gFileReadErrors, (std::vector<std::string>{"game:/three.bin", "game:/three.bin"}));

  SetFileReadErrorCallback(nullptr);  // the quiet default again
  EXPECT_EQ(file.Read(buffer, 1), 0);
  EXPECT_EQ(gFileReadErrors.size(), 2u);
}

TEST_F(FileTest, MemoryBufferHasARoomForItsZero) {
  File file;
  char* block = file.OpenMemoryBuffer(16);
  ASSERT_NE(block, nullptr);
  // The block holds the 16 requested bytes plus one zero after them, which GetSize does not count.
  EXPECT_EQ(block[16], '\0');
  EXPECT_EQ(file.GetSize(), 16);
  EXPECT_EQ(file.GetPath(), "");
  for (int i = 0; i < 16; ++i) block[i] = static_cast<char>('a' + i);
  char text[17] = {};
  EXPECT_EQ(file.Read(text, 16), 16);
  EXPECT_STREQ(text, "abcdefghijklmnop");
  // The handler hands out the very block the test filled, so contents can be used in place without
  // a copy.
  EXPECT_EQ(file.GetHandler()->GetContents(""), block);
  EXPECT_EQ(file.Write("x", 1), 0);

  // A negative size fails and also closes the file that was open, while a size of zero still
  // yields a usable pointer.
  EXPECT_EQ(file.OpenMemoryBuffer(-1), nullptr);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_NE(file.OpenMemoryBuffer(0), nullptr);
}

TEST_F(FileTest, MemoryReadsAreAllOrNothing) {
  std::vector<char> block(100);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i);
  File file;
  ASSERT_TRUE(file.OpenMemory(block.data(), 100));
  ASSERT_TRUE(file.GetHandler()->SeekSet(95));
  char buffer[10];
  // From position 95, ten bytes would need 105 of the 100 available, so nothing is copied and the
  // position stays. Five bytes end exactly at 100 and succeed.
  EXPECT_EQ(file.Read(buffer, 10), 0);
  EXPECT_EQ(file.GetHandler()->Tell(), 95);
  EXPECT_EQ(file.Read(buffer, 5), 5);
  EXPECT_EQ(buffer[0], 95);
  // A memory file has an empty path, and that is what the report for the refused read carries.
  EXPECT_EQ(gFileReadErrors, (std::vector<std::string>{""}));

  EXPECT_FALSE(file.OpenMemory(block.data(), -1));
  EXPECT_FALSE(file.OpenMemory(nullptr, 4));
  EXPECT_TRUE(file.OpenMemory(nullptr, 0));
}

TEST_F(FileTest, PrintfWritesTextOfAnyLength) {
  File file;
  ASSERT_TRUE(file.OpenWrite("game:/long.txt"));
  // 5000 characters make the formatted text far longer than a small fixed buffer would hold.
  const std::string value(5000, 'v');
  EXPECT_TRUE(file.Printf("%s=%d;\n", value.c_str(), 42));
  EXPECT_FALSE(file.Printf("%s", ""));  // nothing written
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(folder_.Read("long.txt"), value + "=42;\n");
}

TEST_F(FileTest, ReplacementIsAllOrNothing) {
  folder_.Write("Saves/slot.sav", "previous save");
  File file;
  ASSERT_TRUE(file.OpenWrite("game:\\saves\\SLOT.sav"));
  EXPECT_TRUE(file.Printf("part one;"));
  // Zero makes the very next write fail and only that one: "part three;" is accepted again, but
  // the earlier failure is remembered and Close refuses to replace the old save.
  platform::SetFileWriteFault(0);
  EXPECT_FALSE(file.Printf("part two;"));
  EXPECT_TRUE(file.Printf("part three;"));
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(folder_.Read("Saves/slot.sav"), "previous save");
  // No temporary file is left behind, and the folder keeps the spelling "slot.sav" although the
  // path said "SLOT.sav".
  EXPECT_EQ(folder_.Names("Saves"), (std::set<std::string>{"slot.sav"}));

  ASSERT_TRUE(file.OpenWrite("game:\\saves\\SLOT.sav"));
  EXPECT_TRUE(file.Printf("new save"));
  EXPECT_EQ(folder_.Read("Saves/slot.sav"), "previous save");  // not yet
  // Any later open closes, and so commits, the write.
  ASSERT_NE(file.OpenMemoryBuffer(1), nullptr);
  EXPECT_EQ(folder_.Read("Saves/slot.sav"), "new save");
  EXPECT_EQ(folder_.Names("Saves"), (std::set<std::string>{"slot.sav"}));
}

TEST_F(FileTest, OpenWriteNeedsItsFolder) {
  File file;
  EXPECT_FALSE(file.OpenWrite("game:/no/such/folder/x.tdf"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetPath(), "");
}

TEST_F(FileTest, HeapFilesDeleteThemselves) {
  folder_.Write("x.tdf", "x");
  File* file = new File;
  ASSERT_TRUE(file->OpenRead("game:/x.tdf"));
  file->Delete();  // the sanitizer build checks nothing leaks
}

TEST_F(FileTest, OpenAsyncDeliversLater) {
  folder_.Write("bundle.hot", std::string(4096, 'b'));
  File file;
  ASSERT_TRUE(file.OpenAsync("game:\\BUNDLE.hot"));
  EXPECT_EQ(file.GetSize(), 4096);
  std::vector<char> buffer(4096);
  FileHandler* handler = file.GetHandler();
  handler->ReadAt(0, buffer.data(), 4096);
  int32_t status;
  // A negative status means still pending, so the loop polls until the transfer ends; the buffer
  // must stay alive until then.
  while ((status = handler->PollAsync()) < 0) {
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buffer[4095], 'b');
  EXPECT_FALSE(file.OpenAsync("game:/missing.hot"));
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
