/*
 * Takes control from the hero and lets gravity bring him down until he stands, while a message
 * names the clip he leaves with. The constructor fixes the camera and switches his move bone to
 * "move"; Update drops him frame by frame until onGround is set; HandleMessage plays the clip. The
 * message may come before he has settled, as neither step waits for the other.
 */
#include "player/TaddoWalkOut.h"

#include "objects/CameraManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorModel.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoWalkOut);

TaddoWalkOut::TaddoWalkOut(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->currentSpeed = 0.0f;
  hero->idleReady = false;
  hero->controlEnabled = false;
  hero->PutOutFire();
  EnableUpdate();
  const CameraManager* cameras = GetCameraManager();
  if (auto* camera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr) {
    camera->SetFixedPosition(camera->GetWorldPosition(), kCameraFixSeconds);
  }
  savedMoveBone = hero->GetMoveBone();
  const ModelHandle& model = hero->GetModel();
  hero->SetMoveBone(model ? model->FindBone("move") : -1);
  hero->SetPivotBone(-1);
}

void TaddoWalkOut::Update() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  // Once set, settled stays set, so later frames no longer pull him down during the clip.
  if (hero == nullptr || settled) return;
  hero->velocity.x = 0.0f;
  hero->velocity.z = 0.0f;
  hero->MoveWithCollision(hero->GetGravity(), 0);
  settled = hero->onGround;
}

void TaddoWalkOut::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (number != kMessageWalk || hero == nullptr) return;
  const char* name = argument.AsString();
  clipName = name != nullptr ? name : "";
  if (clipName.empty()) return;
  const AssetHandle<AnimationClip> clip = FindHeroClip(clipName);
  if (!clip) return;
  hero->SetAnimation(clip, false, false);
  // The pose is evaluated at once, since the bone read below has to come from the new clip.
  hero->UpdatePoseNow();
  // The clip carries him from the "move" bone's rest: start it where he stands.
  Quaternion rotation;
  Vector3 offset;
  if (hero->GetBoneTransformByName("move", rotation, offset)) {
    hero->SetWorldPosition(hero->GetWorldPosition() - hero->GetWorldRotation().Rotate(offset));
  }
}

bool TaddoWalkOut::AcceptScript(const std::string& /*className*/) { return false; }
