#pragma once

// The circus cannon's node: a critter that knows where its barrel starts, read once from
// its model's bone "pitch_master".

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/Critter.h"

class CircusCannon : public Critter {
 public:
  // Finds the bone and takes its matrix's translation as the offset; a model without
  // the bone leaves the offset at the origin. Once done, barrelReady holds it.
  void PrepareBarrel();

  int32_t barrelBone = -1;
  // From the node's world position to the barrel, not turned with the node.
  Vector3 barrelOffset;
  bool barrelReady = false;
};
