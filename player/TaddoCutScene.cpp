/*
 * Holds the hero idle and without control during a scripted scene, with gravity still acting on
 * him, and returns control in Kill. FindHeroClip looks up clips for scripts that need them.
 */
#include "player/TaddoCutScene.h"

#include "core/Globals.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

TORVA_REGISTER_SCRIPT(TaddoCutScene);

namespace {

constexpr float kIdleBlendSeconds = 0.2f;
constexpr uint32_t kCutScenePowerGlow = 0x10;

}  // namespace

AssetHandle<AnimationClip> FindHeroClip(const std::string& name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  // A missing engine or a cache of another type ends as null here, so the caller gets an empty
  // handle.
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  return clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>();
}

TaddoCutScene::TaddoCutScene(TorvaSceneNode* node) : CritterMain(node) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  if (const AssetHandle<AnimationClip> idle = hero->GetIdleAnimation()) {
    hero->BlendToAnimation(idle, kIdleBlendSeconds, true, false);
  }
  hero->currentSpeed = 0.0f;
  hero->controlEnabled = false;
  EnableUpdate();
}

Taddo* TaddoCutScene::GetTaddo() const { return dynamic_cast<Taddo*>(GetNode()); }

void TaddoCutScene::Update() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // Copied every frame, so a change of powerGlow during the scene reaches the flag at the next
  // update.
  hero->SetFlags(kCutScenePowerGlow, hero->powerGlow, false);
  // Only the sideways speed is cleared; the vertical speed is kept, so a fall goes on.
  hero->velocity.x = 0.0f;
  hero->velocity.z = 0.0f;
  MoveNode(GetGlobals().systemGravity);
}

void TaddoCutScene::Kill() {
  if (Taddo* hero = GetTaddo()) hero->EnableControl();
  CritterMain::Kill();
}
