#include "scene/TorvaSceneNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Strings.h"
#include "foundation/math/MathFunctions.h"
#include "foundation/math/Matrix4.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaScript.h"

namespace {

// Float to integer without undefined behaviour: NaN gives 0, values beyond the
// 64-bit range clamp to its ends.
int64_t TruncateToInt64(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 0x1p63f) return std::numeric_limits<int64_t>::max();
  if (value < -0x1p63f) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// Each thread's reusable walk stack. A thread's thread_local objects are destroyed
// before the static destructors run, and those may still walk a tree (a scene reset at
// exit): once the scratch is gone, walks keep their own storage. The flag is trivially
// destructible, so it stays readable to the very end.
thread_local bool t_walkScratchGone = false;

struct WalkScratch {
  ~WalkScratch() { t_walkScratchGone = true; }
  std::vector<TorvaSceneNode*> nodes;
};
thread_local WalkScratch t_walkScratch;

// Taken by swap, so a nested walk simply gets a fresh one.
class WalkStack {
 public:
  WalkStack() {
    if (!t_walkScratchGone) nodes.swap(t_walkScratch.nodes);
  }
  ~WalkStack() {
    if (t_walkScratchGone) return;
    nodes.clear();
    if (nodes.capacity() > t_walkScratch.nodes.capacity()) nodes.swap(t_walkScratch.nodes);
  }
  WalkStack(const WalkStack&) = delete;
  WalkStack& operator=(const WalkStack&) = delete;
  std::vector<TorvaSceneNode*> nodes;
};

// Visits every descendant of node (not node itself), depth-first.
template <class Visit>
void ForEachDescendant(TorvaSceneNode* node, Visit&& visit) {
  WalkStack walk;
  auto& pending = walk.nodes;
  pending.assign(node->GetChildren().begin(), node->GetChildren().end());
  while (!pending.empty()) {
    TorvaSceneNode* current = pending.back();
    pending.pop_back();
    visit(current);
    const auto& children = current->GetChildren();
    pending.insert(pending.end(), children.begin(), children.end());
  }
}

}  // namespace

TorvaSceneNode::TorvaSceneNode(int32_t kind)
    : kind_(kind),
      drawnFrameSlot_(DrawnFrameSlots::Acquire()),
      placementStamp_((nodesNumbered_.fetch_add(1, std::memory_order_relaxed) + 1) << 32) {}

TorvaSceneNode::~TorvaSceneNode() {
  for (int slot = 0; slot < 2; ++slot) {
    if (occlusionQueries_[slot] != nullptr) {
      SceneServices::GetRenderSource().ReturnOcclusionQuery(slot, occlusionQueries_[slot]);
    }
  }
  if (pendingDelete_) NodeTypeRegistry::Instance().Forget(this);
  // An animation may outlive its owner (someone else holds a reference).
  while (animations_ != nullptr) animations_->SetOwner(nullptr);
  // Nothing may keep pointing at a freed node: leave the parent's list and orphan
  // the children.
  RemoveFromParentList();
  UnlinkChildren();
  DrawnFrameSlots::Release(drawnFrameSlot_);
}

BoundingBox TorvaSceneNode::GetBounds() const { return bounds_; }

Vector3 TorvaSceneNode::GetWorldPosition() {
  if (!worldPositionCached_) {
    Vector3 world = position_;
    if (parent_ != nullptr && parent_->kind_ != kKindRoot) {
      world = parent_->GetWorldRotation().Rotate(world) + parent_->GetWorldPosition();
    }
    worldPosition_ = world;
    worldPositionCached_ = true;
  }
  return worldPosition_;
}

Quaternion TorvaSceneNode::GetWorldRotation() const {
  Quaternion world = rotation_;
  for (const TorvaSceneNode* a = parent_; a != nullptr && a->kind_ != kKindRoot; a = a->parent_) {
    Quaternion left = a->rotation_;
    left.Multiply(world);
    world = left;
  }
  return world;
}

