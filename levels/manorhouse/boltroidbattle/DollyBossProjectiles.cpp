/*
 * Moves the boss's bullets and homing grenades, and handles what they strike: the hero, through
 * HitHero, and the poodle targets, through a blow-up message. Both projectiles fly along their own
 * forward axis, rebuilding their velocity from their rotation on each update, and end themselves
 * on impact. The targets answer by exploding and hiding, and the skirt under the doll hurts the
 * hero and pushes him away when he walks into it.
 */
#include "levels/manorhouse/boltroidbattle/DollyBossProjectiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/boltroidbattle/ArenaMessages.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableCylinder.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(BulletMain);
TORVA_REGISTER_SCRIPT(PoodleGrenadeMain);
TORVA_REGISTER_SCRIPT(PoodleTargetMain);
TORVA_REGISTER_SCRIPT(DollySkirtMain);

namespace {

constexpr uint32_t kCueOnNode = 8;
constexpr uint32_t kLoopOnNode = 9;
constexpr uint32_t kBounceFlags = 0x20;

// Sends the hero message 0 with the hit's details, at full damage factor and marked blockable.
// Without a hero or a script on him nothing is sent.
void HitHero(TorvaScript* sender, const char* source, const char* kind) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  TorvaScript* script = hero != nullptr ? hero->GetScript() : nullptr;
  if (script == nullptr) return;
  HitInfo hit;
  hit.source = source;
  hit.attackKind = kind;
  hit.damageFactor = 1.0f;
  hit.blockable = 1;
  TorvaScript::Deliver(*script, sender, 0, &hit);
}

// Repeated products drift away from unit length; a zero or NaN length falls back to the default
// quaternion.
Quaternion Unit(Quaternion q) {
  const float length = std::sqrt(q.Dot(q));
  if (!(length > 0.0f)) return Quaternion();
  return Quaternion(q.x / length, q.y / length, q.z / length, q.w / length);
}

}  // namespace

// Both sides are lowered, so callers may write the prefix in any case.
bool NameStartsWith(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && ToLower(name.substr(0, prefix.size())) == ToLower(prefix);
}

BulletMain::BulletMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* bullet = GetCritter()) {
    bullet->SetRadius(kRadius);
    bullet->SetHeight(kHeight);
    bullet->kind = kKind;
  }
  EnableUpdate();
  PlaySound("rdolgunfire", kCueOnNode, node, false, 0.0f, 0.0f);
}

BulletMain::~BulletMain() = default;

// Sweeps this frame's path against the world first and the hero second, and moves the bullet only
// if neither was met.
void BulletMain::Update() {
  Critter* bullet = GetCritter();
  if (bullet == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  const Vector3 start = bullet->GetWorldPosition();
  // Worked out here and not in the constructor, because the boss sets the final rotation only
  // after the bullet has been spawned.
  bullet->velocity = bullet->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)) * GetGlobals().dollybossBulletSpeed;
  Vector3 end = start + bullet->velocity * dt;

  // No mover: the world and the models, never the bullet itself.
  bool struck = false;
  RefHandle<CollisionHit> hit;
  Collide(hit, start, end, kRadius, nullptr, 0);
  // The bullet may have been killed during the sweep, so this comes before the result is used.
  if (!IsAlive()) return;
  if (hit->IsHit() && hit->node != bullet) {
    if (hit->node != nullptr && NameStartsWith(hit->node->GetName(), "PoodleTarget")) {
      if (TorvaScript* target = hit->node->GetScript()) TorvaScript::Deliver(*target, this, arena::kTargetBlowUp, 0);
    }
    // Cuts the path at the contact, so that the hero test below cannot reach him behind a wall:
    // with a move of 2 units and a fraction of 0.25, only the first 0.5 is tested.
    end = start + (end - start) * hit->fraction;
    struck = true;
  }

  auto* hero = dynamic_cast<CollidableCylinder*>(GetCritterManagerInterface().GetHero());
  if (hero != nullptr) {
    RefHandle<CollisionHit> heroHit = MakeEmptyHit();
    hero->Intersect(heroHit, start, end, kRadius);
    if (heroHit->IsHit()) {
      HitHero(this, "dollyBoss", "bullet");
      Kill();
      return;
    }
  }
  // Left until after the hero test, so a hero standing in front of the obstacle is still hit.
  if (struck) {
    Kill();
    return;
  }
  bullet->SetWorldPosition(end);
}

void BulletMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* /*hit*/) {
  // Her own bullets pass through her.
  if (other == nullptr || other->GetName() != "dollyboss") Kill();
}

