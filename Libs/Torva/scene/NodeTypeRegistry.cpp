#include "scene/NodeTypeRegistry.h"

#include <algorithm>

#include "foundation/Strings.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaSceneNode.h"

NodeTypeRegistry& NodeTypeRegistry::Instance() {
  static NodeTypeRegistry registry;
  return registry;
}

void NodeTypeRegistry::Register(std::string_view typeName, Factory factory) {
  types_[ToLower(typeName)] = factory;
}

TorvaSceneNode* NodeTypeRegistry::Create(std::string_view typeName) const {
  const auto it = types_.find(ToLower(typeName));
  if (it == types_.end() || it->second == nullptr) return nullptr;
  return it->second();
}

bool NodeTypeRegistry::IsRegistered(std::string_view typeName) const {
  return types_.find(ToLower(typeName)) != types_.end();
}

std::vector<std::string> NodeTypeRegistry::GetRegisteredNames() const {
  std::vector<std::string> names;
  names.reserve(types_.size());
  for (const auto& entry : types_) names.push_back(entry.first);
  return names;
}

void NodeTypeRegistry::QueueDelete(TorvaSceneNode* node) {
  if (node == nullptr || node->pendingDelete_) return;
  node->pendingDelete_ = true;
  pending_.push_back(node);
}

void NodeTypeRegistry::FlushPendingDeletes() {
  SceneManager* scene = SceneServices::GetSceneManager();
  RootNode* liveRoot = scene != nullptr ? scene->GetRoot() : nullptr;
  if (liveRoot != nullptr) liveRoot->QueueIfDead();
  // The update's node list may hold pending nodes; they go at the next flush.
  if (SceneManager::IsUpdating()) return;

  while (!pending_.empty()) {
    TorvaSceneNode* node = pending_.back();
    pending_.pop_back();
    node->pendingDelete_ = false;
    // The installed root stays, dead, rather than leave the scene manager dangling;
    // SceneManager::Reset swaps it out before it flushes.
    if (node == liveRoot) continue;
    DeleteChildrenFirst(node);
  }
}

void NodeTypeRegistry::DeleteChildrenFirst(TorvaSceneNode* node) {
  // A subtree destroyed while detached queues each child before its parent, so the
  // parent comes off the list first. Its dead children, queued or not, go before it.
  for (;;) {
    const auto& children = node->GetChildren();
    const auto child = std::find_if(children.rbegin(), children.rend(),
                                    [](const TorvaSceneNode* c) { return !c->IsAlive(); });
    if (child == children.rend()) break;
    TorvaSceneNode* next = *child;
    if (next->pendingDelete_) Forget(next);
    DeleteChildrenFirst(next);
  }
  node->RemoveFromParentList();
  // Live children of a dead node are orphaned, never left pointing at it.
  node->UnlinkChildren();
  delete node;
}

void NodeTypeRegistry::Forget(TorvaSceneNode* node) {
  const auto it = std::find(pending_.rbegin(), pending_.rend(), node);
  if (it != pending_.rend()) pending_.erase(std::next(it).base());
  node->pendingDelete_ = false;
}
