#pragma once

// The node of a conveyor belt in the sausage works. The belt itself never moves: each
// frame the placement its collision sweeps compare against is moved back along the
// belt's facing by the distance the belt runs in a frame, so whatever stands on it is
// carried at the belt's speed as by a moving platform. ConveyorA to ConveyorH are the
// zone's belts; a belt script sets the speed.

#include "objects/Critter.h"

class SausageConveyorBelt : public Critter {
 public:
  SausageConveyorBelt();

  // The model node's late update, then the belt's run of the frame goes into the
  // placement the next frame's sweeps see as last frame's.
  void LateUpdate() override;

  // World units per second along the node's facing; negative runs backwards.
  float beltSpeed = 0.0f;
};

class ConveyorA : public SausageConveyorBelt {};
class ConveyorB : public SausageConveyorBelt {};
class ConveyorC : public SausageConveyorBelt {};
class ConveyorD : public SausageConveyorBelt {};
class ConveyorE : public SausageConveyorBelt {};
class ConveyorF : public SausageConveyorBelt {};
class ConveyorG : public SausageConveyorBelt {};
class ConveyorH : public SausageConveyorBelt {};
