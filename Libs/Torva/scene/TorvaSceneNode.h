#pragma once

// The base of every object in the scene graph. A node has a kind, a name, a parent and
// an ordered child list (neither owned), a local transform with a cached world position,
// bounds, a flag word, two float parameters and a stack of scripts (not owned) whose top
// script drives it. Nodes die through Destroy and are deleted later by the node-type
// registry's flush, so a pointer held during a frame stays valid until the next pump.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "scene/DrawnFrameSlots.h"

struct Matrix4;
struct OcclusionQuery;
class SceneAnimation;
class TorvaScript;

class TorvaSceneNode {
 public:
  // Kind codes; no class uses 12, 16, 17 or 18.
  static constexpr int32_t kKindPlain = 0;
  static constexpr int32_t kKindZone = 1;
  static constexpr int32_t kKindModel = 2;
  static constexpr int32_t kKindInterface = 3;
  static constexpr int32_t kKindSky = 4;
  static constexpr int32_t kKindParticle = 5;
  static constexpr int32_t kKindEffect = 6;
  static constexpr int32_t kKindWater = 7;
  static constexpr int32_t kKindRoot = 8;
  static constexpr int32_t kKindLight = 9;
  static constexpr int32_t kKindCamera = 10;
  static constexpr int32_t kKindDebugGeometry = 11;
  static constexpr int32_t kKindRegion = 13;
  static constexpr int32_t kKindSound = 14;
  static constexpr int32_t kKindFogZone = 15;

  // Flag bits the scene graph reads; other bits belong to the classes that set them.
  static constexpr uint32_t kFlagDead = 0x1;
  static constexpr uint32_t kFlagHidden = 0x2;           // not drawn; children still are
  static constexpr uint32_t kFlagNeverCulled = 0x4;
  static constexpr uint32_t kFlagTranslucent = 0x8;      // blended at parameter 0's opacity
  static constexpr uint32_t kFlagDistanceSorted = 0x10;
  static constexpr uint32_t kFlagFixedKey = 0x20;
  static constexpr uint32_t kFlagFirstOpaque = 0x40;
  static constexpr uint32_t kFlagWireframe = 0x80;
  static constexpr uint32_t kFlagDrawBounds = 0x100;
  static constexpr uint32_t kFlagUpdateWhenDrawn = 0x400;
  static constexpr uint32_t kFlagRealTimeClock = 0x1000;
  static constexpr uint32_t kFlagSortByCentre = 0x2000;
  static constexpr uint32_t kFlagDrawnLast = 0x4000;

  explicit TorvaSceneNode(int32_t kind);
  // Returns the occlusion queries to their pools and unlinks the node from its parent
  // and children; deletes neither the children nor the scripts.
  virtual ~TorvaSceneNode();
  TorvaSceneNode(const TorvaSceneNode&) = delete;
  TorvaSceneNode& operator=(const TorvaSceneNode&) = delete;

  virtual BoundingBox GetBounds() const;
  // Cached; the parent's rotation applies but not its scale.
  virtual Vector3 GetWorldPosition();
  // Product of the local rotations up to, not including, the first root node.
  virtual Quaternion GetWorldRotation() const;
  virtual void SetWorldPosition(const Vector3& worldPosition);
  // Marks the subtree dead and stops its scripts. A node outside any scene is queued
  // for deletion at once; one inside is found by the dead-node walk.
  virtual void Destroy();
  virtual void OnChildDestroyed(TorvaSceneNode* child);
  // Draws the node at its world matrix (the first member of its render record).
  virtual void Render(const Matrix4& world);
  // The zone number of a zone node (kind 1); 0 for every other node.
  virtual int32_t GetZoneNumber() const;

