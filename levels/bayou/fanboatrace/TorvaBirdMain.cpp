/*
 * Gives the ambient bird its own clips and startle distances. The constructor swaps the clip lists
 * before it enters idle, and each idle or walk state draws a new scare radius, so the birds do not
 * all react at the same distance.
 */
#include "levels/bayou/fanboatrace/TorvaBirdMain.h"

#include "foundation/CoreSystem.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TorvaBirdMain);

TorvaBirdMain::TorvaBirdMain(TorvaSceneNode* node) : AmbientBirdMain(node) {
  for (ClipList* list : {&landingClips, &flyAwayClips, &walkClips, &idleClips}) list->clear();
  CollectNumberedAnimations(landingClips, "torvaBird_landing", "%s%003i", 1);
  CollectNumberedAnimations(flyAwayClips, "torvaBird_takeoff", "%s%003i", 1);
  CollectNumberedAnimations(walkClips, "torvaBird_walk", "%s%003i", 1);
  CollectNumberedAnimations(idleClips, "torvaBird_idle", "%s%003i", 1);
  SetState(kStateIdle);
}

void TorvaBirdMain::SetState(int32_t newState) {
  AmbientBirdMain::SetState(newState);
  if (newState == kStateIdle || newState == kStateWalk) {
    returnDistance = kReturnDistance;
    const float u = static_cast<float>(static_cast<double>(NextRandom()) / 4294967296.0);
    scareRadius = kStartleRadiusMin + kStartleRadiusSpread * u;
  }
}

void TorvaBirdMain::OnAnimationFinished() {
  // A finished landing or idle clip leads back into idle, which also draws a new radius; other
  // states keep the base behaviour.
  if (state == kStateIdle || state == kStateLand) {
    SetState(kStateIdle);
    return;
  }
  AmbientBirdMain::OnAnimationFinished();
}
