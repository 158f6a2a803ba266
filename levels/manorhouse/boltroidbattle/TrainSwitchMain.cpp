/*
 * Carries a pull of a train switch from the hero's use to the trains and the cameras. Activate
 * puts the hero on the pad, takes his control and starts the down clip; the end of that clip sends
 * both trains off and shows the first camera. Timers 0, 1 and 2 then run as a chain, each posted
 * for the length of the camera path before it, and the last returns control. Messages from the
 * trains meanwhile decide whether the switch comes back up and may be pulled again. The entry
 * hatch here is a door with two extra opening messages.
 */
#include "levels/manorhouse/boltroidbattle/TrainSwitchMain.h"

#include "core/HeroInterface.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/boltroidbattle/ArenaMessages.h"
#include "levels/manorhouse/boltroidbattle/ArenaRegions.h"
#include "objects/ActivatorMain.h"
#include "objects/AnimCam.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(TrainSwitchAMain);
TORVA_REGISTER_SCRIPT(TrainSwitchBMain);
TORVA_REGISTER_SCRIPT(TrainSwitchCMain);
TORVA_REGISTER_SCRIPT(EntryHatchMain);

TrainSwitchMain::TrainSwitchMain(TorvaSceneNode* node, const char* camera1, const char* camera2, const char* camera3)
    : CritterMain(node), cameras{camera1, camera2, camera3} {
  downClip = level_common::Clip("switchStartTrain_down");
  // Of the three flags this one alone is registered; used is set again from it when message 6
  // arrives.
  RegisterBoolVariable("locked", &locked, false);
}

TrainSwitchMain::~TrainSwitchMain() = default;

// A used switch needs no test of its own: it is never raised again, so its pulled state keeps
// refusing the hero.
bool TrainSwitchMain::IsActivatable() { return available && state != kStatePulled; }

void TrainSwitchMain::Activate() {
  Critter* pad = level_common::FindCritter(GetActivatorName());
  if (Taddo* hero = level_common::Hero()) {
    if (pad != nullptr) {
      // The hero faces along the pad's own +Z axis, turned into world space.
      hero->SetRotation(Quaternion::FromDirection(pad->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f))));
      hero->SetWorldPosition(pad->GetWorldPosition());
    }
    hero->AttachScriptByName("TaddoSwitch");
    hero->handsFree = false;
    // Stays off through all three cameras; timer 2 enables it again.
    hero->controlEnabled = false;
    // Once an arena start, however often the switches are pulled.
    BoltroidBattleRegionMain* zone = BoltroidBattleRegionMain::Find();
    if (zone != nullptr && !zone->switchHintPlayed) {
      CoreServices::GetHero().QueueVoiceLine("zumbo_bm_db_01", "");
      zone->switchHintPlayed = true;
    }
  }
  SetState(kStatePulled);
}

void TrainSwitchMain::SetState(int32_t newState) {
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  if (newState == kStateUp) {
    model->ClearAnimation();
  } else if (newState == kStatePulled) {
    model->SetAnimation(downClip, false, false);
  }
}

// Each link may be missing: a camera that is no AnimCam, a path that is no AnimationInstance, or
// an instance without a clip all give 0.
float TrainSwitchMain::CameraPathSeconds(const GameCam* camera) {
  const auto* animated = dynamic_cast<const AnimCam*>(camera);
  const auto* path = animated != nullptr ? dynamic_cast<const AnimationInstance*>(animated->path.Get()) : nullptr;
  return path != nullptr && path->GetClip() ? path->GetClip()->GetDuration() : 0.0f;
}

// The timer is posted even when the path takes 0 seconds, so the chain still reaches timer 2 and
// the hero gets his control back. With a path of 3 seconds, timer 0 comes 3 seconds after camera 0
// is shown.
void TrainSwitchMain::ShowCamera(int32_t index, int32_t timer) {
  const GameCam* camera = SwitchToCamera(cameras[index], 0.0f, false, 0.0f);
  // A missing camera, or one without a path, takes no time.
  PostTimedMessage(timer, CameraPathSeconds(camera), false);
}

