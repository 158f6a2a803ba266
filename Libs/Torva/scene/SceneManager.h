#pragma once

// Owns the scene's root, runs the per-frame scene update (two node passes, each top
// script's messages and update, the timed messages and the late pass), hands out the
// traversal stacks that tree walks borrow, and resets the scene between levels.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CriticalSection.h"

class RootNode;
class TorvaCamera;
class TorvaSceneNode;

// The stack of one tree walk (SceneNodeIterator).
struct TraversalStack {
  std::vector<TorvaSceneNode*> nodes;
  bool inUse = false;
};

// A scene drawn after the main one.
struct OverlayScene {
  TorvaSceneNode* root = nullptr;
  TorvaCamera* camera = nullptr;
};

class SceneManager {
 public:
  // Makes the first root.
  SceneManager();
  // Deletes the root object only (its descendants are unlinked, not deleted), the
  // pooled stacks and the renderer's occlusion queries.
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  RootNode* GetRoot() const { return root_; }
  // Installs another tree; the caller owns the returned previous root.
  RootNode* SetRoot(RootNode* root);
  // Under the root's zone child with that zone id, else under the root (zone 0 = root).
  void AddNode(TorvaSceneNode* node, int32_t zoneId);
  // Destroys the whole tree, deletes the killed scripts and the dead nodes (the old
  // root among them) and makes a new root. Asked from inside a script handler, the
  // deletions wait for the end of the outermost dispatch (HandlerScope), so the running
  // script and its node outlive the call.
  void Reset();
  // One frame of the scene update; returns the seconds it took. The timed messages are the
  // whole game's: a second tree updated in the same frame (the HUD's) passes false, so
  // they fall due once a frame.
  float Update(bool dispatchTimers = true);
  // Draws the scene through the engine's active camera, then each overlay scene; returns
  // the seconds it took. Draws nothing until the renderer installs its scene drawing.
  float Render();
  // Draws one overlay scene with its own camera, nodes at their local matrices.
  void RenderOverlay(const OverlayScene& overlay);

  // The renderer's scene drawing (the scene layer cannot reach the renderer itself).
  using RenderHook = void (*)(SceneManager& scene);
  using OverlayHook = void (*)(SceneManager& scene, const OverlayScene& overlay);
  static void SetRenderHooks(RenderHook render, OverlayHook overlay);

  // True while some scene manager runs Update.
  static bool IsUpdating() { return updateDepth_ > 0; }

  // Held while script handlers may run: a scene update, a timed-message dispatch, a
  // region walk. The killed scripts (and, after a reset, the dead nodes) are not
  // deleted before the outermost one ends.
  class HandlerScope {
   public:
    HandlerScope() { ++handlerDepth_; }
    ~HandlerScope() {
      if (--handlerDepth_ == 0 && flushAtEnd_) FlushDeferred();
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
  };
  static bool InHandlers() { return handlerDepth_ > 0; }

  // Removes the first overlay with the same root and camera, keeping the others' order.
  void RemoveOverlay(const OverlayScene& overlay);
  const std::vector<OverlayScene>& GetOverlays() const { return overlays_; }

  // The first stack not in use, emptied and marked in use; the pool grows only when
  // every stack is borrowed.
  TraversalStack* AcquireTraversalStack();
  void ReleaseTraversalStack(TraversalStack* stack);
  size_t GetTraversalStackCount() const;

 private:
  // Update's passes, inside its handler scope.
  void UpdatePasses(bool dispatchTimers);
  // Breadth-first, dead nodes included.
  void BuildUpdateList();
  // The list still holds exactly what a new walk of the tree would list.
  bool UpdateListIsCurrent() const;
  // The listed nodes whose classes may have their own Update or LateUpdate, in list
  // order; the rest are left out of those passes.
  void ListCalls();
  // Calls `visit` on each node, in order.
  template <class Visit>
  void ForEach(const std::vector<TorvaSceneNode*>& nodes, Visit&& visit);

  RootNode* root_ = nullptr;
  std::vector<OverlayScene> overlays_;
  mutable platform::CriticalSection lock_;
  std::vector<std::unique_ptr<TraversalStack>> stackPool_;
  // Kept from frame to frame: while no child list changes and no node dies, the
  // next frame would list the same nodes and find none of them dead.
  std::vector<TorvaSceneNode*> updateList_;
  const RootNode* listedRoot_ = nullptr;
  uint64_t listedVersion_ = 0;
  uint64_t checkedDeaths_ = 0;
  bool listedDead_ = true;  // the list holds a dead node, or was never built
  std::vector<TorvaSceneNode*> updateCalls_;
  std::vector<TorvaSceneNode*> lateCalls_;
  uint64_t listedHooks_ = 0;  // TorvaSceneNode::GetHooksLearned() when they were listed

  // A reset inside a dispatch left its deletions to the end of it.
  static void FlushDeferred();

  static inline int updateDepth_ = 0;
  static inline int handlerDepth_ = 0;
  static inline bool flushAtEnd_ = false;
  static inline RenderHook renderHook_ = nullptr;
  static inline OverlayHook overlayHook_ = nullptr;
};
