/*
 * Registers the weapon's node and script types and gives each new script its area attack's kind,
 * effect, growth rate and limit.
 */
#include "levels/frenchquarter/bakery/BlenderWeapon.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(BlenderWeapon);
TORVA_REGISTER_SCRIPT(BlenderWeaponMain);

BlenderWeaponMain::BlenderWeaponMain(TorvaSceneNode* node) : WeaponMain(node) {
  attackKind = kAttackKind;
  effectName = kEffect;
  rate = kGrowth;
  lifetime = kLimit;
}
