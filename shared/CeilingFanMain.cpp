/*
 * Runs a grab, ride and throw cycle through two scripts: one on the fan, which holds the state,
 * and one put on the hero, which only plays the ride clip. The hero's touch leads to SetState,
 * which calls Grab; Grab posts the throw timer, Throw posts the ready timer, and that one returns
 * the fan to waiting. Grab clears the fan's collidable flag and only the waiting state sets it
 * again, so the fan can't be touched between the two.
 */
#include "shared/CeilingFanMain.h"

#include <cmath>

#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(CeilingFanMain);
TORVA_REGISTER_SCRIPT(TaddoCeilingFan);

namespace {

constexpr int32_t kThrowTimer = 0;
constexpr int32_t kReadyTimer = 1;
// Must stay in lower case: IsRiding lowers the script's class name before it compares.
constexpr const char* kRideClass = "taddoceilingfan";

// Null when there is no camera manager or the camera found is not a TaddoCam, so callers test the
// result.
TaddoCam* GetHeroCamera() {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("TADDOCAM")) : nullptr;
}

bool IsRiding(const TorvaScript* script) { return script != nullptr && ToLower(script->GetClassName()) == kRideClass; }

}  // namespace

CeilingFanMain::CeilingFanMain(TorvaSceneNode* node) : CritterMain(node) {
  state = kStateWaiting;
  if (node != nullptr) node->SetFlags(CollidableNode::kFlagCollidable, true, false);
}

void CeilingFanMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  // A hero whose current script is already a ride is ignored, so a second fan can't take him over
  // in mid-ride.
  if (hero == nullptr || mover != hero || IsRiding(hero->GetScript())) return;
  SetState(kStateCarrying);
}

void CeilingFanMain::OnTimer(int32_t id) {
  if (id == kThrowTimer) {
    SetState(kStateThrowing);
  } else if (id == kReadyTimer) {
    SetState(kStateWaiting);
  }
}

void CeilingFanMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  if (newState == kStateCarrying) {
    Grab();
  } else if (newState == kStateThrowing) {
    Throw();
  } else if (newState == kStateWaiting && GetNode() != nullptr) {
    GetNode()->SetFlags(CollidableNode::kFlagCollidable, true, false);
  }
}

void CeilingFanMain::Grab() {
  TorvaSceneNode* node = GetNode();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (node == nullptr || hero == nullptr) return;
  if (TaddoCam* camera = GetHeroCamera()) camera->elevation = 0.0f;
  hero->AttachScriptByName("TaddoCeilingFan");
  // The attach may not have put a ride on top, so the script is tested before it gets the message.
  // The fan's own animation time is passed on so that the hero's clip runs in step with the fan. A
  // pointer to a local is enough because the handler reads the float during the call.
  if (TorvaScript* ride = hero->GetScript(); IsRiding(ride)) {
    float time = 0.0f;
    auto* model = dynamic_cast<GatorNode*>(node);
    if (const AnimationInstanceRef playing = model != nullptr ? model->GetAnimation() : AnimationInstanceRef()) {
      time = playing->GetTime();
    }
    ride->HandleMessage(this, TaddoCeilingFan::kMessageSyncTime, &time);
  }
  // The hero's node sits at the fan's origin with the fan's rotation; the clip alone moves his
  // body away from it. Throw has to add that offset back.
  hero->SetWorldPosition(node->GetWorldPosition());
  hero->SetRotation(node->GetWorldRotation());
  node->SetFlags(CollidableNode::kFlagCollidable, false, false);
  PostTimedMessage(kThrowTimer, kRideSeconds, false);
}

void CeilingFanMain::Throw() {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (TaddoCam* camera = GetHeroCamera()) camera->ResetToTuningDefaults();
  if (hero != nullptr) {
    Matrix4 body;
    Vector3 offset;
    Vector3 fling;
    // Read while the ride still poses him. Row 3 of the matrix is the body's position and row 2
    // its z axis, which becomes the fling direction.
    if (hero->GetBoneMatrixByName(body, "body")) {
      offset = Vector3(body.m[3][0], body.m[3][1], body.m[3][2]);
      fling = Vector3(body.m[2][0], body.m[2][1], body.m[2][2]);
    }
    const Quaternion turn = hero->GetWorldRotation();
    // The place where his body is seen, not his node. With no turn, a node at (10, 5, 0) and an
    // offset of (2, -1, 0) release him at (12, 4, 0).
    const Vector3 at = hero->GetWorldPosition() + turn.Rotate(offset);
    // Only the ride ends: whatever was pushed over it (a death, a cutscene) stays.
    for (TorvaScript* script = hero->GetScript(); script != nullptr; script = script->GetScriptBelow()) {
      if (IsRiding(script) && script->IsAlive()) {
        script->Kill();
        break;
      }
    }
    hero->SetWorldPosition(at);
    hero->SetHitTimer(kThrowSeconds);
    hero->velocity = turn.Rotate(fling);
    // He faces against the horizontal part of his flight: velocity (3, 1, 4) gives (-3, 0, -4). A
    // purely vertical fling has no such direction and leaves his rotation alone.
    const Vector3 away(-hero->velocity.x, 0.0f, -hero->velocity.z);
    if (away.LengthSquared() > 0.0f) hero->SetRotation(Quaternion::FromDirection(away));
  }
  // Posted even without a hero, so that the fan always becomes ready again after a throw.
  PostTimedMessage(kReadyTimer, kThrowSeconds, false);
}

TaddoCeilingFan::TaddoCeilingFan(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<GatorNode*>(node);
  if (hero == nullptr) return;
  if (const AssetHandle<AnimationClip> clip = FindHeroClip("taddo_attack_fanceiling")) hero->SetAnimation(clip, true, false);
}

void TaddoCeilingFan::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  if (number != kMessageSyncTime || !argument.PointsTo<float>()) return;
  auto* hero = dynamic_cast<GatorNode*>(GetNode());
  if (const AnimationInstanceRef playing = hero != nullptr ? hero->GetAnimation() : AnimationInstanceRef()) {
    playing->SetTime(*argument.As<float>());
  }
}
