/*
 * Turns the hero's exit from a region into a message to the legs and a reset of the hero camera.
 * The class is registered with its own factory because creating the script must also switch the
 * region off.
 */
#include "levels/carnival/bumpoff/AssDoorRegionMain.h"

#include <new>

#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/TaddoCam.h"
#include "scene/RegionTrigger.h"
#include "scene/StaticRegistration.h"

static const ScriptClassRegistrar torvaScriptRegistrar_AssDoorRegionMain("AssDoorRegionMain",
                                                                        &AssDoorRegionMain::Create);

AssDoorRegionMain::AssDoorRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

TorvaScript* AssDoorRegionMain::Create(TorvaSceneNode* node) {
  auto* script = new (std::nothrow) AssDoorRegionMain(node);
  if (script == nullptr) return nullptr;
  if (auto* region = dynamic_cast<RegionTrigger*>(node)) region->SetEnabled(false);
  return script;
}

void AssDoorRegionMain::OnExit(TorvaSceneNode* node) {
  // Without the null test, a null node would match a missing hero.
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  insidevexmobot::SendToNamed(kLegsName, this, kMessageRideUp, 0);
  CameraManager* cameras = GetCameraManager();
  // The message has already gone out, so a missing camera manager or a camera of another type
  // skips only the reset.
  if (auto* camera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera(kHeroCamera)) : nullptr) {
    camera->ResetBehindTaddo(false);
  }
}
