/*
 * Ties the zone's gates, elevator and gators together through messages between critters found by
 * name, and supplies the lookup and hero helpers that the boat gates and the ship's zone also use.
 * Entering the zone sets the render limits and, the first time, starts the moles. Gators report to
 * the sausage door, which keeps the count, while AskDoorState reads a door's state back within a
 * single call. Scenes that take the hero or his control away need a matching give-back: the
 * elevator does it on a timer, the sausage door when its opening clip ends.
 */
#include "levels/bayou/earthwoodwater/EarthWoodWaterZone.h"

#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/scene/SceneRenderer.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(EarthWoodandWaterRegionMain);
TORVA_REGISTER_SCRIPT(Activator_DockAMain);
TORVA_REGISTER_SCRIPT(Activator_DockBMain);
TORVA_REGISTER_SCRIPT(GateBigMain);
TORVA_REGISTER_SCRIPT(Switch_GateBigMain);
TORVA_REGISTER_SCRIPT(ElevatorEWWMain);
TORVA_REGISTER_SCRIPT(Switch_ElevatorEWWMain);
TORVA_REGISTER_SCRIPT(DoorSausageMain);
TORVA_REGISTER_SCRIPT(SausageGatorMain);

namespace {

constexpr const char* kEwwGateName = "gatebig";
constexpr const char* kEwwSausageDoorName = "doorSausage";
constexpr const char* kEwwSwitchDownClip = "switchtorva_down";
constexpr const char* kEwwElevatorIdleClip = "elevatorEWW_idle";
constexpr const char* kEwwElevatorCamera = "camera_elevatorEWW";
constexpr const char* kEwwSausageDoorCamera = "camera_sausage_door";

}  // namespace

namespace earthwoodwater {

// The cast gives null both when there is no hero and when he is not a Taddo, so callers must test
// the result.
Taddo* FindHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

TorvaScript* FindTopScript(const std::string& name) {
  const Critter* critter = GetCritterManagerInterface().FindCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

int32_t AskDoorState(const std::string& name) {
  int32_t answer = 0;
  if (TorvaScript* script = FindTopScript(name)) {
    // The door writes its answer through the pointer during the call, which is why a local
    // variable can receive it.
    script->HandleMessage(nullptr, BasicDoorMain::kMessageQueryState, &answer);
  }
  return answer;
}

void StartFanBoatZone() {
  const LevelManager* levels = LevelManager::Get();
  // Only a chapter replay sets the hero's vehicle here; the moles below are started either way.
  if (levels != nullptr && levels->IsChapterReplay()) {
    if (Taddo* hero = FindHero()) hero->SetVehicleName("fanboat");
  }
  // Zone 0 is every zone.
  if (CritterManager* critters = GetCritterManager()) critters->StartScriptsByPrefix("mondomole", 0);
}

void HoldAndHideHero() {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr) return;
  // Each hold needs exactly one ReleaseAndShowHero: the release pops whatever script is on top, so
  // one too many would take away a script other than "noscript", and one too few would leave the
  // hero hidden and still.
  hero->AttachScriptByName("noscript");
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
}

void ReleaseAndShowHero() {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr) return;
  hero->PopScript();
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
}

}  // namespace earthwoodwater

EarthWoodandWaterRegionMain::EarthWoodandWaterRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

void EarthWoodandWaterRegionMain::OnEnter(TorvaSceneNode* node) {
  // Set before the IsEntered test so that every entry puts the limits back, while the level start
  // and the moles below run only on the first.
  SceneFarCull& cull = GetSceneFarCull();
  cull.world[0] = kWorldCull;
  cull.world[1] = kWorldCull;
  cull.models[0] = kModelCull;
  cull.models[1] = kModelCull;
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  earthwoodwater::StartFanBoatZone();
}

bool EarthWoodandWaterRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  // Once the gate has moved the hints are past: each counts as shown, unspoken.
  if (earthwoodwater::AskDoorState(kEwwGateName) != BasicDoorMain::kStateClosed) return true;
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  // False keeps a hint due: index 2 comes round again, while 0 or 1 returns true and is done with.
  return index != kRepeatedHint;
}

GateBigMain::GateBigMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("GateBig_open");
  openCamera = "camera_gateBig";
}

void GateBigMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageHeroArrived && state != kStateOpen) CoreServices::GetHero().QueueVoiceLine("taddo_b_eww_01", "");
  BasicDoorMain::HandleMessage(sender, number, argument);
}

Switch_GateBigMain::Switch_GateBigMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation(kEwwSwitchDownClip);
  SetUpAnimation("");
  // The negative time means no timed return, which fits GateBigMain having an open clip and no
  // close clip.
  resetTime = -1.0f;
}

