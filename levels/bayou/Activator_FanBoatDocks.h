#pragma once

// The use pads of the hub's three fan-boat docks. They behave as the fan boat's pad
// and differ only in their class names, by which the zone's data places them.

#include "levels/bayou/fanboat/Activator_FanBoatMain.h"

class Activator_FanBoatAMain : public Activator_FanBoatMain {
 public:
  using Activator_FanBoatMain::Activator_FanBoatMain;
};

class Activator_FanBoatBMain : public Activator_FanBoatMain {
 public:
  using Activator_FanBoatMain::Activator_FanBoatMain;
};

class Activator_FanBoatCMain : public Activator_FanBoatMain {
 public:
  using Activator_FanBoatMain::Activator_FanBoatMain;
};
