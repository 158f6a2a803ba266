/*
 * Runs the main tunnel's set pieces: rock blocks, the reverse elevator, the wheel platform, the
 * box gate, their wall switches and the spoken hints. The machines follow one pattern, in which
 * Activate sets a registered flag once and starts a transition, and the zone-loaded message later
 * picks the resting state from that flag. The rock blocks share one counter of those standing,
 * which the level region resets and its progress hints read. A switch shows its target through a
 * camera and speaks a line before the base switch code carries on.
 */
#include "levels/sewers/maintunnel/MainTunnel.h"

#include <algorithm>

#include "core/CutsceneMusic.h"
#include "core/HeroInterface.h"
#include "levels/common/LevelLookups.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MainTunnelRegionMain);
TORVA_REGISTER_SCRIPT(DoorRockBlockMain);
TORVA_REGISTER_SCRIPT(ReverseElevatorMain);
TORVA_REGISTER_SCRIPT(WheelPlatformAMain);
TORVA_REGISTER_SCRIPT(SwitchBoxGateMain);
TORVA_REGISTER_SCRIPT(BoxGateHintRegionMain);
TORVA_REGISTER_SCRIPT(DoorRockBlockHintRegionMain);
TORVA_REGISTER_SCRIPT(Switch_ArmorDilloChuteMain);
TORVA_REGISTER_SCRIPT(Switch_ReverseElevatorMain);
TORVA_REGISTER_SCRIPT(Switch_SwitchBoxGateMain);
TORVA_REGISTER_SCRIPT(Switch_WheelPlatformAMain);

namespace maintunnel {
namespace detail {
// One counter for all rock blocks, kept in a function-local static so that it outlives the block
// scripts and starts at 0 on first use.
int32_t& StandingCount() {
  static int32_t count = 0;
  return count;
}

bool IsHero(const TorvaSceneNode* node) {
  return node != nullptr && node == GetCritterManagerInterface().GetHero();
}

void Speak(const char* line) { CoreServices::GetHero().QueueVoiceLine(line, ""); }

constexpr int32_t kZoneLoaded = 6;
constexpr int32_t kHeroRespawned = 2;
constexpr uint32_t kLoopSoundFlags = SoundFlags::kLoop | SoundFlags::kPositional;
constexpr float kSoundMinDistance = 5.0f;
}  // namespace detail
using detail::IsHero;
using detail::Speak;
using detail::kZoneLoaded;
using detail::kHeroRespawned;
using detail::kLoopSoundFlags;
using detail::kSoundMinDistance;
using detail::StandingCount;

int32_t RockBlocksStanding() { return StandingCount(); }
void ResetRockBlocks() { StandingCount() = 0; }

}  // namespace maintunnel


MainTunnelRegionMain::MainTunnelRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

void MainTunnelRegionMain::OnEnter(TorvaSceneNode* node) {
  // Entering again must not repeat this: it would delete armadillos that are out, zero the block
  // count and restart the music.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  if (CritterManager* critters = GetCritterManager()) critters->DeleteCrittersByPrefixInZone("chuteKillerDillo", 0);
  // Each standing block adds itself on zone loaded without checking whether it was counted before.
  // Three blocks loaded twice with no reset between would count as 6.
  maintunnel::ResetRockBlocks();
  PlayCutsceneMusic("vexmoAppearsMainTunnel", false);
}

void MainTunnelRegionMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == maintunnel::kZoneLoaded) {
    if (CritterManager* critters = GetCritterManager()) {
      critters->SendMessageByPrefix("switch_", this, SwitchMain::kMessageSingleUse, MessageArgument());
    }
  }
  LevelScript::HandleMessage(sender, number, argument);
}

// Hints 0 and 1 are spoken only while rock blocks stand and return true either way. Hint 2 asks
// each switch for its state and returns false only when it speaks, which takes at least one switch
// answering 0. Answers of 1 and 0 speak the line; 1 and 1 stay silent and return true.
bool MainTunnelRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  if (index < 0) return true;
  if (index <= 1) {
    if (maintunnel::RockBlocksStanding() != 0) maintunnel::Speak(hint.text.c_str());
    return true;
  }
  if (index == 2) {
    std::vector<Critter*> switches;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(switches, "switch_", 0);
    bool anyUp = false;
    for (Critter* critter : switches) {
      TorvaScript* script = critter != nullptr ? critter->GetScript() : nullptr;
      if (script == nullptr) continue;
      // The switch writes its answer through the pointer. Starting from -1 keeps a script that
      // does not answer from passing for state 0.
      int32_t state = -1;
      TorvaScript::Deliver(*script, this, SwitchMain::kMessageQueryState, &state);
      if (state == 0) anyUp = true;
    }
    if (!anyUp) return true;
    maintunnel::Speak(hint.text.c_str());
    return false;
  }
  return true;
}

DoorRockBlockMain::DoorRockBlockMain(TorvaSceneNode* node) : CritterMain(node) {
  RegisterBoolVariable("cleared", &cleared, false);
  // Only sets the look; the block is not counted until the zone-loaded message, when the cleared
  // flag decides whether it stands at all.
  SetState(kStanding);
}

void DoorRockBlockMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case maintunnel::kZoneLoaded:
      CritterMain::HandleMessage(sender, number, argument);
      if (cleared) {
        SetState(kCleared);
      } else {
        SetState(kStanding);
        ++maintunnel::StandingCount();
      }
      return;
    case kMessageBlownByDillo:
      // Several explosions can reach the same block. Without this check a second one would lower
      // the shared count again for a block that is already gone.
      if (cleared) return;
      --maintunnel::StandingCount();
      cleared = true;
      SetState(kCleared);
      return;
    case kMessageBlownByCanister:
      cleared = true;
      SetState(kCleared);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void DoorRockBlockMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  state = newState;
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  // Visibility and collision change together, so a cleared block neither shows nor stands in the
  // way, and going back to standing restores both.
  node->SetFlags(TorvaSceneNode::kFlagHidden, newState == kCleared, false);
  if (Critter* critter = GetCritter()) critter->SetCollisionEnabled(newState != kCleared);
}

ReverseElevatorMain::ReverseElevatorMain(TorvaSceneNode* node)
    : CritterMain(node),
      idleClip(level_common::Clip("reverseElevator_idle")),
      activateClip(level_common::Clip("reverseElevator_activate")) {
  RegisterBoolVariable("on", &on, false);
  SetState(kStill);
}

ReverseElevatorMain::~ReverseElevatorMain() = default;

void ReverseElevatorMain::Activate() {
  // Keeps a second activation from replaying the start and adding another looping sound.
  if (on) return;
  on = true;
  SetState(kStarting);
  if (SoundNode* sound = CreateSoundNode("rmt_grind", maintunnel::kLoopSoundFlags, GetNode(), true)) {
    sound->SetMinDistance(maintunnel::kSoundMinDistance);
    sound->Play();
    grind = sound;
  }
}

void ReverseElevatorMain::OnAnimationFinished() {
  if (state == kStarting) SetState(kRunning);
}

void ReverseElevatorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == maintunnel::kZoneLoaded) {
    // An elevator that is already on goes straight to its running loop, without the starting clip.
    SetState(on ? kRunning : kStill);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void ReverseElevatorMain::SetState(int32_t newState) {
  // Leaving the starting state depends on the end of the activation clip. Without that clip the
  // end would never come, so it runs at once.
  if (newState == kStarting && !activateClip) newState = kRunning;
  CritterMain::SetState(newState);
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  switch (newState) {
    case kStill:
      // Stillness is the activation clip held at speed 0, the same clip that the start plays.
      model->SetAnimation(activateClip, false, false);
      model->SetAnimationSpeed(0.0f);
      break;
    case kStarting:
      model->SetAnimation(activateClip, false, false);
      break;
    default:
      model->SetAnimation(idleClip, true, false);
      break;
  }
}

WheelPlatformAMain::WheelPlatformAMain(TorvaSceneNode* node)
    : CritterMain(node), idleClip(level_common::Clip("wheelPlatformA_idle")) {
  // The idle clip is set going here and then held by the still state below. Later states change
  // only its speed, so the wheel has a single clip throughout.
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(idleClip, true, false);
  RegisterBoolVariable("on", &on, false);
  SetState(kStill);
}

WheelPlatformAMain::~WheelPlatformAMain() = default;

void WheelPlatformAMain::Activate() {
  if (on) return;
  on = true;
  SetState(kSpeedingUp);
  if (SoundNode* sound = CreateSoundNode("rmt_waterwheel", maintunnel::kLoopSoundFlags, GetNode(), true)) {
    // Matches the pitch formula in Update at speed 0, so the sound starts at the bottom of the
    // ramp without a jump.
    sound->SetPitch(kPitchBelowFull);
    sound->SetMinDistance(maintunnel::kSoundMinDistance);
    sound->Play();
    wheelSound = sound;
  }
}

// Brings the wheel from rest to full speed and then turns its own updates off on the next call.
void WheelPlatformAMain::Update() {
  if (state != kSpeedingUp) {
    DisableUpdate();
    return;
  }
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  // The model's animation speed itself holds the progress, so nothing else may change it during
  // the ramp. At 60 frames a second over 3 seconds each frame adds about 0.0056, reaching 1 after
  // some 180 frames.
  float speed = model->GetAnimationSpeed() + GatorNode::GetClock().GetStep() / kRampSeconds;
  // Frame steps summed in floats fall a hair short of 3 s: that still is the full ramp.
  if (speed >= 1.0f - kFullSpeedSlack) {
    speed = 1.0f;
    state = kRunning;
  }
  if (SoundNode* sound = wheelSound.Get()) sound->SetPitch(speed + kPitchBelowFull);
  model->SetAnimationSpeed(speed);
}

void WheelPlatformAMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == maintunnel::kZoneLoaded) {
    SetState(on ? kRunning : kStill);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void WheelPlatformAMain::SetState(int32_t newState) {
  // With no clip there is no turning to ramp up, so the platform counts as running immediately.
  if (newState == kSpeedingUp && !idleClip) newState = kRunning;
  CritterMain::SetState(newState);
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kStill:
      if (model != nullptr) model->SetAnimationSpeed(0.0f);
      break;
    case kSpeedingUp:
      // The ramp adds to the current animation speed and so has to begin from 0.
      if (model != nullptr) model->SetAnimationSpeed(0.0f);
      EnableUpdate();
      break;
    default:
      if (model != nullptr) model->SetAnimationSpeed(1.0f);
      break;
  }
}

