/*
 * Gives the basic door its opening clip and, once the base class has handled a clip's end, queues
 * a line for the hero.
 */
#include "levels/frenchquarter/courtyard/DoorsCourtyardMain.h"

#include "core/HeroInterface.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DoorsCourtyardMain);

DoorsCourtyardMain::DoorsCourtyardMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip(kOpenClip);
}

void DoorsCourtyardMain::OnAnimationFinished() {
  BasicDoorMain::OnAnimationFinished();
  CoreServices::GetHero().QueueVoiceLine(kVoiceLine, "");
}
