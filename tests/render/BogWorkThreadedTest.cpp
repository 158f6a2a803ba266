// A chunk's sorting job on real worker threads: the owner waiting for it sleeps until the
// worker wakes it, and a job with no worker to run it is done inline.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include <sys/syscall.h>

#include "foundation/CWorkQueue.h"
#include "foundation/WorkItemBase.h"
#include "platform/Futex.h"
#include "platform/Thread.h"
#include "render/world/BogChunk.h"
#include "tools/worldbuild/BogBuilder.h"

namespace {

// Holds its worker until released.
class HeldJob : public WorkItemBase {
 public:
  void Run() override {
    while (release_.load(std::memory_order_acquire) == 0) platform::Futex::Wait(release_, 0);
  }
  void Release() {
    release_.store(1, std::memory_order_release);
    platform::Futex::Wake(release_, 1);
  }

 private:
  std::atomic<std::uint32_t> release_{0};
};

std::vector<uint8_t> TwoQuadContainer() {
  BogBuilder bog;
  BogBuilder::Chunk& chunk = bog.AddChunk();
  for (float z : {4.0f, 1.0f}) {
    const Vector3 corners[4] = {{0.0f, 0.0f, z}, {1.0f, 0.0f, z}, {1.0f, 1.0f, z}, {0.0f, 1.0f, z}};
    chunk.AddQuad(corners, 0);
  }
  return bog.Build();
}

// The system call the thread is blocked in, or -1 while it runs (or when unreadable).
long BlockedSyscall(platform::ThreadId thread) {
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/task/%u/syscall", thread);
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return -1;
  long number = -1;
  if (std::fscanf(file, "%ld", &number) != 1) number = -1;
  std::fclose(file);
  return number;
}

TEST(BogWorkThreaded, OwnerSleepsUntilTheWorkerWakesIt) {
  const std::vector<uint8_t> container = TwoQuadContainer();
  std::vector<std::span<const uint8_t>> images;
  ASSERT_TRUE(BogImage::ReadContainer(container, images));
  BogChunk chunk(images[0], nullptr);

  CWorkQueue queue;
  ASSERT_TRUE(queue.CreateWorkers(1));
  HeldJob held;
  queue.Submit(&held);
  chunk.QueueJob(&queue);  // waits behind the held job
  ASSERT_TRUE(chunk.IsJobQueued());

  // The waiting thread must be found asleep on a futex, not polling with timed sleeps;
  // the job is let go either way so a failure cannot hang.
  const platform::ThreadId owner = platform::Thread::CurrentId();
  std::atomic<bool> sawSleep{false};
  std::thread watcher([&] {
    for (int poll = 0; poll < 200000 && !sawSleep.load(); ++poll) {
      if (BlockedSyscall(owner) == SYS_futex) sawSleep.store(true);
    }
    held.Release();
  });
  chunk.WaitForJob();
  watcher.join();

  EXPECT_TRUE(sawSleep.load());
  EXPECT_FALSE(chunk.IsJobQueued());
  ASSERT_NE(chunk.GetJob(), nullptr);
  EXPECT_TRUE(chunk.GetJob()->IsDone());
  EXPECT_EQ(chunk.GetJob()->GetIndexList().size(), 12u);
  queue.Shutdown();
}

// Frame after frame the worker may finish before or after the owner starts to wait.
TEST(BogWorkThreaded, EveryFramesWaitSeesItsJobDone) {
  const std::vector<uint8_t> container = TwoQuadContainer();
  std::vector<std::span<const uint8_t>> images;
  ASSERT_TRUE(BogImage::ReadContainer(container, images));
  BogChunk chunk(images[0], nullptr);
  CWorkQueue queue;
  ASSERT_TRUE(queue.CreateWorkers(2));
  for (int frame = 0; frame < 200; ++frame) {
    chunk.QueueJob(&queue);
    chunk.WaitForJob();
    ASSERT_TRUE(chunk.GetJob()->IsDone());
    ASSERT_EQ(chunk.GetJob()->GetIndexList().size(), 12u);
  }
  queue.Shutdown();
}

// Without workers (an empty queue, or none at all) the job runs inside QueueJob.
TEST(BogWork, JobRunsInlineWithoutWorkers) {
  const std::vector<uint8_t> container = TwoQuadContainer();
  std::vector<std::span<const uint8_t>> images;
  ASSERT_TRUE(BogImage::ReadContainer(container, images));
  CWorkQueue idle;
  for (CWorkQueue* queue : {&idle, static_cast<CWorkQueue*>(nullptr)}) {
    BogChunk chunk(images[0], nullptr);
    chunk.QueueJob(queue);
    EXPECT_FALSE(chunk.IsJobQueued());
    ASSERT_NE(chunk.GetJob(), nullptr);
    EXPECT_TRUE(chunk.GetJob()->IsDone());
    EXPECT_EQ(chunk.GetJob()->GetIndexList().size(), 12u);
    chunk.WaitForJob();  // returns at once
  }
}

}  // namespace
