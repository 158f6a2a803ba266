#include "scene/SceneManager.h"

#include <algorithm>

#include "foundation/CoreSystem.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RootNode.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaScript.h"

namespace {

// How many list entries ahead the passes fetch nodes.
constexpr size_t kPrefetchAhead = 8;

inline void Prefetch(const void* address) { __builtin_prefetch(address); }

// A script's own fields follow the base's, often on the next cache line.
inline void PrefetchScript(const TorvaScript* script) {
  if (script == nullptr) return;
  __builtin_prefetch(script);
}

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

bool SceneManager::BuildUpdateList() {
  updateList_.clear();
  listedRoot_ = root_;
  listedVersion_ = TorvaSceneNode::GetStructureVersion();
  if (root_ == nullptr) return false;
  updateList_.push_back(root_);
  uint32_t flags = 0;
  for (size_t i = 0; i < updateList_.size(); ++i) {
    const TorvaSceneNode* node = updateList_[i];
    flags |= node->GetFlags();
    const auto& children = node->GetChildren();
    updateList_.insert(updateList_.end(), children.begin(), children.end());
  }
  return (flags & TorvaSceneNode::kFlagDead) != 0;
}

float SceneManager::Update() {
  UpdateScope scope(updateDepth_);
  const double start = GetSeconds();

  const uint32_t rootFrame = root_ != nullptr ? root_->GetLastDrawnFrame() : 0;
  const bool suspended =
      SceneServices::GetGameClock().IsPaused() || SceneServices::GetRenderSource().IsMinimised();

  // The list is the same walk over the same nodes, so listing first and then queuing
  // the dead (only when there are any) saves a walk of the whole tree.
  if (BuildUpdateList()) root_->QueueIfDead();

  // The lists index nodes scattered over the heap: fetch a few ahead.
  const size_t count = updateList_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kPrefetchAhead < count) Prefetch(updateList_[i + kPrefetchAhead]);
    TorvaSceneNode* node = updateList_[i];
    if (node->IsAlive() && PassesDrawnTest(node, rootFrame)) node->Update(0);
  }

  // Nodes first, then (once a node has arrived) its top script.
  for (size_t i = 0; i < updateList_.size(); ++i) {
    if (i + 2 * kPrefetchAhead < updateList_.size()) Prefetch(updateList_[i + 2 * kPrefetchAhead]);
    if (i + kPrefetchAhead < updateList_.size()) PrefetchScript(updateList_[i + kPrefetchAhead]->GetScript());
    TorvaSceneNode* node = updateList_[i];
    if (!node->IsAlive()) continue;
    TorvaScript* script = node->GetScript();
    if (script == nullptr || !script->IsAlive()) continue;
    // An empty queue has nothing to deliver and nothing to drop.
    if (!script->IsPaused() && script->HasMessages()) script->PumpMessages();
    if (!suspended && script->GetUpdateCount() > 0 && !script->IsPaused() && script->IsAlive()) {
      script->Update();
    }
  }

  ScriptManager::Instance().DispatchTimedMessages();

  // Again, so nodes the scripts added or moved take part in the rest of the frame;
  // when no child list and not the root changed, it would list the same nodes.
  if (root_ != listedRoot_ || TorvaSceneNode::GetStructureVersion() != listedVersion_) BuildUpdateList();
  const size_t listed = updateList_.size();
  for (size_t i = 0; i < listed; ++i) {
    if (i + kPrefetchAhead < listed) Prefetch(updateList_[i + kPrefetchAhead]);
    TorvaSceneNode* node = updateList_[i];
    if (node->IsAlive() && PassesDrawnTest(node, rootFrame)) node->Update(1);
  }
  for (size_t i = 0; i < listed; ++i) {
    if (i + kPrefetchAhead < listed) Prefetch(updateList_[i + kPrefetchAhead]);
    TorvaSceneNode* node = updateList_[i];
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
