#pragma once

// A model node's particle effects, made by the particle manager: the effects of its "fx_"
// locator bones and those its animation events start. Installed into the model nodes'
// effect services when the particle-effect cache is made.

#include "render/effects/GatorEffectServices.h"

class ParticleGatorEffects : public GatorParticleEffects {
 public:
  // A started effect node; null only without a particle manager.
  TorvaSceneNode* CreateEffect(std::string_view nodeName, std::string_view effectName) override;
  // Followed only when the effect hangs under a model node that has the bone.
  void SetEffectBone(TorvaSceneNode& effect, int32_t bone) override;
  // Removes itself when done. With event flag 1 it follows the bone as the owner's child;
  // otherwise it is placed once at the bone, under the scene root.
  void StartAnimationEffect(GatorNode& owner, std::string_view effectName, int32_t bone,
                            uint32_t eventFlags) override;

  static ParticleGatorEffects& Instance();
  // Into GatorEffectServices::Instance().
  static void Install();
};
