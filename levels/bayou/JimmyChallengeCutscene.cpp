/*
 * Plays a four-step table of cameras and clips. The constructor calls Begin, which takes the
 * actors, plays step 0 and then starts the music; after that, finished animations come in through
 * OnStepAnimationFinished and go to AdvanceStep. End leaves the hand-back and the removal of the
 * script to EndAtJimmy.
 */
#include "levels/bayou/JimmyChallengeCutscene.h"

#include "core/CutsceneMusic.h"
#include "objects/BasicDoorMain.h"
#include "objects/Critter.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(JimmyChallengeCutscene);

namespace {

constexpr JimmyCutscene::Step kChallengeSteps[JimmyChallengeCutscene::kStepCount] = {
    {"camera_01_JC", JimmyCutscene::kActorJimmy, "crawdadJimmy_fanRaceIntro"},
    {"camera_02_JC", JimmyCutscene::kActorHero, "taddo_FR_01_ok_ok"},
    {"camera_03_JC", -1, nullptr},
    {"camera_04_JC", -1, nullptr},
};
// Steps count from 0, so 3 is the last entry, camera_04_JC, which has no actor clip.
constexpr int32_t kChallengeGateStep = 3;

}  // namespace

JimmyChallengeCutscene::JimmyChallengeCutscene(TorvaSceneNode* node) : JimmyCutscene(node) { Begin(); }

void JimmyChallengeCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void JimmyChallengeCutscene::Begin() {
  JimmyCutscene::Begin();
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void JimmyChallengeCutscene::PlayStep(int32_t stepNumber) {
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  // The camera changes before the gate is told to open, so the opening starts with its shot
  // already chosen.
  PlayTableStep(kChallengeSteps[stepNumber], stepNumber);
  if (stepNumber != kChallengeGateStep) return;
  // Looked up when needed: a gate gone since the start is simply not opened.
  if (Critter* gate = FindCritterNamed("timbergate"); gate != nullptr && gate->GetScript() != nullptr) {
    TorvaScript::Deliver(*gate->GetScript(), this, BasicDoorMain::kMessageOpen, 0);
  }
}

void JimmyChallengeCutscene::End() { EndAtJimmy("camera_05_JC", 21, "jimmyEvilPlan"); }
