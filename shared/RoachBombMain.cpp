/*
 * Runs a thrown bomb as a small state machine: Update drives it, while collisions and the end of
 * the tick clip push it on from tossed to ticking (held while the hero lacks control), exploding
 * and spent. The field elapsed first times the growth and then the countdown, and landing sets it
 * back to zero. Explode can be reached from the countdown, a touch or a message, and works once
 * because it refuses the last two states. After that the bomb lasts as long as its blast effect,
 * whose size is read each frame until it stops growing and Kill removes the bomb.
 */
#include "shared/RoachBombMain.h"

#include <cmath>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/MonsterMain.h"
#include "particles/FFlyEmitter.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "shared/CreaturePattern.h"
#include "shared/PickupSupport.h"
#include "world/CollidableNode.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(RoachBombMain);

namespace {

constexpr uint32_t kBombLoopingCue = SoundFlags::kLoop | SoundFlags::kStart | SoundFlags::kPositional;
constexpr uint32_t kBombCueAtNode = 0x28;
// Marks where 2 * elapsed reaches 1, so the factor in Update must change with it: at 0.25 s the
// scale is 0.5, at 0.5 s it is 1.
constexpr float kGrowTime = 0.5f;

// The hero's control: a cutscene or his death takes it and holds the countdown.
bool HeroHasControl() {
  // With no hero, or one that is not a Taddo, the cast gives null and the countdown runs on.
  const auto* hero = dynamic_cast<const Taddo*>(GetCritterManagerInterface().GetHero());
  return hero == nullptr || hero->controlEnabled;
}

void PlayTick(TorvaSceneNode* node, float rate) {
  PlayClipAtRate(dynamic_cast<GatorNode*>(node), FindPickupClip("roachbomb_idle"), false, false, rate);
}

}  // namespace

RoachBombMain::RoachBombMain(TorvaSceneNode* node) : CritterMain(node) {
  EnableUpdate();
  PlaySound("beetbmbt2", kBombCueAtNode, node, true, 0.0f, 0.0f);
  state = kStateTossed;
  airborne = true;
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterPickup;
    critter->pausable = true;
  }
  PlayTick(node, tickRate);
}

RoachBombMain::~RoachBombMain() = default;

void RoachBombMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  switch (state) {
    case kStateTossed: {
      elapsed += dt;
      const float scale = elapsed < kGrowTime ? 2.0f * elapsed : 1.0f;
      *critter->GetScale() = Vector3(scale, scale, scale);
      critter->InvalidateWorldTransform();
      MoveNode(critter->GetGravity());
      return;
    }
    case kStateTicking:
      // Made on the first ticking frame, and again if the link has gone empty, so at most one loop
      // is linked at a time.
      if (tickSound.Get() == nullptr) tickSound = CreateSoundNode("timertik", kBombLoopingCue, critter, true);
      if (!HeroHasControl()) {
        // A held bomb adds nothing to elapsed, so the count resumes where it stopped. From the
        // next frame it is not moved either: caught in the air, it hangs there until control
        // returns.
        SetState(kStateHeld);
      } else {
        elapsed += dt;
        if (elapsed >= GetGlobals().roachBombCountdown) Explode();
      }
      if (IsAlive() && airborne) MoveNode(critter->GetGravity());
      return;
    case kStateHeld:
      if (HeroHasControl()) SetState(kStateTicking);
      return;
    case kStateExploding: {
      float size = 0.0f;
      // Asked before the hit test, so a blast that has stopped growing removes the bomb without
      // hurting the hero.
      if (!BlastGrowing(size)) {
        Kill();
        return;
      }
      blastSize = size;
      Critter* hero = GetCritterManagerInterface().GetHero();
      if (hero == nullptr) return;
      // Height is tested apart from the flat distance. A blastSize of 9 reaches just under 3
      // units: a hero 2 away on x and 2 on z (8) is hit, one 3 away on x alone (9) is not.
      const Vector3 d = hero->GetWorldPosition() - critter->GetWorldPosition();
      // The blast's size value is compared with the squared distance as it stands.
      if (std::fabs(d.y) < critter->GetRadius() + hero->GetRadius() && d.x * d.x + d.z * d.z < blastSize) {
        HitInfo blast;
        blast.source = "roach";
        blast.attackKind = "bomb";
        blast.damageFactor = 1.0f;
        CoreServices::GetHero().ReceiveHit(this, blast);
        // Leaving the exploding state is what limits the blast to a single hit.
        SetState(kStateSpent);
      }
      return;
    }
    case kStateSpent: {
      // The blast has hurt once; the bomb goes when the blast stops growing.
      float size = 0.0f;
      if (!BlastGrowing(size)) {
        Kill();
        return;
      }
      blastSize = size;
      return;
    }
    default:
      return;
  }
}

