// Random kills, destroys, detaches, re-parents and deletions, from inside the update
// and between frames, for thousands of frames. Run under AddressSanitizer and
// LeakSanitizer this finds any freed node or script that is still reached; the
// counts after every frame's flush find any that is never freed.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "SceneNodeTestSupport.h"

namespace {

class StressWorld;

class StressNode : public TorvaSceneNode {
 public:
  explicit StressNode(StressWorld* world);
  ~StressNode() override;
  void Update(int pass) override;
  void LateUpdate() override;

 private:
  StressWorld* world_;
};

class StressScript : public TorvaScript {
 public:
  StressScript(TorvaSceneNode* node, StressWorld* world);
  ~StressScript() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  bool AcceptScript(const std::string& className) override;

 private:
  StressWorld* world_;
};

class StressWorld {
 public:
  explicit StressWorld(SceneManager& scene) : scene_(scene), rng_(20240611u) {}

  int liveNodes = 0;
  int liveScripts = 0;

  bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rng_) < percent; }
  std::mt19937& Rng() { return rng_; }

  // One random operation on the scene.
  void RandomOp() {
    std::vector<TorvaSceneNode*> nodes = Collect();
    auto pick = [&]() -> TorvaSceneNode* {
      if (nodes.empty()) return nullptr;
      return nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(rng_)];
    };
    TorvaSceneNode* node = pick();
    // Growth outweighs the ways to lose nodes until the scene holds about 150.
    const int op = liveNodes < 150 && Chance(50) ? 0 : std::uniform_int_distribution<int>(0, 13)(rng_);
    switch (op) {
      case 0:
      case 1: {  // a new node, often with a script
        if (liveNodes > 250) break;
        TorvaSceneNode* parent = node != nullptr && node->IsAlive() && Chance(70) ? node : scene_.GetRoot();
        auto* child = new StressNode(this);
        parent->AddChild(child);
        if (Chance(70)) child->AttachScript(new StressScript(child, this));
        break;
      }
      case 2:
        if (node != nullptr) {
          ForgetLimbo(node);
          node->Destroy();
        }
        break;
      case 3:
        if (node != nullptr && node->GetParent() != nullptr) {
          node->Detach();
          if (node->IsAlive()) limbo_.push_back(node);
        }
        break;
      case 4: {  // re-parent, never under a dead node
        TorvaSceneNode* parent = Chance(30) ? scene_.GetRoot() : pick();
        if (node == nullptr || parent == nullptr || !parent->IsAlive()) break;
        parent->AddChild(node);
        if (node->GetParent() == parent) ForgetLimbo(node);
        break;
      }
      case 5:  // only for script-less leaves: DeleteNow leaves children and scripts alone
        if (node != nullptr && node->GetChildren().empty() && node->GetScriptStack().empty()) {
          ForgetLimbo(node);
          node->DeleteNow();
        }
        break;
      case 6:
        if (node != nullptr && node->IsAlive()) node->AttachScript(new StressScript(node, this));
        break;
      case 7:
        if (TorvaScript* script = PickScript(node)) script->Kill();
        break;
      case 8:
        if (node != nullptr) node->PopScript();
        break;
      case 9:
        if (node != nullptr) node->PopScriptsToBase();
        break;
      case 10:
        if (TorvaScript* script = PickScript(node)) {
          const float delay = std::uniform_real_distribution<float>(0.0f, 0.1f)(rng_);
          script->PostTimedMessage(std::uniform_int_distribution<int>(0, 3)(rng_), delay, Chance(30));
          if (Chance(30)) script->CancelTimedMessage(1);
        }
        break;
      case 11:
        if (TorvaScript* script = PickScript(node)) {
          script->PostMessage(ScriptMessage::kAnimationFinished);
          if (Chance(50)) script->EnableUpdate();
          if (Chance(10)) script->SetPaused(!script->IsPaused());
        }
        break;
      case 12:
        if (node != nullptr && node != scene_.GetRoot()) {
          node->SetPosition({1.0f, 2.0f, 3.0f});
          *node->GetRotation() = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, 0.5f);
          node->InvalidateWorldTransform();
          for (TorvaSceneNode* n : nodes) n->GetWorldPosition();
        }
        break;
      case 13:
        if (node != nullptr && node->GetParent() != nullptr) {
          node->DetachKeepChildren();
          if (node->IsAlive()) limbo_.push_back(node);
        }
        break;
    }
  }

  // Every node reachable from the root or from a detached subtree, root excluded.
  std::vector<TorvaSceneNode*> Collect(bool withLimbo = true) const {
    std::vector<TorvaSceneNode*> out;
    std::vector<TorvaSceneNode*> stack(scene_.GetRoot()->GetChildren());
    if (withLimbo) stack.insert(stack.end(), limbo_.begin(), limbo_.end());
    while (!stack.empty()) {
      TorvaSceneNode* n = stack.back();
      stack.pop_back();
      out.push_back(n);
      stack.insert(stack.end(), n->GetChildren().begin(), n->GetChildren().end());
    }
    return out;
  }

  // After a flush: every node in the scene is alive, every reachable node is linked
  // both ways, and every live node and script object is reachable. (A detached subtree
  // may hold nodes that died in the scene; they go when its root dies.)
  void Check() const {
    for (TorvaSceneNode* n : Collect(false)) ASSERT_TRUE(n->IsAlive());
    const std::vector<TorvaSceneNode*> nodes = Collect();
    size_t scripts = 0;
    for (TorvaSceneNode* n : nodes) {
      for (TorvaSceneNode* child : n->GetChildren()) ASSERT_EQ(child->GetParent(), n);
      scripts += n->GetScriptStack().size();
    }
    for (TorvaSceneNode* n : limbo_) ASSERT_EQ(n->GetParent(), nullptr);
    ASSERT_EQ(static_cast<size_t>(liveNodes), nodes.size());
    ASSERT_EQ(static_cast<size_t>(liveScripts), scripts);
  }

  // A detached subtree whose root died is queued; it goes at the next flush.
  void PruneLimbo() {
    limbo_.erase(std::remove_if(limbo_.begin(), limbo_.end(),
                                [](const TorvaSceneNode* n) { return !n->IsAlive(); }),
                 limbo_.end());
  }

  void DestroyLimbo() {
    for (TorvaSceneNode* n : limbo_) n->Destroy();
    limbo_.clear();
  }

 private:
  TorvaScript* PickScript(TorvaSceneNode* node) {
    if (node == nullptr || node->GetScriptStack().empty()) return nullptr;
    const auto& stack = node->GetScriptStack();
    return stack[std::uniform_int_distribution<size_t>(0, stack.size() - 1)(rng_)];
  }

  void ForgetLimbo(TorvaSceneNode* node) {
    limbo_.erase(std::remove(limbo_.begin(), limbo_.end(), node), limbo_.end());
  }

  SceneManager& scene_;
  std::mt19937 rng_;
  std::vector<TorvaSceneNode*> limbo_;  // live subtrees out of the scene
};

