/*
 * Gives the pickup scripts shared helpers for finding the hero, the area's progress, sounds,
 * effects and clips. Where a manager, level or node is missing, they return null or do nothing, so
 * callers need to check only what they get back.
 */
#include "shared/PickupSupport.h"

#include <cmath>

#include "core/LevelManager.h"
#include "objects/Critter.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

namespace {

// There is one observer for the whole program: setting another replaces it, and null turns it off.
PickupSoundObserver g_soundObserver = nullptr;
void* g_soundObserverData = nullptr;

}  // namespace

// The vehicle the hero rides collects for him, so touching either one returns the hero. With
// health at 0 or below nobody collects.
Taddo* FindCollectingHero(TorvaSceneNode* other) {
  Taddo* hero = FindHeroTaddo();
  if (hero == nullptr || other == nullptr || hero->health <= 0) return nullptr;
  if (other == hero) return hero;
  Critter* vehicle = hero->GetVehicle();
  return vehicle != nullptr && other == vehicle ? hero : nullptr;
}

AreaProgress* CurrentAreaProgress() {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || levels->currentLevel == nullptr) return nullptr;
  // This points into the current level, so it must not be kept across a level change.
  return &levels->currentLevel->progress;
}

float PickupFrameStep() { return GatorNode::GetClock().GetStep(); }

void PlayPickupSound(std::string_view name, uint32_t flags, TorvaSceneNode* at) {
  if (g_soundObserver != nullptr) g_soundObserver(name, g_soundObserverData);
  PlaySound(name, flags, at, false, 0.0f, 0.0f);
}

void SetPickupSoundObserver(PickupSoundObserver observer, void* userData) {
  g_soundObserver = observer;
  g_soundObserverData = userData;
}

void SpawnPickupEffect(std::string_view effect, const Vector3& at, int32_t zone) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (particles == nullptr) return;
  if (FireFlyNode* node = particles->SpawnEffectInZone("", effect, zone, true)) {
    node->SetWorldPosition(at);
    node->SetRemoveWhenDone(true);
  }
}

AssetHandle<AnimationClip> FindPickupClip(std::string_view name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  if (clips == nullptr) return {};
  const bool report = clips->reportMissing;
  // A missing clip is a normal case here, so the cache's report is silenced for this one lookup
  // and then put back to what it was. LoopPickupClip leaves the current animation running if
  // nothing is found.
  clips->reportMissing = false;
  AssetHandle<AnimationClip> clip = clips->Get(name);
  clips->reportMissing = report;
  return clip;
}

void LoopPickupClip(TorvaSceneNode* node, std::string_view name) {
  auto* gator = dynamic_cast<GatorNode*>(node);
  if (gator == nullptr) return;
  AssetHandle<AnimationClip> clip = FindPickupClip(name);
  if (clip.Get() != nullptr) gator->SetAnimation(clip, true, false);
}

float VectorLength(const Vector3& v) { return std::sqrt(v.LengthSquared()); }
