#pragma once

// The hero's climb into the shrimp sub ("taddo_shrimpSubEntry"); when it ends the sub
// seats him.

#include "levels/common/TaddoVehicleClimb.h"

class TaddoEnterSub : public TaddoEnterVehicle {
 public:
  explicit TaddoEnterSub(TorvaSceneNode* node);
  ~TaddoEnterSub() override;
};