StressNode::StressNode(StressWorld* world) : TorvaSceneNode(kKindPlain), world_(world) {
  ++world_->liveNodes;
}
StressNode::~StressNode() { --world_->liveNodes; }
void StressNode::Update(int) {
  if (world_->Chance(2)) world_->RandomOp();
}
void StressNode::LateUpdate() {
  if (world_->Chance(1)) world_->RandomOp();
}

StressScript::StressScript(TorvaSceneNode* node, StressWorld* world) : TorvaScript(node), world_(world) {
  ++world_->liveScripts;
}
StressScript::~StressScript() { --world_->liveScripts; }
void StressScript::Update() {
  if (world_->Chance(5)) world_->RandomOp();
}
void StressScript::OnTimer(int32_t) { world_->RandomOp(); }
void StressScript::OnAnimationFinished() {
  if (world_->Chance(30)) world_->RandomOp();
}
bool StressScript::AcceptScript(const std::string&) { return world_->Chance(80); }

using SceneManagerStressTest = SceneFixture;

TEST_F(SceneManagerStressTest, RandomSceneChangesDuringUpdatesLeaveNothingDanglingOrLeaked) {
  StressWorld world(*scene);
  for (int i = 0; i < 60; ++i) world.RandomOp();
  for (int frame = 0; frame < 4000; ++frame) {
    clock.time += 0.016f;
    clock.paused = world.Chance(3);
    render.minimised = world.Chance(2);
    scene->Update();
    for (int i = 0; i < 3; ++i) world.RandomOp();
    world.PruneLimbo();
    Flush();
    world.Check();
    if (HasFatalFailure()) return;
    if (frame % 1000 == 999) {
      scene->Reset();
      world.Check();
    }
  }
  world.DestroyLimbo();
  scene->Reset();
  Flush();
  EXPECT_EQ(world.liveNodes, 0);
  EXPECT_EQ(world.liveScripts, 0);
  clock.paused = false;
  render.minimised = false;
}

}  // namespace
