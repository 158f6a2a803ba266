#pragma once

// The bumper car's family under its own class names: the exit area that steers a
// vehicle out (the fan boat's), and the hero's climb into and out of the vehicle critter
// "fanboat" with the clips "taddo_fanBumperCarEntry" and "taddo_fanBumperCarExit". The
// car's own boarding and leaving do not use them; they are reachable by class name.

#include "levels/common/FanBoatExitArea.h"
#include "levels/common/TaddoVehicleClimb.h"

class BumperCarExitArea : public FanBoatExitArea {
 public:
  explicit BumperCarExitArea(TorvaSceneNode* node);
  ~BumperCarExitArea() override;
};

class TaddoEnterBumperCar : public TaddoEnterVehicle {
 public:
  explicit TaddoEnterBumperCar(TorvaSceneNode* node);
  ~TaddoEnterBumperCar() override;

 protected:
  // The engine's start ("fanbtstart") at the vehicle.
  void OnSeated(Critter* vehicle) override;
};

class TaddoExitBumperCar : public TaddoExitVehicle {
 public:
  explicit TaddoExitBumperCar(TorvaSceneNode* node);
  ~TaddoExitBumperCar() override;
};
