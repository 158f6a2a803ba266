// Timed messages against a plain model of their rules: a sorted active list, the
// posted and the frozen timers, and the four dispatch steps written out as simply as
// they read. Random scripts are paused, covered, uncovered, moved between nodes,
// killed while covered and given timers of every kind, between dispatches and from
// inside OnTimer; every dispatch must fire the same timers in the same order as the
// model, and leave the same numbers waiting.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

// What a timer's handler may do, the same in both worlds.
class TimerWorld {
 public:
  virtual ~TimerWorld() = default;
  virtual int ScriptCount() const = 0;
  virtual bool Alive(int script) const = 0;
  virtual bool Paused(int script) const = 0;
  virtual int NodeOf(int script) const = 0;  // -1: none
  virtual int StackSize(int node) const = 0;
  virtual bool TopIsAlive(int node) const = 0;
  virtual int Push(int node) = 0;  // a new script on top; its index
  virtual void Post(int script, int id, float delay, bool repeat) = 0;
  virtual void Cancel(int script, int id) = 0;
  virtual void CancelAll(int script) = 0;
  virtual void SetPaused(int script, bool paused) = 0;
  virtual void PopTop(int node) = 0;
  virtual void KillBelowTop(int node) = 0;
  virtual void MoveTop(int from, int to) = 0;
  // Gives a script that is on no stack a node (-1: none).
  virtual void SetNode(int script, int node) = 0;

  std::vector<std::string> fired;
  uint64_t fireCount = 0;

  // Runs inside OnTimer: which action depends only on the timer and how many fired
  // before it, so both worlds do the same while they agree.
  void OnFire(int script, int id) {
    fired.push_back(std::to_string(script) + ":" + std::to_string(id));
    const uint64_t n = fireCount++;
    const int other = int(n % uint64_t(ScriptCount()));
    switch (id) {
      case 1:
        Cancel(script, 2);
        break;
      case 2:
        if (Alive(other)) SetPaused(other, !Paused(other));
        break;
      case 3:
        if (NodeOf(script) >= 0) {
          if (n % 2 == 0) {
            Push(NodeOf(script));
          } else if (StackSize(NodeOf(script)) >= 2 && TopIsAlive(NodeOf(script))) {
            PopTop(NodeOf(script));
          }
        }
        break;
      case 4:
        if (Alive(other)) Post(other, int(n % 4), 0.01f * float(n % 7), n % 5 == 0);
        break;
      default:
        break;
    }
  }
};

// The rules, written plainly.
class ModelWorld final : public TimerWorld {
 public:
  explicit ModelWorld(int nodes) : stacks_(size_t(nodes)) {}

  float time = 0.0f;

  int ScriptCount() const override { return int(scripts_.size()); }
  bool Alive(int s) const override { return scripts_[size_t(s)].alive; }
  bool Paused(int s) const override { return scripts_[size_t(s)].paused; }
  int NodeOf(int s) const override { return scripts_[size_t(s)].node; }
  int StackSize(int n) const override { return int(stacks_[size_t(n)].size()); }
  bool TopIsAlive(int n) const override { return Alive(stacks_[size_t(n)].back()); }

  int AddFree() {
    scripts_.push_back({});
    return ScriptCount() - 1;
  }
  int Push(int n) override {
    scripts_.push_back({n, true, false});
    stacks_[size_t(n)].push_back(ScriptCount() - 1);
    return ScriptCount() - 1;
  }
  void Post(int s, int id, float delay, bool repeat) override {
    if (!Alive(s)) return;  // a dead script's request is ignored
    posted_.push_back(std::make_shared<Timer>(Timer{s, id, repeat, delay, time + delay, sequence_++}));
  }
  void Cancel(int s, int id) override { CancelWhere(s, false, id); }
  void CancelAll(int s) override { CancelWhere(s, true, 0); }
  void SetPaused(int s, bool paused) override { scripts_[size_t(s)].paused = paused; }
  // Kill on a live top: it dies, loses its timers and leaves the stack.
  void PopTop(int n) override {
    const int s = stacks_[size_t(n)].back();
    Kill(s);
    stacks_[size_t(n)].pop_back();
  }
  // A covered kill only marks the script; it stays on the stack.
  void KillBelowTop(int n) override { Kill(stacks_[size_t(n)][stacks_[size_t(n)].size() - 2]); }
  void MoveTop(int from, int to) override {
    const int s = stacks_[size_t(from)].back();
    stacks_[size_t(from)].pop_back();
    stacks_[size_t(to)].push_back(s);
    scripts_[size_t(s)].node = to;
  }
  void SetNode(int s, int n) override { scripts_[size_t(s)].node = n; }

