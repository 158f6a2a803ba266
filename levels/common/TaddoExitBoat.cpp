#include "levels/common/TaddoExitBoat.h"

#include "core/HeroInterface.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorModel.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

TORVA_REGISTER_SCRIPT(TaddoExitBoat);

TaddoExitBoat::TaddoExitBoat(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->currentSpeed = 0.0f;
  hero->controlEnabled = false;
  hero->PutOutFire();
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  savedPivotBone = hero->GetPivotBone();
  TorvaEngine* engine = TorvaEngine::Instance();
  if (auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr) {
    hero->SetAnimation(clips->Get("taddo_fanBoatExit"), false, false);
  }
  hero->SetPivotBone(hero->GetModel() ? hero->GetModel()->FindBone("move") : -1);
  if (Critter* boat = GetCritterManagerInterface().FindCritter("fanboat")) hero->SetPosition(*boat->GetPosition());
  hero->SetShadowParameter(-1);
}

TaddoExitBoat::~TaddoExitBoat() = default;

bool TaddoExitBoat::AcceptScript(const std::string& /*className*/) { return false; }

void TaddoExitBoat::OnAnimationFinished() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) return;
  hero->PopScriptsToBase();
  hero->EnableControl();
  hero->frozen = false;
  hero->SetAnimationSpeed(1.0f);
  hero->SetVehicleName("");

  // Where the clip left him: the pivot bone's place and turn.
  Quaternion boneRotation;
  Vector3 bonePosition;
  hero->GetBoneTransform(hero->GetPivotBone(), boneRotation, bonePosition);
  const Vector3 standAt = hero->GetWorldPosition();
  Quaternion turn = hero->GetWorldRotation();
  turn.Multiply(boneRotation);

  hero->SetPivotBone(savedPivotBone);
  hero->CreateShadow();
  hero->SetAnimation(hero->GetIdleAnimation(), true, false);
  hero->UpdatePoseNow();
  hero->SetWorldPosition(standAt);
  hero->SetRotation(turn);

  HeroFields& fields = hero->fields;
  fields.respawnPosition = hero->GetWorldPosition();
  fields.respawnRotation = *hero->GetRotation();
  CameraManager* cameras = GetCameraManager();
  if (GameCam* camera = cameras != nullptr ? cameras->FindCamera("taddocam") : nullptr) {
    CoreServices::GetHero().RememberCameraRegion(camera);
    if (auto* heroCamera = dynamic_cast<TaddoCam*>(camera)) heroCamera->recentreAllowed = true;
  }
}
