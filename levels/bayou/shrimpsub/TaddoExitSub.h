#pragma once

// The hero's climb out of the shrimp sub at its dock ("taddo_shrimpSubExit"). His respawn
// point is where he stands, without a camera region.

#include "levels/common/TaddoVehicleClimb.h"

class TaddoExitSub : public TaddoExitVehicle {
 public:
  explicit TaddoExitSub(TorvaSceneNode* node);
  ~TaddoExitSub() override;
};