void TrainSwitchMain::OnAnimationFinished() {
  if (state != kStatePulled) return;
  // A train that takes its path answers all the switches with kSwitchTrainRunning, which makes
  // them unavailable until both trains stand still.
  for (const char* train : arena::kTrains) level_common::SendTo(train, this, GetTrainMessage());
  ShowCamera(0, 0);
  // From here on this local hides the member array of the same name, so ShowCamera has to be
  // called through the member's index, as above.
  CameraManager* cameras = GetCameraManager();
  if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr) {
    heroCamera->ResetBehindTaddo(true);
  }
  if (CritterManager* critters = GetCritterManager()) critters->DeleteCrittersByPrefixInZone("poodlegrenade", 0);
}

void TrainSwitchMain::OnTimer(int32_t id) {
  switch (id) {
    case 0:
      // The finished camera is taken down before the next is shown; each timer keeps this order.
      RestorePlayerCamera(0.0f);
      ShowCamera(1, 1);
      PlaySound("bmdl_whisst", 0, nullptr, false, 0.0f, 0.0f);
      break;
    case 1:
      RestorePlayerCamera(0.0f);
      ShowCamera(2, 2);
      break;
    case 2:
      RestorePlayerCamera(0.0f);
      if (Taddo* hero = level_common::Hero()) hero->EnableControl();
      break;
    default:
      CritterMain::OnTimer(id);
      break;
  }
}

void TrainSwitchMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 6:
      if (locked) {
        // Held at the end of its down clip.
        used = true;
        // Set directly, as SetState would play the clip forwards, and its end in the pulled state
        // would send the trains off again. At speed 0 the clip cannot run to an end.
        state = kStatePulled;
        if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
          model->SetAnimation(downClip, false, true);
          model->SetAnimationSpeed(0.0f);
        }
        // The won battle took the pad away; one saved while it faded out would come back.
        level_common::SendTo(GetActivatorName(), this, ActivatorMain::kMessageKill);
      }
      CritterMain::HandleMessage(sender, number, argument);
      return;
    case arena::kSwitchBackUp:
      // Sent by a train that finished this switch's path. A crunch marks the switch used before
      // that, so it stays down; otherwise it rises but remains unavailable until both trains have
      // stopped.
      if (!used && state == kStatePulled) SetState(kStateUp);
      return;
    case arena::kSwitchTrainRunning:
      available = false;
      return;
    case arena::kSwitchTrainsStopped:
      available = true;
      if (!used && state == kStatePulled) SetState(kStateUp);
      return;
    case arena::kSwitchUsed:
      used = true;
      return;
    case arena::kSwitchLocked:
      // Only the flags change here; the pulled pose is set when message 6 finds the switch locked.
      used = true;
      locked = true;
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

TrainSwitchAMain::TrainSwitchAMain(TorvaSceneNode* node)
    : TrainSwitchMain(node, "camera_train1a", "camera_train1b", "camera_train1c") {}
TrainSwitchBMain::TrainSwitchBMain(TorvaSceneNode* node)
    : TrainSwitchMain(node, "camera_train2a", "camera_train2b", "camera_train2c") {}
TrainSwitchCMain::TrainSwitchCMain(TorvaSceneNode* node)
    : TrainSwitchMain(node, "camera_train3a", "camera_train3b", "camera_train3c") {}

EntryHatchMain::EntryHatchMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("entryhatch_open");
  closeClip = level_common::Clip("entryhatch_close");
}

EntryHatchMain::~EntryHatchMain() = default;

void EntryHatchMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Both messages open the hatch and return early, so BasicDoorMain never handles them itself.
  if (number == 2 || number == 6) {
    SetState(kStateOpen);
    return;
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
}
