#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/BaseMetric.h"
#include "foundation/CWorkQueue.h"
#include "foundation/MetricsCounter.h"
#include "foundation/MetricsTable.h"
#include "foundation/NamedThread.h"
#include "foundation/WorkItemBase.h"
#include "platform/Thread.h"

namespace {

class CountingJob : public WorkItemBase {
public:
  void Run() override {
    runs.fetch_add(1, std::memory_order_relaxed);
    ranOn = platform::Thread::CurrentId();
  }
  std::atomic<int> runs{0};
  platform::ThreadId ranOn = 0;  // read only after done
};

// Holds its worker until `count` such jobs are running at once, so a batch of `count`
// jobs on `count` idle workers gives each worker exactly one.
class GatheringJob : public WorkItemBase {
public:
  GatheringJob(std::atomic<int>* arrived, int count) : arrived_(arrived), count_(count) {}
  void Run() override {
    ranOn = platform::Thread::CurrentId();
    arrived_->fetch_add(1);
    while (arrived_->load() < count_) platform::Thread::Sleep(0);
  }
  platform::ThreadId ranOn = 0;

private:
  std::atomic<int>* arrived_;
  int count_;
};

// Gives up after about ten seconds, so a job that never runs fails the test rather than hanging it.
bool WaitUntilDone(const WorkItemBase& job) {
  for (int tries = 0; !job.IsDone() && tries < 10000; ++tries) platform::Thread::Sleep(1);
  return job.IsDone();
}

// A batch of four jobs that each hold their worker until all four run at once: it only
// finishes when it runs on four separate workers.
void ExpectABatchOfFourRunsOnFourWorkers(CWorkQueue& queue) {
  std::atomic<int> arrived{0};
  std::vector<std::unique_ptr<GatheringJob>> jobs;
  std::vector<WorkItemBase*> batch;
  for (int i = 0; i < 4; ++i) {
    jobs.push_back(std::make_unique<GatheringJob>(&arrived, 4));
    batch.push_back(jobs.back().get());
  }
  queue.SubmitBatch(batch.data(), batch.size());
  std::set<platform::ThreadId> threads;
  for (const auto& job : jobs) {
    ASSERT_TRUE(WaitUntilDone(*job));
    threads.insert(job->ranOn);
  }
  EXPECT_EQ(threads.size(), 4u);
  EXPECT_EQ(arrived.load(), 4);
}

template <typename Job>
void WaitForAll(const std::vector<std::unique_ptr<Job>>& jobs) {
  for (const auto& job : jobs) {
    while (!job->IsDone()) platform::Thread::Sleep(1);
  }
}

// A field of a thread of this process from /proc: its state letter ('S' while it sleeps)
// and how often it has blocked.
struct ThreadSched {
  char state = '?';
  long blocks = -1;
};

ThreadSched ReadThreadSched(platform::ThreadId thread) {
  ThreadSched result;
  const std::string task = "/proc/self/task/" + std::to_string(thread);
  std::ifstream stat(task + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  if (end != std::string::npos && end + 2 < line.size()) result.state = line[end + 2];
  std::ifstream status(task + "/status");
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) result.blocks = std::stol(line.substr(24));
  }
  return result;
}

cpu_set_t AffinityOf(platform::ThreadId thread) {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(static_cast<pid_t>(thread), sizeof(set), &set);
  return set;
}

class WorkQueueThreaded : public ::testing::Test {
protected:
  void SetUp() override {
    mainThread = platform::Thread::CurrentId();
    processAffinity = AffinityOf(mainThread);
    mainName = platform::GetThreadName(mainThread);
  }
  void TearDown() override {
    ShutdownWorkQueue();
    MetricsTable::Delete();
    sched_setaffinity(static_cast<pid_t>(mainThread), sizeof(processAffinity), &processAffinity);
    platform::SetThreadName(mainThread, mainName.c_str());
  }

