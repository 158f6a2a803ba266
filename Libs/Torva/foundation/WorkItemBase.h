#pragma once

#include <atomic>

// Base of every job run on the work queue. The owner submits it, polls done, and may
// reuse it once done is set; the queue only borrows it in between.
class WorkItemBase {
public:
  WorkItemBase() = default;
  WorkItemBase(const WorkItemBase&) = delete;
  WorkItemBase& operator=(const WorkItemBase&) = delete;
  virtual ~WorkItemBase();

  // Called on submission; a job may also clear its own results here.
  virtual void Reset();
  // The job's work, on a worker thread.
  virtual void Run() = 0;

  // Set by the worker after Run returns (release), so everything Run wrote is visible
  // to an owner that sees it set (acquire).
  bool IsDone() const { return done.load(std::memory_order_acquire); }

  std::atomic<bool> done{false};
};
