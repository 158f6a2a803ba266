#include "render/effects/GatorEffectServices.h"

#include "render/effects/TorvaShadow.h"

TorvaSceneNode* GatorEffectServices::CreateShadow(GatorNode& owner, float size) {
  return new TorvaShadow(size, owner);
}

void GatorEffectServices::UpdateShadow(TorvaSceneNode& shadow, int32_t parameter) {
  if (auto* blob = dynamic_cast<TorvaShadow*>(&shadow)) blob->UpdateShadow(parameter);
}

void GatorEffectServices::RenderShadow(TorvaSceneNode& shadow, const TextureHandle& texture, float opacityFactor) {
  if (auto* blob = dynamic_cast<TorvaShadow*>(&shadow)) blob->Render(texture, opacityFactor);
}

TorvaSceneNode* GatorEffectServices::CreateEffect(std::string_view nodeName, std::string_view effectName) {
  return particleEffects_ != nullptr ? particleEffects_->CreateEffect(nodeName, effectName) : nullptr;
}

void GatorEffectServices::SetEffectBone(TorvaSceneNode& effect, int32_t bone) {
  if (particleEffects_ != nullptr) particleEffects_->SetEffectBone(effect, bone);
}

void GatorEffectServices::StartAnimationEffect(GatorNode& owner, std::string_view effectName, int32_t bone,
                                               uint32_t eventFlags) {
  if (particleEffects_ != nullptr) particleEffects_->StartAnimationEffect(owner, effectName, bone, eventFlags);
}

GatorEffectServices& GatorEffectServices::Instance() {
  static GatorEffectServices services;
  return services;
}
