#pragma once

// A scene node held without owning it, read back only while it is still in the scene.
// The chain of parents from the scene root down to the node is kept, and each link must
// still be a live child of the one above it; the check compares pointers only, so a node
// destroyed (and perhaps deleted) since it was set reads as gone and is never touched.
// Main thread only.

#include <vector>

class TorvaSceneNode;

class NodeLink {
 public:
  NodeLink() = default;
  // A node outside the engine's scene cannot be checked, so it is not held.
  explicit NodeLink(TorvaSceneNode* node) { Set(node); }
  NodeLink& operator=(TorvaSceneNode* node) {
    Set(node);
    return *this;
  }

  void Set(TorvaSceneNode* node);
  void Clear() { chain_.clear(); }
  // The node while it is alive under the scene root where it was; else null.
  TorvaSceneNode* Get() const;
  bool IsSet() const { return !chain_.empty(); }

 private:
  // The root first, the node last.
  std::vector<TorvaSceneNode*> chain_;
};
