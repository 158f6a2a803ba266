#include "foundation/CWorkQueue.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>

#include "foundation/BaseMetric.h"
#include "foundation/MetricsTable.h"
#include "foundation/MetricsTimer.h"
#include "foundation/NamedThread.h"
#include "foundation/WorkItemBase.h"
#include "platform/Thread.h"

namespace {

constexpr int kNormalPriorityLevel = 2;

std::atomic<CWorkQueue*> g_workQueue{nullptr};

// Workers past the last metric slot run untimed.
int WorkerMetricSlot(int index) {
  return index >= 0 && index <= CWorkQueue::kLastWorkerMetricSlot - CWorkQueue::kFirstWorkerMetricSlot
             ? CWorkQueue::kFirstWorkerMetricSlot + index
             : -1;
}

}  // namespace

CWorkQueue::CWorkQueue() = default;

CWorkQueue::~CWorkQueue() { Shutdown(); }

bool CWorkQueue::CreateWorkers(int count) {
  if (!workers_.empty()) return false;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "WorkItem%d", i);
    // Processor i + 1, leaving processor 0 to the main thread. Rotating keeps the mask
    // defined past 32 workers.
    const std::uint32_t affinity = std::rotl(std::uint32_t{1}, (i + 1) % 32);
    auto* context = new WorkerContext{this, i};
    workers_.push_back(std::make_unique<NamedThread>(context, name, kNormalPriorityLevel, affinity));

    CreateMetricsTable();
    MetricsTable* table = MetricsTable::Get();
    const int slot = WorkerMetricSlot(i);
    if (table == nullptr || slot < 0) continue;
    if (table->GetMetric(slot) == nullptr) {
      auto* timer = new DebugMetrics::MetricsTimer(name);
      if (!table->RegisterMetric(slot, timer)) delete timer;
    }
    if (MetricsTable::MetricsOn()) {
      if (DebugMetrics::BaseMetric* metric = table->GetMetric(slot)) metric->enabled = true;
    }
  }
  return true;
}

void CWorkQueue::Submit(WorkItemBase* job) {
  if (job != nullptr) job->Reset();
  lock_.Enter();
  jobs_.push_back(job);
  lock_.Leave();
  jobsAvailable_.Release(1);
}

void CWorkQueue::SubmitBatch(WorkItemBase* const* jobs, std::size_t count) {
  if (count == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (jobs[i] != nullptr) jobs[i]->Reset();
  }
  lock_.Enter();
  jobs_.insert(jobs_.end(), jobs, jobs + count);
  lock_.Leave();
  jobsAvailable_.Release(static_cast<std::int32_t>(count));
}

void CWorkQueue::WakeWorkers() {
  if (workers_.empty()) return;
  // A worker that falls asleep just after the look sleeps through; one that wakes just
  // before only finds an empty place.
  const std::int32_t sleepers =
      std::min(jobsAvailable_.GetSleeperCount(), static_cast<std::int32_t>(workers_.size()));
  if (sleepers <= 0) return;
  lock_.Enter();
  jobs_.insert(jobs_.end(), static_cast<std::size_t>(sleepers), nullptr);
  lock_.Leave();
  jobsAvailable_.Release(sleepers);
}

bool CWorkQueue::Withdraw(WorkItemBase* job) {
  if (job == nullptr) return false;
  bool found = false;
  lock_.Enter();
  for (WorkItemBase*& queued : jobs_) {
    if (queued == job) {
      // Its place stays, empty: the count released for it still wakes a worker.
      queued = nullptr;
      found = true;
      break;
    }
  }
  lock_.Leave();
  return found;
}

void CWorkQueue::ResetWorkerMetrics() {
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    const int slot = WorkerMetricSlot(static_cast<int>(i));
    if (slot < 0) break;
    ResetMetric(slot);
  }
}

void CWorkQueue::Shutdown() {
  if (!workers_.empty()) {
    quit_.store(true, std::memory_order_release);
    jobsAvailable_.Release(static_cast<std::int32_t>(workers_.size()));  // wakes every worker
    workers_.clear();  // each NamedThread joins its thread
  }
  // Back to a fresh queue, so workers created later run only what is submitted later.
  lock_.Enter();
  jobs_.clear();
  lock_.Leave();
  jobsAvailable_.Clear();
  quit_.store(false, std::memory_order_relaxed);
}

void CWorkQueue::RunWorker(void* parameter) {
  auto* thread = static_cast<NamedThread*>(parameter);
  WorkerContext* context = thread->context;
  CWorkQueue& queue = *context->queue;
  const int slot = WorkerMetricSlot(context->index);

  for (;;) {
    queue.jobsAvailable_.Acquire();
    if (queue.quit_.load(std::memory_order_acquire)) break;
    WorkItemBase* job = nullptr;
    queue.lock_.Enter();
    if (!queue.jobs_.empty()) {
      job = queue.jobs_.front();
      queue.jobs_.pop_front();
    }
    queue.lock_.Leave();
    if (job == nullptr) continue;

    StartMetric(slot);
    job->Run();
    StopMetric(slot);
    job->done.store(true, std::memory_order_release);
  }
  thread->context = nullptr;
  delete context;
}

void StartWorkQueue(int count) {
  SetThreadName(platform::Thread::CurrentId(), "Main");
  if (g_workQueue.load(std::memory_order_acquire) != nullptr) return;
  auto* queue = new CWorkQueue();
  g_workQueue.store(queue, std::memory_order_release);
  queue->CreateWorkers(count);
}

CWorkQueue* GetWorkQueue() { return g_workQueue.load(std::memory_order_acquire); }

void ShutdownWorkQueue() { delete g_workQueue.exchange(nullptr, std::memory_order_acq_rel); }
