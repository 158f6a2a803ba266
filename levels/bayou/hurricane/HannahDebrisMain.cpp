/*
 * Moves a thrown piece of debris from its launch to its break-up. Update turns it, moves it with
 * collision and then answers the contact: break, bounce, shake the camera or choose a new roll.
 * The collision callbacks deal with fans and with the hero, whom the piece hits without breaking.
 * PlayImpact disarms itself and a timer arms it again, so quick contacts do not pile up sounds and
 * dust.
 */
#include "levels/bayou/hurricane/HannahDebrisMain.h"

#include <algorithm>
#include <cmath>

#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/HitInfo.h"
#include "particles/TorvaParticleManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(HannahDebrisMain);

HannahDebrisMain::HannahDebrisMain(TorvaSceneNode* node) : CritterMain(node) {
  // One draw per statement: a call's arguments are evaluated in no set order.
  const float ax = 2.0f * Uniform() - 1.0f;
  const float ay = 2.0f * Uniform() - 1.0f;
  const float az = 2.0f * Uniform() - 1.0f;
  Vector3 axis(ax, ay, az);
  // An axis of almost no length is replaced by straight up, as the division below would otherwise
  // blow up.
  if (std::fabs(axis.x) < 1e-9f && std::fabs(axis.y) < 1e-9f && std::fabs(axis.z) < 1e-9f) axis = Vector3(0, 1, 0);
  const float length = std::sqrt(axis.LengthSquared());
  spinAxis = axis * (1.0f / length);
  // Radians per second, up to one full turn.
  spinRate = Uniform() * 6.2831855f;
  if (const Critter* critter = GetCritter()) kind = KindOf(critter->GetTypeName());
  EnableUpdate();
}

HannahDebrisMain::~HannahDebrisMain() = default;

float HannahDebrisMain::Uniform() { return static_cast<float>(static_cast<double>(NextRandom()) / 4294967296.0); }

int32_t HannahDebrisMain::KindOf(const std::string& typeName) {
  // The sound table has a slot per letter: a short or unexpected name must not reach past it.
  const std::string lower = ToLower(typeName);
  // The prefix "hurricanedebris" has 15 characters, so the letter sits at index 15:
  // "hurricanedebrisC" gives 'c' - 'a' = 2, which selects "bhh_imp01".
  if (lower.size() <= 15) return 0;
  const int32_t kindIndex = lower[15] - 'a';
  return kindIndex >= 0 && kindIndex < kKindCount ? kindIndex : 0;
}

void HannahDebrisMain::PlayImpact(bool big) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (SoundNode* sound = CreateSoundNode(kImpactSounds[std::clamp(kind, 0, kKindCount - 1)],
                                         SoundFlags::kOneShot | SoundFlags::kPositional, node, false)) {
    sound->SetMinDistance(10.0f);
    sound->SetMaxDistance(1500.0f);
    sound->Play();
  }
  impactArmed = false;
  // The next ordinary impact is held back for 0.5 to 1 second.
  PostTimedMessage(kTimerRearm, 0.5f + 0.5f * Uniform(), false);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    particles->SpawnEffectAt(big ? kBigDust : kSmallDust, node->GetWorldPosition());
  }
}

void HannahDebrisMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  const float g = critter->GetGravity();
  turnCooldown -= dt;
  Quaternion rotation = Quaternion::FromAxisAngle(spinAxis, spinRate * dt);
  rotation.Multiply(*critter->GetRotation());
  critter->SetRotation(rotation);
  // The velocity going into the move is kept because the landing test and the bounce below need it
  // as it was before the contact.
  const Vector3 w = critter->velocity;
  const MoveResult result = critter->MoveWithCollision(g, 3);
  if ((result.obstacle->flags & 0x400u) != 0) {
    Kill();
    return;
  }
  // A collision during the move may already have ended the piece, as OnCollision does on a fan.
  if (!IsAlive()) return;
  const bool floorHit = result.floor->IsHit();
  if (!floorHit && !result.obstacle->IsHit()) return;
  ++bounces;
  const Vector3 normal = floorHit ? result.floor->Normal() : result.obstacle->Normal();
  // A normal with y under 0.1 belongs to a face within about 6 degrees of upright. Update runs on
  // after this Kill so that the impact below still plays.
  if (!critter->onGround && std::fabs(normal.y) < 0.1f) {
    // A wall in flight breaks it, with its sound whether or not one just played.
    Kill();
    impactArmed = true;
  }
  if (impactArmed) PlayImpact(false);
  if (bounces > kMaxBounces) {
    Kill();
    return;
  }
  // With g at 10, a fall faster than 2 units per second counts as hard. The shake is 2.5 minus the
  // camera's distance: 1.5 at one unit, nothing from 2.5 on.
  if (-0.2f * g > w.y) {
    CameraManager* cameras = GetCameraManager();
    if (GameCam* camera = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr) {
      const Vector3 apart = camera->GetWorldPosition() - critter->GetWorldPosition();
      const float strength = std::max(0.0f, 2.5f - std::sqrt(apart.LengthSquared()));
      if (strength > 0.0f) camera->StartShake(strength, -1.0f);
    }
  }
  Vector3 along(critter->velocity.x, 0.0f, critter->velocity.z);
  // If the move took away the sideways speed, the speed before it gives the direction; if that is
  // zero too, there is nowhere to roll and the piece ends.
  if (std::fabs(along.x) < 1e-9f && std::fabs(along.z) < 1e-9f) along = Vector3(w.x, 0.0f, w.z);
  if (along.x == 0.0f && along.z == 0.0f) {
    Kill();
    return;
  }
  if (turnCooldown <= 0.0f) {
    // Rolling along its travel: the axis lies flat, across the way it goes.
    spinAxis = Vector3(along.z, 0.0f, -along.x);
    const float speed = std::sqrt(along.x * along.x + along.z * along.z);
    // The first contact sets at least one turn per second. Later ones multiply the rate by 1 to
    // 1.5, and the one-second cooldown limits how often that compounds.
    spinRate = bounces == 1 ? std::max(6.283185307179586f, speed) : spinRate * (1.0f + 0.5f * Uniform());
    turnCooldown = 1.0f;
  }
  // The sideways speed is restored and the upward speed is always half of g, however hard the
  // fall. Under steady gravity that makes a hop of about one second on level ground.
  critter->velocity = Vector3(w.x, 0.5f * g, w.z);
}

void HannahDebrisMain::OnTimer(int32_t id) {
  if (id == kTimerRearm) impactArmed = true;
}

void HannahDebrisMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* /*hit*/) {
  if (other == nullptr || other->GetName().compare(0, 3, "fan") != 0) return;
  Kill();
  // The big dust is used here, and the sound plays even when impacts are not armed.
  PlayImpact(true);
}

void HannahDebrisMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  CritterManagerInterface& critters = GetCritterManagerInterface();
  Critter* hero = critters.GetHero();
  if (mover == nullptr || mover != hero) return;
  if (TorvaScript* script = hero->GetScript()) {
    // The hit lives on this stack frame, so the hero's script may use the pointer only during the
    // call.
    HitInfo hit;
    hit.source = "hannah";
    hit.attackKind = "debris";
    hit.damageFactor = 1.0f;
    hit.blockable = 1;
    TorvaScript::Deliver(*script, this, 0, &hit);
  }
  if (Critter* hannah = critters.FindCritter("hannah")) {
    if (TorvaScript* script = hannah->GetScript()) TorvaScript::Deliver(*script, this, 21, 0);
  }
}
