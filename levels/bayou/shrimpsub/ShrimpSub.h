#pragma once

// The shrimp sub's node: a critter that the crawdaddy may always touch (its claws and its
// ram reach the sub wherever it is). ShrimpSubMain drives it.

#include "objects/Critter.h"

class ShrimpSub : public Critter {
 public:
  ShrimpSub();
  ~ShrimpSub() override;

  bool AcceptsContact(TorvaSceneNode* mover, const Vector3& motion) override;
  bool TakesVerticalContacts() const override { return true; }
  // The script must not keep a sound, effect or shimmer that has gone.
  void OnChildDestroyed(TorvaSceneNode* child) override;
};