void TorvaSceneNode::SetWorldPosition(const Vector3& worldPosition) {
  Vector3 local = worldPosition;
  if (parent_ != nullptr && parent_->kind_ != kKindRoot) {
    const Vector3 offset = worldPosition - parent_->GetWorldPosition();
    const Quaternion q = parent_->GetWorldRotation();
    // Conjugate over the length: Rotate uses the conjugate, so this undoes q even when
    // q is not quite unit.
    const float r = ReciprocalSqrtFast(q.Dot(q));
    const Quaternion inverse(-q.x * r, -q.y * r, -q.z * r, q.w * r);
    local = inverse.Rotate(offset);
  }
  InvalidateWorldTransform();
  position_ = local;
}

void TorvaSceneNode::Destroy() {
  if (!IsAlive()) return;
  flags_ |= kFlagDead;
  Died();

  // A child's Destroy or our parent's OnChildDestroyed may reshape the list; walk a
  // copy and skip nodes that have left us meanwhile.
  const std::vector<TorvaSceneNode*> children = children_;
  for (TorvaSceneNode* child : children) {
    if (child->parent_ == this) child->Destroy();
  }
  if (parent_ != nullptr) parent_->OnChildDestroyed(this);

  while (TorvaScript* top = topScript_) {
    if (top->IsAlive()) {
      top->Kill();  // pops itself
      if (topScript_ == top) {
        PopTopScript();
        RetireDeadScript(top);
      }
    } else {
      PopTopScript();
      RetireDeadScript(top);
    }
  }

  if (!IsInScene()) QueueForDelete();
}

void TorvaSceneNode::OnChildDestroyed(TorvaSceneNode*) {}
void TorvaSceneNode::Render(const Matrix4&) {}
// Reached only for a class without an override (the base versions are private).
void TorvaSceneNode::Update(int) { LearnHook(kNoUpdate); }
void TorvaSceneNode::LateUpdate() { LearnHook(kNoLateUpdate); }
int32_t TorvaSceneNode::GetZoneNumber() const { return 0; }

void TorvaSceneNode::InvalidateDescendants() {
  const auto invalidate = [](TorvaSceneNode* n) {
    n->worldPositionCached_ = false;
    ++n->placementStamp_;
    if (n->transformWatched_) n->NotifyTransformWatcher();
  };
  // A moving creature's children are mostly leaves (its shadow, its sounds): those need no
  // walk stack. The order is the walk's: last child first, each before its own subtree.
  for (size_t i = children_.size(); i-- > 0;) {
    TorvaSceneNode* child = children_[i];
    invalidate(child);
    if (!child->children_.empty()) ForEachDescendant(child, invalidate);
  }
}

void TorvaSceneNode::GetLocalMatrix(Matrix4& out) const {
  out = Matrix4::FromQuaternion(rotation_);
  out.ScaleAndTranslate(scale_, position_);
}

void TorvaSceneNode::GetWorldMatrix(Matrix4& out) const {
  if (parent_ == nullptr || parent_->kind_ == kKindRoot) {
    GetLocalMatrix(out);
    return;
  }
  Matrix4 local = Matrix4::FromQuaternion(rotation_);
  local.ScaleAndTranslate(scale_, position_);
  Matrix4 parentWorld;
  parent_->GetWorldMatrix(parentWorld);
  Matrix4::Multiply(local, parentWorld, out);
}

void TorvaSceneNode::GetWorldForward(Vector3& out) const {
  out = GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
}

void TorvaSceneNode::AddChild(TorvaSceneNode* child) {
  if (child == nullptr) return;
  // A node may not become its own ancestor.
  for (const TorvaSceneNode* a = this; a != nullptr; a = a->parent_) {
    if (a == child) return;
  }
  if (child->parent_ != nullptr) child->Detach();
  children_.push_back(child);
  StructureChanged();
  child->parent_ = this;
  child->InvalidateWorldTransform();
}