  // What a thread pinned to processor `cpu` ends up with on this machine.
  bool PinnedAsAsked(platform::ThreadId thread, int cpu) const {
    const cpu_set_t actual = AffinityOf(thread);
    if (!CPU_ISSET(cpu, &processAffinity)) return CPU_EQUAL(&actual, &processAffinity);
    return CPU_COUNT(&actual) == 1 && CPU_ISSET(cpu, &actual);
  }

  platform::ThreadId mainThread = 0;
  cpu_set_t processAffinity{};
  std::string mainName;
};

TEST_F(WorkQueueThreaded, StartsNamedPinnedAndTimedWorkersAndNamesTheCallerMain) {
  StartWorkQueue(4);
  CWorkQueue* queue = GetWorkQueue();
  ASSERT_NE(queue, nullptr);
  ASSERT_EQ(queue->GetWorkerCount(), 4u);

  EXPECT_EQ(platform::GetThreadName(mainThread), "Main");
  // Not pinned: threads that libraries start from it later would inherit the pin.
  const cpu_set_t mainAffinity = AffinityOf(mainThread);
  EXPECT_TRUE(CPU_EQUAL(&mainAffinity, &processAffinity));

  MetricsTable* table = MetricsTable::Get();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(MetricsTable::MetricsOn());
  for (int i = 0; i < 4; ++i) {
    const NamedThread& worker = queue->GetWorker(i);
    const std::string name = "WorkItem" + std::to_string(i);
    EXPECT_EQ(worker.name, name);
    EXPECT_EQ(worker.priorityLevel, 2);
    EXPECT_EQ(worker.affinity, 1u << (i + 1));
    EXPECT_EQ(platform::GetThreadName(worker.handle.GetId()), name);
    EXPECT_TRUE(PinnedAsAsked(worker.handle.GetId(), i + 1)) << name;

    const DebugMetrics::BaseMetric* timer = table->GetMetric(24 + i);
    ASSERT_NE(timer, nullptr) << name;
    EXPECT_EQ(timer->name, name);
    EXPECT_TRUE(timer->IsTimer());
    EXPECT_TRUE(timer->enabled);
  }
}

TEST_F(WorkQueueThreaded, TenThousandJobsEachRunExactlyOnceOnTheWorkers) {
  StartWorkQueue(4);
  CWorkQueue* queue = GetWorkQueue();
  std::set<platform::ThreadId> workers;
  for (std::size_t i = 0; i < queue->GetWorkerCount(); ++i) workers.insert(queue->GetWorker(i).handle.GetId());

  std::vector<std::unique_ptr<CountingJob>> jobs;
  for (int i = 0; i < 10000; ++i) jobs.push_back(std::make_unique<CountingJob>());
  for (auto& job : jobs) {
    job->done.store(true);  // Submit must clear it
    queue->Submit(job.get());
    if (&job == &jobs[5000]) queue->Submit(nullptr);  // skipped, and the workers go on
  }
  WaitForAll(jobs);
  for (const auto& job : jobs) {
    EXPECT_EQ(job->runs.load(), 1);
    EXPECT_EQ(workers.count(job->ranOn), 1u);
  }

  // A finished job can be submitted again.
  queue->Submit(jobs[0].get());
  while (!jobs[0]->IsDone()) platform::Thread::Sleep(1);
  EXPECT_EQ(jobs[0]->runs.load(), 2);
}

