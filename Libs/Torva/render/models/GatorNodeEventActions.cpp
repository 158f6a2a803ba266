/*
 * Turns animation events into work on model nodes: a sound node placed at or following a bone, a
 * particle effect, or a texture swap. Apart from PlaySound, the actions cast the node they are
 * given first and do nothing when it is of another type. CreateSound only sets the node up, and
 * PlaySound starts it later. Event flag 16 adds a heap-allocated link between sound node and
 * instance, which is deleted either by ForgetSoundNode or by DetachSpawnedNode, whichever runs
 * first.
 */
#include "render/models/GatorNodeEventActions.h"

#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "world/AnimationInstance.h"

namespace {

// Ties a spawned sound node to its instance: a node that ends first takes itself off
// the instance's list. One per node, gone with the tie.
class SpawnedSoundLink final : public SoundNodeOwner {
 public:
  explicit SpawnedSoundLink(AnimationInstance& instance) : instance_(instance) {}
  void ForgetSoundNode(SoundNode* node) override {
    instance_.ForgetSpawnedNode(node);
    // The link owns itself, so no member may be touched after this. It must be heap-allocated.
    delete this;
  }

 private:
  AnimationInstance& instance_;
};

// The clip's bone, when the owner's model has it; else the root bone.
int32_t CheckedBone(const GatorNode& owner, int32_t bone) {
  // The sign is tested before the cast: -1 as unsigned would be 4294967295.
  const bool valid = bone >= 0 && owner.GetModel() && static_cast<uint32_t>(bone) < owner.GetModel()->GetBoneCount();
  return valid ? bone : 0;
}

}  // namespace

AnimationSound GatorNodeEventActions::CreateSound(AnimationInstance& instance, const AnimationSoundRequest& request) {
  auto* owner = dynamic_cast<GatorNode*>(instance.GetOwner());
  SoundManager* sounds = SoundManager::Instance();
  if (owner == nullptr || sounds == nullptr) return {};
  const AssetHandle<WaveAsset> asset = sounds->Get(request.soundName);
  if (!asset) return {};

  const bool follow = (request.eventFlags & 1) != 0;
  const int32_t bone = CheckedBone(*owner, request.boneIndex);
  SoundNode* node =
      CreateSoundNodeForAsset(asset, request.soundName, request.soundFlags | owner->GetSoundFlags(), owner, follow);
  node->SetVolume(owner->GetSoundVolume());
  // Without flag 2 the node keeps the distances it was created with.
  if ((request.eventFlags & 2) != 0) {
    node->SetMinDistance(1.0f);
    node->SetMaxDistance(owner->GetSoundDistance());
  }
  if ((request.eventFlags & 16) != 0) node->SetOwner(new SpawnedSoundLink(instance));
  if (follow) {
    node->SetBoneIndex(bone);
  } else {
    // Placed once where the bone is now.
    Quaternion boneRotation;
    Vector3 bonePosition;
    owner->GetBoneTransform(bone, boneRotation, bonePosition);
    // The bone transform is relative to the owner, so the bone's offset is turned by the owner's
    // rotation before the owner's position is added.
    const Quaternion ownerRotation = owner->GetWorldRotation();
    Quaternion rotation = ownerRotation;
    rotation.Multiply(boneRotation);
    node->SetPosition(owner->GetWorldPosition() + ownerRotation.Rotate(bonePosition));
    node->SetRotation(rotation);
  }
  node->UpdatePosition();
  return {node, node, asset->duration};
}

void GatorNodeEventActions::PlaySound(const AnimationSound& sound) {
  if (sound.sound != nullptr) sound.sound->Play();
}

void GatorNodeEventActions::DetachSpawnedNode(TorvaSceneNode& node) {
  auto* sound = dynamic_cast<SoundNode*>(&node);
  auto* link = sound != nullptr ? dynamic_cast<SpawnedSoundLink*>(sound->GetOwner()) : nullptr;
  if (link == nullptr) return;
  // Cleared before the delete, so the sound node never holds a pointer to a freed link. Sound
  // nodes with another kind of owner were left alone above.
  sound->SetOwner(nullptr);
  delete link;
}

void GatorNodeEventActions::StartParticleEffect(AnimationInstance& instance, std::string_view effectName,
                                                int32_t boneIndex, uint32_t eventFlags) {
  // Kind 2 marks model nodes, but only a real one has bones to place the effect on.
  auto* owner = dynamic_cast<GatorNode*>(instance.GetOwner());
  GatorNodeServices* services = GatorNode::GetServices();
  if (owner == nullptr || services == nullptr) return;
  // An index the model lacks falls back to bone 0, so the effect still starts, at the root.
  if (boneIndex < 0 || !owner->GetModel() || static_cast<uint32_t>(boneIndex) >= owner->GetModel()->GetBoneCount()) {
    boneIndex = 0;
  }
  services->StartAnimationEffect(*owner, effectName, boneIndex, eventFlags);
}

void GatorNodeEventActions::SetTextureSwap(TorvaSceneNode& owner, std::string_view source,
                                           std::string_view replacement) {
  if (auto* node = dynamic_cast<GatorNode*>(&owner)) node->SetTextureSwapByName(source, replacement);
}
