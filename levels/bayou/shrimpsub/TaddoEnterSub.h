#pragma once

// The hero's climb into the shrimp sub ("taddo_shrimpSubEntry"); when it ends the sub
// seats him.

#include "levels/common/TaddoVehicleClimb.h"

class TaddoEnterSub : public TaddoEnterVehicle {
 public:
  explicit TaddoEnterSub(TorvaSceneNode* node);
  ~TaddoEnterSub() override;
};

// The hero's climb out of the shrimp sub at its dock ("taddo_shrimpSubExit"). His respawn
// point is where he stands, without a camera region.
class TaddoExitSub : public TaddoExitVehicle {
 public:
  explicit TaddoExitSub(TorvaSceneNode* node);
  ~TaddoExitSub() override;
};
