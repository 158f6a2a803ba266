#pragma once

// The node of a bog wallow onion: a critter the hero always runs into, so he can
// shove the onions about and herd them towards the trap.

#include "objects/Critter.h"

class Onion : public Critter {
 public:
  Onion();
  ~Onion() override;

  // True for the hero; the critter rule for everything else.
  bool ShouldCollideWith(CollidableNode* candidate, bool horizontal) override;
};
