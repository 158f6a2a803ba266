/*
 * Starts threads that record what they see of themselves, then compares id, name, nice level and
 * processor affinity with what was asked for. RecordSelf fills a Probe from inside the new thread,
 * and the test reads it after Join, when nothing writes to it any more. The affinity tests build
 * their masks from the processors this process may use, and skip on machines where the case cannot
 * be shown.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <string>

#include "platform/Thread.h"

namespace {

// Linux takes a thread id here and answers for that one thread. The set is cleared first, so it is
// empty if the call fails.
cpu_set_t AffinityOf(platform::ThreadId thread) {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(static_cast<pid_t>(thread), sizeof(set), &set);
  return set;
}

struct Probe {
  std::atomic<bool> ran{false};
  platform::ThreadId id = 0;
  std::string nameSeenInside;
  int nice = 0;
  cpu_set_t affinity{};
};

void RecordSelf(void* parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->id = platform::Thread::CurrentId();
  probe->nameSeenInside = platform::GetThreadName(probe->id);
  errno = 0;
  // On Linux the nice level belongs to the single thread, so this reads the level of the new
  // thread and not that of the whole process.
  probe->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(probe->id));
  probe->affinity = AffinityOf(probe->id);
  probe->ran.store(true);
}

// Keeps its thread alive until the flag is set, so that another thread can read and change its
// name meanwhile.
void Park(void* parameter) {
  auto* release = static_cast<std::atomic<bool>*>(parameter);
  while (!release->load()) platform::Thread::Sleep(0);
}

TEST(ThreadThreaded, StartRunsTheRoutineOnANamedThreadAndJoins) {
  Probe probe;
  platform::Thread thread = platform::Thread::Start(RecordSelf, &probe, "AudioReadFile", 0, 0);
  ASSERT_TRUE(thread.IsValid());
  EXPECT_NE(thread.GetId(), platform::Thread::CurrentId());
  thread.Join();
  EXPECT_FALSE(thread.IsValid());
  EXPECT_TRUE(probe.ran.load());
  // Join makes the object invalid but leaves its id readable.
  EXPECT_EQ(probe.id, thread.GetId());
  EXPECT_EQ(probe.nameSeenInside, "AudioReadFile");  // named before the routine runs
}

TEST(ThreadThreaded, NamesAreCutToFifteenCharactersAndCanBeSetFromAnotherThread) {
  std::atomic<bool> release{false};
  platform::Thread thread = platform::Thread::Start(Park, &release, "ABCDEFGHIJKLMNOPQRS", 0, 0);
  ASSERT_TRUE(thread.IsValid());
  // Linux keeps 16 bytes for a name including the final zero, so these 19 letters end after the O.
  EXPECT_EQ(platform::GetThreadName(thread.GetId()), "ABCDEFGHIJKLMNO");

  EXPECT_TRUE(platform::SetThreadName(thread.GetId(), "Renamed"));
  EXPECT_EQ(platform::GetThreadName(thread.GetId()), "Renamed");
  // Has to come before Join, which would otherwise wait forever.
  release.store(true);
  thread.Join();
}

TEST(Thread, UnknownThreadsHaveNoName) {
  // Far above the largest thread id Linux gives out, so no thread can have it.
  EXPECT_EQ(platform::GetThreadName(0x7FFFFFF0u), "");
  EXPECT_FALSE(platform::SetThreadName(0x7FFFFFF0u, "Nobody"));
}

TEST(ThreadThreaded, LowestPriorityLowersTheThreadsNiceLevel) {
  // A new thread begins with its creator's nice level, so this is the level to expect if it cannot
  // be changed.
  const int inherited = getpriority(PRIO_PROCESS, 0);
  Probe probe;
  platform::Thread thread = platform::Thread::Start(RecordSelf, &probe, "Low", -2, 0);
  thread.Join();
  // Already nicer than that (a niced test run): raising it back needs privileges.
  if (inherited > 10) {
    EXPECT_TRUE(probe.nice == 10 || probe.nice == inherited);
  } else {
    EXPECT_EQ(probe.nice, 10);
  }
}

TEST(ThreadThreaded, AffinityPinsToPresentProcessorsAndIgnoresTheRest) {
  const cpu_set_t process = AffinityOf(platform::Thread::CurrentId());
  int first = -1;
  std::uint32_t unusable = 0;
  for (int cpu = 0; cpu < 32; ++cpu) {
    if (!CPU_ISSET(cpu, &process)) {
      unusable |= 1u << cpu;
    } else if (first < 0) {
      first = cpu;
    }
  }
  if (first < 0) GTEST_SKIP() << "no usable processor below 32";

  // One usable processor plus every processor this process cannot use.
  Probe probe;
  // With processors 0 to 3 usable, first is 0 and unusable is 0xFFFFFFF0, so the mask is
  // 0xFFFFFFF1 and processor 0 alone must remain.
  platform::Thread thread = platform::Thread::Start(RecordSelf, &probe, "Pinned", 0, (1u << first) | unusable);
  thread.Join();
  EXPECT_EQ(CPU_COUNT(&probe.affinity), 1);
  EXPECT_TRUE(CPU_ISSET(first, &probe.affinity));
}

// A thread started with no mask runs on the process's processors even when its
// starter is pinned.
void StartUnpinnedFromPinned(void* parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  platform::Thread inner = platform::Thread::Start(RecordSelf, probe, "Inner", 0, 0);
  // Joined before returning, so the probe is complete once the outer thread has been joined.
  inner.Join();
}

TEST(ThreadThreaded, ThreadsDoNotInheritTheirStartersPinning) {
  const cpu_set_t process = AffinityOf(platform::Thread::CurrentId());
  int first = -1;
  for (int cpu = 0; cpu < 32 && first < 0; ++cpu) {
    if (CPU_ISSET(cpu, &process)) first = cpu;
  }
  // With a single processor a pinned and an unpinned thread would look the same.
  if (first < 0 || CPU_COUNT(&process) < 2) GTEST_SKIP() << "needs two usable processors";

  Probe probe;
  platform::Thread outer = platform::Thread::Start(StartUnpinnedFromPinned, &probe, "Outer", 0, 1u << first);
  outer.Join();
  EXPECT_TRUE(CPU_EQUAL(&probe.affinity, &process));
}

TEST(Thread, AffinityNamingNoUsableProcessorIsRefusedAndChangesNothing) {
  const cpu_set_t before = AffinityOf(platform::Thread::CurrentId());
  std::uint32_t unusable = 0;
  for (int cpu = 0; cpu < 32; ++cpu) {
    if (!CPU_ISSET(cpu, &before)) unusable |= 1u << cpu;
  }
  if (unusable == 0) GTEST_SKIP() << "every processor below 32 is usable";
  EXPECT_FALSE(platform::SetThreadAffinity(platform::Thread::CurrentId(), unusable));
  // An empty mask is refused here, whereas Thread::Start takes 0 to mean no pinning.
  EXPECT_FALSE(platform::SetThreadAffinity(platform::Thread::CurrentId(), 0));
  const cpu_set_t after = AffinityOf(platform::Thread::CurrentId());
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

}  // namespace
