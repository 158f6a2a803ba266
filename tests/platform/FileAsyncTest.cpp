/*
 * Drives AsyncFile through its cycle: open, start a transfer, then poll or wait for its status.
 * Transfers run on another thread, so the tests that need one to be still queued hold the
 * transfers first and let them go afterwards. A caller's buffer has to outlive its transfer,
 * unless closing the file drops that transfer before it runs.
 */
#include "platform/AsyncFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/FileTestFolder.h"

namespace {

using platform::AsyncFile;
using platform::AsyncStatus;

TEST(FileAsyncThreaded, ReadIsPendingUntilTheTransferRuns) {
  FileTestFolder folder;
  folder.Write("data.bin", "0123456789");
  AsyncFile file;
  ASSERT_TRUE(file.Open(folder / "data.bin", false));
  EXPECT_EQ(file.Size(), 10);
  EXPECT_EQ(file.Poll(), AsyncStatus::Done);  // nothing started yet

  char buffer[4] = {};
  // Without the hold the read could finish before the first Poll, and Pending would be seen only
  // by chance.
  platform::HoldAsyncTransfers(true);
  ASSERT_TRUE(file.StartRead(3, buffer, 4));
  EXPECT_EQ(file.Poll(), AsyncStatus::Pending);
  EXPECT_EQ(file.Poll(), AsyncStatus::Pending);
  // The hold must be lifted before Wait, which needs the transfer to run in order to return.
  platform::HoldAsyncTransfers(false);
  EXPECT_EQ(file.Wait(), AsyncStatus::Done);
  EXPECT_EQ(file.Poll(), AsyncStatus::Done);
  EXPECT_EQ(std::memcmp(buffer, "3456", 4), 0);
  EXPECT_EQ(file.LastTransferred(), 4u);
}

TEST(FileAsyncThreaded, ReadsNearAndPastTheEnd) {
  FileTestFolder folder;
  folder.Write("data.bin", "0123456789");
  AsyncFile file;
  ASSERT_TRUE(file.Open(folder / "data.bin", false));
  // Far larger than the ten-byte file: the read from offset 8 asks for 2048 bytes and gets 2,
  // which counts as Done, not as a failure.
  char buffer[2048] = {};
  // Runs into the end: what is there arrives (reads are rounded up).
  ASSERT_TRUE(file.StartRead(8, buffer, sizeof buffer));
  EXPECT_EQ(file.Wait(), AsyncStatus::Done);
  EXPECT_EQ(file.LastTransferred(), 2u);
  // Starts at the end: nothing to deliver.
  ASSERT_TRUE(file.StartRead(10, buffer, 4));
  EXPECT_EQ(file.Wait(), AsyncStatus::Failed);
  EXPECT_FALSE(file.StartRead(-1, buffer, 4));
  EXPECT_EQ(file.Poll(), AsyncStatus::Failed);
}

TEST(FileAsyncThreaded, WritesAndSizes) {
  FileTestFolder folder;
  AsyncFile file;
  ASSERT_TRUE(file.Open(folder / "out.bin", true));
  // Sizing the file first gives it its full 4096 bytes; the write then fills only 2048 to 2051,
  // and the bytes around it read as zero.
  ASSERT_TRUE(file.SetSize(4096));
  EXPECT_EQ(file.Size(), 4096);
  ASSERT_TRUE(file.StartWrite(2048, "page", 4));
  EXPECT_EQ(file.Wait(), AsyncStatus::Done);
  file.Close();
  const std::string written = folder.Read("out.bin");
  ASSERT_EQ(written.size(), 4096u);
  EXPECT_EQ(written.substr(2048, 4), "page");
  EXPECT_EQ(written[0], '\0');
}

TEST(FileAsyncThreaded, ClosingDropsAQueuedTransfer) {
  FileTestFolder folder;
  folder.Write("data.bin", "0123456789");
  // Filled with a marker that does not occur in the file, so a stray write into it would show.
  char buffer[4] = {'x', 'x', 'x', 'x'};
  {
    AsyncFile file;
    ASSERT_TRUE(file.Open(folder / "data.bin", false));
    platform::HoldAsyncTransfers(true);
    ASSERT_TRUE(file.StartRead(0, buffer, 4));
    file.Close();  // must not wait for the held thread
    EXPECT_FALSE(file.IsOpen());
    platform::HoldAsyncTransfers(false);
  }
  // The dropped transfer never touches the buffer later.
  AsyncFile other;
  ASSERT_TRUE(other.Open(folder / "data.bin", false));
  char sync[1];
  // A second read run to its end shows that transfers are moving again, so the dropped one has had
  // its chance before the buffer is checked.
  ASSERT_TRUE(other.StartRead(0, sync, 1));
  EXPECT_EQ(other.Wait(), AsyncStatus::Done);
  EXPECT_EQ(std::memcmp(buffer, "xxxx", 4), 0);
}

TEST(FileAsyncThreaded, RefusesFoldersAndMissingFiles) {
  FileTestFolder folder;
  AsyncFile file;
  EXPECT_FALSE(file.Open(folder.Path(), false));
  EXPECT_FALSE(file.Open(folder / "missing", false));
  char buffer[1];
  // With no file open a start is refused and Poll reports Failed, unlike an open file with nothing
  // started, which reports Done.
  EXPECT_FALSE(file.StartRead(0, buffer, 1));
  EXPECT_EQ(file.Poll(), AsyncStatus::Failed);
}

}  // namespace
