#pragma once

// Steers a vehicle out of an area: over half a second it turns from its own heading to
// the exit direction and its velocity blends from its own (kept level) to the exit
// velocity; then it glides on until the script is removed. Message 7 from a script
// gives the exit direction: its node's rotation applied to (0, -1, 0), kept level.
// Vehicles of other levels use the same steering under their own class names.

#include <cstdint>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "scene/TorvaScript.h"

class FanBoatExitArea : public TorvaScript {
 public:
  static constexpr int32_t kMessageExitDirection = 7;

  explicit FanBoatExitArea(TorvaSceneNode* node);
  ~FanBoatExitArea() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  bool IsActivatable() override { return false; }
  // Update with the frame time given.
  void Advance(float dt);

  Quaternion fromRotation;
  Quaternion toRotation;
  Vector3 fromVelocity;
  Vector3 toVelocity;
  float time = 0.0f;
};
