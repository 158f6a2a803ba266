/*
 * Flies a missile by its own heading: each Update grows the collision cylinder, lets Steer turn
 * the node, derives the velocity from the result, and then moves by position alone or with
 * collision, depending on age. Contacts, blocked moves and lost health all meet in Detonate, which
 * can hurt the hero and ends the missile with Kill. The age advances at the end of the frame, and
 * both the seeking and the arming thresholds are compared with it.
 */
#include "levels/carnival/bumpoff/ClownMissileMain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "particles/TorvaParticleManager.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ClownMissileMain);

namespace {

Quaternion ClownMissileNormalised(const Quaternion& q) {
  const float length = std::sqrt(q.Dot(q));
  if (!(length > 0.0f)) return Quaternion();
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

}  // namespace

ClownMissileMain::ClownMissileMain(TorvaSceneNode* node) : CritterMain(node) {
  EnableUpdate();
  insidevexmobot::PlayClip(node, kFlyingClip, true);
  if (Critter* missile = GetCritter()) {
    // The full size must be read before the cylinder shrinks; read afterwards, a radius of 0.001
    // would give a hitRadius of just 0.003.
    hitRadius = 3.0f * missile->GetRadius();
    hitHeight = 3.0f * missile->GetHeight();
    // Born inside the silo: it must not catch on the head before it is out.
    missile->SetRadius(kStartRadius);
    missile->SetHeight(kStartHeight);
  }
  if (node != nullptr) {
    flySound = CreateSoundNode(kFlySound, SoundFlags::kLoop | SoundFlags::kStart | SoundFlags::kPositional, node, true);
    if (flySound != nullptr) {
      flySound->SetMinDistance(kFlyMinDistance);
      flySound->SetMaxDistance(kFlyMaxDistance);
    }
  }
}

ClownMissileMain::~ClownMissileMain() = default;

float ClownMissileMain::TurnThisFrame(float angle, float age, float dt) {
  const Globals& g = GetGlobals();
  const float seeking = age - g.vexmobotMissileStartSeekAge;
  // The rate rises with the square of the seeking time until the cap. Taking a maneuverability of
  // 1, a cap of 2 and an angle of 1: after 1 s the rate is 1, so a 0.02 s frame turns 0.02
  // radians; after 2 s it would be 4, is cut to 2, and the frame turns 0.04.
  const float rate = std::min(g.vexmobotMissileMaxTurnRate, g.vexmobotMissileManeuverability * angle * seeking * seeking);
  // Limiting the turn to the angle stops it from swinging past the hero.
  return std::min(angle, dt * rate);
}

void ClownMissileMain::Update() {
  Critter* missile = GetCritter();
  if (missile == nullptr) return;
  const Globals& g = GetGlobals();
  const float dt = GatorNode::GetClock().GetStep();
  // Adding hitRadius * dt reaches full size in about one second at any frame rate; a hitRadius of
  // 1.5 gains 0.15 in a 0.1 s frame.
  missile->SetRadius(std::min(hitRadius, missile->GetRadius() + hitRadius * dt));
  missile->SetHeight(std::min(hitHeight, missile->GetHeight() + hitHeight * dt));
  if (seekDone == 0.0f && age > g.vexmobotMissileStartSeekAge) Steer(*missile, dt);
  // Taken after Steer, so this frame already moves along the new heading.
  missile->velocity = missile->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)) * g.vexmobotMissileSpeed;
  if (age < kArmAge) {
    missile->SetWorldPosition(missile->GetWorldPosition() + missile->velocity * dt);
  } else {
    const MoveResult result = missile->MoveWithCollision(0.0f, 0);
    if (IsAlive() && (result.floor->IsHit() || result.obstacle->IsHit())) {
      Detonate(false);
      return;
    }
  }
  age += dt;
}

