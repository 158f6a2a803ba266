#pragma once

// The node of an area weapon (the hero's headslam, the levels' blenders and rock
// impacts): a carried object that shows no glow and is never offered as a pick-up.

#include "objects/CarriedObject.h"

class Weapon : public CarriedObject {
 public:
  Weapon();
  ~Weapon() override;
};
