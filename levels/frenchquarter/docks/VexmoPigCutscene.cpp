/*
 * Plays a two-shot scene by steps: step 0 films the hero's entry, step 1 the head's speech, and a
 * finished step animation goes to AdvanceStep. Construction starts the scene through Begin; End
 * gives back the view, the hero and the music, and kills the script last.
 */
#include "levels/frenchquarter/docks/VexmoPigCutscene.h"

#include "core/CutsceneMusic.h"
#include "levels/common/BeginVexmoHeadCutscene.h"
#include "levels/common/HandBackHero.h"
#include "levels/frenchquarter/docks/DocksShared.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(VexmoPigCutscene);

VexmoPigCutscene::VexmoPigCutscene(TorvaSceneNode* node) : VexmoHeadCutscene(node) { Begin(); }

void VexmoPigCutscene::Begin() {
  BeginVexmoHeadCutscene(*this, heroNode, savedWhammyReady);
  docks::PlaceAt(heroNode.Get(), docks::FindLocator("locator_taddoenter"));
  // Here the head is there from the first shot.
  docks::SetHidden(headNode.Get(), false);
  StartCutsceneMusic(0.0f);
}

void VexmoPigCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  if (stepNumber == 0) {
    UseCamera("camera_taddoWalkStop");
    docks::PlayClip(heroNode.Get(), "taddo_docks_enter", false);
  } else if (stepNumber == 1) {
    UseCamera("camera_vexmoBigpig");
    docks::PlayClip(headNode.Get(), "vexmoHead_pigDoomIntro", false);
    // The timer starts together with the speech, so the fade begins 17.5 seconds into it.
    PostTimedMessage(kFadeTimer, kFadeDelay, false);
  }
}

void VexmoPigCutscene::OnTimer(int32_t id) {
  if (id == kFadeTimer) StartFade(kPigFadeStart, kPigFadeRate);
}

void VexmoPigCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void VexmoPigCutscene::End() {
  CutsceneDriver::End();
  GiveViewBack(cancelled, "camera_taddobehind");
  // The head is destroyed through its link before the link is cleared, and headFading goes off so
  // that no fade is left marked as running on a node that is gone.
  if (TorvaSceneNode* head = headNode.Get()) head->Destroy();
  headNode.Clear();
  headFading = false;
  HeroHandBack how;
  how.whammyReady = savedWhammyReady;
  how.control = true;
  how.locator = "locator_taddo";
  HandBackHero(dynamic_cast<Taddo*>(heroNode.Get()), how);
  PlayPendingMusicAndWakeCritters(this);
  Kill();
}
