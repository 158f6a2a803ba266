/*
 * Sets the surface name used for the hero's footsteps when he enters the region and clears it when
 * he leaves; other nodes, or a missing hero, change nothing.
 */
#include "levels/frenchquarter/bakery/InFlourRegionMain.h"

#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(InFlourRegionMain);

InFlourRegionMain::InFlourRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void InFlourRegionMain::OnEnter(TorvaSceneNode* node) {
  Taddo* hero = bakery::Hero();
  if (hero != nullptr && node == hero) hero->footstepSurfaceName = kStepEffect;
}

void InFlourRegionMain::OnExit(TorvaSceneNode* node) {
  Taddo* hero = bakery::Hero();
  if (hero != nullptr && node == hero) hero->footstepSurfaceName.clear();
}
