#pragma once

// The blender's invisible weapon: it only carries the area attack that finishes the
// gingerdead men in reach when a grind begins.

#include "objects/Weapon.h"
#include "objects/WeaponMain.h"

class BlenderWeapon : public Weapon {};

class BlenderWeaponMain : public WeaponMain {
 public:
  static constexpr const char* kAttackKind = "blender";
  static constexpr const char* kEffect = "areaeffect_blender";
  static constexpr float kGrowth = 20.0f;
  static constexpr float kLimit = 10.0f;

  explicit BlenderWeaponMain(TorvaSceneNode* node);
};
