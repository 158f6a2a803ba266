#pragma once

// The node at the top of every scene tree (kind 8, "Root"). World transforms stop
// below it, and dead nodes under it wait for the dead-node walk instead of being queued
// when destroyed. It carries the scene's fog settings, which the level manager fills
// from the area (near/far from its fog distances, start = near, factor = far plane /
// (far - near); untouched when far <= near).

#include <cstdint>

#include "scene/TorvaSceneNode.h"

class RootNode : public TorvaSceneNode {
 public:
  RootNode();
  static RootNode* Create();

  uint32_t fogColor = 0;     // 0xAARRGGBB, read by model rendering
  float fogNear = 0.0f;      // models are fogged only when near and far are both non-zero
  float fogFar = 0.0f;
  float fogStart = 1000.0f;  // particle rendering's fog start
  float fogFactor = 0.0f;    // particle rendering's fog factor
};
