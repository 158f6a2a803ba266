#pragma once

#include <cstdint>
#include <string>

namespace platform {

using ThreadId = std::uint32_t;
using ThreadRoutine = void (*)(void* parameter);

// A thread of this process. Naming, priority and processor affinity are best effort:
// names are cut to the 15 characters Linux keeps; a priority the system refuses
// (raising it needs privileges) or processors it does not have are ignored.
class Thread {
public:
  Thread() = default;
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  // A thread neither joined nor finished runs on by itself, as after closing a handle.
  ~Thread();

  // Runs routine(parameter) on a new thread. Priority goes from -2 (lowest) through 0
  // (normal) to +2 (highest). Affinity bit i allows processor i; 0 leaves the thread on
  // any of the process's processors (it does not inherit the starter's pinning). The
  // thread carries its name, priority and affinity before Start returns. Invalid on failure.
  static Thread Start(ThreadRoutine routine, void* parameter, const char* name, int priority,
                      std::uint32_t affinity);

  bool IsValid() const { return joinable_; }
  ThreadId GetId() const { return id_; }
  void Join();

  static ThreadId CurrentId();
  // Sleeps for the given milliseconds; 0 only gives up the rest of the time slice.
  static void Sleep(std::uint32_t milliseconds);

private:
  void Release();

  std::uint64_t handle_ = 0;
  ThreadId id_ = 0;
  bool joinable_ = false;
};

// These act on any thread of this process, named by its id.
bool SetThreadName(ThreadId thread, const char* name);
std::string GetThreadName(ThreadId thread);  // empty when there is no such thread
// Pins to the processors of mask that the process may use; false (nothing changed)
// when mask names none of them.
bool SetThreadAffinity(ThreadId thread, std::uint32_t mask);
bool SetThreadPriority(ThreadId thread, int priority);

}  // namespace platform
