#pragma once

// A depth-first, pre-order walk of a subtree on a traversal stack borrowed from the
// scene manager's pool. It starts with the start node, visits a node's last child
// first, and skips neither dead nor hidden nodes. With a wanted kind it stops only on
// nodes of that kind.
//
//   SceneNodeIterator it(manager), end(manager);
//   for (it.Begin(root, TorvaSceneNode::kKindCamera), end.End(); it.NotEqual(end); it.Advance())
//     Use(it.Current());
//   it.Release(); end.Release();

#include <cstdint>

class SceneManager;
class TorvaSceneNode;
struct TraversalStack;

class SceneNodeIterator {
 public:
  static constexpr int32_t kAnyKind = -1;

  explicit SceneNodeIterator(SceneManager& manager) : manager_(&manager) {}
  // Gives back a stack still borrowed.
  ~SceneNodeIterator() { Release(); }
  SceneNodeIterator(const SceneNodeIterator&) = delete;
  SceneNodeIterator& operator=(const SceneNodeIterator&) = delete;
  SceneNodeIterator(SceneNodeIterator&& other) noexcept;
  SceneNodeIterator& operator=(SceneNodeIterator&& other) noexcept;

  // Borrows a stack and pushes the start node; with a wanted kind, advances to the
  // first node of that kind.
  void Begin(TorvaSceneNode* start, int32_t kind = kAnyKind);
  // Borrows a fresh, empty stack: the end of every walk.
  void End();
  // Pops the current node and pushes its children in list order.
  void Advance();
  // The top of the stack; null at the end.
  TorvaSceneNode* Current() const;
  // The two stacks hold different numbers of nodes.
  bool NotEqual(const SceneNodeIterator& other) const;
  // Gives the stack back to the pool; the iterator is then at its end.
  void Release();

 private:
  void Borrow();
  bool WantedOnTop() const;

  SceneManager* manager_;
  TraversalStack* stack_ = nullptr;
  int32_t kind_ = kAnyKind;
};
