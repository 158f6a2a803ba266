#include "levels/common/TaddoEnterBoat.h"

#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorModel.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

TORVA_REGISTER_SCRIPT(TaddoEnterBoat);

namespace {

constexpr const char* kEnterBoatVehicle = "fanboat";

TaddoCam* EnterBoatCamera() {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
}

}  // namespace

TaddoEnterBoat::TaddoEnterBoat(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->DropCarriedObject(false);
  hero->currentSpeed = 0.0f;
  hero->controlEnabled = false;
  hero->PutOutFire();
  if (Critter* boat = GetCritterManagerInterface().FindCritter(kEnterBoatVehicle)) {
    hero->SetRotation(*boat->GetRotation());
    hero->SetWorldPosition(boat->GetWorldPosition());
  }
  EnableUpdate();
  if (TaddoCam* camera = EnterBoatCamera()) camera->SetFixedPosition(*camera->GetPosition(), 1.0f);
  savedPivotBone = hero->GetPivotBone();
  TorvaEngine* engine = TorvaEngine::Instance();
  if (auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr) {
    hero->SetAnimation(clips->Get("taddo_fanBoatEntry"), false, false);
  }
  hero->SetPivotBone(hero->GetModel() ? hero->GetModel()->FindBone("move") : -1);
  // The shadow sits under the node while the clip carries him.
  hero->SetShadowParameter(-1);
}

TaddoEnterBoat::~TaddoEnterBoat() = default;

bool TaddoEnterBoat::AcceptScript(const std::string& /*className*/) { return false; }

void TaddoEnterBoat::OnAnimationFinished() {
  Kill();
  Critter* boat = GetCritterManagerInterface().FindCritter(kEnterBoatVehicle);
  if (boat != nullptr) {
    if (TorvaScript* script = boat->GetScript()) script->HandleMessage(this, kMessageSeat, 0);
    PlaySound("fanbtstart", SoundFlags::kNotify, boat, false, 0.0f, 0.0f);
  }
  if (auto* hero = dynamic_cast<Taddo*>(GetNode())) {
    hero->SetPivotBone(savedPivotBone);
    hero->CreateShadow();
  }
  if (TaddoCam* camera = EnterBoatCamera()) {
    camera->fixedPositionActive = false;
    camera->blendDuration = 0.0f;
    camera->blendTimeLeft = 0.0f;
  }
  if (boat != nullptr) boat->TouchRegions();
}