void TorvaSceneNode::Detach() {
  RemoveFromParentList();
  InvalidateWorldTransform();
  // A dead node taken out of the scene would escape the dead-node walk.
  if (!IsAlive()) QueueForDelete();
}

void TorvaSceneNode::DetachKeepChildren() {
  if (parent_ != nullptr) {
    TorvaSceneNode* parent = parent_;
    for (TorvaSceneNode* child : children_) {
      parent->children_.push_back(child);
      child->parent_ = parent;
      child->InvalidateWorldTransform();
    }
    children_.clear();
    StructureChanged();
    RemoveFromParentList();
    if (!IsAlive()) QueueForDelete();
  }
  InvalidateWorldTransform();
}

int32_t TorvaSceneNode::GetZoneId() const {
  for (const TorvaSceneNode* n = this; n != nullptr; n = n->parent_) {
    if (n->kind_ == kKindZone) return n->GetZoneNumber();
  }
  return 0;
}

void TorvaSceneNode::DestroyChildren() {
  const std::vector<TorvaSceneNode*> children = children_;
  for (TorvaSceneNode* child : children) {
    if (child->parent_ == this) child->Destroy();
  }
}

void TorvaSceneNode::DeleteNow() {
  TorvaScript* top = topScript_;
  scripts_.clear();
  topScript_ = nullptr;
  if (top != nullptr) top->OnStackChanged(this);
  DeleteNowNoScripts();
}

void TorvaSceneNode::DeleteNowNoScripts() {
  RemoveFromParentList();
  UnlinkChildren();
  if (SceneManager::IsUpdating()) {
    // The frame's node list may still hold this node: let the next flush free it.
    if (IsAlive()) {
      flags_ |= kFlagDead;
      Died();
    }
    QueueForDelete();
    return;
  }
  delete this;
}

void TorvaSceneNode::SetFlags(uint32_t bits, bool set, bool wholeSubtree) {
  if (set && (bits & kFlagDead) != 0) Died();
  auto apply = [bits, set](TorvaSceneNode* n) {
    n->flags_ = set ? (n->flags_ | bits) : (n->flags_ & ~bits);
  };
  apply(this);
  if (wholeSubtree) ForEachDescendant(this, apply);
}

void TorvaSceneNode::SetParam(int index, float value, bool wholeSubtree) {
  if (index < 0 || index > 1) return;
  params_[index] = value;
  if (wholeSubtree) {
    const float whole = static_cast<float>(TruncateToInt64(value));
    ForEachDescendant(this, [index, whole](TorvaSceneNode* n) { n->params_[index] = whole; });
  }
}

void TorvaSceneNode::SetParamInt(int index, int32_t value, bool wholeSubtree) {
  if (index < 0 || index > 1) return;
  const float v = static_cast<float>(value);
  params_[index] = v;
  if (wholeSubtree) {
    ForEachDescendant(this, [index, v](TorvaSceneNode* n) { n->params_[index] = v; });
  }
}

float TorvaSceneNode::GetParam(int index) const {
  return (index < 0 || index > 1) ? 0.0f : params_[index];
}

uint32_t TorvaSceneNode::GetParamInt(int index) const {
  if (index < 0 || index > 1) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(params_[index])));
}

OcclusionQuery* TorvaSceneNode::GetOcclusionQuery(int slot) const {
  return (slot < 0 || slot > 1) ? nullptr : occlusionQueries_[slot];
}

void TorvaSceneNode::SetOcclusionQuery(int slot, OcclusionQuery* query) {
  if (slot < 0 || slot > 1) return;
  occlusionQueries_[slot] = query;
}

void TorvaSceneNode::PushScript(TorvaScript* script) {
  TorvaScript* covered = topScript_;
  scripts_.push_back(script);
  topScript_ = script;
  if (covered != nullptr) covered->OnStackChanged(this);
  script->OnStackChanged(this);
}