// Looks the effect up anew on each call instead of keeping a pointer that could outlive it.
FireFlyNode* RoachBombMain::GetBlast() const {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (particles == nullptr || blastName.empty()) return nullptr;
  // By the exact name it was filed under: an effect that is gone has left the list.
  const auto& live = particles->GetLiveEffects();
  const auto found = live.find(blastName);
  FireFlyNode* blast = found != live.end() ? found->second : nullptr;
  return blast != nullptr && blast->IsAlive() ? blast : nullptr;
}

// Compares the current size with blastSize, the value the caller stored the frame before. Equal
// sizes still count as growing: 4 after 4 goes on, 3.9 after 4 ends it.
bool RoachBombMain::BlastGrowing(float& size) {
  // A blast that did not load (or has no emitter) can never hurt: the bomb goes.
  FireFlyNode* blast = GetBlast();
  if (blast == nullptr || blast->GetEffect().emitters.empty() || blast->GetEffect().emitters.front().emitter == nullptr) {
    return false;
  }
  float a = 0.0f;
  blast->GetEffect().emitters.front().emitter->GetCurrentValues(a, size);
  return !(blastSize > size);
}

void RoachBombMain::OnAnimationFinished() {
  // The first tick ends the toss (its clip lasts the growth), in the air or not; a bomb
  // that has gone off ticks no more.
  if (state == kStateExploding || state == kStateSpent) return;
  SetState(kStateTicking);
}

void RoachBombMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessagePause) Explode();
}

// The order of the tests matters. A kill surface wins over everything, then a node that is not a
// collidable with collision parts sets the bomb off, and only what is left is a surface to land on
// or bounce from.
void RoachBombMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* hit) {
  if (hit != nullptr && (hit->flags & MonsterMain::kKillSurface) != 0) {
    Kill();
    return;
  }
  if (other != nullptr) {
    const auto* collidable = dynamic_cast<const CollidableNode*>(other);
    if (collidable == nullptr || !collidable->HasCollisionParts()) {
      Explode();
      return;
    }
  }
  Critter* critter = GetCritter();
  if (critter == nullptr || hit == nullptr || state >= kStateExploding) return;
  const Vector3 n(hit->plane.x, hit->plane.y, hit->plane.z);
  // A steeper surface has a smaller normal y: with a slope limit of 45 degrees (cosine 0.707), 0.8
  // is a floor and 0.5 a wall.
  if (n.y > std::cos(critter->slopeLimit)) {
    airborne = false;
    SetState(kStateTicking);
    // The countdown starts afresh here, so the time spent growing and flying does not count.
    elapsed = 0.0f;
    PlaySound("beetbombhit", kBombCueAtNode, critter, true, 0.0f, 0.0f);
    return;
  }
  // Mirrors the velocity about a unit normal and keeps the speed: (3, 0, 0) against the normal
  // (-1, 0, 0) becomes (-3, 0, 0).
  critter->velocity = critter->velocity - n * (2.0f * critter->velocity.Dot(n));
}

void RoachBombMain::OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) { OnCollision(flag, mover, hit); }

void RoachBombMain::Explode() {
  if (state == kStateExploding || state == kStateSpent) return;
  SetState(kStateExploding);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model != nullptr) {
    model->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    model->ClearAnimation();
  }
  if (TorvaParticleManager* particles = TorvaParticleManager::Get(); particles != nullptr && model != nullptr) {
    if (FireFlyNode* blast = particles->SpawnEffectInZone("", "areaeffect_roachBomb", 0, false)) {
      blast->SetWorldPosition(model->GetWorldPosition());
      // Kept after it finishes, so that Update can go on reading its size; Kill turns the removal
      // on again.
      blast->SetRemoveWhenDone(false);
      blast->Start();
      blastName = blast->GetName();
    }
  }
  blastSize = 0.0f;
  DestroyTickSound();
  PlaySound("beetbombexp", kBombCueAtNode, model, false, 0.0f, 0.0f);
}

void RoachBombMain::Kill() {
  // GetBlast needs blastName, so the blast is released before the name is cleared.
  if (FireFlyNode* blast = GetBlast()) blast->SetRemoveWhenDone(true);
  blastName.clear();
  DestroyTickSound();
  CritterMain::Kill();
}

void RoachBombMain::DestroyTickSound() {
  if (SoundNode* sound = tickSound.Get()) sound->Destroy();
  tickSound = nullptr;
}

void RoachBombMain::SetState(int32_t newState) {
  state = newState;
  switch (newState) {
    case kStateTossed:
      airborne = true;
      return;
    case kStateTicking: {
      const float countdown = GetGlobals().roachBombCountdown;
      // Rises from 1 to 3 over the countdown, with 2 at the half-way point. A countdown of zero or
      // less is not divided by and takes the top rate.
      PlayTick(GetNode(), countdown > 0.0f ? 1.0f + 2.0f * elapsed / countdown : 3.0f);
      return;
    }
    case kStateHeld:
      PlayTick(GetNode(), 0.0f);
      return;
    default:
      return;
  }
}
