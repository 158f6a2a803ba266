/*
 * Makes death reversible: the critter is kept when it dies, and two messages move it between
 * stopped and chasing without reaching the fire bug's own handler, which gets all the others. The
 * critter's killDone flag decides whether a revival may happen.
 */
#include "levels/carnival/houseomirrors/MirrorMonsterMain.h"

#include "objects/Critter.h"
#include "particles/TorvaParticleManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(MirrorMonsterAMain);
TORVA_REGISTER_SCRIPT(MirrorMonsterBMain);
TORVA_REGISTER_SCRIPT(MirrorMonsterCMain);
TORVA_REGISTER_SCRIPT(MirrorMonsterDMain);
TORVA_REGISTER_SCRIPT(MirrorMonsterEMain);
TORVA_REGISTER_SCRIPT(MirrorMonsterFMain);

MirrorMonsterMain::MirrorMonsterMain(TorvaSceneNode* node) : FireBugMain(node) {
  if (Critter* critter = GetCritter()) critter->keepAfterDeath = true;
}

void MirrorMonsterMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Critter* critter = GetCritter();
  switch (number) {
    case kMessagePutAway:
      // A monster already stopped is left alone, so repeated resets do not kill it again.
      if (state == kStateStopped) return;
      if (critter != nullptr) critter->Kill(false);
      SetState(kStateStopped);
      return;
    case kMessageRevive:
      // A monster whose kill is not done keeps its health and its place.
      if (critter == nullptr || !critter->killDone) return;
      critter->health = critter->maxHealth;
      critter->killDone = false;
      critter->ResetToHome();
      critter->SetFlags(CollidableNode::kFlagCollidable, true, false);
      EnableUpdate();
      if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
        // ResetToHome has already run, so the effect appears at the monster's home and not where
        // it died.
        particles->SpawnEffectAt("taddoSpawn", critter->GetWorldPosition());
      }
      PlaySound("chm_single", 0x28, critter, true, 0.0f, 0.0f);
      SetState(kStateChase);
      return;
    default:
      FireBugMain::HandleMessage(sender, number, argument);
      return;
  }
}