  void Dispatch() {
    const float now = time;
    // 1. Freeze, in due order; cancelled entries fire nothing and go too.
    std::vector<TimerPtr> keep;
    for (const TimerPtr& t : active_) {
      if (t->cancelled) continue;
      if (Frozen(t->script)) {
        t->due -= now;
        frozen_.push_back(t);
      } else {
        keep.push_back(t);
      }
    }
    active_ = keep;
    // 2. Fire what is due, in due order; a repeat that moves forward may fire again
    //    in this dispatch, one that cannot waits for the next.
    while (!active_.empty() && active_.front()->due <= now) {
      TimerPtr t = active_.front();
      active_.erase(active_.begin());
      if (t->cancelled) continue;
      firing_ = t;
      OnFire(t->script, t->id);
      firing_ = nullptr;
      if (t->cancelled || !t->repeat) {
        t->cancelled = true;
        continue;
      }
      const float next = t->due + t->delay;
      t->sequence = sequence_++;
      if (next > t->due && next <= now) {
        t->due = next;
        Insert(active_, t);
      } else {
        t->due = next > t->due ? next : now;
        later_.push_back(t);
      }
    }
    // 3. Thaw the live scripts that are active again.
    keep.clear();
    for (const TimerPtr& t : frozen_) {
      if (t->cancelled) continue;
      if (!Frozen(t->script) && Alive(t->script)) {
        t->due = now + t->due;
        t->sequence = sequence_++;
        later_.push_back(t);
      } else {
        keep.push_back(t);
      }
    }
    frozen_ = keep;
    // 4. Merge the posted timers, in due order.
    std::stable_sort(posted_.begin(), posted_.end(), [](const TimerPtr& a, const TimerPtr& b) { return a->due < b->due; });
    for (const TimerPtr& t : posted_) {
      t->sequence = sequence_++;
      later_.push_back(t);
    }
    posted_.clear();
    for (const TimerPtr& t : later_) Insert(active_, t);
    later_.clear();
  }

  size_t Active() const { return Live(active_); }
  size_t Posted() const { return Live(posted_); }
  size_t Frozen() const { return Live(frozen_); }

 private:
  struct Script {
    int node = -1;
    bool alive = true;
    bool paused = false;
  };
  struct Timer {
    int script;
    int id;
    bool repeat;
    float delay;
    float due;
    uint64_t sequence;
    bool cancelled = false;
  };
  using TimerPtr = std::shared_ptr<Timer>;

  bool Frozen(int s) const {
    const Script& script = scripts_[size_t(s)];
    return script.paused || (script.node >= 0 && stacks_[size_t(script.node)].back() != s);
  }
  void Kill(int s) {
    scripts_[size_t(s)].alive = false;
    CancelAll(s);
  }
  // Every timer of the script, wherever it waits, the one firing included.
  void CancelWhere(int s, bool anyId, int id) {
    auto cancel = [&](const TimerPtr& t) {
      if (t != nullptr && t->script == s && (anyId || t->id == id)) t->cancelled = true;
    };
    for (auto* list : {&active_, &posted_, &frozen_, &later_}) {
      for (const TimerPtr& t : *list) cancel(t);
    }
    cancel(firing_);
  }
  static void Insert(std::vector<TimerPtr>& list, const TimerPtr& t) {
    const auto at = std::upper_bound(list.begin(), list.end(), t, [](const TimerPtr& a, const TimerPtr& b) {
      return a->due < b->due || (a->due == b->due && a->sequence < b->sequence);
    });
    list.insert(at, t);
  }
  static size_t Live(const std::vector<TimerPtr>& list) {
    return size_t(std::count_if(list.begin(), list.end(), [](const TimerPtr& t) { return !t->cancelled; }));
  }

