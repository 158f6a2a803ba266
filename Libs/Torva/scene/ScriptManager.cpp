#include "scene/ScriptManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "foundation/Strings.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"

namespace {

// How many schedule entries ahead a dispatch fetches the scripts it will need.
constexpr size_t kFetchAhead = 8;

// As a heap order it puts the key that falls due first (of equal ones the
// first inserted) at the front.
struct FallsDueLater {
  template <class Key>
  bool operator()(const Key& a, const Key& b) const {
    if (a.due != b.due) {
      return a.due > b.due;
    }
    return a.sequence > b.sequence;
  }
};

struct FallsDueFirst {
  template <class Key>
  bool operator()(const Key& a, const Key& b) const {
    return FallsDueLater()(b, a);
  }
};
constexpr FallsDueFirst FallsDueEarlier;

// Keys are appended with rising sequence numbers, so they are in due order
// unless one fell due earlier than the one before it.
template <class Key>
void Append(std::vector<Key>& keys, bool& inOrder, const Key& key) {
  if (!keys.empty() && key.due < keys.back().due) {
    inOrder = false;
  }
  keys.push_back(key);
}

// Timers posted in one frame with one delay arrive already in order.
template <class Key>
void SortByDue(std::vector<Key>& keys, bool& inOrder) {
  if (!inOrder) {
    std::sort(keys.begin(), keys.end(), FallsDueEarlier);
    inOrder = true;
  }
}

}  // namespace

void ScriptManager::RegisterClass(std::string_view className, ScriptFactory factory) {
  classes_[ToLower(className)] = factory;
}

bool ScriptManager::IsClassRegistered(std::string_view className) const {
  return classes_.find(ToLower(className)) != classes_.end();
}

ScriptFactory ScriptManager::GetFactory(std::string_view className) const {
  const auto found = classes_.find(ToLower(className));
  return found != classes_.end() ? found->second : nullptr;
}

std::vector<std::string> ScriptManager::GetRegisteredClassNames() const {
  std::vector<std::string> names;
  names.reserve(classes_.size());
  for (const auto& entry : classes_) {
    names.push_back(entry.first);
  }
  return names;
}

TorvaScript* ScriptManager::CreateScript(std::string_view className, TorvaSceneNode* node) {
  const std::string lowerName = ToLower(className);
  const auto found = classes_.find(lowerName);

  const bool madeNode = node == nullptr;
  if (madeNode) {
    node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName(className);
    if (SceneManager* scene = SceneServices::GetSceneManager()) {
      scene->AddNode(node, 0);
    }
  }

  if (found == classes_.end() || found->second == nullptr) {
    return CreatePlainScript(node);
  }
  TorvaScript* script = found->second(node);
  if (script == nullptr) {
    return nullptr;
  }
  script->SetClassName(lowerName);
  if (madeNode && node->GetScript() != script) {
    node->AttachScript(script);
  }
  return script;
}

TorvaScript* ScriptManager::CreatePlainScript(TorvaSceneNode* node) { return new TorvaScript(node); }

void ScriptManager::QueueDelete(TorvaScript* script) {
  if (script == nullptr || script->queuedForDelete_) {
    return;
  }
  script->queuedForDelete_ = true;
  pendingDeletes_.push_back(script);
  CancelScriptTimers(script);
}

void ScriptManager::FlushDeletes() {
  // A handler's own script may be among them; they go at the next flush.
  if (SceneManager::InHandlers()) {
    return;
  }
  // A destructor may kill and queue further scripts; they go in this flush.
  while (!pendingDeletes_.empty()) {
    TorvaScript* script = pendingDeletes_.front();
    pendingDeletes_.pop_front();
    if (script != nullptr) {
      script->queuedForDelete_ = false;
      delete script;
    }
  }
}

void ScriptManager::ForgetScript(TorvaScript* script) {
  CancelScriptTimers(script);
  if (script->watchIndex_ >= 0) {
    watched_[size_t(script->watchIndex_)] = nullptr;
    script->watchIndex_ = -1;
  }
  if (script->queuedForDelete_) {
    std::replace(pendingDeletes_.begin(), pendingDeletes_.end(), script, static_cast<TorvaScript*>(nullptr));
    script->queuedForDelete_ = false;
  }
}

uint32_t ScriptManager::AddTimer() {
  timers_.emplace_back();
  return uint32_t(timers_.size() - 1);
}

void ScriptManager::ReleaseTimer(uint32_t entry) {
  TimedMessage& timer = timers_[entry];
  timer.script = nullptr;
  timer.next = freeTimer_;
  freeTimer_ = entry;
}

