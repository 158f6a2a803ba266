/*
 * Runs real background transfers through ReadScheduler's two devices and checks what the caller
 * sees. A test enqueues a read with a buffer and a status word, then calls Update until the word
 * leaves the busy value; the result is left in that word and in the buffer. Failed reads also
 * reach a process-wide error callback, which the fixture points at a vector so that their number
 * and order can be compared. Files, buffers and status words belong to the test and must stay
 * alive while a read is using them.
 */
#include "foundation/ReadScheduler.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "platform/AsyncFile.h"
#include "platform/FileTestFolder.h"
#include "platform/Thread.h"

namespace {

// Global because the callback is a plain function pointer and can carry no fixture state. It
// outlives each test, hence the clear in SetUp.
std::vector<std::string> gThreadedReadErrors;
void RecordThreadedReadError(const char* path) { gThreadedReadErrors.emplace_back(path); }

class ReadSchedulerThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    gThreadedReadErrors.clear();
    SetFileReadErrorCallback(&RecordThreadedReadError);
  }
  void TearDown() override { SetFileReadErrorCallback(nullptr); }

  // Distinct bytes per file, so a read landing in the wrong buffer shows.
  static std::string Pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    // i * 7 alone repeats every 256 bytes, so a read shifted by 256 would go unnoticed. The i /
    // 251 term breaks that: byte 0 is seed, while byte 256 is seed + 1792 + 1, which is seed + 1
    // in a char.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
  }

  // Polls as the engine's pump does until no status word is 1.
  static void PumpUntilSettled(ReadScheduler& scheduler, const std::vector<const int32_t*>& statuses) {
    // Update runs before the words are looked at, so there is at least one update even if nothing
    // is busy. There is no time limit: each watched read has to end.
    for (;;) {
      scheduler.Update();
      bool busy = false;
      for (const int32_t* status : statuses) busy = busy || *status == ReadDevice::kStatusBusy;
      if (!busy) return;
      platform::Thread::Sleep(0);
    }
  }

  FileTestFolder folder;
};

TEST_F(ReadSchedulerThreaded, DevicesAreNamedWithTheirLimits) {
  ReadScheduler scheduler;
  EXPECT_EQ(scheduler.GetHardDisk().GetName(), "Hard Disk");
  EXPECT_EQ(scheduler.GetHardDisk().GetLimit(), 8u);
  EXPECT_EQ(scheduler.GetDvdDrive().GetName(), "DVD Drive");
  EXPECT_EQ(scheduler.GetDvdDrive().GetLimit(), 4u);
}

TEST_F(ReadSchedulerThreaded, BundleReadsCompleteInTheBackground) {
  constexpr size_t kFiles = 5;
  const std::array<size_t, kFiles> sizes = {2048, 6144, 4096, 10240, 2048};
  std::array<File, kFiles + 1> files;
  std::array<std::string, kFiles> contents;
  std::array<std::vector<char>, kFiles + 1> buffers;
  std::array<int32_t, kFiles + 1> statuses;
  statuses.fill(23);
  std::vector<const int32_t*> watched;

  // Declared after the files, buffers and status words, so it is destroyed before them, also when
  // an ASSERT leaves the test early.
  ReadScheduler scheduler;
  for (size_t i = 0; i < kFiles; ++i) {
    contents[i] = Pattern(sizes[i], static_cast<char>('a' + i));
    const std::string name = "Area/bundle" + std::to_string(i) + ".hot";
    folder.Write(name, contents[i]);
    ASSERT_TRUE(files[i].OpenAsync(folder / name));
    buffers[i].assign(sizes[i], '\0');
    // Six requests in all go to a drive whose limit is 4, and each Enqueue must still return true.
    EXPECT_TRUE(scheduler.GetDvdDrive().Enqueue(&files[i], 0, buffers[i].data(), static_cast<uint32_t>(sizes[i]),
                                                &statuses[i], ReadScheduler::kBundlePriority));
    watched.push_back(&statuses[i]);
  }
  // One more that starts past the end of its file: it fails on every attempt.
  ASSERT_TRUE(files[kFiles].OpenAsync(folder / "Area/bundle0.hot"));
  buffers[kFiles].assign(2048, '\0');
  // bundle0 holds 2048 bytes, so offset 4096 lies beyond its end although the open succeeds.
  EXPECT_TRUE(scheduler.GetDvdDrive().Enqueue(&files[kFiles], 4096, buffers[kFiles].data(), 2048, &statuses[kFiles],
                                              ReadScheduler::kBundlePriority));
  watched.push_back(&statuses[kFiles]);

  PumpUntilSettled(scheduler, watched);
  for (size_t i = 0; i < kFiles; ++i) {
    EXPECT_EQ(statuses[i], ReadDevice::kStatusDone) << i;
    EXPECT_EQ(std::string(buffers[i].begin(), buffers[i].end()), contents[i]) << i;
  }
  EXPECT_EQ(statuses[kFiles], ReadDevice::kStatusFailed);
  // One entry only: the path is reported once for the read, not once per attempt.
  EXPECT_EQ(gThreadedReadErrors, std::vector<std::string>{folder / "Area/bundle0.hot"});
  EXPECT_EQ(scheduler.GetDvdDrive().GetActiveCount(), 0);
}

