/*
 * Passes each new state to the base first, then maps the two known ones onto the node's hidden
 * flag, if there is a node.
 */
#include "shared/CritterStateShowHide.h"

CritterStateShowHide::CritterStateShowHide(TorvaSceneNode* node) : CritterMain(node) {}

void CritterStateShowHide::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (newState == kStateHidden) {
    node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  } else if (newState == kStateShown) {
    node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  }
}
