#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CriticalSection.h"
#include "platform/Event.h"
#include "platform/FutexSemaphore.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"

namespace {

// Runs body(index) on count threads and joins them.
template <typename Body>
void RunOnThreads(int count, Body body) {
  struct Slot {
    Body* body;
    int index;
  };
  std::vector<Slot> slots(count);
  std::vector<platform::Thread> threads;
  for (int i = 0; i < count; ++i) {
    slots[i] = {&body, i};
    threads.push_back(platform::Thread::Start(
        [](void* parameter) {
          auto* slot = static_cast<Slot*>(parameter);
          (*slot->body)(slot->index);
        },
        &slots[i], "SyncTest", 0, 0));
  }
  for (platform::Thread& thread : threads) thread.Join();
}

TEST(CriticalSection, TheHolderMayEnterAgain) {
  platform::CriticalSection section;
  section.Enter();
  section.Enter();
  section.Leave();
  section.Leave();
  section.Enter();  // fully released: entering again does not block
  section.Leave();
}

TEST(CriticalSectionThreaded, ExcludesOtherThreadsUntilTheLastLeave) {
  platform::CriticalSection section;
  long long total = 0;  // plain on purpose: the lock alone must order every access
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  RunOnThreads(kThreads, [&](int) {
    for (int i = 0; i < kRounds; ++i) {
      section.Enter();
      section.Enter();
      ++total;
      section.Leave();
      ++total;  // still held once
      section.Leave();
    }
  });
  EXPECT_EQ(total, 2LL * kThreads * kRounds);
}

TEST(Event, ManualResetStaysSetUntilResetAndAutoResetReleasesOneWait) {
  platform::Semaphore spare(1, 1);  // the fall-back signal for WaitForEither

  platform::Event manual(true, false);
  manual.Set();
  manual.Wait();
  manual.Wait();
  EXPECT_EQ(platform::WaitForEither(manual, spare), 0);
  manual.Reset();
  EXPECT_EQ(platform::WaitForEither(manual, spare), 1);  // takes the spare count

  platform::Event automatic(false, true);
  spare.Release(1);
  EXPECT_EQ(platform::WaitForEither(automatic, spare), 0);
  EXPECT_EQ(platform::WaitForEither(automatic, spare), 1);  // the first wait cleared it
}

TEST(Semaphore, CountsUpToItsMaximum) {
  platform::Semaphore semaphore(2, 3);
  platform::Event never(true, false);
  EXPECT_EQ(platform::WaitForEither(never, semaphore), 1);
  EXPECT_EQ(platform::WaitForEither(never, semaphore), 1);

  EXPECT_TRUE(semaphore.Release(3));
  EXPECT_FALSE(semaphore.Release(1));  // would pass the maximum
  EXPECT_FALSE(semaphore.Release(0));
  EXPECT_FALSE(semaphore.Release(-1));
  for (int i = 0; i < 3; ++i) semaphore.Wait();

  platform::Semaphore clamped(10, 2);  // an initial count above the maximum is cut to it
  EXPECT_FALSE(clamped.Release(1));
}

TEST(WaitForEither, TheFirstObjectWinsWhenBothAreSignalled) {
  platform::Event quit(true, true);
  platform::Semaphore jobs(5, 10);
  EXPECT_EQ(platform::WaitForEither(quit, jobs), 0);
  EXPECT_EQ(platform::WaitForEither(quit, jobs), 0);  // manual reset: still set
  quit.Reset();
  EXPECT_EQ(platform::WaitForEither(quit, jobs), 1);
}

// Consumers block in WaitForEither(quit, jobs) as the work queue's workers do; every
// released count must be taken exactly once, and the quit event must wake them all.
TEST(WaitForEitherThreaded, EveryReleaseWakesExactlyOneConsumerAndQuitWakesAll) {
  platform::Event quit(true, false);
  platform::Semaphore jobs(0, 0x7FFFFFFF);
  constexpr int kConsumers = 4;
  constexpr int kProducers = 2;
  constexpr int kReleasesPerProducer = 20000;
  std::atomic<int> taken{0};
  std::atomic<int> quitSeen{0};
  std::atomic<int> producersDone{0};

  RunOnThreads(kConsumers + kProducers, [&](int index) {
    if (index < kProducers) {
      for (int i = 0; i < kReleasesPerProducer; ++i) {
        ASSERT_TRUE(jobs.Release(1));
        if (i % 64 == 0) platform::Thread::Sleep(0);  // let consumers fall asleep now and then
      }
      if (producersDone.fetch_add(1) + 1 == kProducers) {
        while (taken.load() < kProducers * kReleasesPerProducer) platform::Thread::Sleep(0);
        quit.Set();
      }
      return;
    }
    while (platform::WaitForEither(quit, jobs) == 1) taken.fetch_add(1);
    quitSeen.fetch_add(1);
  });

  EXPECT_EQ(taken.load(), kProducers * kReleasesPerProducer);
  EXPECT_EQ(quitSeen.load(), kConsumers);
  EXPECT_EQ(platform::WaitForEither(quit, jobs), 0);  // nothing left over
}

TEST(EventThreaded, AutoResetSetReleasesOneWaiterPerSet) {
  platform::Event ready(false, false);
  constexpr int kWaiters = 3;
  std::atomic<int> released{0};
  std::atomic<int> waiting{0};
  RunOnThreads(kWaiters + 1, [&](int index) {
    if (index == 0) {
      for (int i = 0; i < kWaiters; ++i) {
        // Set only once the previous set was taken, so no set can fold into another.
        while (released.load() != i) platform::Thread::Sleep(0);
        ready.Set();
      }
      return;
    }
    waiting.fetch_add(1);
    ready.Wait();
    released.fetch_add(1);
  });
  EXPECT_EQ(released.load(), kWaiters);
}

TEST(FutexSemaphore, CountsPositiveReleasesUntilCleared) {
  platform::FutexSemaphore semaphore;
  EXPECT_FALSE(semaphore.TryAcquire());
  semaphore.Release(0);
  semaphore.Release(-3);
  EXPECT_FALSE(semaphore.TryAcquire());

  semaphore.Release(2);
  EXPECT_TRUE(semaphore.TryAcquire());
  semaphore.Acquire();  // the second count, at once
  EXPECT_FALSE(semaphore.TryAcquire());

  semaphore.Release(3);
  semaphore.Clear();
  EXPECT_FALSE(semaphore.TryAcquire());
  semaphore.Release();
  EXPECT_TRUE(semaphore.TryAcquire());
}

// The scheduler's state letter for a thread of this process ('S' while it sleeps).
char ThreadState(platform::ThreadId thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : '?';
}

// Runs `count` threads that sleep in Acquire, each adding one to `woke` once it has a
// count, and one more thread that runs `then` once all of them are asleep.
template <typename Then>
void WithSleepers(platform::FutexSemaphore& semaphore, int count, std::atomic<int>& woke, Then then) {
  std::vector<std::atomic<platform::ThreadId>> sleepers(static_cast<std::size_t>(count));
  RunOnThreads(count + 1, [&](int index) {
    if (index < count) {
      sleepers[static_cast<std::size_t>(index)].store(platform::Thread::CurrentId());
      semaphore.Acquire();
      woke.fetch_add(1);
      return;
    }
    for (const auto& sleeper : sleepers) {
      while (sleeper.load() == 0 || ThreadState(sleeper.load()) != 'S') platform::Thread::Sleep(0);
    }
    then();
  });
}

TEST(FutexSemaphoreThreaded, AReleaseWakesAThreadAsleepInAcquire) {
  platform::FutexSemaphore semaphore;
  std::atomic<int> woke{0};
  WithSleepers(semaphore, 1, woke, [&] { semaphore.Release(); });
  EXPECT_EQ(woke.load(), 1);
  EXPECT_FALSE(semaphore.TryAcquire());
}

// Releases that cover several threads asleep at once, in one call or in several: every
// sleeper wakes, though a release wakes one and each woken thread wakes the next.
TEST(FutexSemaphoreThreaded, ReleasesCoveringSeveralSleepersWakeEachOfThem) {
  constexpr int kSleepers = 4;
  struct Case {
    std::vector<std::int32_t> releases;
    int leftOver;
  };
  const Case kCases[] = {{{4}, 0}, {{1, 1, 1, 1}, 0}, {{2, 2}, 0}, {{3, 1}, 0}, {{6}, 2}, {{1, 5}, 2}};
  for (const Case& test : kCases) {
    SCOPED_TRACE(::testing::PrintToString(test.releases));
    platform::FutexSemaphore semaphore;
    std::atomic<int> woke{0};
    WithSleepers(semaphore, kSleepers, woke, [&] {
      for (std::int32_t count : test.releases) semaphore.Release(count);
    });
    EXPECT_EQ(woke.load(), kSleepers);
    for (int i = 0; i < test.leftOver; ++i) EXPECT_TRUE(semaphore.TryAcquire());
    EXPECT_FALSE(semaphore.TryAcquire());
  }
}

// Threads asleep in Acquire are counted until a release covers them; a release past them
// is a count, not a sleeper.
TEST(FutexSemaphoreThreaded, CountsTheThreadsAsleepInAcquire) {
  constexpr int kSleepers = 3;
  platform::FutexSemaphore semaphore(std::chrono::nanoseconds(0));
  EXPECT_EQ(semaphore.GetSleeperCount(), 0);
  std::atomic<int> woke{0};
  WithSleepers(semaphore, kSleepers, woke, [&] {
    EXPECT_EQ(semaphore.GetSleeperCount(), kSleepers);
    semaphore.Release(1);
    while (woke.load() < 1) platform::Thread::Sleep(0);
    EXPECT_EQ(semaphore.GetSleeperCount(), kSleepers - 1);
    semaphore.Release(kSleepers);
  });
  EXPECT_EQ(woke.load(), kSleepers);
  EXPECT_EQ(semaphore.GetSleeperCount(), 0);
  EXPECT_TRUE(semaphore.TryAcquire());
  EXPECT_FALSE(semaphore.TryAcquire());
}

// A thread still looking for a count (here for an hour) is no sleeper: the release finds
// no one to wake and the looking thread takes the count itself.
TEST(FutexSemaphoreThreaded, AThreadStillSpinningTakesTheReleaseItself) {
  platform::FutexSemaphore semaphore(std::chrono::hours(1));
  std::atomic<bool> entered{false};
  std::atomic<bool> took{false};
  RunOnThreads(2, [&](int index) {
    if (index == 0) {
      entered.store(true);
      semaphore.Acquire();
      took.store(true);
      return;
    }
    while (!entered.load()) platform::Thread::Sleep(0);
    EXPECT_EQ(semaphore.GetSleeperCount(), 0);
    semaphore.Release(1);
  });
  EXPECT_TRUE(took.load());
  EXPECT_EQ(semaphore.GetSleeperCount(), 0);
  EXPECT_FALSE(semaphore.TryAcquire());
}

// Releases in batches of several sizes against consumers that spin, sleep and wake:
// every count is taken exactly once and none is left over.
TEST(FutexSemaphoreThreaded, EveryCountIsTakenExactlyOnce) {
  platform::FutexSemaphore semaphore;
  constexpr int kConsumers = 4;
  constexpr int kProducers = 2;
  constexpr int kBatches = 3000;
  constexpr int kBatchSizes[] = {1, 3, 64};
  constexpr int kPerProducer = kBatches / 3 * (1 + 3 + 64);
  constexpr int kTotal = kProducers * kPerProducer;
  std::atomic<int> taken{0};
  std::atomic<int> stopped{0};

  RunOnThreads(kConsumers + kProducers, [&](int index) {
    if (index < kProducers) {
      for (int i = 0; i < kBatches; ++i) {
        semaphore.Release(kBatchSizes[i % 3]);
        if (i % 16 == 0) platform::Thread::Sleep(0);  // let consumers fall asleep now and then
      }
      if (index == 0) semaphore.Release(kConsumers);  // one more each: past kTotal, a consumer stops
      return;
    }
    for (;;) {
      semaphore.Acquire();
      if (taken.fetch_add(1) >= kTotal) break;
    }
    stopped.fetch_add(1);
  });

  EXPECT_EQ(taken.load(), kTotal + kConsumers);
  EXPECT_EQ(stopped.load(), kConsumers);
  EXPECT_FALSE(semaphore.TryAcquire());
}

}  // namespace
