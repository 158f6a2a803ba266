#pragma once

// The hero walks out through an exit: his camera stays where it is, he settles
// onto the ground, and the level script that pushed the state names the walk
// clip (message 0), which he plays from where he stands. Nothing may be pushed
// over it; the level script removes it.

#include <cstdint>
#include <string>

#include "scene/TorvaScript.h"

class TaddoWalkOut : public TorvaScript {
 public:
  // With the clip's name (a text): plays it.
  static constexpr int32_t kMessageWalk = 0;
  static constexpr float kCameraFixSeconds = 1.0f;

  explicit TaddoWalkOut(TorvaSceneNode* node);
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  bool AcceptScript(const std::string& className) override;

  std::string clipName;
  int32_t savedMoveBone = -1;
  bool settled = false;
};
