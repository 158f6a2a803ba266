/*
 * Gives the jam's scripts their lookups by name and thin wrappers for messages, visibility and the
 * camera. Nothing found is cached here: a critter is looked up afresh on every call, so one that
 * has gone gives null rather than a stale pointer. The wrappers accept that null, which lets
 * callers chain them without checks.
 */
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"

#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "scene/TorvaScript.h"

namespace gatekeeper {

Critter* FindNamedCritter(const std::string& name) { return GetCritterManagerInterface().FindCritter(name); }

TorvaScript* FindNamedScript(const std::string& name) {
  Critter* critter = FindNamedCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

Critter* FindBar(int32_t bar) {
  if (bar < 0 || bar >= kBarCount) return nullptr;
  return FindNamedCritter("bar" + std::to_string(bar));
}

Taddo* FindJamHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

bool ArrivalFlownThrough() {
  LocatorManager* locators = GetLocatorManager();
  const Locator* arrival = locators != nullptr ? locators->FindLocator(kArrivalLocator) : nullptr;
  TorvaScript* script = arrival != nullptr ? arrival->GetScript() : nullptr;
  bool flown = false;
  // The address of the local goes out as the argument and the locator's script writes its answer
  // through it. The answer is read as soon as Deliver returns, and it stays false if the script
  // does not write one.
  if (script != nullptr) TorvaScript::Deliver(*script, nullptr, kMessageAskFlythrough, &flown);
  return flown;
}

void Send(TorvaScript* receiver, TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (receiver != nullptr) TorvaScript::Deliver(*receiver, sender, number, argument);
}

void ShowNode(TorvaSceneNode* node, bool shown) {
  // The last argument is what differs from ShowCritter: false stops at this node, true takes its
  // children along.
  if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, !shown, false);
}

void ShowCritter(const std::string& name, bool shown) {
  if (Critter* critter = FindNamedCritter(name)) critter->SetFlags(TorvaSceneNode::kFlagHidden, !shown, true);
}

void SnapHeroCameraTo(GameCam* shot) {
  CameraManager* cameras = GetCameraManager();
  auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
  if (heroCamera != nullptr && shot != nullptr) heroCamera->SnapToNode(shot);
}

void DestroyCritter(const std::string& name) {
  // Out of the registry at once, so nothing finds it in the frame it goes.
  if (CritterManager* critters = GetCritterManager()) {
    // The manager is preferred; the critter is destroyed directly only when there is no manager.
    critters->RemoveCritter(name);
  } else if (Critter* critter = FindNamedCritter(name)) {
    critter->Destroy();
  }
}

}  // namespace gatekeeper
