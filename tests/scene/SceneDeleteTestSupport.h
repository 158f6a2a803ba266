#pragma once

// The deletes a frame ends with, for tests that run no engine frame.

#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaSceneNode.h"

namespace scene_delete_test {

// Killed scripts, then dead nodes, in the engine's order.
inline void FlushSceneDeletes() {
  ScriptManager::Instance().FlushDeletes();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
}

// Destroys a root the test made itself and deletes it, with all under it, now. Dead nodes
// under a root that is not the scene's wait for the dead-node walk, hence the queueing.
inline void DeleteRootNow(TorvaSceneNode* root) {
  root->Destroy();
  root->QueueIfDead();
  FlushSceneDeletes();
}

}  // namespace scene_delete_test
