#pragma once

// The hero's flight out of the circus cannon: the cannon flight that ends at the first wall
// or ground it meets.

#include "levels/common/ShrunkCannonFlight.h"

class TaddoCircusCannon : public ShrunkCannonFlight {
 public:
  // Shrinks his cylinder, names the sounds and launches him with the velocity he has.
  explicit TaddoCircusCannon(TorvaSceneNode* node);
  ~TaddoCircusCannon() override;
};
