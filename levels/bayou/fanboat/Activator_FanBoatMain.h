#pragma once

// The base of the use pads beside the fan boat: a pad is usable only while the boat
// lies within four of its radii of it.

#include "objects/ActivatorMain.h"

class Activator_FanBoatMain : public ActivatorMain {
 public:
  explicit Activator_FanBoatMain(TorvaSceneNode* node);
  ~Activator_FanBoatMain() override;

  bool IsActivatable() override;
};