void TorvaSceneNode::PopTopScript() {
  TorvaScript* popped = topScript_;
  scripts_.pop_back();
  topScript_ = scripts_.empty() ? nullptr : scripts_.back();
  popped->OnStackChanged(this);
  if (topScript_ != nullptr) topScript_->OnStackChanged(this);
}

bool TorvaSceneNode::ReleaseTopScript(TorvaScript* script) {
  if (script == nullptr || topScript_ != script) return false;
  PopTopScript();
  return true;
}

TorvaScript* TorvaSceneNode::GetBaseScript() const {
  TorvaScript* script = GetScript();
  if (script == nullptr) return nullptr;
  // Bounded by the stack depth so a broken link cannot loop forever.
  for (size_t steps = 0; script->GetScriptBelow() != nullptr && steps < scripts_.size(); ++steps) {
    script = script->GetScriptBelow();
  }
  return script;
}

void TorvaSceneNode::AttachScript(TorvaScript* script) {
  if (script == nullptr) return;
  if (TorvaScript* top = GetScript()) {
    if (!top->AcceptScript(script->GetClassName())) {
      script->Kill();
      RetireDeadScript(script);
      return;
    }
    script->SetScriptBelow(top);
  }
  PushScript(script);
}

void TorvaSceneNode::AttachScriptByName(std::string_view className) {
  if (TorvaScript* top = GetScript()) {
    if (!top->AcceptScript(ToLower(className))) return;
  }
  TorvaScript* script = ScriptManager::Instance().CreateScript(className, this);
  if (script == nullptr || script == GetScript()) return;
  AttachScript(script);
}

bool TorvaSceneNode::PopScript() {
  TorvaScript* top = topScript_;
  if (top == nullptr) return false;
  if (top->IsAlive()) {
    top->Kill();
    return true;
  }
  PopTopScript();
  RetireDeadScript(top);
  if (scripts_.empty()) Destroy();
  return true;
}

void TorvaSceneNode::PopScriptsToBase() {
  while (scripts_.size() > 1) {
    TorvaScript* top = topScript_;
    top->Kill();
    if (scripts_.size() > 1 && topScript_ == top) {
      // A Kill that did not pop must not stall the loop.
      PopTopScript();
      RetireDeadScript(top);
    }
  }
}

void TorvaSceneNode::QueueIfDead() {
  NodeTypeRegistry& registry = NodeTypeRegistry::Instance();
  // Pre-order with children in list order, so a flush (last first) frees children
  // before their parents.
  WalkStack walk;
  auto& pending = walk.nodes;
  pending.push_back(this);
  while (!pending.empty()) {
    TorvaSceneNode* n = pending.back();
    pending.pop_back();
    if (!n->IsAlive()) registry.QueueDelete(n);
    pending.insert(pending.end(), n->children_.rbegin(), n->children_.rend());
  }
}

bool TorvaSceneNode::IsInScene() const {
  for (const TorvaSceneNode* n = this; n != nullptr; n = n->parent_) {
    if (n->kind_ == kKindRoot) return true;
  }
  return false;
}

void TorvaSceneNode::QueueForDelete() { NodeTypeRegistry::Instance().QueueDelete(this); }

void TorvaSceneNode::RemoveFromParentList() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  // From the back: flushes free the last children first, which makes this O(1).
  auto it = std::find(siblings.rbegin(), siblings.rend(), this);
  if (it != siblings.rend()) {
    *it = siblings.back();
    siblings.pop_back();
  }
  parent_ = nullptr;
  StructureChanged();
}

void TorvaSceneNode::UnlinkChildren() {
  for (TorvaSceneNode* child : children_) {
    if (child->parent_ == this) {
      child->parent_ = nullptr;
      child->InvalidateWorldTransform();
    }
  }
  if (!children_.empty()) StructureChanged();
  children_.clear();
}

void TorvaSceneNode::RetireDeadScript(TorvaScript* script) {
  ScriptManager::Instance().QueueDelete(script);
}