TEST_F(WorkQueueThreaded, ConcurrentSubmittersLoseNoJob) {
  CWorkQueue queue;
  ASSERT_TRUE(queue.CreateWorkers(4));
  constexpr int kSubmitters = 4;
  constexpr int kJobsEach = 2500;
  std::vector<std::unique_ptr<CountingJob>> jobs;
  for (int i = 0; i < kSubmitters * kJobsEach; ++i) jobs.push_back(std::make_unique<CountingJob>());

  struct Submitter {
    CWorkQueue* queue;
    CountingJob** jobs;
  };
  std::vector<CountingJob*> raw;
  for (auto& job : jobs) raw.push_back(job.get());
  std::vector<Submitter> submitters;
  for (int s = 0; s < kSubmitters; ++s) submitters.push_back({&queue, raw.data() + s * kJobsEach});
  std::vector<platform::Thread> threads;
  for (Submitter& submitter : submitters) {
    threads.push_back(platform::Thread::Start(
        [](void* parameter) {
          auto* s = static_cast<Submitter*>(parameter);
          for (int i = 0; i < kJobsEach; ++i) s->queue->Submit(s->jobs[i]);
        },
        &submitter, "Submitter", 0, 0));
  }
  for (platform::Thread& thread : threads) thread.Join();
  WaitForAll(jobs);
  for (const auto& job : jobs) EXPECT_EQ(job->runs.load(), 1);
}

TEST_F(WorkQueueThreaded, ASecondStartRenamesTheCallerButKeepsTheQueue) {
  StartWorkQueue(4);
  CWorkQueue* first = GetWorkQueue();
  platform::SetThreadName(mainThread, "Renamed");
  StartWorkQueue(6);
  EXPECT_EQ(GetWorkQueue(), first);
  EXPECT_EQ(first->GetWorkerCount(), 4u);
  EXPECT_EQ(platform::GetThreadName(mainThread), "Main");
}

TEST_F(WorkQueueThreaded, WorkersPastTheLastMetricSlotRunUntimed) {
  // Counters in the worker slots: a timed worker's Stop counts an event on its slot.
  CreateMetricsTable();
  MetricsTable* table = MetricsTable::Get();
  DebugMetrics::MetricsCounter* counters[4];
  for (int i = 0; i < 4; ++i) {
    counters[i] = new DebugMetrics::MetricsCounter("Slot" + std::to_string(24 + i));
    ASSERT_TRUE(table->RegisterMetric(24 + i, counters[i]));
  }

  StartWorkQueue(6);
  CWorkQueue* queue = GetWorkQueue();
  ASSERT_EQ(queue->GetWorkerCount(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(platform::GetThreadName(queue->GetWorker(i).handle.GetId()), "WorkItem" + std::to_string(i));
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table->GetMetric(24 + i), counters[i]);  // occupied slots are kept
    EXPECT_TRUE(counters[i]->enabled);
  }

  std::atomic<int> arrived{0};
  std::vector<std::unique_ptr<GatheringJob>> jobs;
  for (int i = 0; i < 6; ++i) jobs.push_back(std::make_unique<GatheringJob>(&arrived, 6));
  for (auto& job : jobs) queue->Submit(job.get());
  WaitForAll(jobs);

  std::set<platform::ThreadId> ranOn;
  for (const auto& job : jobs) ranOn.insert(job->ranOn);
  EXPECT_EQ(ranOn.size(), 6u);  // every worker, the untimed two included, ran one job
  for (int i = 0; i < 4; ++i) EXPECT_EQ(counters[i]->eventCount.load(), 1u) << i;

  queue->ResetWorkerMetrics();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(counters[i]->eventCount.load(), 0u) << i;
}

TEST_F(WorkQueueThreaded, ShutdownEndsEveryWorker) {
  StartWorkQueue(4);
  CWorkQueue* queue = GetWorkQueue();
  std::vector<platform::ThreadId> workers;
  for (std::size_t i = 0; i < queue->GetWorkerCount(); ++i) workers.push_back(queue->GetWorker(i).handle.GetId());

  CountingJob job;
  queue->Submit(&job);
  while (!job.IsDone()) platform::Thread::Sleep(1);

  ShutdownWorkQueue();
  EXPECT_EQ(GetWorkQueue(), nullptr);
  // The kernel reaps a joined thread a moment after it wakes the joiner, so its task entry
  // may outlive the join briefly.
  for (platform::ThreadId worker : workers) {
    std::string name = platform::GetThreadName(worker);
    for (int tries = 0; !name.empty() && tries < 1000; ++tries) {
      platform::Thread::Sleep(1);
      name = platform::GetThreadName(worker);
    }
    EXPECT_EQ(name, "");
  }

  StartWorkQueue(2);  // a new queue after a shutdown
  ASSERT_NE(GetWorkQueue(), nullptr);
  EXPECT_EQ(GetWorkQueue()->GetWorkerCount(), 2u);
}

