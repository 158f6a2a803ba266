#include "foundation/NamedThread.h"

#include <algorithm>
#include <utility>

#include "foundation/CWorkQueue.h"

NamedThread::NamedThread(WorkerContext* context_, std::string name_, int priorityLevel_,
                         std::uint32_t affinity_)
    : name(std::move(name_)),
      priorityLevel(priorityLevel_),
      affinity(affinity_),
      context(context_),
      startRoutine(&CWorkQueue::RunWorker) {
  handle = StartThread(startRoutine, this, priorityLevel, affinity, name.c_str());
}

NamedThread::~NamedThread() {
  if (handle.IsValid()) {
    handle.Join();
  } else {
    delete context;  // the thread never ran to free it
  }
}

platform::Thread StartThread(platform::ThreadRoutine startRoutine, void* parameter, int priorityLevel,
                             std::uint32_t affinity, const char* name) {
  const int priority = std::clamp(priorityLevel, 0, 4) - 2;
  return platform::Thread::Start(startRoutine, parameter, name, priority, affinity);
}

void SetThreadName(platform::ThreadId threadId, const char* name) { platform::SetThreadName(threadId, name); }
