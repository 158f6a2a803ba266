#pragma once

// A gingerdead man's node: counts the live ones for the oven, and always meets the hero
// in its horizontal sweeps.

#include <cstdint>

#include "objects/Critter.h"

class GingerDeadMan : public Critter {
 public:
  GingerDeadMan();
  ~GingerDeadMan() override;

  bool ShouldCollideWith(CollidableNode* candidate, bool horizontal) override;

  static int32_t LiveCount();

 private:
  static int32_t& Live();
};
