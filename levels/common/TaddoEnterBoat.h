#pragma once

// The hero's climb into the fan boat ("taddo_fanBoatEntry"); when it ends the boat seats
// him and its engine starts ("fanbtstart").

#include "levels/common/TaddoVehicleClimb.h"

class TaddoEnterBoat : public TaddoEnterVehicle {
 public:
  explicit TaddoEnterBoat(TorvaSceneNode* node);
  ~TaddoEnterBoat() override;

 protected:
  void OnSeated(Critter* boat) override;
};
