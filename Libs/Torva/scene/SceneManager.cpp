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

// Flag 0x400 nodes are updated only when never drawn or drawn in the latest render.
bool PassesDrawnTest(const TorvaSceneNode* node, uint32_t rootFrame) {
  if (!node->TestFlags(TorvaSceneNode::kFlagUpdateWhenDrawn)) return true;
  const uint32_t drawn = node->GetLastDrawnFrame();
  return drawn == 0 || drawn == rootFrame;
}

// Marks the span of an update, so node deletions inside it are deferred.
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
  // The new root goes in before the flush, so the old one is an ordinary dead tree by
  // then and nothing is left pointing at it. It goes in at once even inside a handler,
  // so what the handler adds next lands in the new scene.
  root_ = RootNode::Create();
  if (old != nullptr) old->QueueIfDead();
  if (InHandlers()) {
    // A handler asked: the running script and its node must outlive the call.
    flushAtEnd_ = true;
    return;
  }
  FlushDeferred();
}

void SceneManager::FlushDeferred() {
  flushAtEnd_ = false;
  ScriptManager::Instance().FlushDeletes();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
}

bool SceneManager::UpdateListIsCurrent() const {
  return listedRoot_ == root_ && listedVersion_ == TorvaSceneNode::GetStructureVersion();
}

void SceneManager::BuildUpdateList() {
  updateList_.clear();
  listedRoot_ = root_;
  listedVersion_ = TorvaSceneNode::GetStructureVersion();
  listedDead_ = false;
  if (root_ == nullptr) return;
  updateList_.push_back(root_);
  uint32_t flags = 0;
  for (size_t i = 0; i < updateList_.size(); ++i) {
    const TorvaSceneNode* node = updateList_[i];
    flags |= node->GetFlags();
    const auto& children = node->GetChildren();
    updateList_.insert(updateList_.end(), children.begin(), children.end());
  }
  listedDead_ = (flags & TorvaSceneNode::kFlagDead) != 0;
  ListCalls();
}

void SceneManager::ListCalls() {
  updateCalls_.clear();
  lateCalls_.clear();
  listedHooks_ = TorvaSceneNode::GetHooksLearned();
  for (TorvaSceneNode* node : updateList_) {
    if ((node->defaultHooks_ & TorvaSceneNode::kNoUpdate) == 0) updateCalls_.push_back(node);
    if ((node->defaultHooks_ & TorvaSceneNode::kNoLateUpdate) == 0) lateCalls_.push_back(node);
  }
}

template <class Visit>
void SceneManager::ForEach(const std::vector<TorvaSceneNode*>& nodes, Visit&& visit) {
  // The list indexes nodes scattered over the heap: fetch a few ahead.
  TorvaSceneNode* const* list = nodes.data();
  const size_t count = nodes.size();
  size_t i = 0;
  for (; i + kPrefetchAhead < count; ++i) {
    Prefetch(list[i + kPrefetchAhead]);
    visit(list[i]);
  }
  for (; i < count; ++i) visit(list[i]);
}

float SceneManager::Update(bool dispatchTimers) {
  const double start = GetSeconds();
  {
    // The handler scope ends last, so its deferred flush deletes the nodes too.
    const HandlerScope handlers;
    const UpdateScope update(updateDepth_);
    UpdatePasses(dispatchTimers);
  }
  return static_cast<float>(GetSeconds() - start);
}

void SceneManager::UpdatePasses(bool dispatchTimers) {
  const uint32_t rootFrame = root_ != nullptr ? root_->GetLastDrawnFrame() : 0;
  const bool suspended =
      SceneServices::GetGameClock().IsPaused() || SceneServices::GetRenderSource().IsMinimised();

  // Queuing the dead needs a walk of the whole tree, and so does the list; one walk
  // finds whether there are any dead, and none is needed while the tree keeps its
  // shape and nothing in it dies.
  const uint64_t deaths = TorvaSceneNode::GetDeathCount();
  if (listedDead_ || deaths != checkedDeaths_ || !UpdateListIsCurrent()) {
    BuildUpdateList();
    if (listedDead_) root_->QueueIfDead();
  } else if (listedHooks_ != TorvaSceneNode::GetHooksLearned()) {
    ListCalls();
  }
  checkedDeaths_ = deaths;

  ForEach(updateCalls_, [rootFrame](TorvaSceneNode* node) {
    if (node->IsAlive() && PassesDrawnTest(node, rootFrame)) node->Update(0);
  });

  // Nodes first, then (once a node has arrived) its top script, then (once that has
  // arrived) its first queued message.
  {
    const ScriptManager& scripts = ScriptManager::Instance();
    TorvaSceneNode* const* list = updateList_.data();
    const size_t count = updateList_.size();
    for (size_t i = 0; i < count; ++i) {
      if (i + 3 * kPrefetchAhead < count) Prefetch(list[i + 3 * kPrefetchAhead]);
      if (i + 2 * kPrefetchAhead < count) Prefetch(list[i + 2 * kPrefetchAhead]->GetScript());
      if (i + kPrefetchAhead < count) scripts.PrefetchMessages(list[i + kPrefetchAhead]->GetScript());
      TorvaSceneNode* node = list[i];
      if (!node->IsAlive()) continue;
      TorvaScript* script = node->GetScript();
      if (script == nullptr || !script->IsAlive()) continue;
      // An empty queue has nothing to deliver and nothing to drop.
      if (!script->IsPaused() && script->HasMessages()) script->PumpMessages();
      if (!suspended && script->GetUpdateCount() > 0 && !script->IsPaused() && script->IsAlive()) {
        script->Update();
      }
    }
  }

  if (dispatchTimers) ScriptManager::Instance().DispatchTimedMessages();

  // Again, so nodes the scripts added or moved take part in the rest of the frame.
  if (!UpdateListIsCurrent()) BuildUpdateList();
  ForEach(updateCalls_, [rootFrame](TorvaSceneNode* node) {
    if (node->IsAlive() && PassesDrawnTest(node, rootFrame)) node->Update(1);
  });
  ForEach(lateCalls_, [rootFrame](TorvaSceneNode* node) {
    if (node->IsAlive() && PassesDrawnTest(node, rootFrame)) node->LateUpdate();
  });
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

void SceneManager::SetRenderHooks(RenderHook render, OverlayHook overlay) {
  renderHook_ = render;
  overlayHook_ = overlay;
}

float SceneManager::Render() {
  const double start = GetSeconds();
  if (renderHook_ != nullptr) renderHook_(*this);
  // A copy: an overlay's draw may remove overlays.
  const std::vector<OverlayScene> overlays = overlays_;
  for (const OverlayScene& overlay : overlays) RenderOverlay(overlay);
  return static_cast<float>(GetSeconds() - start);
}

void SceneManager::RenderOverlay(const OverlayScene& overlay) {
  if (overlayHook_ != nullptr) overlayHook_(*this, overlay);
}
