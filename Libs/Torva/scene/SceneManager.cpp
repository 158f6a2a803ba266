#include "scene/SceneManager.h"

#include <algorithm>

#include "foundation/CoreSystem.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RootNode.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaScript.h"

namespace {

// Marks the span of an update, so deletions inside it are deferred.
class UpdateScope {
 public:
  explicit UpdateScope(int& depth) : depth_(depth) { ++depth_; }
  ~UpdateScope() { --depth_; }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  int& depth_;
};

}  // namespace

SceneManager::SceneManager() : root_(RootNode::Create()) {}

SceneManager::~SceneManager() {
  if (SceneServices::GetSceneManager() == this) SceneServices::SetSceneManager(nullptr);
  // The root's destructor orphans its children; they are not deleted here.
  delete root_;
  stackPool_.clear();
  SceneServices::GetRenderSource().ReleaseOcclusionQueries();
}

RootNode* SceneManager::SetRoot(RootNode* root) {
  RootNode* previous = root_;
  root_ = root;
  return previous;
}

void SceneManager::AddNode(TorvaSceneNode* node, int32_t zoneId) {
  if (node == nullptr || root_ == nullptr) return;
  TorvaSceneNode* parent = root_;
  if (zoneId != 0) {
    for (TorvaSceneNode* child : root_->GetChildren()) {
      if (child->GetKind() == TorvaSceneNode::kKindZone && child->GetZoneNumber() == zoneId) {
        parent = child;
        break;
      }
    }
  }
  parent->AddChild(node);
}

void SceneManager::Reset() {
  RootNode* old = root_;
  if (old != nullptr) old->Destroy();
  ScriptManager::Instance().FlushDeletes();
  // The new root goes in before the flush, so the old one is an ordinary dead tree by
  // then and nothing is left pointing at it.
  root_ = RootNode::Create();
  if (old != nullptr) old->QueueIfDead();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
}

bool SceneManager::PassesDrawnTest(const TorvaSceneNode* node, uint32_t rootFrame) const {
  if (!node->TestFlags(TorvaSceneNode::kFlagUpdateWhenDrawn)) return true;
  const uint32_t drawn = node->GetLastDrawnFrame();
  return drawn == 0 || drawn == rootFrame;
}

void SceneManager::BuildUpdateList() {
  updateList_.clear();
  if (root_ == nullptr) return;
  updateList_.push_back(root_);
  for (size_t i = 0; i < updateList_.size(); ++i) {
    const auto& children = updateList_[i]->GetChildren();
    updateList_.insert(updateList_.end(), children.begin(), children.end());
  }
}

float SceneManager::Update() {
  UpdateScope scope(updateDepth_);
  const double start = GetSeconds();

  const uint32_t rootFrame = root_ != nullptr ? root_->GetLastDrawnFrame() : 0;
  const bool suspended =
      SceneServices::GetGameClock().IsPaused() || SceneServices::GetRenderSource().IsMinimised();

  if (root_ != nullptr) root_->QueueIfDead();
  BuildUpdateList();

  for (TorvaSceneNode* node : updateList_) {
    if (node->IsAlive() && PassesDrawnTest(node, rootFrame)) node->Update(0);
  }

  for (TorvaSceneNode* node : updateList_) {
    if (!node->IsAlive()) continue;
    TorvaScript* script = node->GetScript();
    if (script == nullptr || !script->IsAlive()) continue;
    if (!script->IsPaused()) script->PumpMessages();
    if (!suspended && script->GetUpdateCount() > 0 && !script->IsPaused() && script->IsAlive()) {
      script->Update();
    }
  }

  ScriptManager::Instance().DispatchTimedMessages();

  // Again, so nodes the scripts added or moved take part in the rest of the frame.
  BuildUpdateList();
  for (TorvaSceneNode* node : updateList_) {
    if (node->IsAlive() && PassesDrawnTest(node, rootFrame)) node->Update(1);
  }
  for (TorvaSceneNode* node : updateList_) {
    if (node->IsAlive() && PassesDrawnTest(node, rootFrame)) node->LateUpdate();
  }

  updateList_.clear();
  return static_cast<float>(GetSeconds() - start);
}

void SceneManager::RemoveOverlay(const OverlayScene& overlay) {
  const auto it = std::find_if(overlays_.begin(), overlays_.end(), [&](const OverlayScene& o) {
    return o.root == overlay.root && o.camera == overlay.camera;
  });
  if (it != overlays_.end()) overlays_.erase(it);
}

TraversalStack* SceneManager::AcquireTraversalStack() {
  platform::ScopedCriticalSection hold(lock_);
  for (const auto& stack : stackPool_) {
    if (!stack->inUse) {
      stack->inUse = true;
      stack->nodes.clear();
      return stack.get();
    }
  }
  stackPool_.push_back(std::make_unique<TraversalStack>());
  stackPool_.back()->inUse = true;
  return stackPool_.back().get();
}

void SceneManager::ReleaseTraversalStack(TraversalStack* stack) {
  if (stack == nullptr) return;
  platform::ScopedCriticalSection hold(lock_);
  stack->inUse = false;
}

size_t SceneManager::GetTraversalStackCount() const {
  platform::ScopedCriticalSection hold(lock_);
  return stackPool_.size();
}
