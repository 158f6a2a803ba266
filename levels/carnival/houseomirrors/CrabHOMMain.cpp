#include "levels/carnival/houseomirrors/CrabHOMMain.h"

#include <numbers>

#include "core/Globals.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "render/models/ModelCache.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CrabHOMMain);

CrabHOMMain::CrabHOMMain(TorvaSceneNode* node) : BrackishCrabMain(node) {
  SetState(kStartState);
  EnableUpdate();
}

void CrabHOMMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageDied) {
    StopWalkSound();
    SpawnHomCrablets();
    MonsterMain::HandleMessage(sender, number, argument);
    return;
  }
  BrackishCrabMain::HandleMessage(sender, number, argument);
  if (number != kMessageRespawn && number != kMessageReset) return;
  // A wave never outlives the hero's death.
  if (Critter* critter = GetCritter()) critter->Kill(false);
  Kill();
}

void CrabHOMMain::SpawnHomCrablets() {
  const int32_t n = GetGlobals().crabNumCrablets;
  Critter* critter = GetCritter();
  if (n <= 0 || critter == nullptr) return;
  ModelCache* models = GetModelCache();
  const ModelHandle model = models != nullptr ? models->Get(kCrabletModel) : ModelHandle();
  const Vector3 at = critter->GetWorldPosition();
  const Quaternion rotation = critter->GetWorldRotation();
  const Vector3 backward = rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f)) * -1.0f;
  const int32_t zone = critter->GetZoneId();
  CritterManagerInterface& manager = GetCritterManagerInterface();
  for (int32_t k = n; k >= 1; --k) {
    const float angle = static_cast<float>(k) * std::numbers::pi_v<float> / static_cast<float>(n);
    Critter* crablet = manager.SpawnCritter(kCrabletName, kCrabletType, nullptr, model, at, rotation, zone);
    if (crablet == nullptr) continue;
    crablet->velocity = backward.RotateY(angle) + Vector3(0.0f, 4.0f, 0.0f);
    if (auto* script = dynamic_cast<CritterMain*>(crablet->GetScript())) script->home = home;
  }
}
