/*
 * Passes a clone's drawing, bounds and updates on to the template node in its shared entry, which
 * GetTemplate looks up on each call; without a template these calls do nothing, and GetBounds
 * gives a default box. Only GetParticleBounds works from the clone itself, placing the template's
 * live particles at the clone's own rotation and position.
 */
#include "particles/FireFlyNodeClone.h"

#include "particles/ParticleClock.h"
#include "particles/TorvaParticleManager.h"

FireFlyNodeClone::FireFlyNodeClone(SharedEffectEntry* entry) : entry_(entry) {}

FireFlyNodeClone::~FireFlyNodeClone() {
  if (entry_ == nullptr) return;
  if (--entry_->cloneCount <= 0) {
    entry_->cloneCount = 0;
    FireFlyNode* last = entry_->templateNode;
    // Cleared before the delete, so anything the template's destructor reaches through the entry
    // finds no node.
    entry_->templateNode = nullptr;
    delete last;
  }
}

FireFlyNode* FireFlyNodeClone::GetTemplate() const { return entry_ != nullptr ? entry_->templateNode : nullptr; }

BoundingBox FireFlyNodeClone::GetBounds() const {
  const FireFlyNode* shared = GetTemplate();
  return shared != nullptr ? shared->GetBounds() : BoundingBox();
}

void FireFlyNodeClone::Render(const Matrix4& world) {
  if (FireFlyNode* shared = GetTemplate()) shared->Render(world);
}

void FireFlyNodeClone::RenderEmitters(const Matrix4& world, ParticleDrawTarget& target) {
  if (FireFlyNode* shared = GetTemplate()) shared->RenderEmitters(world, target);
}

void FireFlyNodeClone::GetParticleBounds(BoundingBox& box) {
  if (FireFlyNode* shared = GetTemplate()) GrowByEffectBounds(box, shared->GetEffect());
}

void FireFlyNodeClone::UpdateEffect() {
  FireFlyNode* shared = GetTemplate();
  if (shared != nullptr) {
    const float now = ParticleClock::Get().GetGameTimeF();
    // An unchanged game time, as when the clock stands still, leaves the template as it is.
    if (entry_->lastUpdateTime != now) {
      entry_->lastUpdateTime = now;
      shared->UpdateEffect();
    }
  }
  FollowBone();
}