SwitchBoxGateMain::SwitchBoxGateMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("switchBoxGate_open");
}

void SwitchBoxGateMain::Activate() {
  // Set before the base activation, so that code already finds the gate locked.
  locked = true;
  BasicDoorMain::Activate();
}

void SwitchBoxGateMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The base handles the message first and the gate is closed afterwards, so closed is what
  // remains after a respawn or a zone load, whatever the base did with it.
  BasicDoorMain::HandleMessage(sender, number, argument);
  if (number == maintunnel::kHeroRespawned || number == maintunnel::kZoneLoaded) {
    BasicDoorMain::HandleMessage(this, kMessageSetClosed, MessageArgument());
  }
}

void BoxGateHintRegionMain::OnEnter(TorvaSceneNode* node) {
  if (!maintunnel::IsHero(node)) return;
  TorvaScript* gate = level_common::TopScriptOf("SwitchBoxGate");
  if (gate == nullptr) return;
  // Stays -1 if the gate does not answer, and the line is then spoken, as it is for every answer
  // but locked or opening.
  int32_t answer = -1;
  TorvaScript::Deliver(*gate, this, BasicDoorMain::kMessageQueryState, &answer);
  if (answer != BasicDoorMain::kQueryLocked && answer != BasicDoorMain::kStateOpening) {
    maintunnel::Speak("zumbo_r_mt_03");
  }
  // The region is spent by the hero's first visit even if nothing was said. Without a gate the
  // method has returned earlier and the region stays on.
  if (auto* region = dynamic_cast<RegionTrigger*>(GetNode())) region->SetEnabled(false);
}

DoorRockBlockHintRegionMain::DoorRockBlockHintRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterStringVariable("Target", &target, "");
}

void DoorRockBlockHintRegionMain::OnEnter(TorvaSceneNode* node) {
  if (!maintunnel::IsHero(node)) return;
  const Critter* block = level_common::FindCritter(target);
  // A cleared block is hidden, so the flag tells whether it still stands. The region is switched
  // off below in either case, also when the target is not found.
  if (block != nullptr && (block->GetFlags() & TorvaSceneNode::kFlagHidden) == 0) maintunnel::Speak("taddo_r_mt_02");
  if (auto* region = dynamic_cast<RegionTrigger*>(GetNode())) region->SetEnabled(false);
}

MainTunnelSwitchMain::MainTunnelSwitchMain(TorvaSceneNode* node, const char* cameraName, const char* lineName,
                                           bool matchAll)
    : BasicWallSwitchMain(node), camera(cameraName), line(lineName) {
  SetDownAnimation("switchtorva_down");
  singleUse = true;
  matchAllTargets = matchAll;
}

// Once the switch has gone down, cuts to the target's camera, sets the timer that brings the
// player's camera back and speaks the line. The base handler comes last because it may change the
// state tested here.
void MainTunnelSwitchMain::OnAnimationFinished() {
  if (state == kStateGoingDown) {
    SwitchToCamera(camera, 0.0f, false, 0.0f);
    PostTimedMessage(kTimerCameraBack, kCameraSeconds, false);
    maintunnel::Speak(line);
    // A hook for derived switches, reached before the base code continues.
    BeforeTarget();
  }
  BasicWallSwitchMain::OnAnimationFinished();
}

void MainTunnelSwitchMain::OnTimer(int32_t id) {
  if (id == kTimerCameraBack) RestorePlayerCamera(0.0f);
  // Passed on for every timer, including the camera's own, so the base switch keeps its timers
  // working.
  SwitchMain::OnTimer(id);
}

// The four switches differ only in camera, voice line and whether all matching targets are meant:
// true for the chutes and wheel platforms, false for the elevator and the gate.
Switch_ArmorDilloChuteMain::Switch_ArmorDilloChuteMain(TorvaSceneNode* node)
    : MainTunnelSwitchMain(node, "camera_armordilloChuteA", "zumbo_r_mt_06", true) {}

Switch_ReverseElevatorMain::Switch_ReverseElevatorMain(TorvaSceneNode* node)
    : MainTunnelSwitchMain(node, "camera_reverseElevator", "zumbo_r_mt_02", false) {}

Switch_SwitchBoxGateMain::Switch_SwitchBoxGateMain(TorvaSceneNode* node)
    : MainTunnelSwitchMain(node, "camera_switchBoxGate", "zumbo_r_mt_05", false) {}

Switch_WheelPlatformAMain::Switch_WheelPlatformAMain(TorvaSceneNode* node)
    : MainTunnelSwitchMain(node, "camera_wheelPlatformA", "zumbo_r_mt_04", true) {}
