/*
 * Plays a two-step scene with the hero and Vexmo's head, moved on by the end of a step's
 * animation. Begin sets up both actors and starts step 0, in which the hero walks in; step 1 swaps
 * his cutscene script for TaddoListeningToVexmoMT and starts the head's clip. End takes that
 * script off again, hands the hero back and destroys the head.
 */
#include "levels/sewers/maintunnel/VexmoAppearsMainTunnelCutscene.h"

#include "core/CutsceneMusic.h"
#include "levels/common/HandBackHero.h"
#include "levels/common/LevelLookups.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(VexmoAppearsMainTunnelCutscene);
TORVA_REGISTER_SCRIPT(TaddoListeningToVexmoMT);

namespace {
constexpr const char* kStepCameras[VexmoAppearsMainTunnelCutscene::kStepCount] = {"camera_MTKA_01", "camera_MTKA_02"};
constexpr const char* kStandingLocator = "locator_taddostanding";
}  // namespace

VexmoAppearsMainTunnelCutscene::VexmoAppearsMainTunnelCutscene(TorvaSceneNode* node) : VexmoHeadCutscene(node) {
  Begin();
}

void VexmoAppearsMainTunnelCutscene::Begin() {
  CutsceneDriver::Begin();
  if (Taddo* hero = level_common::Hero()) {
    hero->AttachScript(CutsceneAnimationScript::Create(this, hero, kActorHero));
    hero->SetDrawModeEnabled(false);
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    level_common::PlaceAt(hero, level_common::FindLocator("locator_taddoenters"));
    // Read before the call below turns it off; End puts this value back through HeroHandBack.
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
    heroNode = hero;
  }
  if (GatorNode* head = CreateHead(kActorHead, "vexmoHead_base")) {
    level_common::PlaceAt(head, level_common::FindLocator("locator_vexmoHead"));
  }
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void VexmoAppearsMainTunnelCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void VexmoAppearsMainTunnelCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  // The step is already recorded, so an index other than 0 or 1 still changes it but leaves the
  // camera and both actors as they were.
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kStepCameras[stepNumber]);
  TorvaSceneNode* hero = heroNode.Get();
  if (stepNumber == 0) {
    level_common::PlayClip(hero, "taddo_walkexit", false);
    return;
  }
  if (hero != nullptr) {
    level_common::PlaceAt(hero, level_common::FindLocator(kStandingLocator));
    // Only this cutscene's actor script comes off: his own state stays below.
    CutsceneAnimationScript::RemoveFrom(hero);
    hero->AttachScriptByName("TaddoListeningToVexmoMT");
  }
  if (TorvaSceneNode* head = headNode.Get()) {
    level_common::PlayClip(head, "vexmoHead_MTIntro", false);
    head->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  }
}

void VexmoAppearsMainTunnelCutscene::End() {
  CutsceneDriver::End();
  GiveViewBack(cancelled, "camera_MTKA_03");
  if (auto* hero = dynamic_cast<Taddo*>(heroNode.Get())) {
    // A cancel during step 0 comes before the listening script is attached, so the top script is
    // checked first; popping blindly would take off another one.
    if (dynamic_cast<TaddoListeningToVexmoMT*>(hero->GetScript()) != nullptr) hero->PopScript();
    HeroHandBack how;
    how.whammyReady = savedWhammyReady;
    how.control = true;
    // After a cancel in step 0 he has not reached the standing spot, so he is sent to where step 1
    // would have put him.
    if (cancelled) how.locator = kStandingLocator;
    HandBackHero(hero, how);
  }
  if (TorvaSceneNode* head = headNode.Get()) head->Destroy();
  headNode.Clear();
  headFading = false;
  PlayPendingMusicAndWakeCritters(this);
  Kill();
}

TaddoListeningToVexmoMT::TaddoListeningToVexmoMT(TorvaSceneNode* node) : TorvaScript(node) {
  level_common::PlayClip(node, "taddo_idle01", true);
  PostTimedMessage(kVariationTimer, kVariationDelay, false);
}

void TaddoListeningToVexmoMT::OnTimer(int32_t id) {
  if (id != kVariationTimer || playingVariation) return;
  // The timer is posted after the second variation too; that last message finds a count of 2 and
  // leaves taddo_idle01 looping.
  if (variationsPlayed >= 2) return;
  level_common::PlayClip(GetNode(), variationsPlayed == 0 ? "taddo_idle08" : "taddo_idle02", false);
  ++variationsPlayed;
  playingVariation = true;
}

void TaddoListeningToVexmoMT::OnAnimationFinished() {
  if (!playingVariation) return;
  playingVariation = false;
  level_common::PlayClip(GetNode(), "taddo_idle01", true);
  PostTimedMessage(kVariationTimer, kVariationDelay, false);
}
