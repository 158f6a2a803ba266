/*
 * Supplies the basic door with the clip kept in openClip and changes nothing else.
 */
#include "levels/frenchquarter/courtyard/DoorsHallwayMain.h"

#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DoorsHallwayMain);

DoorsHallwayMain::DoorsHallwayMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip(kOpenClip);
}
