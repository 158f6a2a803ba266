/*
 * Stores a node's line of parents on Set and retraces it from the root on Get.
 */
#include "player/NodeLink.h"

#include <algorithm>

#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"

namespace {

TorvaSceneNode* LinkSceneRoot() {
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  return scene != nullptr ? scene->GetRoot() : nullptr;
}

}  // namespace

void NodeLink::Set(TorvaSceneNode* node) {
  chain_.clear();
  TorvaSceneNode* root = LinkSceneRoot();
  if (node == nullptr || root == nullptr || !node->IsAlive()) return;
  for (TorvaSceneNode* at = node; at != nullptr; at = at->GetParent()) {
    chain_.push_back(at);
    if (at == root) break;
  }
  // The parents ran out before the root, so the node hangs in no checkable tree.
  if (chain_.back() != root) {
    chain_.clear();
    return;
  }
  std::reverse(chain_.begin(), chain_.end());
}

TorvaSceneNode* NodeLink::Get() const {
  if (chain_.empty() || chain_.front() != LinkSceneRoot()) return nullptr;
  for (size_t i = 1; i < chain_.size(); ++i) {
    // Going down from the root matters: each parent is confirmed by the step before, so no stale
    // pointer is followed.
    if (!chain_[i - 1]->HasLiveChild(chain_[i])) return nullptr;
  }
  return chain_.back();
}
