#include <benchmark/benchmark.h>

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
  for (auto _ : state) {
    for (EmptyJob& job : jobs) queue.Submit(&job);
    for (EmptyJob& job : jobs) {
      while (!job.IsDone()) platform::Thread::Sleep(0);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
  queue.Shutdown();
  MetricsTable::Delete();
}
BENCHMARK(BM_WorkQueueEmptyJobs)->Arg(64)->Arg(1000)->UseRealTime();
