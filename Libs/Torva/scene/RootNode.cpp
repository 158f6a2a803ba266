/*
 * Builds the scene's top node with its kind and name set.
 */
#include "scene/RootNode.h"

RootNode::RootNode() : TorvaSceneNode(kKindRoot) { SetName("Root"); }

RootNode* RootNode::Create() { return new RootNode(); }