  std::vector<Script> scripts_;
  std::vector<std::vector<int>> stacks_;
  std::vector<TimerPtr> active_, posted_, frozen_;
  std::vector<TimerPtr> later_;  // joining the active timers when the dispatch ends
  TimerPtr firing_;
  uint64_t sequence_ = 0;
};

class ProbeScript : public TorvaScript {
 public:
  ProbeScript(TorvaSceneNode* node, TimerWorld* world, int index) : TorvaScript(node), world_(world), index_(index) {}
  void OnTimer(int32_t id) override { world_->OnFire(index_, id); }

 private:
  TimerWorld* world_;
  int index_;
};

// The real thing, on nodes under the fixture's root.
class RealWorld final : public TimerWorld {
 public:
  explicit RealWorld(std::vector<TorvaSceneNode*> nodes) : nodes_(std::move(nodes)) {}
  // Ends every script, so no timer outlives the world its handler reports to.
  ~RealWorld() override {
    for (const int s : free_) {
      if (scripts_[size_t(s)]->IsAlive()) scripts_[size_t(s)]->Kill();
    }
    for (TorvaSceneNode* node : nodes_) node->Destroy();
  }

  int ScriptCount() const override { return int(scripts_.size()); }
  bool Alive(int s) const override { return scripts_[size_t(s)]->IsAlive(); }
  bool Paused(int s) const override { return scripts_[size_t(s)]->IsPaused(); }
  int NodeOf(int s) const override {
    const auto at = std::find(nodes_.begin(), nodes_.end(), scripts_[size_t(s)]->GetNode());
    return at == nodes_.end() ? -1 : int(at - nodes_.begin());
  }
  int StackSize(int n) const override { return int(nodes_[size_t(n)]->GetScriptStack().size()); }
  bool TopIsAlive(int n) const override { return nodes_[size_t(n)]->GetScript()->IsAlive(); }

  int AddFree() {
    scripts_.push_back(new ProbeScript(nullptr, this, ScriptCount()));
    free_.push_back(ScriptCount() - 1);
    return ScriptCount() - 1;
  }
  int Push(int n) override {
    auto* script = new ProbeScript(nodes_[size_t(n)], this, ScriptCount());
    scripts_.push_back(script);
    nodes_[size_t(n)]->AttachScript(script);
    return ScriptCount() - 1;
  }
  void Post(int s, int id, float delay, bool repeat) override { scripts_[size_t(s)]->PostTimedMessage(id, delay, repeat); }
  void Cancel(int s, int id) override { scripts_[size_t(s)]->CancelTimedMessage(id); }
  void CancelAll(int s) override { scripts_[size_t(s)]->CancelAllTimedMessages(); }
  void SetPaused(int s, bool paused) override { scripts_[size_t(s)]->SetPaused(paused); }
  void PopTop(int n) override { nodes_[size_t(n)]->PopScript(); }
  void KillBelowTop(int n) override {
    const auto& stack = nodes_[size_t(n)]->GetScriptStack();
    stack[stack.size() - 2]->Kill();
  }
  // The way a reloaded region takes its predecessor's script over.
  void MoveTop(int from, int to) override {
    TorvaScript* script = nodes_[size_t(from)]->GetScript();
    nodes_[size_t(from)]->ReleaseTopScript(script);
    script->SetScriptBelow(nodes_[size_t(to)]->GetScript());
    script->SetNode(nodes_[size_t(to)]);
    nodes_[size_t(to)]->AttachScript(script);
  }
  void SetNode(int s, int n) override { scripts_[size_t(s)]->SetNode(n < 0 ? nullptr : nodes_[size_t(n)]); }

