#pragma once

// The elevator camera's script: when its flight up the robot's legs ends, the legs put
// the hero out on top of the robot (message 23).

#include <cstdint>

#include "scene/TorvaScript.h"

class Camera_elevatorMain : public TorvaScript {
 public:
  static constexpr const char* kLegsName = "vexmobotlegs";
  static constexpr int32_t kMessageRideOver = 23;

  explicit Camera_elevatorMain(TorvaSceneNode* node);

  void OnAnimationFinished() override;
};
