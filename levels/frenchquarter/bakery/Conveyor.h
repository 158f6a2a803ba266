#pragma once

// The belt in front of the bakery's oven: a moving platform whose last-frame placement is
// shifted by its speed along its forward axis, so what stands on it is carried along
// while it runs.

#include "objects/Critter.h"

class Conveyor : public Critter {
 public:
  Conveyor();
  void LateUpdate() override;

  // Units per second along the forward axis; negative runs backwards.
  float speed = 0.0f;
};