PoodleGrenadeMain::PoodleGrenadeMain(TorvaSceneNode* node) : CritterMain(node) {
  EnableUpdate();
  level_common::PlayClip(node, "poodlegrenade_flying", true);
  PlaySound("rdolfly", kLoopOnNode, node, false, 0.0f, 0.0f);
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetShadow(true, 0.0f);
  // The first sound comes when homing may start; OnTimer then posts the message again every second
  // until Steer cancels it.
  PostTimedMessage(0, GetGlobals().dollybossPoodleStartSeekAge, false);
}

PoodleGrenadeMain::~PoodleGrenadeMain() = default;

void PoodleGrenadeMain::OnTimer(int32_t id) {
  if (id != 0) {
    CritterMain::OnTimer(id);
    return;
  }
  PlaySound("rdolplix", kCueOnNode, GetNode(), false, 0.0f, 0.0f);
  PostTimedMessage(0, 1.0f, false);
}

// Returns the angle in radians to turn this frame and the axis to turn about. The axis is
// meaningful only when the result is above 0. Both directions must be unit vectors.
float PoodleGrenadeMain::HomingTurn(const Vector3& forward, const Vector3& toHero, float homing, float dt, Vector3& axis) {
  const float c = std::clamp(forward.Dot(toHero), -1.0f, 1.0f);
  // Within about 0.8 degrees counts as on course. The negated test also catches NaN.
  if (!(c < 0.9999f)) return 0.0f;
  axis = forward.Cross(toHero);
  // Exactly away: no axis to turn about this frame.
  if (!(axis.LengthSquared() > 0.0f)) return 0.0f;
  axis = axis.Normalized();
  const Globals& globals = GetGlobals();
  const float angle = std::acos(c);
  // homing is the time since seeking began, and its square makes the turn gentle at first. With an
  // angle of 1 and a manoeuvrability of 2, the rate is 0.5 radians per second after half a second
  // and 2 after one, up to the maximum.
  const float rate = std::min(globals.dollybossPoodleMaxTurnRate, angle * globals.dollybossPoodleManeuverability * homing * homing);
  // Never more than the remaining angle, so the grenade does not swing past the hero.
  return std::min(angle, rate * dt);
}

void PoodleGrenadeMain::Steer(float dt) {
  TorvaSceneNode* node = GetNode();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (node == nullptr) return;
  const Globals& globals = GetGlobals();
  Quaternion rotation = node->GetWorldRotation();
  // Before the seek age the grenade keeps its launch direction, and once seekDone is set it keeps
  // its last one.
  if (seekDone == 0.0f && age > globals.dollybossPoodleStartSeekAge && hero != nullptr) {
    const Vector3 d = hero->GetWorldPosition() - node->GetWorldPosition();
    const float dist = std::sqrt(d.LengthSquared());
    // Close to the hero the homing ends for good, and the repeating sound with it, so he can still
    // step out of the way.
    if (dist < globals.dollybossPoodleEndSeekDistance) {
      seekDone = 1.0f;
      CancelTimedMessage(0);
    } else if (dist > 0.0f) {
      Vector3 axis;
      const float turn = HomingTurn(rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f)), d * (1.0f / dist),
                                    age - globals.dollybossPoodleStartSeekAge, dt, axis);
      if (turn > 0.0f) {
        Quaternion turned = Quaternion::FromAxisAngle(axis, turn);
        turned.Multiply(rotation);
        rotation = Unit(turned);
      }
    }
    // Kept upright about its own forward axis.
    const Vector3 f = rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    // The wanted up axis is the part of world up at right angles to forward. It shrinks to nothing
    // as the grenade points straight up or down, so steep flight is left unrolled.
    if (f.y > -0.9f && f.y < 0.9f) {
      const Vector3 wanted = f.Cross(Vector3(0.0f, 1.0f, 0.0f).Cross(f)).Normalized();
      const float c = std::clamp(rotation.Rotate(Vector3(0.0f, 1.0f, 0.0f)).Dot(wanted), -1.0f, 1.0f);
      if (c < 0.999f) {
        float roll = std::min(std::acos(c), kRollRate * dt);
        // A positive roll raises the right side, so a right side that is already high needs a
        // negative one.
        if (rotation.Rotate(Vector3(1.0f, 0.0f, 0.0f)).y > 0.0f) roll = -roll;
        rotation.Multiply(Quaternion::FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), roll));
        rotation = Unit(rotation);
      }
    }
    node->SetRotation(rotation);
  }
}

