#include "levels/frenchquarter/docks/SafeHookRopeMain.h"

#include <cmath>
#include <numbers>

#include "core/HeroInterface.h"
#include "foundation/CoreSystem.h"
#include "levels/frenchquarter/docks/DocksShared.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "objects/MonsterGiblets.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableCylinder.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(SafeHookRopeMain);
TORVA_REGISTER_SCRIPT(SwitchSafeMain);

namespace {

float SafeRopeRadius(const TorvaSceneNode* node) {
  const auto* cylinder = dynamic_cast<const CollidableCylinder*>(node);
  return cylinder != nullptr ? cylinder->GetRadius() : 0.0f;
}

float SafeRopeHeight(const TorvaSceneNode* node) {
  const auto* cylinder = dynamic_cast<const CollidableCylinder*>(node);
  return cylinder != nullptr ? cylinder->GetHeight() : 0.0f;
}

FireFlyNode* SafeSwitchEffect() {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  return particles != nullptr ? particles->FindEffect(docks::kSwitchEffect) : nullptr;
}

}  // namespace

SafeHookRopeMain::SafeHookRopeMain(TorvaSceneNode* node) : CritterMain(node) {
  idleClip = docks::Clip("safeHookRope_idle");
  dropClip = docks::Clip("safeHookRope_drop");
  liftClip = docks::Clip("safeHookRope_hitLift");
  SetState(kStateHanging);
  if (Critter* rope = GetCritter()) rope->SetAnimation(idleClip, false, false);
}

SafeHookRopeMain::~SafeHookRopeMain() = default;

void SafeHookRopeMain::RestoreHeroCollidable() {
  if (state != kStateDropping) return;
  if (Taddo* hero = docks::Hero(); hero != nullptr && heroWasCollidable) hero->SetCollisionEnabled(true);
  heroWasCollidable = false;
}

void SafeHookRopeMain::Kill() {
  RestoreHeroCollidable();
  CritterMain::Kill();
}

void SafeHookRopeMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  TorvaSceneNode* rope = GetNode();
  if (rope == nullptr) return;
  if (number == kMessageZoneLoaded) {
    const Vector3 start = rope->GetWorldPosition() - Vector3(0.0f, SafeRopeHeight(rope), 0.0f);
    RefHandle<CollisionHit> hit;
    Collide(hit, start, start - Vector3(0.0f, kSweepDepth, 0.0f), 0.0f, nullptr, 0);
    const float fraction = hit ? hit->fraction : 1.0f;
    landingPoint = start - Vector3(0.0f, kSweepDepth * fraction, 0.0f);
  } else if (number == kMessageDrop) {
    if (state == kStateDropping) return;
    if (auto* node = dynamic_cast<GatorNode*>(rope)) node->SetAnimation(dropClip, false, false);
    SetState(kStateDropping);
    if (Taddo* hero = docks::Hero()) {
      heroWasCollidable = hero->IsCollisionEnabled();
      hero->SetCollisionEnabled(false);
    }
    SwitchToCamera("camera_safeDrop", kCameraSeconds, false, 0.0f);
  }
}

void SafeHookRopeMain::OnAnimationFinished() {
  auto* rope = dynamic_cast<GatorNode*>(GetNode());
  if (rope == nullptr) return;
  switch (state) {
    case kStateHanging:
      rope->SetAnimation(idleClip, false, false);
      break;
    case kStateDropping:
      Land();
      docks::ShakeCurrentCamera(docks::kShakeMagnitude);
      SetState(kStateLifting);
      rope->SetAnimation(liftClip, false, false);
      break;
    case kStateLifting:
      SetState(kStateHanging);
      rope->SetAnimation(idleClip, false, false);
      docks::SendTo("SwitchSafe", this, kMessageSafeUp);
      break;
    default:
      break;
  }
}

