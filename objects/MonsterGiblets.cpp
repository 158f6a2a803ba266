/*
 * Flies a model's bones apart as loose pieces while the node fades. SpawnMonsterGiblets builds the
 * node at the monster's place, gives the pieces their motion through InitPieces and adds it to the
 * scene; LateUpdate then steps the active pieces and writes them into the pose. InitPieces must
 * run before the first LateUpdate, because liveCount_ starts at 0 and a count of 0 destroys the
 * node.
 */
#include "objects/MonsterGiblets.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "foundation/math/Matrix4.h"
#include "particles/TorvaParticleManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

void SpawnEffect(const char* effect, const Vector3& point) {
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt(effect, point);
}

}  // namespace

MonsterGiblets::MonsterGiblets(const ModelHandle& model) : GatorNode(model) {
  SetName("MonsterGiblets");
  // One piece for each bone, so piece i drives bone i.
  if (model) pieces_.resize(model->GetBoneCount());
}

void MonsterGiblets::InitPieces() {
  const float gravity = GetGlobals().systemGravity;
  liveCount_ = static_cast<int32_t>(pieces_.size());
  for (GibletPiece& piece : pieces_) {
    piece.owner = this;
    piece.offset = Vector3();
    piece.rotation = Quaternion();
    piece.velocity.x = RandomFloatInRange(0.0f, 1.0f) * 1.5f - 0.75f;
    // The upward speed is 0.25 to 0.75 times gravity, so a piece climbs for 0.25 to 0.75 seconds
    // whatever the gravity is: at gravity 10 it starts at 2.5 to 7.5.
    piece.velocity.y = (RandomFloatInRange(0.0f, 1.0f) * 0.5f + 0.25f) * gravity;
    piece.velocity.z = RandomFloatInRange(0.0f, 1.0f) * 1.5f - 0.75f;
    piece.spinAxis.x = RandomFloatInRange(0.0f, 1.0f) * 2.0f - 1.0f;
    piece.spinAxis.y = RandomFloatInRange(0.0f, 1.0f) * 2.0f - 1.0f;
    piece.spinAxis.z = RandomFloatInRange(0.0f, 1.0f) * 2.0f - 1.0f;
    piece.active = true;
  }
}

bool MonsterGiblets::StepPiece(GibletPiece& piece, const Vector3& origin, float dt, float gravity) {
  Vector3 p = origin + piece.offset;
  piece.velocity.y -= gravity * dt;
  const Vector3 motion = piece.velocity * dt;
  RefHandle<CollisionHit> hit;
  Collide(hit, p, p + motion, kPieceRadius, this, 0);
  p = p + motion * hit->fraction;
  if (hit->IsHit()) {
    if ((hit->flags & kKillSurface) != 0) {
      piece.active = false;
      return true;
    }
    const Vector3 n(hit->plane.x, hit->plane.y, hit->plane.z);
    // Mirrors the velocity at the surface and keeps 0.7 of it: falling at -2 onto level ground
    // gives +2, then 1.4.
    piece.velocity = (piece.velocity - n * (2.0f * piece.velocity.Dot(n))) * kBounce;
    // A rebound that rises too slowly ends the motion: landing at 0.1 leaves 0.07, below 0.1. The
    // piece keeps the offset of the step before and, as false is returned, still counts as live,
    // so it lies there until the fade ends.
    if (piece.velocity.y < kRestSpeed) {
      piece.active = false;
      return false;
    }
  }
  piece.offset = p - origin;
  // A zero axis has no direction to turn about.
  if (piece.spinAxis.LengthSquared() > 0.0f) {
    piece.rotation.Multiply(Quaternion::FromAxisAngle(piece.spinAxis, dt * kSpinRate));
  }
  return false;
}

void MonsterGiblets::LateUpdate() {
  GatorNode::LateUpdate();
  if (!IsAlive()) return;
  const float dt = GetClock().GetStep();
  const float gravity = GetGlobals().systemGravity;
  const Vector3 origin = GetWorldPosition();
  for (GibletPiece& piece : pieces_) {
    if (piece.active && StepPiece(piece, origin, dt, gravity)) --liveCount_;
  }
  if (liveCount_ <= 0) {
    Destroy();
    return;
  }
  // Bones 0 and 1 are the model's root and body: they stay where they are.
  std::vector<Matrix4>& pose = GetMutablePose();
  // The pose and the pieces may differ in length, so only bones present in both are written.
  const size_t count = std::min(pose.size(), pieces_.size());
  for (size_t i = 2; i < count; ++i) {
    Matrix4 m = Matrix4::FromQuaternion(pieces_[i].rotation);
    m.m[3][0] = pieces_[i].offset.x;
    m.m[3][1] = pieces_[i].offset.y;
    m.m[3][2] = pieces_[i].offset.z;
    pose[i] = m;
  }
  elapsed_ += dt;
  const float fade = 1.0f - elapsed_;
  if (fade < 0.0f) {
    Destroy();
    return;
  }
  SetFlags(kFlagTranslucent, true, true);
  // The negative case has already returned, so the value stays within 0 to 255: after 0.25 s, 0.75
  // * 255 gives 191.
  SetParamInt(0, static_cast<int32_t>(fade * 255.0f), true);
  UpdateBoneBounds(0);
}

void SpawnLandDust(const Vector3& point) { SpawnEffect("landDust", point); }

void SpawnMonsterDeathEffect(const Vector3& point) { SpawnEffect("monsterDeath", point); }

MonsterGiblets* SpawnMonsterGiblets(const ModelHandle& model, TorvaSceneNode* monster) {
  SceneManager* scene = SceneServices::GetSceneManager();
  if (!model || monster == nullptr || scene == nullptr) return nullptr;
  auto* giblets = new MonsterGiblets(model);
  giblets->SetPosition(monster->GetWorldPosition());
  *giblets->GetScale() = *monster->GetScale();
  // The scale was written through a pointer, so the world transform is invalidated explicitly
  // before the node enters the scene.
  giblets->InvalidateWorldTransform();
  giblets->InitPieces();
  scene->AddNode(giblets, 0);
  return giblets;
}
