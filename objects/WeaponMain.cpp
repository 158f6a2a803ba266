#include "objects/WeaponMain.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/HeroInterface.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "particles/FFlyEmitter.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "render/models/GatorNode.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(WeaponMain);

namespace {

constexpr int32_t kMessageHit = 0;
constexpr const char* kHeroSource = "taddo";

// Where the critter stands or belongs in the address-ordered list. Without data-dependent
// branches: a wide sphere asks it for every monster it meets, every frame.
size_t SortedSlot(const std::vector<Critter*>& list, const Critter* critter) {
  if (list.empty()) return 0;
  const auto key = reinterpret_cast<uintptr_t>(critter);
  Critter* const* base = list.data();
  size_t count = list.size();
  while (count > 1) {
    const size_t half = count / 2;
    base = reinterpret_cast<uintptr_t>(base[half]) < key ? base + half : base;
    count -= half;
  }
  return static_cast<size_t>(base - list.data()) + (reinterpret_cast<uintptr_t>(*base) < key ? 1 : 0);
}

TorvaSceneNode* SceneRoot() {
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  return scene != nullptr ? scene->GetRoot() : nullptr;
}

}  // namespace

WeaponMain::WeaponMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  // The carried object's set-up lights the glow of a free prop; a weapon has none.
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetDrawModeEnabled(false);
}

WeaponMain::~WeaponMain() = default;

FireFlyNode* WeaponMain::LiveEffect() const {
  const TorvaSceneNode* node = GetNode();
  return node != nullptr && node->HasLiveChild(effectNode) ? effectNode : nullptr;
}

void WeaponMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  const bool wasFiring = state == kStateFiring;
  // The fire message is the weapon's own: the carried object's break would look for names.
  if (number != kMessageFire) CarriedObjectMain::HandleMessage(sender, number, argument);
  switch (number) {
    case kMessagePutDown:
      LeaveEffectBehind();
      hitList.clear();
      break;
    case kMessageFire:
      Fire();
      break;
    case kMessageStopBreaking:
      if (!wasFiring) break;
      LeaveEffectBehind();
      hitList.clear();
      if (notifyOwner && owner != nullptr) {
        if (TorvaScript* script = owner->GetScript()) script->HandleMessage(this, kMessageStopped, 1);
      }
      break;
    default:
      break;
  }
}

void WeaponMain::Fire() {
  EnableUpdate();
  LeaveEffectBehind();
  TorvaSceneNode* node = GetNode();
  if (!effectName.empty() && node != nullptr) {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      effectNode = particles->CreateEffect("", effectName, true);
      if (effectNode != nullptr && effectNode->GetEffect().emitters.empty()) {
        // A missing effect file gives an empty effect, whose radius would never grow:
        // the weapon runs on its rate instead.
        effectNode->Destroy();
        effectNode = nullptr;
      }
      if (effectNode != nullptr) node->AddChild(effectNode);
    }
  }
  progress = 0.0f;
  SetState(kStateFiring);
}

void WeaponMain::Update() {
  if (state != kStateFiring) {
    CarriedObjectMain::Update();
    return;
  }
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  bool done = false;
  if (FireFlyNode* effect = LiveEffect()) {
    const float value = ReadEffectRadius(*effect);
    if (value < progress) {
      // The effect has begun a new cycle: this firing is over.
      LeaveEffectBehind();
      Kill();
      return;
    }
    progress = value;
  } else if (rate > 0.0f) {
    // The last step stops at the lifetime, so a short-lived weapon still hits at its
    // full size before it ends.
    progress = std::min(progress + rate * GatorNode::GetClock().GetStep(), lifetime);
    done = progress >= lifetime;
  }
  // The node's scale is uniform: x stands for it.
  HitVictims(node->GetScale()->x * progress);
  if (done) Kill();
}

void WeaponMain::HitVictims(float radius) {
  const CritterManager* manager = GetCritterManager();
  TorvaSceneNode* node = GetNode();
  if (manager == nullptr || node == nullptr) return;
  const TorvaSceneNode* hero = CoreServices::GetHero().GetHeroNode();
  // The storage is reused from step to step; taken out while in use, as a victim's
  // handling of its hit may reach another step of this weapon.
  std::vector<Critter*> near = std::move(nearScratch_);
  manager->CollectCrittersNear(node->GetWorldPosition(), radius, near);
  for (size_t i = 0; i < near.size(); ++i) {
    Critter* victim = near[i];
    if (victim == hero || victim == manager->GetHero() || victim->kind != kCritterCreature) continue;
    // Kept sorted: a wide sphere meets the same victims every frame.
    const size_t slot = SortedSlot(hitList, victim);
    if (slot < hitList.size() && hitList[slot] == victim) continue;
    hitList.insert(hitList.begin() + static_cast<ptrdiff_t>(slot), victim);
    HitInfo hit;
    hit.source = kHeroSource;
    hit.attackKind = attackKind;
    hit.damageFactor = damage;
    const int32_t before = victim->health;
    if (TorvaScript* script = victim->GetScript()) script->HandleMessage(this, kMessageHit, &hit);
    if (before > 0 && victim->health < 1) OnVictimKilled(victim);
  }
  nearScratch_ = std::move(near);
}

void WeaponMain::OnVictimKilled(Critter* /*victim*/) {}

float WeaponMain::ReadEffectRadius(FireFlyNode& effect) const {
  const auto& emitters = effect.GetEffect().emitters;
  if (emitters.empty() || emitters.front().emitter == nullptr) return 0.0f;
  float a = 0.0f;
  float b = 0.0f;
  emitters.front().emitter->GetCurrentValues(a, b);
  return b;
}

void WeaponMain::LeaveEffectBehind() {
  FireFlyNode* effect = LiveEffect();
  effectNode = nullptr;
  if (effect == nullptr) return;
  const Vector3 at = effect->GetWorldPosition();
  effect->Detach();
  if (TorvaSceneNode* root = SceneRoot()) {
    root->AddChild(effect);
    effect->SetWorldPosition(at);
    effect->Start();
  } else {
    effect->Destroy();
  }
}
