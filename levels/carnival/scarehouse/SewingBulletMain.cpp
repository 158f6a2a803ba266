#include "levels/carnival/scarehouse/SewingBulletMain.h"

#include "objects/Critter.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(SewingBulletMain);

SewingBulletMain::SewingBulletMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) {
    critter->SetRadius(kRadius);
    critter->SetHeight(kHeight);
    critter->kind = kKind;
  }
  EnableUpdate();
  if (node == nullptr) return;
  // The effect is what shows: the node itself is hidden, its children are not.
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    // Every needle's effect has the same name; nothing looks one up by it.
    node->AddChild(particles->CreateEffect(kEffectName, kEffect, true));
  }
}

SewingBulletMain::~SewingBulletMain() = default;

void SewingBulletMain::Update() { Step(GatorNode::GetClock().GetStep()); }

void SewingBulletMain::Step(float dt) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || !IsAlive()) return;
  age += dt;
  const Vector3 velocity = node->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)) * speed;
  if (Critter* critter = GetCritter()) critter->velocity = velocity;
  const Vector3 start = node->GetWorldPosition();
  const Vector3 end = start + velocity * dt;
  // With the needle as the mover the query sweeps the critters too, and tells what it
  // struck (OnCollidedBy with the needle and the contact) before it returns.
  RefHandle<CollisionHit> hit = CollisionHit::Acquire();
  Collide(hit, start, end, kRadius, node, 0);
  if (!IsAlive()) return;
  if (!hit->IsHit() || hit->node == node) {
    node->SetWorldPosition(end);
    if (age >= kLifetime) Kill();
    return;
  }
  // A node that died while it was told was ended by its own script's answer.
  const TorvaSceneNode* struck = hit->node;
  if (struck == nullptr || (struck->IsAlive() && struck->GetScript() == nullptr)) {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      particles->SpawnEffectAt(kMissEffect, node->GetWorldPosition());
    }
  }
  Kill();
}
