#pragma once

// Scene-node classes by lower-cased type name, and the dead nodes waiting to be
// deleted. Created on first use, so a registrar running before main can always reach it.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TorvaSceneNode;

class NodeTypeRegistry {
 public:
  // Makes a new node of its class, or null when allocation fails.
  using Factory = TorvaSceneNode* (*)();

  static NodeTypeRegistry& Instance();

  // A later registration under the same name replaces the earlier one.
  void Register(std::string_view typeName, Factory factory);
  // Null when the name is not registered.
  TorvaSceneNode* Create(std::string_view typeName) const;
  bool IsRegistered(std::string_view typeName) const;
  // The registered (lower-cased) names, in order.
  std::vector<std::string> GetRegisteredNames() const;

  // Appends a dead node unless it is already pending.
  void QueueDelete(TorvaSceneNode* node);
  // Queues the dead nodes of the engine's scene, then deletes every pending node, last
  // queued first, except that a node's dead children always go before it. Each is
  // unlinked from its parent and children before it is freed. During a scene update it
  // only queues.
  void FlushPendingDeletes();
  size_t GetPendingCount() const { return pending_.size(); }

 private:
  friend class TorvaSceneNode;
  NodeTypeRegistry() = default;
  // A node deleted outside the flush leaves the list.
  void Forget(TorvaSceneNode* node);
  void DeleteChildrenFirst(TorvaSceneNode* node);

  std::map<std::string, Factory, std::less<>> types_;
  std::vector<TorvaSceneNode*> pending_;
};
