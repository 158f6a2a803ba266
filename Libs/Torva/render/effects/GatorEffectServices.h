#pragma once

// What model nodes reach in the effect systems: their blob shadows and their particle
// effects. The program installs one at start-up (GatorNode::SetServices).

#include "render/models/GatorNode.h"

// The particle system's side of a model node's effects; the particle library installs
// it (it sits above the renderer). With none, models get no effects.
class GatorParticleEffects {
 public:
  virtual ~GatorParticleEffects() = default;
  virtual TorvaSceneNode* CreateEffect(std::string_view nodeName, std::string_view effectName) = 0;
  virtual void SetEffectBone(TorvaSceneNode& effect, int32_t bone) = 0;
  virtual void StartAnimationEffect(GatorNode& owner, std::string_view effectName, int32_t bone,
                                    uint32_t eventFlags) = 0;
};

class GatorEffectServices : public GatorNodeServices {
 public:
  TorvaSceneNode* CreateShadow(GatorNode& owner, float size) override;
  void UpdateShadow(TorvaSceneNode& shadow, int32_t parameter) override;
  void RenderShadow(TorvaSceneNode& shadow, const TextureHandle& texture, float opacityFactor) override;

  // Through the installed particle effects.
  TorvaSceneNode* CreateEffect(std::string_view nodeName, std::string_view effectName) override;
  void SetEffectBone(TorvaSceneNode& effect, int32_t bone) override;
  void StartAnimationEffect(GatorNode& owner, std::string_view effectName, int32_t bone,
                            uint32_t eventFlags) override;

  void SetParticleEffects(GatorParticleEffects* effects) { particleEffects_ = effects; }
  GatorParticleEffects* GetParticleEffects() const { return particleEffects_; }

  // The program's one object.
  static GatorEffectServices& Instance();

 private:
  GatorParticleEffects* particleEffects_ = nullptr;
};
