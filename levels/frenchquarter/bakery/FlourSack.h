#pragma once

// The bakery's flour sack: a heavy object the hero is offered whenever picking it up is
// allowed, lying still or not.

#include "objects/HeavyObject.h"

class FlourSack : public HeavyObject {
 public:
  bool IsResting() override { return attachEnabled; }
};
