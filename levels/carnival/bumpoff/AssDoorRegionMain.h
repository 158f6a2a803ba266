#pragma once

// The region at the door in the robot's foot, off until the legs are beaten and switch it
// on. The hero leaving it (into the foot) starts the elevator ride: the legs hide him and
// cut to the elevator camera (message 21), and the hero camera is set behind him for the
// moment he comes out on top.

#include <cstdint>

#include "scene/TorvaScript.h"

class AssDoorRegionMain : public TorvaScript {
 public:
  static constexpr const char* kLegsName = "vexmobotlegs";
  static constexpr const char* kHeroCamera = "taddocam";
  static constexpr int32_t kMessageRideUp = 21;

  explicit AssDoorRegionMain(TorvaSceneNode* node);

  void OnExit(TorvaSceneNode* node) override;

  // The registered factory: the script, with its region switched off.
  static TorvaScript* Create(TorvaSceneNode* node);
};