void ScriptManager::UnlinkTimer(uint32_t entry) {
  TimedMessage& timer = timers_[entry];
  TorvaScript* script = timer.script;
  if (timer.previous != kNone) {
    timers_[timer.previous].next = timer.next;
  } else {
    script->firstTimer_ = timer.next;
  }
  if (timer.next != kNone) {
    timers_[timer.next].previous = timer.previous;
  }
  --script->timerCount_;
  timer.script = nullptr;
}

void ScriptManager::PostTimedMessage(TorvaScript* script, int32_t id, float delay, bool repeat) {
  if (script == nullptr) {
    return;
  }
  const float due = (dispatching_ ? dispatchNow_ : GetGameTime()) + delay;
  if (std::isnan(due)) {
    return;  // never falls due, and would break the due order
  }
  const uint32_t entry = AllocateTimer();
  TimedMessage& timer = timers_[entry];
  timer.script = script;
  timer.id = id;
  timer.repeat = repeat;
  timer.frozen = false;
  timer.freezing = false;
  timer.delay = delay;
  timer.postedIn = dispatchCount_;
  timer.previous = kNone;
  timer.next = script->firstTimer_;
  if (timer.next != kNone) {
    timers_[timer.next].previous = entry;
  }
  script->firstTimer_ = entry;
  ++script->timerCount_;
  Append(posted_, postedInOrder_, {due, entry, nextSequence_++});
  if (script->TimersFrozen()) {
    WatchFreeze(script);
  }
}

void ScriptManager::WatchFreeze(TorvaScript* script) {
  if (script->watchIndex_ < 0) {
    script->watchIndex_ = int32_t(watched_.size());
    watched_.push_back(script);
  }
}

void ScriptManager::CancelTimedMessage(TorvaScript* script, int32_t id) { CancelWhere(script, false, id); }

void ScriptManager::CancelScriptTimers(TorvaScript* script) { CancelWhere(script, true, 0); }

void ScriptManager::CancelWhere(TorvaScript* script, bool anyId, int32_t id) {
  if (script == nullptr) {
    return;
  }
  // An entry only loses its script here; whichever schedule holds it drops
  // it, firing nothing, when it next looks at it.
  for (uint32_t entry = script->firstTimer_; entry != kNone;) {
    const uint32_t next = timers_[entry].next;
    if (anyId || timers_[entry].id == id) {
      if (!timers_[entry].frozen) {
        ++cancelledWaiting_;
      }
      UnlinkTimer(entry);
    }
    entry = next;
  }
}

size_t ScriptManager::CountLive(const std::vector<ScheduleKey>& keys) const {
  return size_t(std::count_if(keys.begin(), keys.end(),
                              [this](const ScheduleKey& key) { return timers_[key.entry].script != nullptr; }));
}

size_t ScriptManager::GetActiveTimerCount() const { return CountLive(active_); }

size_t ScriptManager::GetPostedTimerCount() const { return CountLive(posted_); }

size_t ScriptManager::GetFrozenTimerCount() const {
  return size_t(std::count_if(frozen_.begin(), frozen_.end(),
                              [this](uint32_t entry) { return timers_[entry].script != nullptr; }));
}

void ScriptManager::Reschedule(uint32_t entry, float due) {
  Append(rescheduled_, rescheduledInOrder_, {due, entry, nextSequence_++});
}

void ScriptManager::FreezeDue(float now) {
  // Freeze the active timers of paused and covered scripts, in due order,
  // keeping the seconds they have left. A script can only start to wait by
  // being paused or covered, or by posting while it waits, and each of those
  // puts it on the watch; so the scripts watched since the last dispatch are
  // the only ones to look at, and a frame in which none was leaves the
  // schedule alone (unless cancelled entries crowd it).
  bool found = cancelledWaiting_ > 16 && cancelledWaiting_ * 2 > active_.size();
  if (watched_.empty() && !found) {
    return;
  }
  watching_.swap(watched_);
  for (TorvaScript* script : watching_) {
    if (script == nullptr) {
      continue;
    }
    script->watchIndex_ = -1;
    if (script->timerCount_ == 0 || !script->TimersFrozen()) {
      continue;
    }
    bool posted = false;
    for (uint32_t entry = script->firstTimer_; entry != kNone; entry = timers_[entry].next) {
      TimedMessage& timer = timers_[entry];
      if (timer.frozen) {
        continue;
      }
      if (timer.postedIn == dispatchCount_) {
        posted = true;  // not active before this dispatch ends
      } else {
        timer.freezing = true;
        found = true;
      }
    }
    if (posted) {
      WatchFreeze(script);
    }
  }
  watching_.clear();
  if (!found) {
    return;
  }
  size_t kept = 0;
  for (const ScheduleKey& key : active_) {
    TimedMessage& timer = timers_[key.entry];
    if (timer.freezing) {
      timer.freezing = false;
      timer.frozen = true;
      timer.due = key.due - now;
      frozen_.push_back(key.entry);
    } else if (timer.script == nullptr) {
      DropCancelled(key.entry);  // it would fire nothing
    } else {
      active_[kept++] = key;
    }
  }
  active_.resize(kept);
}