 private:
  std::vector<TorvaSceneNode*> nodes_;
  std::vector<ProbeScript*> scripts_;  // deleted through Kill and the flush
  std::vector<int> free_;              // on no stack
};

using ScriptManagerTimersModel = ScriptFixture;

TEST_F(ScriptManagerTimersModel, RandomPausesCoversMovesKillsAndTimersFireAsTheRulesSay) {
  constexpr int kNodes = 4;
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    std::vector<TorvaSceneNode*> nodes;
    for (int n = 0; n < kNodes; ++n) nodes.push_back(MakeNode());
    RealWorld real(nodes);
    ModelWorld model(kNodes);
    model.time = clock.time;
    for (int n = 0; n < kNodes; ++n) {
      real.Push(n);
      model.Push(n);
    }
    const int free = real.AddFree();
    model.AddFree();

    std::mt19937 rng(seed);
    auto draw = [&rng](int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); };
    auto both = [&](auto&& action) {
      action(static_cast<TimerWorld&>(real));
      action(static_cast<TimerWorld&>(model));
    };
    for (int frame = 0; frame < 400; ++frame) {
      for (int op = draw(4); op > 0; --op) {
        const int s = draw(model.ScriptCount());
        const int n = draw(kNodes);
        const int to = draw(kNodes);
        const int id = draw(5);
        switch (draw(10)) {
          case 0:
          case 1:
          case 2: {
            const float delay = 0.02f * float(draw(8)) - 0.02f;  // some never move forward
            const bool repeat = draw(4) == 0;
            both([&](TimerWorld& w) { w.Post(s, id, delay, repeat); });
            break;
          }
          case 3:
            if (model.Alive(s)) both([&, paused = !model.Paused(s)](TimerWorld& w) { w.SetPaused(s, paused); });
            break;
          case 4:
            if (model.StackSize(n) < 4) both([&](TimerWorld& w) { w.Push(n); });
            break;
          case 5:
            if (model.StackSize(n) >= 2 && model.TopIsAlive(n)) both([&](TimerWorld& w) { w.PopTop(n); });
            break;
          case 6:
            if (model.StackSize(n) >= 3) both([&](TimerWorld& w) { w.KillBelowTop(n); });
            break;
          case 7:
            if (to != n && model.StackSize(n) >= 2 && model.TopIsAlive(n)) {
              both([&](TimerWorld& w) { w.MoveTop(n, to); });
            }
            break;
          case 8:
            if (id == 0) {
              both([&](TimerWorld& w) { w.CancelAll(s); });
            } else {
              both([&](TimerWorld& w) { w.Cancel(s, id); });
            }
            break;
          case 9:  // the script on no stack takes a node, or drops it
            both([&, node = model.NodeOf(free) < 0 ? n : -1](TimerWorld& w) { w.SetNode(free, node); });
            break;
        }
      }
      const float step = 0.01f * float(1 + draw(6));
      clock.time += step;
      model.time = clock.time;
      ScriptManager::Instance().DispatchTimedMessages();
      model.Dispatch();
      ASSERT_EQ(real.fired, model.fired) << "seed " << seed << ", frame " << frame;
      ASSERT_EQ(ScriptManager::Instance().GetActiveTimerCount(), model.Active()) << "seed " << seed << ", frame " << frame;
      ASSERT_EQ(ScriptManager::Instance().GetPostedTimerCount(), model.Posted()) << "seed " << seed << ", frame " << frame;
      ASSERT_EQ(ScriptManager::Instance().GetFrozenTimerCount(), model.Frozen()) << "seed " << seed << ", frame " << frame;
      real.fired.clear();
      model.fired.clear();
    }
  }
}

}  // namespace
