#pragma once

// The registry of script classes, the queue of killed scripts awaiting
// deletion, and the scheduler of timed messages on the game clock.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TorvaScript;
class TorvaSceneNode;

// Makes a script of one class for the node; null when it cannot.
using ScriptFactory = TorvaScript* (*)(TorvaSceneNode* node);

struct TimedMessage {
  TorvaScript* script = nullptr;  // null once cancelled
  int32_t id = 0;
  bool repeat = false;
  float delay = 0.0f;
  float due = 0.0f;       // game-clock seconds; the seconds left while frozen
  uint64_t sequence = 0;  // insertion order among equal due times
};

class ScriptManager {
 public:
  // Built on the first call, so registrars in any file may reach it.
  static ScriptManager& Instance();

  ScriptManager(const ScriptManager&) = delete;
  ScriptManager& operator=(const ScriptManager&) = delete;

  // Replaces any factory registered earlier under the same name.
  void RegisterClass(std::string_view className, ScriptFactory factory);
  bool IsClassRegistered(std::string_view className) const;
  // The lower-cased names, in order.
  std::vector<std::string> GetRegisteredClassNames() const;

  // With no node, makes a plain node named `className` under the scene root
  // and pushes the new script on it. With a node, the script is returned
  // unpushed. An unknown name gives a plain script with no class name.
  TorvaScript* CreateScript(std::string_view className, TorvaSceneNode* node);
  TorvaScript* CreatePlainScript(TorvaSceneNode* node);

  // Queues a killed script, or a dead one that has left its node's stack,
  // for deletion at the next FlushDeletes and cancels its timed messages.
  // A script already queued is not queued again.
  void QueueDelete(TorvaScript* script);
  void FlushDeletes();
  size_t GetPendingDeleteCount() const { return pendingDeletes_.size(); }

  // Timed messages run on the game clock of SceneServices.
  static float GetGameTime();

  void PostTimedMessage(TorvaScript* script, int32_t id, float delay, bool repeat);
  void CancelTimedMessage(TorvaScript* script, int32_t id);
  void CancelScriptTimers(TorvaScript* script);
  // Once per frame, after the script pass: freeze, fire, thaw, merge.
  void DispatchTimedMessages();

  size_t GetActiveTimerCount() const { return active_.size(); }
  size_t GetPostedTimerCount() const { return posted_.size(); }
  size_t GetFrozenTimerCount() const { return frozen_.size(); }

 private:
  friend class TorvaScript;
  ScriptManager() = default;
  ~ScriptManager() = default;

  // A script deleted outside FlushDeletes: drop every reference to it.
  void ForgetScript(TorvaScript* script);

  void CancelWhere(TorvaScript* script, bool anyId, int32_t id);
  static bool IsFrozen(const TorvaScript* script);
  // Gives the timer the next insertion number and queues it for the merge.
  void Reschedule(TimedMessage timer);

  std::map<std::string, ScriptFactory, std::less<>> classes_;
  std::deque<TorvaScript*> pendingDeletes_;
  // Sorted by (due, sequence): entries with equal due times keep the order
  // in which they went in.
  std::vector<TimedMessage> active_;
  std::vector<TimedMessage> posted_;
  std::vector<TimedMessage> frozen_;
  // During a dispatch: repeats due again before it ends (a min-heap), and
  // entries that join the active timers when it ends.
  std::vector<TimedMessage> refiring_;
  std::vector<TimedMessage> rescheduled_;
  std::vector<TimedMessage> merged_;
  // The entry whose OnTimer is running: a cancel during the call reaches it.
  TimedMessage* firing_ = nullptr;
  bool dispatching_ = false;
  uint64_t nextSequence_ = 0;
};
