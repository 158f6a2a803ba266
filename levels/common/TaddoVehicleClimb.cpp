/*
 * Runs both climbs as scripts whose constructor sets the hero up and whose OnAnimationFinished
 * ends the climb. The constructors stop him, take his control, save his pivot bone and start the
 * clip; the endings put that bone and the shadow back. A missing vehicle, camera or animation
 * cache is stepped over, so the rest of the sequence still runs.
 */
#include "levels/common/TaddoVehicleClimb.h"

#include "core/HeroInterface.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorModel.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

namespace {

TaddoCam* ClimbCamera() {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
}

// The hero must not be null; without an engine or an animation cache he keeps the animation he
// has.
void PlayClimbClip(Taddo* hero, const char* clip) {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr) {
    hero->SetAnimation(clips->Get(clip), false, false);
  }
}

// Gives -1 when he has no model, so callers pass that on as the pivot bone.
int32_t ClimbMoveBone(Taddo* hero) { return hero->GetModel() ? hero->GetModel()->FindBone("move") : -1; }

}  // namespace

TaddoEnterVehicle::TaddoEnterVehicle(TorvaSceneNode* node, const char* vehicle, const char* clip)
    : TorvaScript(node), vehicle_(vehicle) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->DropCarriedObject(false);
  hero->currentSpeed = 0.0f;
  hero->controlEnabled = false;
  hero->PutOutFire();
  if (Critter* ride = GetCritterManagerInterface().FindCritter(vehicle_)) {
    hero->SetRotation(*ride->GetRotation());
    hero->SetWorldPosition(ride->GetWorldPosition());
  }
  EnableUpdate();
  if (TaddoCam* camera = ClimbCamera()) camera->SetFixedPosition(*camera->GetPosition(), 1.0f);
  // Has to be read before the pivot changes below, since OnAnimationFinished restores this value.
  savedPivotBone = hero->GetPivotBone();
  PlayClimbClip(hero, clip);
  hero->SetPivotBone(ClimbMoveBone(hero));
  // The shadow sits under the node while the clip carries him.
  hero->SetShadowParameter(-1);
}

TaddoEnterVehicle::~TaddoEnterVehicle() = default;

bool TaddoEnterVehicle::AcceptScript(const std::string& /*className*/) { return false; }

void TaddoEnterVehicle::OnAnimationFinished() {
  // The lines below still read vehicle_, savedPivotBone and GetNode(), so they rely on this object
  // outliving Kill.
  Kill();
  Critter* ride = GetCritterManagerInterface().FindCritter(vehicle_);
  if (ride != nullptr) {
    if (TorvaScript* script = ride->GetScript()) script->HandleMessage(this, kMessageSeat, 0);
    OnSeated(ride);
  }
  if (auto* hero = dynamic_cast<Taddo*>(GetNode())) {
    hero->SetPivotBone(savedPivotBone);
    hero->CreateShadow();
  }
  // Undoes the fixed position set in the constructor and zeroes both blend times, so no remainder
  // of that blend is left to run.
  if (TaddoCam* camera = ClimbCamera()) {
    camera->fixedPositionActive = false;
    camera->blendDuration = 0.0f;
    camera->blendTimeLeft = 0.0f;
  }
  if (ride != nullptr) ride->TouchRegions();
}

TaddoExitVehicle::TaddoExitVehicle(TorvaSceneNode* node, const char* vehicle, const char* clip, bool cameraRegion)
    : TorvaScript(node), cameraRegion_(cameraRegion) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->currentSpeed = 0.0f;
  hero->controlEnabled = false;
  hero->PutOutFire();
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  savedPivotBone = hero->GetPivotBone();
  PlayClimbClip(hero, clip);
  hero->SetPivotBone(ClimbMoveBone(hero));
  // Without the vehicle he plays the clip from where he already is.
  if (Critter* ride = GetCritterManagerInterface().FindCritter(vehicle)) hero->SetPosition(*ride->GetPosition());
  hero->SetShadowParameter(-1);
}

TaddoExitVehicle::~TaddoExitVehicle() = default;

bool TaddoExitVehicle::AcceptScript(const std::string& /*className*/) { return false; }

void TaddoExitVehicle::OnAnimationFinished() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) return;
  // savedPivotBone and cameraRegion_ are read further down, so this object has to outlive the
  // popping of the scripts.
  hero->PopScriptsToBase();
  hero->EnableControl();
  hero->frozen = false;
  hero->SetAnimationSpeed(1.0f);
  hero->SetVehicleName("");

  // Where the clip left him: the pivot bone's place and turn.
  Quaternion boneRotation;
  Vector3 bonePosition;
  // Measured while the pivot is still the clip's bone; restoring the saved pivot first would lose
  // the place and turn the clip reached.
  hero->GetBoneTransform(hero->GetPivotBone(), boneRotation, bonePosition);
  const Vector3 standAt = hero->GetWorldPosition();
  Quaternion turn = hero->GetWorldRotation();
  turn.Multiply(boneRotation);

  hero->SetPivotBone(savedPivotBone);
  hero->CreateShadow();
  hero->SetAnimation(hero->GetIdleAnimation(), true, false);
  hero->UpdatePoseNow();
  // Place and turn were taken before the pivot and clip changed. Setting them after the idle pose
  // is in keeps that change from shifting him.
  hero->SetWorldPosition(standAt);
  hero->SetRotation(turn);

  HeroFields& fields = hero->fields;
  // Read back from the node once he is placed, so this must stay below the two calls that set him
  // down.
  fields.respawnPosition = hero->GetWorldPosition();
  fields.respawnRotation = *hero->GetRotation();
  if (!cameraRegion_) return;
  CameraManager* cameras = GetCameraManager();
  if (GameCam* camera = cameras != nullptr ? cameras->FindCamera("taddocam") : nullptr) {
    CoreServices::GetHero().RememberCameraRegion(camera);
    if (auto* heroCamera = dynamic_cast<TaddoCam*>(camera)) heroCamera->recentreAllowed = true;
  }
}
