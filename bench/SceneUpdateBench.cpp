// One frame of the scene update over 10,000 scripted nodes (100 groups of 100), each
// script getting one queued message and one timed message per frame, against a plain
// loop that does the same transform work on plain arrays. Both report ns per node.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"

namespace {

constexpr int kGroups = 100;
constexpr int kPerGroup = 100;
constexpr int kUpdateNodes = kGroups * kPerGroup;
constexpr float kUpdateFrame = 1.0f / 60.0f;
const Vector3 kUp(0.0f, 1.0f, 0.0f);

class UpdateBenchClock final : public GameClockSource {
 public:
  float GetGameTime() const override { return time; }
  bool IsPaused() const override { return false; }
  float time = 0.0f;
};

// The per-node transform work: turn, move, then the world matrix.
struct Motion {
  Vector3 velocity;
  float yaw = 0.0f;
  float spin = 0.0f;
  Matrix4 world;
};

class MovingNode : public TorvaSceneNode {
 public:
  MovingNode() : TorvaSceneNode(kKindPlain) {}
  void Update(int pass) override {
    if (pass != 0) return;
    motion.yaw += motion.spin * kUpdateFrame;
    *GetRotation() = Quaternion::FromAxisAngle(kUp, motion.yaw);
    SetPosition(*GetPosition() + motion.velocity * kUpdateFrame);
    GetWorldMatrix(motion.world);
  }
  Motion motion;
};

class TickScript : public TorvaScript {
 public:
  explicit TickScript(TorvaSceneNode* node) : TorvaScript(node) {}
  void OnAnimationFinished() override { ++messages; }
  // Both land in the next frame: the message at its pump, the timer at its dispatch.
  void OnTimer(int32_t) override {
    ++timers;
    PostMessage(ScriptMessage::kAnimationFinished);
    PostTimedMessage(1, 0.0f, false);
  }
  int messages = 0;
  int timers = 0;
};

Motion MakeMotion(int i) {
  Motion m;
  m.velocity = {0.01f * float(i % 7), 0.0f, 0.02f * float(i % 5)};
  m.spin = 0.1f + 0.001f * float(i % 11);
  return m;
}

// Argument 1: every node carries a ticking script; 0: the nodes alone, which isolates
// the cost of the passes from the scripts' messages and timers.
void BM_SceneUpdate(benchmark::State& state) {
  const bool withScripts = state.range(0) != 0;
  UpdateBenchClock clock;
  SceneServices::SetGameClock(&clock);
  auto scene = std::make_unique<SceneManager>();
  SceneServices::SetSceneManager(scene.get());
  std::vector<TickScript*> scripts;
  for (int g = 0; g < kGroups; ++g) {
    auto* group = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    group->SetPosition({float(g) * 10.0f, 0.0f, 0.0f});
    *group->GetRotation() = Quaternion::FromAxisAngle(kUp, 0.01f * float(g));
    scene->AddNode(group, 0);
    for (int i = 0; i < kPerGroup; ++i) {
      auto* node = new MovingNode();
      node->motion = MakeMotion(g * kPerGroup + i);
      group->AddChild(node);
      if (!withScripts) continue;
      auto* script = new TickScript(node);
      node->AttachScript(script);
      script->PostMessage(ScriptMessage::kAnimationFinished);
      script->PostTimedMessage(1, 0.0f, false);
      scripts.push_back(script);
    }
  }
  scene->Update();  // merges the first timers

  for (auto _ : state) {
    clock.time += kUpdateFrame;
    benchmark::DoNotOptimize(scene->Update());
  }
  state.counters["ns/node"] = benchmark::Counter(
      double(kUpdateNodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // Every script got its message and its timer every frame.
  const int frames = scripts.empty() ? 0 : scripts.front()->timers;
  for (TickScript* s : scripts) {
    if (s->timers != frames || s->messages < frames) state.SkipWithError("a script missed a frame");
  }

  scene->Reset();
  ScriptManager::Instance().FlushDeletes();
  ScriptManager::Instance().DispatchTimedMessages();
  scene.reset();
  SceneServices::SetSceneManager(nullptr);
  SceneServices::SetGameClock(nullptr);
}
BENCHMARK(BM_SceneUpdate)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same transform work per node: the group's local matrix and the node's, multiplied,
// with the node's turn and move and the clearing of its cached world position, over
// plain arrays.
void BM_SceneUpdatePlainLoop(benchmark::State& state) {
  struct Group {
    Vector3 position;
    Quaternion rotation;
  };
  struct Item {
    Vector3 position;
    Quaternion rotation;
    bool worldPositionCached = false;
    Motion motion;
  };
  std::vector<Group> groups(kGroups);
  std::vector<Item> items(kUpdateNodes);
  for (int g = 0; g < kGroups; ++g) {
    groups[g].position = {float(g) * 10.0f, 0.0f, 0.0f};
    groups[g].rotation = Quaternion::FromAxisAngle(kUp, 0.01f * float(g));
    for (int i = 0; i < kPerGroup; ++i) items[g * kPerGroup + i].motion = MakeMotion(g * kPerGroup + i);
  }
  const Vector3 one(1.0f, 1.0f, 1.0f);

  for (auto _ : state) {
    for (int g = 0; g < kGroups; ++g) {
      const Group& group = groups[g];
      for (int i = 0; i < kPerGroup; ++i) {
        Item& item = items[g * kPerGroup + i];
        item.motion.yaw += item.motion.spin * kUpdateFrame;
        item.rotation = Quaternion::FromAxisAngle(kUp, item.motion.yaw);
        item.position += item.motion.velocity * kUpdateFrame;
        item.worldPositionCached = false;  // what moving a node does to its cache
        Matrix4 local = Matrix4::FromQuaternion(item.rotation);
        local.ScaleAndTranslate(one, item.position);
        Matrix4 parent = Matrix4::FromQuaternion(group.rotation);
        parent.ScaleAndTranslate(one, group.position);
        Matrix4::Multiply(local, parent, item.motion.world);
      }
    }
    benchmark::DoNotOptimize(items.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns/node"] = benchmark::Counter(
      double(kUpdateNodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneUpdatePlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
