/*
 * Asks for the hero to be lit on every update while he is inside. Entering switches the updates on
 * and leaving switches them off; other nodes change neither.
 */
#include "objects/FireRegionMain.h"

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(FireRegionMain);

namespace {

bool IsHero(const TorvaSceneNode* node) {
  // Without the null test a null node would match when there is no hero.
  return node != nullptr && node == GetCritterManagerInterface().GetHero();
}

}  // namespace

FireRegionMain::FireRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterFloatVariable("flameTime", &flameTime, GetGlobals().mainstreetFlameTime);
}

FireRegionMain::~FireRegionMain() = default;

void FireRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsHero(node)) EnableUpdate();
}

void FireRegionMain::Update() {
  // Lights nothing while he already burns, so he catches fire again once it goes out.
  CoreServices::GetHero().SetOnFire(flameTime, 1);
}

void FireRegionMain::OnExit(TorvaSceneNode* node) {
  if (IsHero(node)) DisableUpdate();
}