  // Transform. Rotation and scale are written in place by their users, who then call
  // InvalidateWorldTransform.
  void SetPosition(const Vector3& position) {
    InvalidateWorldTransform();
    position_ = position;
  }
  void SetRotation(const Quaternion& rotation) {
    InvalidateWorldTransform();
    rotation_ = rotation;
  }
  // The shortest-arc turn of +Z onto the direction.
  void SetRotationFromDirection(const Vector3& direction) { SetRotation(Quaternion::FromDirection(direction)); }
  // +Z turned by the local rotation: the way the node faces.
  Vector3 GetForwardVector() const { return rotation_.Rotate(Vector3{0.0f, 0.0f, 1.0f}); }
  Vector3* GetPosition() { return &position_; }
  const Vector3* GetPosition() const { return &position_; }
  Quaternion* GetRotation() { return &rotation_; }
  const Quaternion* GetRotation() const { return &rotation_; }
  Vector3* GetScale() { return &scale_; }
  const Vector3* GetScale() const { return &scale_; }
  void InvalidateWorldTransform() {
    worldPositionCached_ = false;
    ++placementStamp_;
    if (transformWatched_) NotifyTransformWatcher();
    if (!children_.empty()) InvalidateDescendants();
  }
  // A spatial index of nodes hears of every change of a watched node's world transform,
  // its own or an ancestor's, so it can place the node again before its next query. One
  // watcher for the whole scene; main thread only.
  using TransformWatcher = void (*)(TorvaSceneNode* node);
  static void SetTransformWatcher(TransformWatcher watcher) { transformWatcher_ = watcher; }
  void SetTransformWatched(bool watched) { transformWatched_ = watched; }
  // Also for changes the transform does not show (a node's reach or its pivot).
  void NotifyTransformWatcher() {
    if (!transformWatched_) return;
    if (transformWatcher_ != nullptr) {
      transformWatcher_(this);
    } else {
      transformWatched_ = false;
    }
  }
  // Changes whenever the node's world transform may have changed (its own or an
  // ancestor's), and whenever a subclass marks a change of something else that places it
  // (a model's pose). Each node's values are its own, so a node made where a deleted one
  // lived never shows that node's value.
  uint64_t GetPlacementStamp() const { return placementStamp_; }
  // Scale, then rotate, then translate (row vectors).
  void GetLocalMatrix(Matrix4& out) const;
  // Local x parent's world, stopping below a root node.
  void GetWorldMatrix(Matrix4& out) const;
  // Local +Z turned by the world rotation.
  void GetWorldForward(Vector3& out) const;

  // Tree. AddChild takes the child out of a previous parent's list first, and refuses
  // a child that is this node or one of its ancestors.
  void AddChild(TorvaSceneNode* child);
  // The parent's last child takes this node's place in the parent's list. A dead node
  // leaving the scene this way is queued for deletion.
  void Detach();
  // The children move, in order, to the end of the parent's list; then Detach.
  void DetachKeepChildren();
  TorvaSceneNode* GetParent() const { return parent_; }
  const std::vector<TorvaSceneNode*>& GetChildren() const { return children_; }
  // Whether `child` is one of this node's children and alive. Compares pointers only, so a
  // node deleted meanwhile (a remembered pointer gone stale) is never read.
  bool HasLiveChild(const TorvaSceneNode* child) const {
    if (child == nullptr) return false;
    for (const TorvaSceneNode* c : children_) {
      if (c == child) return c->IsAlive();
    }
    return false;
  }
  int32_t GetKind() const { return kind_; }
  void SetName(std::string_view name) { name_ = name; }
  const std::string& GetName() const { return name_; }
  // The zone number of the nearest zone node at or above this one; 0 outside any zone.
  int32_t GetZoneId() const;
  void DestroyChildren();
  // Deletes the node at once; its children are orphaned, and neither they nor the
  // scripts are deleted. During a scene update the node is only unlinked, marked dead
  // and queued, so the frame's node list never holds a freed node.
  void DeleteNow();
  void DeleteNowNoScripts();

  // Flags and parameters (parameter 0 is the 0..255 opacity of flag 0x8).
  void SetFlags(uint32_t bits, bool set, bool wholeSubtree);
  bool TestFlags(uint32_t bits) const { return (flags_ & bits) != 0; }
  uint32_t GetFlags() const { return flags_; }
  bool IsAlive() const { return (flags_ & kFlagDead) == 0; }
  // Descendants receive the value truncated toward zero.
  void SetParam(int index, float value, bool wholeSubtree);
  void SetParamInt(int index, int32_t value, bool wholeSubtree);
  float GetParam(int index) const;
  // Truncated toward zero through a 64-bit integer (clamped), low 32 bits kept.
  uint32_t GetParamInt(int index) const;

  // Drawing state set by the scene render. The stamp lives apart from the node (see
  // DrawnFrameSlots): the draw passes write it for every node drawn.
  uint32_t GetLastDrawnFrame() const { return DrawnFrameSlots::At(drawnFrameSlot_); }
  void SetLastDrawnFrame(uint32_t frame) { DrawnFrameSlots::At(drawnFrameSlot_) = frame; }
  OcclusionQuery* GetOcclusionQuery(int slot) const;
  void SetOcclusionQuery(int slot, OcclusionQuery* query);
  void SetBounds(const BoundingBox& bounds) { bounds_ = bounds; }