TEST_F(ReadSchedulerThreaded, UpdatesTheHardDiskBeforeTheDvdDrive) {
  folder.Write("disk.bin", std::string(2048, 'd'));
  folder.Write("dvd.bin", std::string(2048, 'v'));
  ReadScheduler scheduler;
  File disk;
  File dvd;
  ASSERT_TRUE(disk.OpenAsync(folder / "disk.bin"));
  ASSERT_TRUE(dvd.OpenAsync(folder / "dvd.bin"));
  std::vector<char> diskBuffer(2048);
  std::vector<char> dvdBuffer(2048);
  // 23 is neither the busy 1 nor the 0 expected at the end, so a word that was never written
  // cannot pass.
  int32_t diskStatus = 23;
  int32_t dvdStatus = 23;
  // Both start past the end of their files, so every attempt fails.
  ASSERT_TRUE(scheduler.GetDvdDrive().Enqueue(&dvd, 4096, dvdBuffer.data(), 2048, &dvdStatus, 13));
  // Enqueued second but expected first in the error list, so the order must come from Update and
  // not from the order of the requests.
  ASSERT_TRUE(scheduler.GetHardDisk().Enqueue(&disk, 4096, diskBuffer.data(), 2048, &diskStatus, 13));
  // Each update sees both attempts ended, so both fail for good in the same update.
  for (int attempt = 0; attempt < ReadDevice::kTransferAttempts; ++attempt) {
    while (disk.GetHandler()->PollAsync() < 0 || dvd.GetHandler()->PollAsync() < 0) platform::Thread::Sleep(0);
    scheduler.Update();
  }
  EXPECT_EQ(diskStatus, 0);
  EXPECT_EQ(dvdStatus, 0);
  EXPECT_EQ(gThreadedReadErrors, (std::vector<std::string>{folder / "disk.bin", folder / "dvd.bin"}));
}

TEST_F(ReadSchedulerThreaded, CancelAndDestructionWaitForTheTransferInFlight) {
  const std::string bytes = Pattern(8192, 'q');
  folder.Write("big.hot", bytes);
  File file;
  ASSERT_TRUE(file.OpenAsync(folder / "big.hot"));
  std::vector<char> buffer(bytes.size());
  int32_t status = 23;

  {
    ReadScheduler scheduler;
    // Held before Enqueue, or the transfer could finish before the busy status is checked.
    platform::HoldAsyncTransfers(true);
    ASSERT_TRUE(scheduler.GetDvdDrive().Enqueue(&file, 0, buffer.data(), 8192, &status, 13));
    scheduler.Update();
    EXPECT_EQ(status, 1);  // held: still running
    // Has to come before Cancel, which waits for the transfer: one still held could not end.
    platform::HoldAsyncTransfers(false);
    scheduler.GetDvdDrive().Cancel(&status);
    EXPECT_EQ(status, 0);
    // The transfer ended before Cancel returned, so the buffer is ours again.
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes);
    // A later update must not bring the cancelled read back or change its status.
    scheduler.Update();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(scheduler.GetDvdDrive().GetActiveCount(), 0);
  }

  // Wipes the bytes of the first read, which would otherwise satisfy the comparison after the
  // second.
  buffer.assign(bytes.size(), '\0');
  {
    ReadScheduler scheduler;
    platform::HoldAsyncTransfers(true);
    ASSERT_TRUE(scheduler.GetDvdDrive().Enqueue(&file, 0, buffer.data(), 8192, &status, 13));
    // Released before the scope closes, because the destructor waits for the transfer. No Update
    // runs here, yet the bytes must arrive in full.
    platform::HoldAsyncTransfers(false);
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes);
  // Neither cancelling nor destroying the scheduler counts as a read error.
  EXPECT_TRUE(gThreadedReadErrors.empty());
}

}  // namespace
