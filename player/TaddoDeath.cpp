/*
 * Takes the hero from a lost life to standing ready again, in two scripts that meet only through
 * the hero node and the counters on screen. The TaddoDeath constructor stops him, starts a clip
 * and tells the critters; Update then runs the rumble or the sinking until the end of the clip or
 * a timer asks for the respawn. A drowned hero respawns as soon as his clip ends, while the other
 * deaths fade out first. TaddoFadeIn raises his opacity from zero and releases the counters at the
 * end. Both constructors take control away, so the ways out call EnableControl.
 */
#include "player/TaddoDeath.h"

#include <algorithm>

#include "core/AchievementsManager.h"
#include "core/GameUiInterface.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/CritterManager.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(TaddoDeath);
TORVA_REGISTER_SCRIPT(TaddoFadeIn);

namespace {

constexpr int32_t kMessageRespawning = 2;
constexpr int32_t kMessageHeroDied = 4;
constexpr int32_t kMessageHeroBack = 19;
constexpr int32_t kDrownedEvent = 30;
constexpr uint32_t kSavedFlag16 = 0x10;
constexpr uint32_t kSavedFlag32 = 0x20;
constexpr float kFadePerSecond = 0.5f;

// Engine, input manager and device are each checked for null, so without an active device the
// death simply goes on without rumble.
void DeathRumble(float level, float rate, float seconds) {
  TorvaEngine* engine = TorvaEngine::Instance();
  InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr) {
    device->SetRumble(level, rate, level, rate, seconds);
  }
}

void SpawnEffect(const char* effect, const Vector3& at) {
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt(effect, at);
}

// The counters that fade with the hero while he fades out and back in.
void SetCountersFollowHero(bool follow) {
  GameUiInterface& ui = CoreServices::GetGameUi();
  for (const char* widget : {"health", "beads", "lives"}) ui.SetWidgetFollowsHeroOpacity(widget, follow);
}

void BroadcastToCritters(TorvaScript* sender, int32_t number) {
  if (CritterManager* critters = GetCritterManager()) critters->BroadcastMessage(sender, number, 0);
}

}  // namespace

// Pulse 1 gives 0.9 and pulse 5 gives 0.5; from pulse 10 on the formula reaches zero or less and
// the floor of 0.01 takes over.
float TaddoDeath::DrownRumbleStrength(int32_t pulse) {
  return std::max(0.01f, 1.0f - 0.1f * static_cast<float>(pulse));
}

TaddoDeath::TaddoDeath(TorvaSceneNode* node) : TorvaScript(node) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hero->velocity = Vector3();
  hero->currentSpeed = 0.0f;
  hero->PutOutFire();
  hero->DestroyAttackEffect();
  hero->controlEnabled = false;
  // Read before the drowning branch clears both flags, since HandleMessage later writes these
  // values back.
  savedFlag16 = hero->TestFlags(kSavedFlag16);
  savedFlag32 = hero->TestFlags(kSavedFlag32);
  drowned_ = hero->fields.waterDeath;
  if (drowned_) {
    if (AssetHandle<AnimationClip> clip = FindHeroClip("taddo_deathDrown")) hero->SetAnimation(clip, false, false);
    // The flag lives in the hero's fields, not in this script, so a later drowning finds it set
    // and skips the line.
    if (!hero->fields.playedDrownComment) {
      hero->QueueVoiceLine("zumbo_q_d_01", "");
      hero->fields.playedDrownComment = true;
    }
    if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kDrownedEvent, 1);
    hero->SetFlags(kSavedFlag16 | kSavedFlag32, false, false);
    DeathRumble(0.5f, -0.01f, 1.0f);
    rumbleCount = 0;
    // The first pulse waits 1.5 seconds, past the one-second rumble started above.
    rumbleTimer = 1.5f;
  } else {
    // The remainder picks one of four clips: 2 gives taddo_death03.
    const std::string clip = FormatString("taddo_death%02d", static_cast<int>(NextRandom() % 4) + 1);
    if (AssetHandle<AnimationClip> death = FindHeroClip(clip)) hero->SetAnimation(death, false, false);
  }
  fading = false;
  opacity = 1.0f;
  EnableUpdate();
  // Posted for both kinds of death, so a missing clip or one that never finishes still leads to
  // OnTimer and the respawn.
  PostTimedMessage(0, kFallbackSeconds, false);
  BroadcastToCritters(this, kMessageHeroDied);
}

