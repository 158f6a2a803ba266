/*
 * Drives a four-state door by clips and messages. Requests come in through Activate or
 * HandleMessage and end in SetState, which starts a clip for the moving states and places a
 * stopped one for the resting states. OnAnimationFinished then turns opening into open and closing
 * into closed. Loading goes through SetState too, so it also places clips and notifies the linked
 * critters.
 */
#include "objects/BasicDoorMain.h"

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "render/models/GatorNode.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

BasicDoorMain::BasicDoorMain(TorvaSceneNode* node) : CritterMain(node) {
  // Assigned directly instead of through SetState, so construction places no clip and notifies
  // nobody.
  state = kStateClosed;
  RegisterBoolVariable("locked", &locked, false);
}

BasicDoorMain::~BasicDoorMain() = default;

int32_t BasicDoorMain::DefaultState() { return kStateClosed; }

void BasicDoorMain::Activate() {
  if (state == kStateClosed) {
    SetState(kStateOpening);
  } else if (state == kStateOpen) {
    NotifyLinked(kMessageClose);
  }
}

void BasicDoorMain::OnAnimationFinished() {
  // An end reported while the door is already at rest changes nothing.
  if (state == kStateOpening) {
    if (!openCamera.empty()) RestorePlayerCamera(0.0f);
    SetState(kStateOpen);
  } else if (state == kStateClosing) {
    if (!closeCamera.empty()) RestorePlayerCamera(0.0f);
    SetState(kStateClosed);
  }
}

void BasicDoorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The base handler sees each message first, even those a locked door then drops.
  CritterMain::HandleMessage(sender, number, argument);
  if (locked && number != kMessageUse && number != kMessageQueryState) return;
  switch (number) {
    case kMessageUse:
      // Level doors answer their own 22 with locked feedback; the base ignores it.
      if (locked) HandleMessage(this, kMessageSetOpen, 0);
      break;
    case kMessageLink:
      if (sender != nullptr && sender->GetNode() != nullptr) linked.push_back(sender->GetNode()->GetName());
      break;
    case kMessageClose:
    case kMessageCloseToo:
      if (state == kStateOpening || state == kStateOpen) {
        SetState(kStateClosing);
      } else {
        // Already closed or closing: nothing moves, but the linked critters still get their
        // message.
        NotifyLinked(kMessageClose);
      }
      break;
    case kMessageOpen:
      // A closing door passes this test as well and starts to open again.
      if (state != kStateOpen && state != kStateOpening) SetState(kStateOpening);
      break;
    case kMessageSetOpen:
      SetState(kStateOpen);
      break;
    case kMessageSetClosed:
      SetState(kStateClosed);
      break;
    case kMessageQueryState:
      if (argument.PointsTo<int32_t>()) argument.WriteInt(locked ? kQueryLocked : state);
      break;
    case kMessageOpenAndLock:
      // Has to come before the lock is set, since the check at the top would drop kMessageSetOpen
      // on a locked door.
      HandleMessage(this, kMessageSetOpen, 0);
      NotifyLinked(kMessageSetOpen);
      locked = true;
      break;
    default:
      break;
  }
}

void BasicDoorMain::NotifyLinked(int32_t number) {
  // A handler may link or unlink while we walk: go over a copy.
  const std::vector<std::string> names = linked;
  for (const std::string& name : names) {
    const Critter* critter = GetCritterManagerInterface().FindCritter(name);
    if (TorvaScript* script = critter != nullptr ? critter->GetScript() : nullptr) {
      script->HandleMessage(this, number, 0);
    }
  }
}

void BasicDoorMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  int32_t loaded = DefaultState();
  if (!keepStateOnLoad) loaded = section.GetInt("state", loaded);
  SetState(loaded);
}

std::string BasicDoorMain::SaveVariables() {
  // A door caught in motion is saved as 2 or 3; loading that value runs the opening or closing
  // case of SetState again.
  return CritterMain::SaveVariables() + FormatString("\t\tstate = %i;\n", state);
}

// The clip must not be null, as its duration is read through the handle; SetState tests each clip
// before passing it.
void BasicDoorMain::PlaceClip(const AssetHandle<AnimationClip>& clip, bool atEnd) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  model->SetAnimation(clip, false, false);
  if (const AnimationInstanceRef instance = model->GetAnimation()) {
    instance->SetTime(atEnd ? clip->GetDuration() : 0.0f);
    // With a rate of zero the clip stays at the time just set.
    instance->SetRate(0.0f);
  }
}

void BasicDoorMain::ShowCamera(const std::string& camera) {
  // Taking the view also takes the hero's control until the camera is restored.
  if (!camera.empty()) SwitchToCamera(camera, 0.0f, false, 0.0f);
}

void BasicDoorMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kStateClosed:
      // The closed pose is the start of the open clip or, without one, the end of the close clip.
      // The open state below uses the opposite ends.
      if (openClip) {
        PlaceClip(openClip, false);
      } else if (closeClip) {
        PlaceClip(closeClip, true);
      }
      NotifyLinked(kMessageClose);
      break;
    case kStateOpen:
      if (openClip) {
        PlaceClip(openClip, true);
      } else if (closeClip) {
        PlaceClip(closeClip, false);
      }
      NotifyLinked(kMessageClose);
      break;
    case kStateOpening: {
      if (!openClip) {
        // With no clip there would be no end to report, so the door comes to rest at once, and the
        // nested call notifies the linked critters.
        SetState(kStateOpen);
        break;
      }
      ShowCamera(openCamera);
      if (model == nullptr) break;
      const AnimationInstanceRef current = model->GetAnimation();
      // If the open clip is still on the node, perhaps halfway through a backward close, its
      // instance is kept so the door carries on from its present pose.
      if (current && current->GetClip() == openClip) {
        current->SetSpeed(1.0f);
        // Closed and opened again before a frame ran: the clip still stands at its end and
        // will never pass it, so its end is told here or the door would stay opening.
        if (!current->IsEnded() && !(current->GetTime() < openClip->GetDuration())) {
          PostMessage(AnimationInstance::kMessageFinished);
        }
      } else {
        model->SetAnimation(openClip, false, false);
      }
      break;
    }
    case kStateClosing: {
      if (!openClip && !closeClip) {
        SetState(kStateClosed);
        break;
      }
      ShowCamera(closeCamera);
      if (model == nullptr) break;
      // A close clip takes precedence over running the open clip backwards.
      if (closeClip) {
        model->SetAnimation(closeClip, false, false);
        break;
      }
      // Backwards from wherever the open clip is, so a half-open door closes from there.
      const AnimationInstanceRef current = model->GetAnimation();
      if (!current || current->GetClip() != openClip) model->SetAnimation(openClip, false, true);
      if (const AnimationInstanceRef instance = model->GetAnimation()) instance->SetSpeed(-1.0f);
      break;
    }
    default:
      break;
  }
}