void ClownMissileMain::Steer(Critter& missile, float dt) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr) return;
  const Globals& g = GetGlobals();
  const Vector3 d = hero->GetWorldPosition() - missile.GetWorldPosition();
  const float dist = std::sqrt(d.LengthSquared());
  // As long as it is positive, the threshold also keeps a zero distance from reaching the division
  // below.
  if (dist < g.vexmobotMissileEndSeekDistance) {
    seekDone = 1.0f;
    return;
  }
  const Vector3 u = d * (1.0f / dist);
  const Vector3 forward = missile.GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const float c = std::clamp(forward.Dot(u), -1.0f, 1.0f);
  Quaternion q = missile.GetWorldRotation();
  // Within about 0.014 radians the heading counts as right and needs no turn.
  if (c < 0.9999f) {
    float angle = std::acos(c);
    Vector3 axis = forward.Cross(u);
    // Straight away from the hero the cross product has no direction: turn about its own X.
    if (c <= -1.0f + 1e-7f || axis.LengthSquared() < 1e-12f) {
      axis = q.Rotate(Vector3(1.0f, 0.0f, 0.0f));
      angle = std::numbers::pi_v<float>;
    }
    Quaternion turned = Quaternion::FromAxisAngle(axis, TurnThisFrame(angle, age, dt));
    turned.Multiply(q);
    q = ClownMissileNormalised(turned);
  }
  // Keep its top towards the sky: roll back at most 2 radians a second.
  const Vector3 f = q.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  // Near vertical, the side vector gets too short to define a level well. Otherwise level is the
  // world's up without its part along f: f = (0, 0.6, 0.8) gives (0, 0.64, -0.48), scaled to (0,
  // 0.8, -0.6).
  if (f.y > -0.9f && f.y < 0.9f) {
    const Vector3 side = Vector3(0.0f, 1.0f, 0.0f).Cross(f);
    Vector3 level = f.Cross(side);
    level = level * (1.0f / std::sqrt(level.LengthSquared()));
    const Vector3 up = q.Rotate(Vector3(0.0f, 1.0f, 0.0f));
    const float c2 = std::clamp(up.Dot(level), -1.0f, 1.0f);
    if (c2 < 0.999f) {
      const Vector3 x = q.Rotate(Vector3(1.0f, 0.0f, 0.0f));
      float roll = std::min(std::acos(c2), 2.0f * dt);
      // A raised X side has to come down, which takes a negative turn about the missile's own Z.
      if (x.y > 0.0f) roll = -roll;
      q.Multiply(Quaternion::FromEulerAngles(0.0f, 0.0f, roll));
    }
  }
  missile.SetRotation(q);
}

void ClownMissileMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number != 0) {
    CritterMain::HandleMessage(sender, number, argument);
    return;
  }
  Critter* missile = GetCritter();
  if (missile == nullptr || !argument.PointsTo<HitInfo>()) return;
  const HitInfo& hit = *argument.As<const HitInfo>();
  CritterManager* manager = GetCritterManager();
  const int32_t recorded = manager != nullptr ? manager->GetDamageRecord(hit.source, hit.attackKind).damage : -1;
  // A missing record (-1) or a negative one must not heal it.
  const int32_t damage = std::max(0, recorded);
  // Health stays between 0 and maxHealth: 3 less 5 becomes 0, and the missile blows up, whatever
  // its age.
  missile->health = std::min(std::max(missile->health - damage, 0), missile->maxHealth);
  if (missile->health == 0) Detonate(false);
}

void ClownMissileMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* /*hit*/) {
  if (!IsAlive()) return;
  // Only the head is exempt during the arming time; another contact reported here detonates the
  // missile even then.
  if (other != nullptr && age < kArmAge && other->GetName() == kHeadName) return;
  Detonate(other != nullptr && other == GetCritterManagerInterface().GetHero());
}

void ClownMissileMain::OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) {
  OnCollision(flag, mover, hit);
}

void ClownMissileMain::Detonate(bool directHit) {
  TorvaSceneNode* node = GetNode();
  if (!IsAlive() || node == nullptr) return;
  PlaySound(kDetonateSound, 0, node, false, 0.0f, 0.0f);
  const Vector3 at = node->GetWorldPosition();
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt(kImpactEffect, at);
  Critter* hero = GetCritterManagerInterface().GetHero();
  bool hurts = directHit;
  if (!hurts && hero != nullptr) {
    const Vector3 apart = hero->GetWorldPosition() - at;
    hurts = std::sqrt(apart.LengthSquared()) < GetGlobals().vexmobotMissileDamageRange;
  }
  if (hurts && hero != nullptr) {
    if (TorvaScript* script = hero->GetScript()) {
      HitInfo blast;
      blast.source = kHitSource;
      blast.attackKind = kHitKind;
      blast.damageFactor = 1.0f;
      blast.blockable = 1;
      TorvaScript::Deliver(*script, this, 0, &blast);
    }
  }
  Kill();
}