  // Scripts. The stack's back is the top, the active script.
  TorvaScript* GetScript() const { return topScript_; }
  // Follows the script-below links from the top script to the first script pushed.
  TorvaScript* GetBaseScript() const;
  // The top script may refuse the new one, which is then killed and not pushed.
  void AttachScript(TorvaScript* script);
  // Pushes a script the top script has already accepted, without asking again; the
  // caller sets its script-below link.
  void AttachAcceptedScript(TorvaScript* script) {
    if (script != nullptr) PushScript(script);
  }
  void AttachScriptByName(std::string_view className);
  // Kills a live top script; removes a dead one (and destroys the node when the stack
  // empties). False when the stack is empty.
  bool PopScript();
  void PopScriptsToBase();
  // Takes the top script off the stack without ending it, so another node can take it
  // over (a reloaded region keeps its script). False when it is not the top script.
  bool ReleaseTopScript(TorvaScript* script);
  // Front is the first script pushed, back the top.
  const std::vector<TorvaScript*>& GetScriptStack() const { return scripts_; }

  // Queues this node when dead, then each descendant that is dead.
  void QueueIfDead();
  bool IsPendingDelete() const { return pendingDelete_; }

  // Changes whenever any node's child list changes, so a walk can tell that the tree
  // it listed earlier still has the same shape.
  static uint64_t GetStructureVersion() { return structureVersion_.load(std::memory_order_relaxed); }
  // Changes whenever a node is marked dead, so a walk can tell that none died since.
  static uint64_t GetDeathCount() { return deathCount_.load(std::memory_order_relaxed); }
  // Changes whenever a node shows that its class has no Update or LateUpdate of its own.
  static uint64_t GetHooksLearned() { return hooksLearned_.load(std::memory_order_relaxed); }

 private:
  friend class NodeTypeRegistry;
  friend class SceneAnimation;
  friend class SceneManager;

  // The scene update's per-frame calls (pass 0 or 1, then the late pass). Subclasses
  // override them in public; the base versions are private so that no override can
  // call them, which is what lets a base version that runs note that the node's class
  // has none, and the update leave that node out from then on.
  virtual void Update(int pass);
  virtual void LateUpdate();
  static constexpr uint8_t kNoUpdate = 0x1;
  static constexpr uint8_t kNoLateUpdate = 0x2;
  void LearnHook(uint8_t hook) {
    if ((defaultHooks_ & hook) != 0) return;
    defaultHooks_ |= hook;
    hooksLearned_.fetch_add(1, std::memory_order_relaxed);
  }

  void InvalidateDescendants();
  // True when this node or an ancestor is a root node.
  bool IsInScene() const;
  void QueueForDelete();
  void RemoveFromParentList();
  void UnlinkChildren();
  // A dead script leaves the stack: it is deleted at the next flush and fires nothing.
  static void RetireDeadScript(TorvaScript* script);
  // Every change of the stack goes through these two, which keep the top cached.
  void PushScript(TorvaScript* script);
  void PopTopScript();
  static void StructureChanged() { structureVersion_.fetch_add(1, std::memory_order_relaxed); }
  static void Died() { deathCount_.fetch_add(1, std::memory_order_relaxed); }

  // What every pass of the scene update reads comes first, to share cache lines.
  int32_t kind_;
  uint32_t flags_ = 0;
  uint32_t drawnFrameSlot_ = 0;  // the node's own slot of DrawnFrameSlots
  bool worldPositionCached_ = false;
  bool pendingDelete_ = false;  // in the node-type registry's pending list
  uint8_t defaultHooks_ = 0;    // kNoUpdate, kNoLateUpdate: learned from the first calls
  bool transformWatched_ = false;
  TorvaSceneNode* parent_ = nullptr;
  std::vector<TorvaSceneNode*> children_;
  TorvaScript* topScript_ = nullptr;  // scripts_.back(), read by every frame's script pass
  std::vector<TorvaScript*> scripts_;
  Vector3 position_;
  Quaternion rotation_;
  Vector3 scale_{1.0f, 1.0f, 1.0f};
  Vector3 worldPosition_;
  // The high half numbers the node, the low half counts its changes.
  uint64_t placementStamp_;
  float params_[2] = {0.0f, 0.0f};
  OcclusionQuery* occlusionQueries_[2] = {nullptr, nullptr};
  std::string name_;
  // The animations whose owner this is; its destruction clears their link to it.
  SceneAnimation* animations_ = nullptr;

 protected:
  void MarkPlacementChanged() { ++placementStamp_; }

  BoundingBox bounds_;

 private:
  static inline std::atomic<uint64_t> structureVersion_{0};
  static inline std::atomic<uint64_t> deathCount_{0};
  static inline std::atomic<uint64_t> hooksLearned_{0};
  static inline std::atomic<uint64_t> nodesNumbered_{0};
  static inline TransformWatcher transformWatcher_ = nullptr;
};