void Switch_GateBigMain::SetState(int32_t newState) {
  if (newState == kStateDown) {
    if (TorvaScript* pad = earthwoodwater::FindTopScript(usePadName)) pad->HandleMessage(this, kMessagePadFade, 0);
  }
  BasicWallSwitchMain::SetState(newState);
}

ElevatorEWWMain::ElevatorEWWMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->SetIdleClip(FindHeroClip(kEwwElevatorIdleClip));
  RegisterBoolVariable("on", &on, false);
  // The constructor always starts the elevator still; a saved "on" takes effect later, through
  // kMessageZoneStart. The idle clip has to be set first, because SetState reads it back from the
  // critter.
  SetState(kStateStill);
}

void ElevatorEWWMain::SetState(int32_t newState) {
  Critter* critter = GetCritter();
  if (critter != nullptr) {
    const AssetHandle<AnimationClip> idle = critter->GetIdleAnimation();
    // Both states use the same idle clip and differ in speed: 0 holds it still, 1 runs it.
    // Stopping also removes the elevator's sounds.
    if (newState == kStateStill) {
      critter->SetAnimation(idle, false, false);
      critter->SetAnimationSpeed(0.0f);
      RemoveChildSoundNodes(critter);
    } else if (newState == kStateRunning) {
      critter->SetAnimation(idle, true, false);
      critter->SetAnimationSpeed(1.0f);
    }
  }
  CritterMain::SetState(newState);
}

void ElevatorEWWMain::Activate() {
  // A running elevator ignores further calls, so the camera and the hero's control are not taken a
  // second time.
  if (state != kStateStill) return;
  on = true;
  SetState(kStateRunning);
  if (Taddo* hero = earthwoodwater::FindHero()) hero->controlEnabled = false;
  SwitchToCamera(kEwwElevatorCamera, 0.0f, false, 0.0f);
  // After 3 seconds OnTimer gives back both the control and the camera taken above; the elevator
  // itself keeps running.
  PostTimedMessage(kControlTimer, kCameraSeconds, false);
}

void ElevatorEWWMain::OnTimer(int32_t id) {
  if (id != kControlTimer) return;
  if (Taddo* hero = earthwoodwater::FindHero()) hero->EnableControl();
  RestorePlayerCamera(0.0f);
}

void ElevatorEWWMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  CritterMain::HandleMessage(sender, number, argument);
  // Calls SetState rather than Activate, so a reloaded elevator runs on without taking the camera
  // or the hero's control.
  if (number == kMessageZoneStart) SetState(on ? kStateRunning : kStateStill);
}

Switch_ElevatorEWWMain::Switch_ElevatorEWWMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation(kEwwSwitchDownClip);
  singleUse = true;
}

DoorSausageMain::DoorSausageMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("doorSausage_open");
}

void DoorSausageMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageGuardReports) {
    ++guards;
  } else if (number == kMessageGuardDied) {
    --guards;
    // With three gators reported the count falls 3, 2, 1, 0, and the third death opens the door.
    // The state test keeps a door that is already moving or open from starting the scene again.
    if (guards <= 0 && state == kStateClosed) {
      SwitchToCamera(kEwwSausageDoorCamera, 0.0f, false, 0.0f);
      earthwoodwater::HoldAndHideHero();
      // This nested call matches neither guard message, so it goes straight to the base class. It
      // must follow the hold, because the door may already be open when it returns and the release
      // below then has a hold to undo.
      HandleMessage(this, kMessageOpen, 0);
      // A door without its clip is open at once and reports no end: give the hero back now.
      if (state == kStateOpen) {
        RestorePlayerCamera(0.0f);
        earthwoodwater::ReleaseAndShowHero();
      }
    }
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
}

void DoorSausageMain::OnAnimationFinished() {
  // Tested before the base class gets the call, while state still shows that it was the opening
  // that ended. This release pairs with the hold made at the last gator's death.
  if (state == kStateOpening) {
    RestorePlayerCamera(0.0f);
    earthwoodwater::ReleaseAndShowHero();
  }
  BasicDoorMain::OnAnimationFinished();
}

void SausageGatorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageLevelLoaded || number == kMessageDeath) {
    if (TorvaScript* door = earthwoodwater::FindTopScript(kEwwSausageDoorName)) {
      // The door's count holds only if each gator reports on loading before its death is sent. The
      // door is told before the gator's own base class handles the message.
      door->HandleMessage(this, number == kMessageDeath ? DoorSausageMain::kMessageGuardDied
                                                        : DoorSausageMain::kMessageGuardReports,
                          0);
    }
  }
  BubbaGatorMain::HandleMessage(sender, number, argument);
}
