#pragma once

// The node of a piece of Hannah's debris: a critter that falls under a gravity of its
// own (lighter than the world's) and is drawn half a unit above where it collides, so
// it bounces on its edge rather than through the floor.

#include "objects/Critter.h"

class HannahDebris : public Critter {
 public:
  HannahDebris();
  ~HannahDebris() override;

  void Render(const Matrix4& world) override;
  // The debris gravity, for its moves and for the throw that launches it.
  float GetGravity() override;

  float debrisGravity = 0.0f;
};
