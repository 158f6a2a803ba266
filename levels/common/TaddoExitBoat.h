#pragma once

// The hero's climb out of the fan boat at a dock ("taddo_fanBoatExit"): his respawn point
// keeps the camera region he stands in.

#include "levels/common/TaddoVehicleClimb.h"

class TaddoExitBoat : public TaddoExitVehicle {
 public:
  explicit TaddoExitBoat(TorvaSceneNode* node);
  ~TaddoExitBoat() override;
};
