#pragma once

// A scene node held without owning it, read back only while it is still in the scene.
// The chain of parents from the scene root down to the node is kept, and each link must
// still be a live child of the one above it; the check compares pointers only, so a node
// destroyed (and perhaps deleted) since it was set reads as gone and is never touched.
// Main thread only.

#include <cstddef>
#include <vector>

#include "scene/TorvaSceneNode.h"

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

// A child node held without owning it, read as a pointer of its own class. It reads as
// null once the node is no longer a live child of its holder (destroyed, or moved under
// another parent, perhaps to be destroyed there); the check compares pointers only.
// T need only be complete where a T* is assigned.
template <class T>
class ChildLink {
 public:
  explicit ChildLink(const TorvaSceneNode* holder) : holder_(holder) {}
  ChildLink(const ChildLink&) = delete;
  ChildLink& operator=(const ChildLink&) = delete;
  ChildLink& operator=(T* node) {
    node_ = node;
    asNode_ = node;
    return *this;
  }
  ChildLink& operator=(std::nullptr_t) {
    node_ = nullptr;
    asNode_ = nullptr;
    return *this;
  }

  T* Get() const { return holder_ != nullptr && holder_->HasLiveChild(asNode_) ? node_ : nullptr; }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }

 private:
  const TorvaSceneNode* holder_ = nullptr;
  T* node_ = nullptr;
  const TorvaSceneNode* asNode_ = nullptr;
};
