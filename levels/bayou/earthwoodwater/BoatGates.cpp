/*
 * Runs two door puzzles built the same way: a switch counts down, a looping tick sounds for its
 * last seconds, and a region script can send the door kMessageOpenAndLock. The scripts keep no
 * pointers to one another; they look a partner up by critter name at the moment of use, and a
 * missing one just ends that step. The SetState overrides handle their timers, cameras and sounds
 * first and call the base class last, so while they run, state still holds the state being left.
 */
#include "levels/bayou/earthwoodwater/BoatGates.h"

#include <algorithm>

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "levels/bayou/earthwoodwater/EarthWoodWaterZone.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(OuthouseDoorRegionMain);
TORVA_REGISTER_SCRIPT(DoorOuthouseMain);
TORVA_REGISTER_SCRIPT(Switch_DoorOuthouseMain);
TORVA_REGISTER_NODE_TYPE(BoatgateRegion);
TORVA_REGISTER_SCRIPT(BoatgateRegionMain);
TORVA_REGISTER_SCRIPT(GateSmallMain);
TORVA_REGISTER_SCRIPT(SwitchBoatMain);

namespace {

constexpr const char* kBoatGateDoorName = "doorOuthouse";
constexpr const char* kBoatGatePadName = "activator_switch_doorOuthouse";
constexpr const char* kBoatGateOuthouseCamera = "camera_outhouse";
constexpr const char* kBoatGateTickSound = "timertik";
// The tick loops, so it plays on until DestroyGateTick ends it.
constexpr uint32_t kBoatGateTickFlags = SoundFlags::kLoop | SoundFlags::kStart | SoundFlags::kPositional;

void DestroyGateTick(ChildLink<SoundNode>& tick) {
  if (SoundNode* sound = tick.Get()) sound->Destroy();
  // Clearing the link lets a later StartGateTick work, since that returns early while the link
  // still yields a sound.
  tick = nullptr;
}

void StartGateTick(ChildLink<SoundNode>& tick, TorvaSceneNode* node) {
  if (node == nullptr || tick.Get() != nullptr) return;
  tick = CreateSoundNode(kBoatGateTickSound, kBoatGateTickFlags, node, true);
}

}  // namespace

void OuthouseDoorRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  // Only a fully open door will do: one that is moving, closed or already locked gives a different
  // answer, and the hero's entry then changes nothing.
  if (earthwoodwater::AskDoorState(kBoatGateDoorName) != BasicDoorMain::kStateOpen) return;
  if (TorvaScript* door = earthwoodwater::FindTopScript(kBoatGateDoorName)) {
    door->HandleMessage(this, BasicDoorMain::kMessageOpenAndLock, 0);
  }
}

DoorOuthouseMain::DoorOuthouseMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("DoorOuthouse_open");
  closeClip = FindHeroClip("DoorOuthouse_close");
}

void DoorOuthouseMain::SetState(int32_t newState) {
  if (newState == kStateOpening) {
    SwitchToCamera(kBoatGateOuthouseCamera, kOpeningCameraSeconds, false, 0.0f);
  } else if (newState == kStateClosing) {
    // The camera, the hold and the hiding end together when kReleaseTimer fires 3 seconds later,
    // so whatever is taken from the hero here must be given back in OnTimer.
    SwitchToCamera(kBoatGateOuthouseCamera, 0.0f, false, 0.0f);
    earthwoodwater::HoldAndHideHero();
    PostTimedMessage(kReleaseTimer, kClosingHoldSeconds, false);
  }
  BasicDoorMain::SetState(newState);
}

void DoorOuthouseMain::OnTimer(int32_t id) {
  if (id != kReleaseTimer) return;
  RestorePlayerCamera(0.0f);
  earthwoodwater::ReleaseAndShowHero();
}

void DoorOuthouseMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageOpenAndLock) {
    if (TorvaScript* pad = earthwoodwater::FindTopScript(kBoatGatePadName)) {
      pad->HandleMessage(this, SwitchMain::kMessagePadFade, 0);
    }
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
}

Switch_DoorOuthouseMain::Switch_DoorOuthouseMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation("switchtorva_down");
  SetUpAnimation("");
  resetTime = GetGlobals().earthwoodwaterOuthouseTime;
}

void Switch_DoorOuthouseMain::SetState(int32_t newState) {
  if (newState == kStateGoingDown) {
    // Read again at each pull, so a changed tuning value takes effect. With 12 seconds the tick is
    // posted for 12 - 5 = 7; with 3 the difference is -2 and is raised to 0.
    resetTime = GetGlobals().earthwoodwaterOuthouseTime;
    // A time shorter than the lead ticks from the start.
    PostTimedMessage(kTickTimer, std::max(0.0f, resetTime - kTickLead), false);
  } else if (newState == kStateReturning) {
    DestroyGateTick(tickSound);
  }
  BasicWallSwitchMain::SetState(newState);
}

void Switch_DoorOuthouseMain::OnTimer(int32_t id) {
  if (id == kTickTimer) {
    StartGateTick(tickSound, GetNode());
    return;
  }
  // Timers other than the tick belong to the base class and must reach it.
  BasicWallSwitchMain::OnTimer(id);
}