Taddo* TaddoDeath::GetTaddo() const { return dynamic_cast<Taddo*>(GetNode()); }

void TaddoDeath::Update() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  if (drowned_) {
    rumbleTimer -= dt;
    if (rumbleTimer <= 0.0f) {
      ++rumbleCount;
      const float strength = DrownRumbleStrength(rumbleCount);
      // Pulse 1 has strength 0.9 and is followed by a wait of 0.25 seconds, pulse 2 has 0.8 and a
      // wait of 0.5.
      DeathRumble(strength, -0.1f, 0.2f);
      // The pulses weaken and spread out.
      rumbleTimer = 0.25f * static_cast<float>(rumbleCount);
    }
  } else {
    // The body sinks to the floor.
    const float drop = -hero->GetGravity() * dt;
    // No speed is kept between updates, so he sinks at a steady rate: gravity 10 and a step of
    // 0.02 give a drop of 0.2. The hit's fraction then cuts the drop short at the floor.
    RefHandle<CollisionHit> hit;
    const Vector3 at = hero->GetWorldPosition();
    CollideCapsuleVertical(hit, at, hero->GetHeight(), drop, hero->GetRadius(), hero, 0);
    hero->SetWorldPosition(at + Vector3(0.0f, drop * hit->fraction, 0.0f));
  }
  if (fading) {
    // Half a unit per second empties the opacity in two seconds. The respawn comes four seconds
    // after the clip, so he stays fully transparent for the other two.
    opacity = std::max(0.0f, opacity - kFadePerSecond * dt);
    hero->SetParamInt(0, static_cast<int32_t>(opacity * 255.0f), true);
  }
}

void TaddoDeath::OnAnimationFinished() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // Set before the branch, so it covers the drowning too; TaddoFadeIn turns it off once he is
  // back.
  SetCountersFollowHero(true);
  if (drowned_) {
    hero->RequestRespawn(true, true);
    hero->EnableControl();
    return;
  }
  fading = true;
  hero->SetFlags(TorvaSceneNode::kFlagTranslucent, true, true);
  SpawnEffect("taddoDeath", hero->GetWorldPosition());
  PostTimedMessage(0, kFadeSeconds, false);
  PlaySound("vfadein", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
}

// The id is ignored because the fallback and the end of the fade both post 0 and both want the
// same respawn.
void TaddoDeath::OnTimer(int32_t /*id*/) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hero->RequestRespawn(true, true);
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  hero->EnableControl();
}

void TaddoDeath::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  Taddo* hero = GetTaddo();
  // With one life or fewer the flags stay as they are.
  if (hero == nullptr || number != kMessageRespawning || hero->fields.lives <= 1) return;
  hero->SetFlags(kSavedFlag16, savedFlag16, false);
  hero->SetFlags(kSavedFlag32, savedFlag32, false);
}

bool TaddoDeath::AcceptScript(const std::string& /*className*/) { return false; }

TaddoFadeIn::TaddoFadeIn(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  if (const AssetHandle<AnimationClip> idle = hero->GetIdleAnimation()) hero->SetAnimation(idle, true, false);
  hero->currentSpeed = 0.0f;
  EnableUpdate();
  fade = 0.0f;
  PlaySound("vfadein", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
  hero->SetFlags(TorvaSceneNode::kFlagTranslucent, true, true);
  SpawnEffect("taddoSpawn", hero->GetWorldPosition());
  SetCountersFollowHero(true);
  hero->powerGlow = hero->CanUseWhammy();
  hero->controlEnabled = false;
  hero->velocity = Vector3();
}

void TaddoFadeIn::Update() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) return;
  fade += kFadePerSecond * GatorNode::GetClock().GetStep();
  GameUiInterface& ui = CoreServices::GetGameUi();
  ui.FlyOnWidget("health");
  ui.FlyOnWidget("lives");
  // Tested before the parameter is written, so the value passed below stays within 0 to 255; a
  // fade of 0.5 gives 127.
  if (fade > 1.0f) {
    hero->SetFlags(TorvaSceneNode::kFlagTranslucent, false, true);
    hero->velocity = Vector3();
    SetCountersFollowHero(false);
    hero->EnableControl();
    Kill();
    BroadcastToCritters(this, kMessageHeroBack);
    return;
  }
  hero->SetParamInt(0, static_cast<int32_t>(fade * 255.0f), true);
}
