#pragma once

// The registry of script classes, the queue of killed scripts awaiting
// deletion, the scheduler of timed messages on the game clock, and the store
// that holds every script's queued messages.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scene/SceneServices.h"
#include "scene/TorvaScript.h"

class TorvaSceneNode;

// Makes a script of one class for the node; null when it cannot.
using ScriptFactory = TorvaScript* (*)(TorvaSceneNode* node);

// One timed message. The entries live in the manager's pool; the schedules hold
// their places by index, so an entry never moves while it waits.
struct TimedMessage {
  TorvaScript* script = nullptr;  // null once cancelled
  int32_t id = 0;
  bool repeat = false;
  bool frozen = false;
  bool freezing = false;  // chosen to freeze in this dispatch
  float delay = 0.0f;
  float due = 0.0f;  // the seconds left, while frozen (a schedule holds it otherwise)
  // The script's other entries; `next` also links the free entries.
  uint32_t previous = UINT32_MAX;
  uint32_t next = UINT32_MAX;
  uint64_t postedIn = 0;  // the dispatch whose end makes it active
};

class ScriptManager {
 public:
  // Built on the first call, so registrars in any file may reach it. Never
  // torn down: scripts deleted by other objects' exit code may still reach
  // it, and the scripts it holds stay reachable.
  static ScriptManager& Instance() {
    static ScriptManager* const instance = new ScriptManager();
    return *instance;
  }

  ScriptManager(const ScriptManager&) = delete;
  ScriptManager& operator=(const ScriptManager&) = delete;

  // Replaces any factory registered earlier under the same name.
  void RegisterClass(std::string_view className, ScriptFactory factory);
  bool IsClassRegistered(std::string_view className) const;
  // The factory registered under the name; null for none (tests put a class back).
  ScriptFactory GetFactory(std::string_view className) const;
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
  // Does nothing while script handlers run (SceneManager::HandlerScope): the
  // running one may be among the killed.
  void FlushDeletes();
  size_t GetPendingDeleteCount() const { return pendingDeletes_.size(); }

  // Timed messages run on the game clock of SceneServices.
  static float GetGameTime() { return SceneServices::GetGameClock().GetGameTime(); }

  void PostTimedMessage(TorvaScript* script, int32_t id, float delay, bool repeat);
  // Both reach only the script's own entries.
  void CancelTimedMessage(TorvaScript* script, int32_t id);
  void CancelScriptTimers(TorvaScript* script);
  // Once per frame, after the script pass: freeze, fire, thaw, merge.
  void DispatchTimedMessages();
  // A cache hint: the scene update fetches the message a pump will read first.
  void PrefetchMessages(const TorvaScript* script) const {
    if (script != nullptr && script->messageHead_ < messages_.size()) __builtin_prefetch(&messages_[script->messageHead_]);
  }
  // The script's timers may have to freeze: it was paused or covered while
  // it had some, or posted one while it was. Only such scripts are looked at
  // by the next dispatch's freeze step.
  void WatchFreeze(TorvaScript* script);

  // Timers that are not cancelled, by where they wait (for inspection: each
  // counts its schedule).
  size_t GetActiveTimerCount() const;
  size_t GetPostedTimerCount() const;
  size_t GetFrozenTimerCount() const;

 private:
  friend class TorvaScript;
  static constexpr uint32_t kNone = UINT32_MAX;

  // A place in a schedule: entries fall due by (due, sequence), the sequence
  // giving equal due times their insertion order.
  struct ScheduleKey {
    float due = 0.0f;
    uint32_t entry = 0;
    uint64_t sequence = 0;
  };

  // A queued script message and the next one of the same script.
  struct PooledMessage {
    ScriptMessage message;
    uint32_t next = kNone;
  };

  ScriptManager() = default;
  ~ScriptManager() = default;

  // A script deleted outside FlushDeletes: drop every reference to it.
  void ForgetScript(TorvaScript* script);

  void CancelWhere(TorvaScript* script, bool anyId, int32_t id);
  uint32_t AllocateTimer() {
    if (freeTimer_ == kNone) return AddTimer();
    const uint32_t entry = freeTimer_;
    freeTimer_ = timers_[entry].next;
    return entry;
  }
  uint32_t AddTimer();
  // The entry left its last schedule.
  void ReleaseTimer(uint32_t entry);
  // A schedule reached a cancelled entry and drops it.
  void DropCancelled(uint32_t entry) {
    --cancelledWaiting_;
    ReleaseTimer(entry);
  }
  // Takes the entry off its script's list; it stays in its schedule, cancelled.
  void UnlinkTimer(uint32_t entry);
  // Gives the entry the next insertion number and queues it for the merge.
  void Reschedule(uint32_t entry, float due);
  void FreezeDue(float now);
  void FireDue(float now, size_t& fired);
  size_t CountLive(const std::vector<ScheduleKey>& keys) const;

  uint32_t AllocateMessage() {
    if (freeMessage_ == kNone) return AddMessage();
    const uint32_t index = freeMessage_;
    freeMessage_ = messages_[index].next;
    return index;
  }
  uint32_t AddMessage();
  void ReleaseMessage(uint32_t index) {
    messages_[index].next = freeMessage_;
    freeMessage_ = index;
  }

  std::map<std::string, ScriptFactory, std::less<>> classes_;
  std::deque<TorvaScript*> pendingDeletes_;

  // Entries are reached by index: the pool grows while OnTimer runs.
  std::vector<TimedMessage> timers_;
  uint32_t freeTimer_ = kNone;
  // Sorted by (due, sequence).
  std::vector<ScheduleKey> active_;
  // In the order posted; sorted when merged. Cancelled entries ride along
  // until the active timers drop them.
  std::vector<ScheduleKey> posted_;
  bool postedInOrder_ = true;
  // Cancelled entries that the posted and active timers still hold. Once they
  // are half the active timers, the next dispatch sweeps them out.
  size_t cancelledWaiting_ = 0;
  // In the order frozen; cancelled entries leave at the next thaw.
  std::vector<uint32_t> frozen_;
  // During a dispatch: repeats due again before it ends (a min-heap), and
  // entries that join the active timers when it ends.
  std::vector<ScheduleKey> refiring_;
  std::vector<ScheduleKey> rescheduled_;
  bool rescheduledInOrder_ = true;
  std::vector<ScheduleKey> merged_;
  bool dispatching_ = false;
  // The game time the running dispatch read: timers its OnTimer calls post start
  // from it, so a frame reads the clock once however many timers it posts.
  float dispatchNow_ = 0.0f;
  uint64_t nextSequence_ = 0;
  uint64_t dispatchCount_ = 0;
  // Scripts to look at in the next freeze step, and the ones being looked at.
  std::vector<TorvaScript*> watched_;
  std::vector<TorvaScript*> watching_;

  // Every script's queued messages; freed entries are reused, so a steady
  // stream of messages allocates nothing.
  std::vector<PooledMessage> messages_;
  uint32_t freeMessage_ = kNone;
};