void PoodleGrenadeMain::Update() {
  Critter* grenade = GetCritter();
  if (grenade == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  // Steering comes before the velocity, so the move follows this frame's heading.
  Steer(dt);
  grenade->velocity = grenade->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)) * GetGlobals().dollybossPoodleSpeed;
  const MoveResult moved = grenade->MoveWithCollision(0.0f, 3);
  // The move may already have set the grenade off through OnCollision; the alive test keeps it
  // from exploding twice. Passing false still hurts a hero within the damage range.
  if (IsAlive() && (moved.obstacle->IsHit() || moved.floor->IsHit())) Explode(false);
  age += dt;
}

void PoodleGrenadeMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* /*hit*/) {
  if (!IsAlive()) return;
  // Touching the hero counts as a hit even if his position lies outside the damage range.
  Explode(other != nullptr && other == GetCritterManagerInterface().GetHero());
}

void PoodleGrenadeMain::Explode(bool hitHero) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || !IsAlive()) return;
  const Vector3 at = node->GetWorldPosition();
  const float range = GetGlobals().dollybossPoodleDamageRange;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt("poodleImpact", at);
  Critter* hero = GetCritterManagerInterface().GetHero();
  // Squared distances are compared to save the root. A direct hit and nearness share one test, so
  // the hero is hurt once.
  if (hitHero || (hero != nullptr && (hero->GetWorldPosition() - at).LengthSquared() < range * range)) {
    HitHero(this, "dollyboss", "poodle");
  }
  if (CritterManager* critters = GetCritterManager()) {
    std::vector<Critter*> near;
    critters->CollectCrittersNear(at, range, near);
    for (Critter* critter : near) {
      if (!NameStartsWith(critter->GetName(), "poodletarget")) continue;
      if (TorvaScript* script = critter->GetScript()) TorvaScript::Deliver(*script, this, arena::kTargetBlowUp, 0);
    }
  }
  PlaySound("rdoldetonat", kCueOnNode, node, false, 0.0f, 0.0f);
  Kill();
}

PoodleTargetMain::PoodleTargetMain(TorvaSceneNode* node) : CritterMain(node) {
  RegisterBoolVariable("Gone", &gone, false);
}

PoodleTargetMain::~PoodleTargetMain() = default;

void PoodleTargetMain::BlowUp() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    particles->SpawnEffectAt("dollyrefexplode_large", node->GetWorldPosition());
  }
  // The remainder 0 to 4 plus 1 picks one of "bmdl_exp01" to "bmdl_exp05".
  PlaySound(FormatString("bmdl_exp%02d", NextRandom() % 5u + 1u), kCueOnNode, node, false, 0.0f, 0.0f);
  // Hidden and not destroyed, so the script stays to answer message 6.
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  gone = true;
}

void PoodleTargetMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == arena::kTargetBlowUp) {
    BlowUp();
  } else if (number == 6) {
    // Back while the battle is not won; gone for good once it is.
    if (gone && level_common::FindCritter(arena::kDoll) != nullptr) gone = false;
    if (gone) {
      if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    }
  }
}

// Covers a grenade that runs into the target; one that goes off nearby, or a bullet, sends the
// blow-up message instead.
void PoodleTargetMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (mover != nullptr && NameStartsWith(mover->GetName(), "poodlegrenade")) BlowUp();
}

DollySkirtMain::DollySkirtMain(TorvaSceneNode* node) : TorvaScript(node) {
  // Solid, so that the hero walking into her meets the skirt and is told of it; a plain
  // critter takes no contacts at all.
  if (auto* skirt = dynamic_cast<Critter*>(node)) skirt->kind = kCritterProp;
}

void DollySkirtMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  Taddo* hero = level_common::Hero();
  // A hero who cannot be damaged is neither hurt nor pushed.
  if (hero == nullptr || mover != hero || !hero->CanBeDamaged()) return;
  Critter* doll = level_common::FindCritter(arena::kDoll);
  if (doll == nullptr) return;
  PlaySound("vbounce", kBounceFlags, doll, false, 0.0f, 0.0f);
  // Level: she hovers above her skirt, and a push taken from her root would drive him
  // into the floor rather than away from her.
  Vector3 away = hero->GetWorldPosition() - doll->GetWorldPosition();
  away.y = 0.0f;
  // Directly above or below her there is no level direction, and the push is zero. An offset of
  // (3, 0, 4) gives (0.6, 0, 0.8).
  away = away.LengthSquared() > 0.0f ? away.Normalized() : Vector3();
  HitHero(this, doll->GetTypeName().c_str(), "bump");
  // Set after the hit is delivered, so the push replaces whatever velocity the hero has by then.
  hero->velocity = away * kPush;
}
