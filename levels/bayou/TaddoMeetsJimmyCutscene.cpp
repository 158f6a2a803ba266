/*
 * Plays a nine-step conversation in which the hero and Jimmy take turns, one camera and at most
 * one clip to a step. The constructor runs Begin, which takes the actors, shows step 0 and starts
 * the music; finished animations then go through AdvanceStep. End shows the pad and passes the
 * rest to EndAtJimmy.
 */
#include "levels/bayou/TaddoMeetsJimmyCutscene.h"

#include "core/CutsceneMusic.h"
#include "core/ZoneNameMap.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"

TORVA_REGISTER_SCRIPT(TaddoMeetsJimmyCutscene);

namespace {

// The rows are in playing order and their number must match kStepCount, which is also the limit
// given to AdvanceStep. Step 7, camera_08, is a silent shot.
constexpr JimmyCutscene::Step kMeetSteps[TaddoMeetsJimmyCutscene::kStepCount] = {
    {"camera_01", JimmyCutscene::kActorHero, "taddo_CJ_01_ExcuseMe"},
    {"camera_02", JimmyCutscene::kActorJimmy, "crawdadJimmy_meetTaddo001"},
    {"camera_03", JimmyCutscene::kActorHero, "taddo_CJ_02_UmHiThere"},
    {"camera_04", JimmyCutscene::kActorJimmy, "crawdadJimmy_meetTaddo002"},
    {"camera_05", JimmyCutscene::kActorHero, "taddo_CJ_03_WhatASurprise"},
    {"camera_06", JimmyCutscene::kActorJimmy, "crawdadJimmy_meetTaddo003"},
    {"camera_07", JimmyCutscene::kActorHero, "taddo_CJ_04_OnionSausageCrawdad"},
    {"camera_08", -1, nullptr},
    {"camera_09", JimmyCutscene::kActorJimmy, "crawdadJimmy_meetTaddo004"},
};

}  // namespace

TaddoMeetsJimmyCutscene::TaddoMeetsJimmyCutscene(TorvaSceneNode* node) : JimmyCutscene(node) { Begin(); }

void TaddoMeetsJimmyCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void TaddoMeetsJimmyCutscene::Begin() {
  JimmyCutscene::Begin();
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void TaddoMeetsJimmyCutscene::PlayStep(int32_t stepNumber) {
  // A number outside 0 to 8 is ignored, which keeps the table access in bounds.
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  PlayTableStep(kMeetSteps[stepNumber], stepNumber);
}

void TaddoMeetsJimmyCutscene::End() {
  // The pad shows before Jimmy hears the meeting is over.
  if (TorvaSceneNode* pad = FindNodeInNameMap("activator_crawdadJimmy")) {
    pad->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  }
  // Nothing may follow this call, as it ends in Kill. The 20 tells Jimmy which cutscene is over;
  // the challenge sends 21 and the evil plan 22.
  EndAtJimmy("camera_10", 20, "jimmyChallenge");
}
