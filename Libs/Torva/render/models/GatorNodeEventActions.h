#pragma once

// The event-track actions that act on model nodes: sound nodes at a bone (through the
// sound manager), texture swaps by name and particle effects (through the node's services).

#include "world/AnimationEventActions.h"

class GatorNodeEventActions final : public AnimationEventActions {
 public:
  AnimationSound CreateSound(AnimationInstance& instance, const AnimationSoundRequest& request) override;
  void PlaySound(const AnimationSound& sound) override;
  void DetachSpawnedNode(TorvaSceneNode& node) override;
  void StartParticleEffect(AnimationInstance& instance, std::string_view effectName, int32_t boneIndex,
                           uint32_t eventFlags) override;
  void SetTextureSwap(TorvaSceneNode& owner, std::string_view source, std::string_view replacement) override;
};
