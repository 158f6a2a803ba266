/*
 * Both actors are set up before step 0 plays. Without a Taddo as hero the head and the first step
 * still go ahead, and the caller's link and saved whammy state stay untouched.
 */
#include "levels/common/BeginVexmoHeadCutscene.h"

#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"

void BeginVexmoHeadCutscene(VexmoHeadCutscene& cutscene, NodeLink& hero, bool& savedWhammyReady) {
  // The qualified name bypasses virtual dispatch, so a cutscene whose own Begin calls this helper
  // does not re-enter itself.
  cutscene.CutsceneDriver::Begin();
  if (auto* taddo = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
    taddo->AttachScript(CutsceneAnimationScript::Create(&cutscene, taddo, kVexmoHeadActorHero));
    taddo->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // Read before the whammy is put away, so the state kept is the earlier one.
    savedWhammyReady = taddo->whammyReady;
    taddo->SetWhammyReady(false);
    hero = taddo;
  }
  cutscene.CreateHead(kVexmoHeadActorHead, "vexmoHead_base");
  cutscene.PlayStep(0);
}