TEST_F(WorkQueueThreaded, WorkersCreatedAfterAShutdownRunNewJobsButNotTheOldQueue) {
  CWorkQueue queue;
  CountingJob stranded;
  queue.Submit(&stranded);  // no workers yet: it waits in the queue
  queue.Shutdown();         // and is dropped with it

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(queue.CreateWorkers(2)) << round;
    CountingJob job;
    queue.Submit(&job);
    ASSERT_TRUE(WaitUntilDone(job)) << round;
    EXPECT_EQ(job.runs.load(), 1);
    queue.Shutdown();
    EXPECT_EQ(queue.GetWorkerCount(), 0u);
  }
  EXPECT_EQ(stranded.runs.load(), 0);
  EXPECT_FALSE(stranded.IsDone());
}

TEST_F(WorkQueueThreaded, ABatchWakesAsManyWorkersAsItHasJobs) {
  CWorkQueue queue;
  ASSERT_TRUE(queue.CreateWorkers(4));
  // A batch that woke one worker only would never finish.
  ExpectABatchOfFourRunsOnFourWorkers(queue);
}

TEST_F(WorkQueueThreaded, AWithdrawnJobNeverRunsButATakenOneCannotBeWithdrawn) {
  CWorkQueue queue;
  CountingJob withdrawn;
  CountingJob kept;
  queue.Submit(&withdrawn);  // no workers yet: both wait in the queue
  queue.Submit(&kept);
  EXPECT_TRUE(queue.Withdraw(&withdrawn));
  EXPECT_FALSE(queue.Withdraw(&withdrawn));  // no longer queued

  ASSERT_TRUE(queue.CreateWorkers(1));
  ASSERT_TRUE(WaitUntilDone(kept));
  EXPECT_EQ(kept.runs.load(), 1);
  EXPECT_FALSE(queue.Withdraw(&kept));  // a worker took it

  // The place the withdrawn job left costs nothing: later jobs still run.
  CountingJob later;
  queue.Submit(&later);
  ASSERT_TRUE(WaitUntilDone(later));
  queue.Shutdown();
  EXPECT_EQ(withdrawn.runs.load(), 0);
  EXPECT_FALSE(withdrawn.IsDone());
}

// Wakes every worker asleep, each of which then goes back to sleep having run nothing;
// the empty places it queued leave the counts right for the jobs after them.
TEST_F(WorkQueueThreaded, WakeWorkersRousesEverySleepingWorkerAndLosesNoJob) {
  CWorkQueue queue;
  queue.WakeWorkers();  // no workers yet: does nothing
  ASSERT_TRUE(queue.CreateWorkers(4));
  std::vector<platform::ThreadId> workers;
  for (std::size_t i = 0; i < queue.GetWorkerCount(); ++i) workers.push_back(queue.GetWorker(i).handle.GetId());
  std::vector<long> blocksBefore;
  for (platform::ThreadId worker : workers) {
    while (ReadThreadSched(worker).state != 'S') platform::Thread::Sleep(0);
    blocksBefore.push_back(ReadThreadSched(worker).blocks);
  }

  queue.WakeWorkers();
  for (std::size_t i = 0; i < workers.size(); ++i) {
    // A woken worker blocks again once it has looked for jobs a while.
    bool woke = false;
    for (int tries = 0; !woke && tries < 10000; ++tries) {
      woke = ReadThreadSched(workers[i]).blocks > blocksBefore[i];
      if (!woke) platform::Thread::Sleep(1);
    }
    EXPECT_TRUE(woke) << "worker " << i;
  }

  ExpectABatchOfFourRunsOnFourWorkers(queue);
}

}  // namespace
