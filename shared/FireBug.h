#pragma once

// The fire bug's node: a critter of the standard size that flies, so nothing
// pulls it down.

#include "objects/Critter.h"

class FireBug : public Critter {
 public:
  FireBug();
  ~FireBug() override;
  float GetGravity() override;
};
