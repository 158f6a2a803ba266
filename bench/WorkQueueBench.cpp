#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "foundation/CWorkQueue.h"
#include "foundation/MetricsTable.h"
#include "foundation/WorkItemBase.h"
#include "platform/Thread.h"

namespace {

class EmptyJob : public WorkItemBase {
public:
  void Run() override {}
};

}  // namespace

// Empty jobs through a four-worker queue: batches submitted by one owner, which then
// polls every done flag, as the engine's job owners do.
static void BM_WorkQueueEmptyJobs(benchmark::State& state) {
  const auto batch = static_cast<std::size_t>(state.range(0));
  CWorkQueue queue;
  queue.CreateWorkers(4);
  std::vector<EmptyJob> jobs(batch);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (EmptyJob& job : jobs) queue.Submit(&job);
    for (EmptyJob& job : jobs) {
      while (!job.IsDone()) platform::Thread::Sleep(0);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
  // The goal is 500,000 jobs a second at either batch size: 1 or more meets it.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["of_goal"] =
      seconds > 0.0 ? static_cast<double>(state.iterations() * batch) / seconds / 500000.0 : 0.0;
  queue.Shutdown();
  MetricsTable::Delete();
}
BENCHMARK(BM_WorkQueueEmptyJobs)->Arg(64)->Arg(1000)->UseRealTime();