bool SafeHookRopeMain::CatchesHero() const {
  Taddo* hero = docks::Hero();
  const TorvaSceneNode* rope = GetNode();
  if (hero == nullptr || rope == nullptr) return false;
  const Vector3 at = hero->GetWorldPosition();
  const Vector3 apart = at - landingPoint;
  if (!(std::sqrt(apart.LengthSquared()) < SafeRopeRadius(rope))) return false;
  if (at.y < landingPoint.y - kBandBelow || !(at.y < landingPoint.y + SafeRopeHeight(rope))) return false;
  return docks::HeroOnMainScript();
}

void SafeHookRopeMain::Land() {
  TorvaSceneNode* rope = GetNode();
  const float radius = SafeRopeRadius(rope);
  for (int32_t i = 0; i < kDustPuffs; ++i) {
    const float angle = static_cast<float>(NextRandom()) / 4294967296.0f * 2.0f * std::numbers::pi_v<float>;
    SpawnLandDust(landingPoint + Vector3(0.0f, 0.0f, radius).RotateY(angle));
  }
  PlaySound("qbp_safefal", docks::kCueFlags, rope, true, 0.0f, 0.0f);
  Taddo* hero = docks::Hero();
  RestoreHeroCollidable();
  if (!CatchesHero()) return;
  if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, kMessageHeroDrop, 0);
  if (CritterManager* critters = GetCritterManager()) critters->RemoveCritter(docks::kCymbals);
  if (hero->PushStateScript("TaddoFlat") != nullptr) {
    if (TorvaScript* flat = hero->GetScript()) {
      TorvaScript::Deliver(*flat, this, kMessageFlatRecover, kFlatSeconds);
      TorvaScript::Deliver(*flat, this, kMessageFlatCelebrate, 0);
    }
  }
  hero->SetWorldPosition(landingPoint);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    if (FireFlyNode* dust = particles->SpawnEffectInZone("areaEffect_safe", "areaEffect_safe", 0, true)) {
      dust->SetRemoveWhenDone(true);
      dust->SetWorldPosition(landingPoint);
    }
  }
  const HitInfo safe{"taddo", "safe", 1.0f, 1};
  docks::SendTo(docks::kPig, this, 0, &safe);
}

SwitchSafeMain::SwitchSafeMain(TorvaSceneNode* node) : CritterMain(node) {
  onClip = docks::Clip("switchSafe_on");
  offClip = docks::Clip("switchSafe_off");
  // Solid, so the charging pig runs into it and presses it rather than through it.
  if (Critter* plunger = GetCritter()) plunger->kind = kCritterProp;
  SetState(kStateReady);
}

SwitchSafeMain::~SwitchSafeMain() = default;

void SwitchSafeMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageZoneLoaded) {
    if (FireFlyNode* effect = SafeSwitchEffect()) effect->StopEmitting();
  } else if (number == kMessageSafeUp && state == kStatePressed) {
    PostTimedMessage(kTimerReturn, kReturnDelay, false);
    SetState(kStateReturning);
  }
}

void SwitchSafeMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (mover == nullptr || mover != docks::FindCritter(docks::kPig)) return;
  if (state == kStateReturning) {
    // Held down while the pig leans on it.
    CancelAllTimedMessages();
    PostTimedMessage(kTimerReturn, kReturnDelay, false);
  } else if (state == kStateReady) {
    docks::SendTo(docks::kRope, this, SafeHookRopeMain::kMessageDrop);
    if (auto* node = dynamic_cast<GatorNode*>(GetNode())) node->SetAnimation(onClip, false, false);
    SetState(kStatePressed);
  }
}

void SwitchSafeMain::OnAnimationFinished() {
  if (state != kStatePressed) return;
  if (FireFlyNode* effect = SafeSwitchEffect()) {
    effect->Kill();
    effect->Start();
  }
}

void SwitchSafeMain::OnTimer(int32_t id) {
  if (id == kTimerReturn) {
    if (auto* node = dynamic_cast<GatorNode*>(GetNode())) node->SetAnimation(offClip, false, false);
    SetState(kStateReady);
    if (docks::FindCritter(docks::kPig) == nullptr) PostTimedMessage(kTimerLine, kLineDelay, false);
  } else if (id == kTimerLine) {
    CoreServices::GetHero().QueueVoiceLine("taddo_q_d_07", "");
  }
}
