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

// As a heap order it puts the entry that falls due first (of equal ones the
// first inserted) at the front.
struct FallsDueLater {
  bool operator()(const TimedMessage& a, const TimedMessage& b) const {
    if (a.due != b.due) {
      return a.due > b.due;
    }
    return a.sequence > b.sequence;
  }
};

struct FallsDueFirst {
  bool operator()(const TimedMessage& a, const TimedMessage& b) const { return FallsDueLater()(b, a); }
};
constexpr FallsDueFirst FallsDueEarlier;

// Timers posted in one frame with one delay arrive already in order.
void SortByDue(std::vector<TimedMessage>& timers) {
  if (!std::is_sorted(timers.begin(), timers.end(), FallsDueEarlier)) {
    std::sort(timers.begin(), timers.end(), FallsDueEarlier);
  }
}

}  // namespace

ScriptManager& ScriptManager::Instance() {
  // Never torn down: scripts deleted by other objects' exit code may still
  // reach it, and the scripts it holds stay reachable.
  static ScriptManager* const instance = new ScriptManager();
  return *instance;
}

void ScriptManager::RegisterClass(std::string_view className, ScriptFactory factory) {
  classes_[ToLower(className)] = factory;
}

bool ScriptManager::IsClassRegistered(std::string_view className) const {
  return classes_.find(ToLower(className)) != classes_.end();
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
  if (script->queuedForDelete_) {
    std::replace(pendingDeletes_.begin(), pendingDeletes_.end(), script, static_cast<TorvaScript*>(nullptr));
    script->queuedForDelete_ = false;
  }
}

float ScriptManager::GetGameTime() { return SceneServices::GetGameClock().GetGameTime(); }

void ScriptManager::PostTimedMessage(TorvaScript* script, int32_t id, float delay, bool repeat) {
  if (script == nullptr) {
    return;
  }
  TimedMessage timer;
  timer.script = script;
  timer.id = id;
  timer.repeat = repeat;
  timer.delay = delay;
  timer.due = GetGameTime() + delay;
  if (std::isnan(timer.due)) {
    return;  // never falls due, and would break the due order
  }
  timer.sequence = nextSequence_++;
  posted_.push_back(timer);
  ++script->timerCount_;
}

void ScriptManager::CancelTimedMessage(TorvaScript* script, int32_t id) { CancelWhere(script, false, id); }

void ScriptManager::CancelScriptTimers(TorvaScript* script) { CancelWhere(script, true, 0); }

void ScriptManager::CancelWhere(TorvaScript* script, bool anyId, int32_t id) {
  if (script == nullptr || script->timerCount_ == 0) {
    return;
  }
  const auto matches = [&](const TimedMessage& timer) {
    return timer.script == script && (anyId || timer.id == id);
  };
  if (firing_ != nullptr && matches(*firing_)) {
    firing_->script = nullptr;
    --script->timerCount_;
  }
  script->timerCount_ -= int32_t(std::erase_if(frozen_, matches));
  // Entries in the schedules only lose their script: they are dropped, firing
  // nothing, when they fall due. Once all of a script's entries are found
  // the search can stop.
  for (std::vector<TimedMessage>* timers : {&posted_, &rescheduled_, &refiring_, &active_}) {
    for (TimedMessage& timer : *timers) {
      if (matches(timer)) {
        timer.script = nullptr;
        if (--script->timerCount_ == 0) {
          return;
        }
      }
    }
  }
}

bool ScriptManager::IsFrozen(const TorvaScript* script) {
  if (script->IsPaused()) {
    return true;
  }
  const TorvaSceneNode* node = script->GetNode();
  return node != nullptr && node->GetScript() != script;
}

void ScriptManager::Reschedule(TimedMessage timer) {
  timer.sequence = nextSequence_++;
  rescheduled_.push_back(timer);
}

void ScriptManager::DispatchTimedMessages() {
  if (dispatching_) {
    return;  // asked again from inside OnTimer
  }
  const float now = GetGameTime();
  if (std::isnan(now)) {
    return;
  }
  dispatching_ = true;

  // Freeze the timers of paused and covered scripts, in due order, keeping
  // the seconds they have left. Cancelled entries go too: they fire nothing.
  size_t kept = 0;
  for (TimedMessage& timer : active_) {
    if (timer.script == nullptr) {
      continue;
    }
    if (IsFrozen(timer.script)) {
      timer.due -= now;
      frozen_.push_back(timer);
    } else {
      active_[kept++] = timer;
    }
  }
  active_.resize(kept);

  // Fire what is due, in due order. A repeat comes back one delay later and
  // may fire again in this dispatch; one that would not move forward (a delay
  // of zero or less, or too small to change the time) fires at most once per
  // dispatch and waits for the next. OnTimer may cancel entries anywhere, but
  // nothing moves in the schedules while it runs.
  size_t fired = 0;
  for (;;) {
    const bool fromActive = fired < active_.size() && active_[fired].due <= now;
    if (!fromActive && refiring_.empty()) {
      break;
    }
    TimedMessage timer;
    if (fromActive && (refiring_.empty() || FallsDueEarlier(active_[fired], refiring_.front()))) {
      // The spent slot stays until the dispatch ends; it must not look live.
      timer = std::exchange(active_[fired++], TimedMessage());
    } else {
      std::pop_heap(refiring_.begin(), refiring_.end(), FallsDueLater());
      timer = refiring_.back();
      refiring_.pop_back();
    }
    if (timer.script == nullptr) {
      continue;
    }
    firing_ = &timer;
    timer.script->OnTimer(timer.id);
    firing_ = nullptr;
    if (timer.script == nullptr) {
      continue;  // cancelled during the call
    }
    if (!timer.repeat) {
      --timer.script->timerCount_;
      continue;
    }
    const float next = timer.due + timer.delay;
    if (next > timer.due && next <= now) {
      timer.due = next;
      timer.sequence = nextSequence_++;
      refiring_.push_back(timer);
      std::push_heap(refiring_.begin(), refiring_.end(), FallsDueLater());
    } else {
      timer.due = next > timer.due ? next : now;
      Reschedule(timer);
    }
  }

  // Thaw the timers of scripts that are active again.
  kept = 0;
  for (TimedMessage& timer : frozen_) {
    if (!IsFrozen(timer.script) && timer.script->IsAlive()) {
      timer.due = now + timer.due;
      Reschedule(timer);
    } else {
      frozen_[kept++] = timer;
    }
  }
  frozen_.resize(kept);

  // Merge the timers posted since the last dispatch, in due order.
  SortByDue(posted_);
  for (const TimedMessage& timer : posted_) {
    if (timer.script != nullptr) {
      Reschedule(timer);
    }
  }
  posted_.clear();

  // Every rescheduled entry was numbered after every active one, so sorting
  // them and merging keeps equal due times in insertion order.
  if (!rescheduled_.empty()) {
    SortByDue(rescheduled_);
    merged_.clear();
    merged_.reserve(active_.size() - fired + rescheduled_.size());
    std::merge(active_.begin() + std::ptrdiff_t(fired), active_.end(), rescheduled_.begin(), rescheduled_.end(),
               std::back_inserter(merged_), FallsDueEarlier);
    active_.swap(merged_);
    rescheduled_.clear();
  } else {
    active_.erase(active_.begin(), active_.begin() + std::ptrdiff_t(fired));
  }
  dispatching_ = false;
}
