#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/FutexSemaphore.h"

class CWorkQueue;
class NamedThread;
class WorkItemBase;

// What a worker knows: its queue and its index.
struct WorkerContext {
  CWorkQueue* queue = nullptr;
  int index = 0;
};

// A fixed pool of worker threads fed from one first-in first-out queue of jobs.
class CWorkQueue {
public:
  static constexpr int kFirstWorkerMetricSlot = 24;
  static constexpr int kLastWorkerMetricSlot = 27;

  CWorkQueue();
  virtual ~CWorkQueue();  // shuts the workers down first

  // Starts count workers "WorkItem0", "WorkItem1", ... on processors 1, 2, ...; the
  // first four get a metrics timer in slots 24..27. False when workers already exist.
  bool CreateWorkers(int count);

  // Resets the job and queues it; a worker runs it and sets its done flag. A null job
  // takes a place in the queue and is skipped.
  void Submit(WorkItemBase* job);
  // Queues count jobs at once and wakes the workers with one release (the first woken
  // wakes the rest), so the caller pays for one wake, not one per job.
  void SubmitBatch(WorkItemBase* const* jobs, std::size_t count);
  // For an owner about to submit: wakes the workers asleep now, each with an empty place in
  // the queue, so that they are looking for jobs (for a short while) when the batch comes
  // instead of paying a wake's latency after it.
  void WakeWorkers();
  // Takes back a queued job that no worker has taken yet; it will never run and its done
  // flag stays clear. False when a worker already has it (or it is not queued).
  bool Withdraw(WorkItemBase* job);

  // Resets each timed worker's metric; once a frame.
  void ResetWorkerMetrics();

  // Stops and joins the workers. Jobs still queued are never run; CreateWorkers may
  // start a new set afterwards.
  void Shutdown();

  std::size_t GetWorkerCount() const { return workers_.size(); }
  const NamedThread& GetWorker(std::size_t index) const { return *workers_[index]; }

  // The worker loop; parameter is the worker's NamedThread.
  static void RunWorker(void* parameter);

private:
  std::vector<std::unique_ptr<NamedThread>> workers_;
  // Stops the workers; checked before each job is taken, so it wins over queued jobs.
  std::atomic<bool> quit_{false};
  // One count per queued job, plus one per worker while the queue shuts down. A worker
  // whose queue drains keeps looking for a while before it sleeps.
  platform::FutexSemaphore jobsAvailable_;
  // Guards jobs_, held for one push or pop. Owners and workers take it at once in bursts:
  // a binary semaphore, whose waiters look for it a while before they sleep and whose
  // release calls the kernel only for a sleeper. A lock that sleeps sooner turned each
  // burst into a convoy of kernel waits and wakes.
  class QueueLock {
  public:
    QueueLock() { free_.Release(1); }
    void Enter() { free_.Acquire(); }
    void Leave() { free_.Release(1); }

  private:
    platform::FutexSemaphore free_;
  };
  QueueLock lock_;
  std::deque<WorkItemBase*> jobs_;
};

// Names the calling thread "Main" and, the first time, creates the process-wide queue
// with count workers. The caller is not pinned: threads that libraries start from it
// (the GL driver's, the audio callback's) would inherit the pin and share one processor.
void StartWorkQueue(int count);
// The process-wide queue, null before StartWorkQueue.
CWorkQueue* GetWorkQueue();
// Shuts down and frees the process-wide queue (at exit; before MetricsTable::Delete).
void ShutdownWorkQueue();