void ScriptManager::FireDue(float now, size_t& fired) {
  // Fire what is due, in due order. A repeat comes back one delay later and
  // may fire again in this dispatch; one that would not move forward (a delay
  // of zero or less, or too small to change the time) fires at most once per
  // dispatch and waits for the next. OnTimer may post and cancel timers, which
  // only adds entries to the pool and takes scripts off entries: nothing moves
  // in the schedules while it runs.
  for (;;) {
    const bool fromActive = fired < active_.size() && active_[fired].due <= now;
    if (!fromActive && refiring_.empty()) {
      break;
    }
    if (fired + kFetchAhead < active_.size()) {
      if (TorvaScript* ahead = timers_[active_[fired + kFetchAhead].entry].script) {
        __builtin_prefetch(ahead);
      }
    }
    ScheduleKey key;
    if (fromActive && (refiring_.empty() || FallsDueEarlier(active_[fired], refiring_.front()))) {
      key = active_[fired++];
    } else {
      std::pop_heap(refiring_.begin(), refiring_.end(), FallsDueLater());
      key = refiring_.back();
      refiring_.pop_back();
    }
    TorvaScript* script = timers_[key.entry].script;
    if (script == nullptr) {
      DropCancelled(key.entry);
      continue;
    }
    TorvaScript::DeliverTimer(*script, timers_[key.entry].id);
    TimedMessage& timer = timers_[key.entry];
    if (timer.script == nullptr) {
      DropCancelled(key.entry);  // cancelled during the call
      continue;
    }
    if (!timer.repeat) {
      UnlinkTimer(key.entry);
      ReleaseTimer(key.entry);
      continue;
    }
    const float next = key.due + timer.delay;
    if (next > key.due && next <= now) {
      refiring_.push_back({next, key.entry, nextSequence_++});
      std::push_heap(refiring_.begin(), refiring_.end(), FallsDueLater());
    } else {
      Reschedule(key.entry, next > key.due ? next : now);
    }
  }
}

void ScriptManager::DispatchTimedMessages() {
  if (dispatching_) {
    return;  // asked again from inside OnTimer
  }
  const float now = GetGameTime();
  if (std::isnan(now)) {
    return;
  }
  const SceneManager::HandlerScope handlers;
  dispatching_ = true;
  dispatchNow_ = now;

  FreezeDue(now);
  size_t fired = 0;
  FireDue(now, fired);

  // Thaw the timers of scripts that are active again.
  size_t kept = 0;
  for (const uint32_t entry : frozen_) {
    TimedMessage& timer = timers_[entry];
    if (timer.script == nullptr) {
      ReleaseTimer(entry);
    } else if (!timer.script->TimersFrozen() && timer.script->IsAlive()) {
      timer.frozen = false;
      Reschedule(entry, now + timer.due);
    } else {
      frozen_[kept++] = entry;
    }
  }
  frozen_.resize(kept);

  // Merge the timers posted since the last dispatch, in due order. They were
  // numbered after every active timer when posted; entries rescheduled in
  // this dispatch were numbered later still, so then the posted ones go in
  // after those, numbered anew.
  SortByDue(posted_, postedInOrder_);
  std::vector<ScheduleKey>* incoming = &posted_;
  if (!rescheduled_.empty()) {
    for (const ScheduleKey& key : posted_) {
      Reschedule(key.entry, key.due);
    }
    SortByDue(rescheduled_, rescheduledInOrder_);
    incoming = &rescheduled_;
  }

  // Every incoming entry was numbered after every active one, so merging
  // keeps equal due times in insertion order.
  if (incoming->empty()) {
    active_.erase(active_.begin(), active_.begin() + std::ptrdiff_t(fired));
  } else if (fired == active_.size()) {
    active_.swap(*incoming);
  } else {
    merged_.clear();
    merged_.reserve(active_.size() - fired + incoming->size());
    std::merge(active_.begin() + std::ptrdiff_t(fired), active_.end(), incoming->begin(), incoming->end(),
               std::back_inserter(merged_), FallsDueEarlier);
    active_.swap(merged_);
  }
  posted_.clear();
  rescheduled_.clear();
  ++dispatchCount_;
  dispatching_ = false;
}

uint32_t ScriptManager::AddMessage() {
  messages_.emplace_back();
  return uint32_t(messages_.size() - 1);
}
