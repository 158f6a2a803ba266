/*
 * Creates effect nodes through the particle manager and attaches them to models.
 * StartAnimationEffect either hangs the node under the owner and lets SetEffectBone tie it to the
 * bone, or places it once in the world. Both ways rely on ModelHasBone to reject a bone index the
 * model lacks.
 */
#include "particles/ParticleGatorEffects.h"

#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "render/models/GatorModel.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"

namespace {

// A negative index is ruled out before the unsigned cast, which would turn -1 into a huge number.
bool ModelHasBone(const TorvaSceneNode* parent, int32_t bone) {
  const auto* model = dynamic_cast<const GatorNode*>(parent);
  return model != nullptr && model->GetModel() && bone >= 0 &&
         static_cast<uint32_t>(bone) < model->GetModel()->GetBoneCount();
}

}  // namespace

TorvaSceneNode* ParticleGatorEffects::CreateEffect(std::string_view nodeName, std::string_view effectName) {
  TorvaParticleManager* manager = TorvaParticleManager::Get();
  return manager != nullptr ? manager->CreateEffect(nodeName, effectName, true) : nullptr;
}

void ParticleGatorEffects::SetEffectBone(TorvaSceneNode& effect, int32_t bone) {
  auto* node = dynamic_cast<FireFlyNode*>(&effect);
  if (node == nullptr) return;
  node->SetBoneIndex(ModelHasBone(node->GetParent(), bone) ? bone : -1);
  // Followed at once, so the effect need not wait for its next update to reach the bone.
  node->FollowBone();
}

void ParticleGatorEffects::StartAnimationEffect(GatorNode& owner, std::string_view effectName, int32_t bone,
                                                uint32_t eventFlags) {
  TorvaParticleManager* manager = TorvaParticleManager::Get();
  if (manager == nullptr || effectName.empty()) return;
  if ((eventFlags & 1u) != 0) {
    FireFlyNode* node = manager->CreateEffect(effectName, effectName, true);
    node->SetRemoveWhenDone(true);
    // The node must be a child before SetEffectBone, which checks the bone against the node's
    // parent and would otherwise store -1.
    owner.AddChild(node);
    SetEffectBone(*node, bone);
    return;
  }
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene == nullptr || scene->GetRoot() == nullptr) return;
  FireFlyNode* node = manager->CreateEffect(effectName, effectName, true);
  node->SetRemoveWhenDone(true);
  scene->GetRoot()->AddChild(node);
  Quaternion rotation;
  Vector3 position;
  if (!ModelHasBone(&owner, bone) || !owner.GetBoneTransform(bone, rotation, position)) return;
  Matrix4 world;
  owner.GetWorldMatrix(world);
  // The bone transform is relative to the owner, so its position goes through the owner's world
  // matrix and its rotation is combined with the owner's world rotation.
  node->SetPosition(world.TransformPoint(position));
  Quaternion turned = owner.GetWorldRotation();
  turned.Multiply(rotation);
  node->SetRotation(turned);
}

ParticleGatorEffects& ParticleGatorEffects::Instance() {
  static ParticleGatorEffects effects;
  return effects;
}

void ParticleGatorEffects::Install() { GatorEffectServices::Instance().SetParticleEffects(&Instance()); }
