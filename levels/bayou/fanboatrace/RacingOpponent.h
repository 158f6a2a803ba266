#pragma once

// Jimmy's racing boat: a critter carried round the course by its path clip. Its
// wake spray and drips hang under the scene root and follow the boat after each
// move; RacingOpponentMain runs the race.

#include "objects/Critter.h"
#include "player/NodeLink.h"

class FireFlyNode;

class RacingOpponent : public Critter {
 public:
  RacingOpponent();
  ~RacingOpponent() override;

  // The wake (turned to face backwards) and the drips follow the boat.
  void LateUpdate() override;
  void Destroy() override;

  FireFlyNode* GetWakeEffect() const;
  FireFlyNode* GetDripEffect() const;

 private:
  // Held weakly: a zone unload may delete the root's children first.
  NodeLink wakeEffect_;
  NodeLink dripEffect_;
};
