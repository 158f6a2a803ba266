#include "particles/FireFlyNodeClone.h"

#include "particles/ParticleClock.h"
#include "particles/TorvaParticleManager.h"

FireFlyNodeClone::FireFlyNodeClone(SharedEffectEntry* entry) : entry_(entry) {}

FireFlyNodeClone::~FireFlyNodeClone() {
  if (entry_ == nullptr) return;
  if (--entry_->cloneCount <= 0) {
    entry_->cloneCount = 0;
    FireFlyNode* last = entry_->templateNode;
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
  FireFlyNode* shared = GetTemplate();
  if (shared == nullptr) return;
  const Matrix4 m = RotationTranslation(GetWorldRotation(), GetWorldPosition());
  for (const FFlyEmitterEntry& entry : shared->GetEffect().emitters) {
    const FFlyEmitter& emitter = *entry.emitter;
    if ((emitter.GetDefinition().flags & FFlyEmitter::kFlagWorldSpace) != 0) {
      emitter.GetParticleBounds(box, nullptr);
    } else {
      BoundingBox local;
      emitter.GetParticleBounds(local, nullptr);
      GrowByTransformedBox(box, local, m);
    }
  }
}

void FireFlyNodeClone::UpdateEffect() {
  FireFlyNode* shared = GetTemplate();
  if (shared != nullptr) {
    const float now = ParticleClock::Get().GetGameTimeF();
    if (entry_->lastUpdateTime != now) {
      entry_->lastUpdateTime = now;
      shared->UpdateEffect();
    }
  }
  FollowBone();
}
