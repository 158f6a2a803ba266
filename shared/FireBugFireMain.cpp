#include "shared/FireBugFireMain.h"

#include <cmath>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(FireBugFireMain);

namespace {

constexpr int32_t kTimerLifetime = 0;
constexpr uint32_t kImpactCue = 0x28;

// Switches a node's collision off for one sweep and back on after it.
class SweepExclusion {
 public:
  explicit SweepExclusion(TorvaSceneNode* node) : node_(dynamic_cast<CollidableNode*>(node)) {
    if (node_ == nullptr || !node_->IsCollisionEnabled()) {
      node_ = nullptr;
      return;
    }
    node_->SetCollisionEnabled(false);
  }
  ~SweepExclusion() {
    if (node_ != nullptr) node_->SetCollisionEnabled(true);
  }
  SweepExclusion(const SweepExclusion&) = delete;
  SweepExclusion& operator=(const SweepExclusion&) = delete;

 private:
  CollidableNode* node_;
};

}  // namespace

FireBugFireMain::FireBugFireMain(TorvaSceneNode* node) : TorvaScript(node) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (particles != nullptr && node != nullptr) {
    // A child of the shot: it goes with the shot's node.
    if (FireFlyNode* flame = particles->CreateEffect("", "dragonFlyFire", true)) node->AddChild(flame);
  }
  PostTimedMessage(kTimerLifetime, GetGlobals().firebugFireDuration, false);
  EnableUpdate();
}

FireBugFireMain::~FireBugFireMain() = default;

void FireBugFireMain::Update() {
  auto* shot = dynamic_cast<Critter*>(GetNode());
  if (shot == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  const float r = GetGlobals().firebugFireRadius;
  const Vector3 start = shot->GetWorldPosition();
  const Vector3 end = start + shot->velocity * dt;

  // No mover: the sweep meets the world and solid models but never the shot's own
  // node; the bug that spat it is left out too, so the shot cannot burst where it
  // starts.
  RefHandle<CollisionHit> hit;
  {
    TorvaScript* bug = owner.Get();
    SweepExclusion excluded(bug != nullptr ? bug->GetNode() : nullptr);
    Collide(hit, start, end, r, nullptr, kCollideAllTriangles);
  }
  if (!IsAlive()) return;

  if (!hit->IsHit()) {
    shot->SetWorldPosition(end);
    Critter* hero = GetCritterManagerInterface().GetHero();
    if (hero == nullptr) return;
    const Vector3 centre = hero->GetWorldPosition() + Vector3(0.0f, 0.5f * hero->GetHeight(), 0.0f);
    if (!((centre - start).LengthSquared() < r * r)) return;
    HitInfo burn;
    burn.source = "FireBug";
    burn.attackKind = "flame";
    burn.damageFactor = 1.0f;
    CoreServices::GetHero().ReceiveHit(this, burn);
    return;
  }

  const Vector3 contact = start + (end - start) * hit->fraction;
  PlaySound("fbugimpact", kImpactCue, shot, false, 1.0f, 5.0f);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt("dragonflyhit", contact);
  Kill();
}

void FireBugFireMain::OnTimer(int32_t id) {
  if (id == kTimerLifetime) Kill();
}

void FireBugFireMain::HandleMessage(TorvaScript* /*sender*/, int32_t /*number*/, MessageArgument /*argument*/) {}

void FireBugFireMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* /*other*/, CollisionHit* /*hit*/) {}