void Switch_DoorOuthouseMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageSingleUse) {
    // Both calls are needed: the tick may still be waiting on its timer or may already be
    // sounding.
    CancelTimedMessage(kTickTimer);
    DestroyGateTick(tickSound);
  }
  BasicWallSwitchMain::HandleMessage(sender, number, argument);
}

BoatgateRegionMain::BoatgateRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterStringVariable("target", &target, "");
}

void BoatgateRegionMain::OnExit(TorvaSceneNode* node) {
  // The name must match exactly, so the hero or another critter leaving the region does nothing.
  // The gate gets the message without being asked for its state first.
  if (node == nullptr || node->GetName() != "fanboat") return;
  if (TorvaScript* gate = earthwoodwater::FindTopScript(target)) {
    gate->HandleMessage(this, BasicDoorMain::kMessageOpenAndLock, 0);
  }
}

std::string GateSmallMain::ClipBase(std::string_view nodeName) {
  // Index 8 exists only from nine characters up, so the length is tested before the letter is
  // taken. "boatgateC" gives 'c' - 'a' + 1 = 3 and so "gateSmall03"; the letter's case and
  // anything after it make no difference, while "boatgate1" gives an empty string.
  if (nodeName.size() < 9) return "";
  const char letter = ToLower(nodeName.substr(8, 1))[0];
  if (letter < 'a' || letter > 'z') return "";
  return FormatString("gateSmall%02d", letter - 'a' + 1);
}

GateSmallMain::GateSmallMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  const std::string base = node != nullptr ? ClipBase(node->GetName()) : std::string();
  if (base.empty()) return;
  openClip = FindHeroClip(FormatString("%s_down", base.c_str()));
  closeClip = FindHeroClip(FormatString("%s_up", base.c_str()));
}

SwitchBoatMain::SwitchBoatMain(TorvaSceneNode* node) : SwitchMain(node) {
  // Registered so that a saved game remembers which of the two camera shots has been used up.
  RegisterBoolVariable("didopencam", &didOpenCamera, false);
  RegisterBoolVariable("didclosecam", &didCloseCamera, false);
  SetDownAnimation("Switchboat_in");
  SetUpAnimation("Switchboat_out");
}

float SwitchBoatMain::GateSeconds() const {
  // A target of "boatgateA" reads EARTHWOODWATER_BOATGATEA_TIME.
  return GetGlobals().GetFloat(FormatString("EARTHWOODWATER_%s_TIME", ToUpper(target).c_str()), kDefaultGateSeconds);
}

void SwitchBoatMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  // A switch that is moving or down ignores the boat, so bumping it again cannot restart a running
  // countdown.
  if (IsPaused() || state != kStateUp || mover == nullptr) return;
  const Critter* boat = GetCritterManagerInterface().FindCritter("fanboat");
  if (boat == nullptr || static_cast<const TorvaSceneNode*>(boat) != mover) return;
  Activate();
}

void SwitchBoatMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageZoneLoaded) {
    // GateSeconds builds the variable's name from target, so target must hold the gate's name by
    // the time this message comes.
    resetTime = GateSeconds();
  } else if (number == kMessageSingleUse) {
    DestroyGateTick(tickSound);
  }
  SwitchMain::HandleMessage(sender, number, argument);
}

void SwitchBoatMain::SetState(int32_t newState) {
  const std::string camera = "camera_" + target;
  // Only the end of a real pull starts the countdown; reaching down from another state posts no
  // tick and shows no camera.
  if (newState == kStateDown && state == kStateGoingDown) {
    float seconds = GateSeconds();
    if (!didOpenCamera) {
      didOpenCamera = true;
      SwitchToCamera(camera, kCameraSeconds, false, 0.0f);
      seconds += kCameraSeconds;
    }
    resetTime = seconds;
    // With the default 5 seconds, the first opening lasts 5 + 2 = 7 and the tick starts after 2.
    // Later openings give 5 - 5 = 0, which is raised to 0.1.
    PostTimedMessage(kTickTimer, std::max(kShortestTickDelay, seconds - kTickLead), false);
  } else if (newState == kStateReturning) {
    const bool locked = earthwoodwater::AskDoorState(target) == BasicDoorMain::kQueryLocked;
    DestroyGateTick(tickSound);
    // The closing shot is skipped when the gate is locked, but its flag is used up either way.
    if (!didCloseCamera) {
      didCloseCamera = true;
      if (!locked) SwitchToCamera(camera, kCameraSeconds, false, 0.0f);
    }
    if (locked) {
      // The switch stays down for good: pulled, its down clip held at the end.
      pulled = true;
      SetState(kStateDown);
      RemoveMessagesOfKind(ScriptMessage::kAnimationFinished);
      if (PlayClip(downClip, true)) {
        if (const AnimationInstanceRef instance = static_cast<GatorNode*>(GetNode())->GetAnimation()) {
          instance->SetRate(0.0f);
        }
      }
    }
  }
  SwitchMain::SetState(newState);
}

void SwitchBoatMain::OnTimer(int32_t id) {
  if (id == kTickTimer) {
    StartGateTick(tickSound, GetNode());
    return;
  }
  SwitchMain::OnTimer(id);
}
