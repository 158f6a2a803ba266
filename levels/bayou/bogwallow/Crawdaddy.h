#pragma once

// The crawdaddy's node: a critter that always takes contacts with the shrimp sub,
// so the sub bumps into it whatever kind either has. CrawdaddyMain drives it.

#include "objects/Critter.h"

class Crawdaddy : public Critter {
 public:
  bool AcceptsContact(TorvaSceneNode* mover, const Vector3& motion) override;
  bool TakesVerticalContacts() const override { return true; }
};
