/*
 * Runs a box that stays hidden until the area's pages are all collected, then fades in and can be
 * used to release a bug. Messages drive it: the level load picks the first state, an appear
 * message starts the cut-away and the fade, and the bug's escape or capture makes the box usable
 * again or removes it. SetState applies the look of each state and keeps Update running only
 * during the fade.
 */
#include "shared/MysteryBoxMain.h"

#include <vector>

#include "core/ProgressRecords.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/PickupSupport.h"

TORVA_REGISTER_SCRIPT(MysteryBoxMain);

namespace {

// Half of the 255 that Update multiplies opacity by, rounded down from 127.5.
constexpr int32_t kBoxHalfOpacity = 127;

Critter* FindNamed(const std::string& name) {
  CritterManager* critters = GetCritterManager();
  return critters != nullptr && !name.empty() ? critters->FindCritter(name) : nullptr;
}

}  // namespace

MysteryBoxMain::MysteryBoxMain(TorvaSceneNode* node) : CritterMain(node) {}

void MysteryBoxMain::SendToBoxes(TorvaScript* sender, int32_t number) {
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return;
  std::vector<Critter*> named;
  critters->CollectCrittersByPrefix(named, "MysteryBox", 0);
  for (Critter* critter : named) {
    // A box told earlier may have ended another critter's script.
    if (!critter->IsAlive()) continue;
    auto* box = dynamic_cast<MysteryBoxMain*>(critter->GetScript());
    if (box != nullptr && box->IsAlive()) Deliver(*box, sender, number, MessageArgument());
  }
}

MysteryBoxMain::~MysteryBoxMain() = default;

bool MysteryBoxMain::IsActivatable() { return state == kUsable; }

void MysteryBoxMain::Activate() {
  PlayPickupSound("intmotepup", SoundFlags::kNotify, GetNode());
  // The state changes before the bug is started, so that an escape message sent during its
  // Activate is not overwritten by kOpened.
  SetState(kOpened);
  // Without its bug the box stays open: there is nothing to release.
  Critter* bug = FindNamed("GoldenJuneBug");
  if (TorvaScript* script = bug != nullptr ? bug->GetScript() : nullptr) script->Activate();
}

void MysteryBoxMain::Update() {
  TorvaSceneNode* node = GetNode();
  if (state != kFadingIn || node == nullptr) return;
  // The fade ends at 0.5, so it is complete once the frame steps add up to 1. Reaching kUsable
  // also switches Update off again.
  opacity += 0.5f * PickupFrameStep();
  if (opacity >= kShownOpacity) {
    opacity = kShownOpacity;
    SetState(kUsable);
  }
  node->SetParam(0, opacity * 255.0f, true);
}

void MysteryBoxMain::OnTimer(int32_t id) {
  if (id != kTimerEndCutaway) return;
  // Takes the "noscript" that Appear attached off the hero again. The camera is restored even when
  // no hero is found.
  if (Taddo* hero = FindHeroTaddo()) hero->PopScript();
  RestorePlayerCamera(0.0f);
}

void MysteryBoxMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageLevelLoaded: {
      const AreaProgress* progress = CurrentAreaProgress();
      // Without progress data the box stays hidden, as it does while pages remain.
      SetState(progress != nullptr && progress->PagesRemaining <= 0 ? kUsable : kHidden);
      break;
    }
    case kMessageLink:
      // The name is kept rather than a pointer, so a linked critter that has gone is simply not
      // found later.
      if (sender != nullptr && sender->GetNode() != nullptr) linkedName = sender->GetNode()->GetName();
      break;
    case kMessageAppear:
      Appear();
      break;
    case kMessageBugEscaped:
      if (state != kHidden) SetState(kUsable);
      break;
    case kMessageBugCaught: {
      // The linked critter is told to appear before Kill, while the box and its linkedName can
      // still be used.
      Critter* linked = FindNamed(linkedName);
      if (TorvaScript* script = linked != nullptr ? linked->GetScript() : nullptr) {
        script->HandleMessage(this, kMessageAppear, MessageArgument());
      }
      Kill();
      break;
    }
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

void MysteryBoxMain::Appear() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  SwitchToCamera("cutaway_powerskull", 0.0f, false, 0.0f);
  Taddo* hero = FindHeroTaddo();
  if (hero != nullptr) hero->AttachScriptByName("noscript");
  PostTimedMessage(kTimerEndCutaway, kCutawaySeconds, false);
  PlayPickupSound("intboxapp", 0, nullptr);
  SpawnPickupEffect("MysteryBoxEnterExit", node->GetWorldPosition(), 0);
  SetState(kFadingIn);
  // The flag on the hero lets this voice line play once, however many boxes appear.
  if (hero != nullptr && !hero->playedPageHintLast) {
    hero->QueueVoiceLine("zumbo_q_ms_03", "");
    hero->playedPageHintLast = true;
  }
}

void MysteryBoxMain::SetState(int32_t newState) {
  state = newState;
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  Critter* linked = FindNamed(linkedName);
  if (newState != kFadingIn) DisableUpdate();
  switch (newState) {
    case kHidden:
      node->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
      if (linked != nullptr) linked->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
      break;
    case kUsable:
      node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      node->SetFlags(TorvaSceneNode::kFlagTranslucent, true, true);
      node->SetParamInt(0, kBoxHalfOpacity, true);
      // The linked critter is shown only here, so during a fade it stays hidden until the box can
      // be used.
      if (linked != nullptr) linked->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
      break;
    case kFadingIn:
      // Switching Update off first keeps a second appear message in mid-fade from enabling it
      // twice.
      DisableUpdate();
      EnableUpdate();
      opacity = 0.0f;
      node->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
      node->SetFlags(TorvaSceneNode::kFlagTranslucent, true, true);
      node->SetParamInt(0, 0, true);
      break;
    case kOpened:
      node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      break;
    default:
      break;
  }
}
