/*
 * Plays a four-shot cutscene that starts as soon as the script is constructed. PlayStep sets the
 * camera and clips of a shot, finished clips move the steps on through AdvanceStep, and the last
 * shot waits on a timer instead. End gives back the view and the hero and then kills the script.
 */
#include "levels/cryptcity/sarcophagushustle/VexmoAppearsSarHusCutscene.h"

#include "core/CutsceneMusic.h"
#include "levels/common/BeginVexmoHeadCutscene.h"
#include "levels/common/HandBackHero.h"
#include "levels/common/LevelLookups.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(VexmoAppearsSarHusCutscene);

// Called from a constructor, Begin resolves to this class's version.
VexmoAppearsSarHusCutscene::VexmoAppearsSarHusCutscene(TorvaSceneNode* node) : VexmoHeadCutscene(node) { Begin(); }

void VexmoAppearsSarHusCutscene::Begin() {
  BeginVexmoHeadCutscene(*this, hero, savedWhammyReady);
  StartCutsceneMusic(0.0f);
}

void VexmoAppearsSarHusCutscene::OnStepAnimationFinished(int32_t actor) {
  AdvanceStep(actor, kStepCount);
  // His short line over, he idles on through the third shot.
  if (actor == kVexmoHeadActorHero && step == 2) level_common::PlayClip(hero.Get(), "taddo_idle01", true);
}

void VexmoAppearsSarHusCutscene::PlayStep(int32_t stepNumber) {
  static constexpr const char* kCameras[kStepCount] = {"camera_00", "camera_01", "camera_02", "camera_03"};
  step = stepNumber;
  // The range test guards the array; a number outside it still becomes the step but keeps the
  // camera.
  if (stepNumber >= 0 && stepNumber < kStepCount) UseCamera(kCameras[stepNumber]);
  switch (stepNumber) {
    case 0:
      level_common::PlayClip(hero.Get(), "taddo_walkstop_short", false);
      break;
    case 1:
      level_common::PlayClip(hero.Get(), "taddo_idle01", true);
      if (TorvaSceneNode* head = headNode.Get()) {
        // The clip starts before the head is shown, so it does not appear in its old pose.
        level_common::PlayClip(head, "vexmoHead_sarcophIntro", false);
        level_common::SetHidden(head, false);
      }
      break;
    case 2:
      level_common::PlayClip(hero.Get(), "taddo_idle02", false);
      break;
    case kFadeStep:
      // No clip is started in this shot, so the timer carries it on.
      PostTimedMessage(kFadeTimer, kFadeDelay, false);
      break;
    default:
      break;
  }
}

void VexmoAppearsSarHusCutscene::End() {
  CutsceneDriver::End();
  GiveViewBack(cancelled, "camera_04");
  HeroHandBack how;
  how.whammyReady = savedWhammyReady;
  how.control = true;
  HandBackHero(dynamic_cast<Taddo*>(hero.Get()), how);
  // Skipped before its fade, the head is still there: it goes in any case.
  if (TorvaSceneNode* head = headNode.Get()) head->Destroy();
  headNode.Clear();
  headFading = false;
  PlayPendingMusicAndWakeCritters(this);
  Kill();
}
