/*
 * Simulates pieces in the node's own space and copies them into the skeleton's pose. LaunchAll
 * starts the pieces and turns relaunching on; after that LateUpdate steps them, relaunches the
 * ones that landed, writes the bones and sweeps the flying ones against the world. The bones have
 * to be written before the sweep, because world positions are read back from the pose. Clearing
 * the relaunch flag lets pieces in the air finish their fall and stay down.
 */
#include "levels/frenchquarter/bakery/TaddoGiblets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "foundation/math/Matrix4.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

float Random01() { return RandomFloatInRange(0.0f, 1.0f); }

}  // namespace

TaddoGiblets::TaddoGiblets(const ModelHandle& model) : GatorNode(model) {
  SetName("TaddoGiblets");
  if (model) pieces_.resize(model->GetBoneCount());
}

void TaddoGiblets::Launch(BlenderPiece& piece) {
  const float yaw = 2.0f * std::numbers::pi_v<float> * Random01();
  const Quaternion turn = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), yaw);
  piece.position = turn.Rotate(Vector3(0.0f, kRestHeight, 0.4f * Random01()));
  // Lift scales with gravity, so the time in the air, about 2v/g, runs from 0.5 s at 0.25g to 1.5
  // s at 0.75g whatever the gravity is.
  piece.velocity = Vector3(0.0f, (0.25f + 0.5f * Random01()) * GetGlobals().systemGravity, 0.0f);
  piece.rotation = Quaternion();
  piece.spinAxis.x = 2.0f * Random01() - 1.0f;
  piece.spinAxis.y = 2.0f * Random01() - 1.0f;
  piece.spinAxis.z = 2.0f * Random01() - 1.0f;
  piece.active = true;
}

void TaddoGiblets::Rest(BlenderPiece& piece) {
  piece.active = false;
  piece.position = Vector3();
  piece.rotation = Quaternion();
}

void TaddoGiblets::Move(BlenderPiece& piece, float dt, float gravity) {
  if (!piece.active) return;
  piece.position = piece.position + piece.velocity * dt;
  // Launch starts pieces at exactly this height, which already counts as landed, so the first step
  // has to lift them above it.
  if (piece.position.y <= kRestHeight) {
    Rest(piece);
    return;
  }
  piece.velocity.y -= gravity * dt;
  // A zero axis has no direction to turn about.
  if (piece.spinAxis.LengthSquared() > 0.0f) {
    piece.rotation.Multiply(Quaternion::FromAxisAngle(piece.spinAxis, kSpinRate * dt));
  }
}

void TaddoGiblets::WriteBones() {
  std::vector<Matrix4>& pose = GetMutablePose();
  const size_t count = std::min(pose.size(), pieces_.size());
  for (size_t i = kFirstPiece; i < count; ++i) {
    Matrix4 m = Matrix4::FromQuaternion(pieces_[i].rotation);
    m.m[3][0] = pieces_[i].position.x;
    m.m[3][1] = pieces_[i].position.y;
    m.m[3][2] = pieces_[i].position.z;
    pose[i] = m;
  }
}

Vector3 TaddoGiblets::BoneWorldPosition(size_t bone) const {
  const std::span<const Matrix4> pose = GetPose();
  Vector3 local;
  if (bone < pose.size()) local = Vector3(pose[bone].m[3][0], pose[bone].m[3][1], pose[bone].m[3][2]);
  auto* self = const_cast<TaddoGiblets*>(this);
  return GetWorldRotation().Rotate(local) + self->GetWorldPosition();
}

void TaddoGiblets::LaunchAll() {
  for (BlenderPiece& piece : pieces_) Launch(piece);
  WriteBones();
  for (size_t i = 0; i < pieces_.size(); ++i) {
    pieces_[i].worldPosition = BoneWorldPosition(i);
    pieces_[i].restPoint = pieces_[i].worldPosition;
  }
  relaunch_ = true;
}

void TaddoGiblets::LateUpdate() {
  GatorNode::LateUpdate();
  if (!IsAlive() || pieces_.empty()) return;
  const float dt = GetClock().GetStep();
  const float gravity = GetGlobals().systemGravity;
  std::vector<uint8_t> flying(pieces_.size(), 0);
  for (size_t i = 0; i < pieces_.size(); ++i) {
    BlenderPiece& piece = pieces_[i];
    Move(piece, dt, gravity);
    // Noted before the relaunch, so a piece launched in this frame counts as not flying: it takes
    // its new start as restPoint below rather than being swept from the old one.
    flying[i] = piece.active ? 1 : 0;
    if (!piece.active && relaunch_) Launch(piece);
  }
  WriteBones();
  RefHandle<CollisionHit> hit;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    BlenderPiece& piece = pieces_[i];
    piece.worldPosition = BoneWorldPosition(i);
    if (flying[i] != 0) {
      Collide(hit, piece.restPoint, piece.worldPosition, kSweepRadius, this, 0);
      // The bone keeps this frame's place; the next update relaunches the piece or writes it at
      // the node's origin.
      if (hit->IsHit()) Rest(piece);
    } else {
      piece.restPoint = piece.worldPosition;
    }
  }
  UpdateBoneBounds(0);
}
