// The hero's side of hits: the damage intake, the block kickback, burning and death.

#include <algorithm>
#include <cmath>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/MusicManager.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/effects/HeatShimmer.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"

namespace {

constexpr int32_t kMessageDamaged = 22;
constexpr int32_t kDamageMessageSetCount = 25;
constexpr int32_t kMessageDrop = 23;
constexpr int32_t kStateHurt = 13;
constexpr int32_t kFirstAttackState = 15;
constexpr int32_t kLastAttackState = 19;
// Below this many seconds of burning the timer ticks.
constexpr float kTickSeconds = 3.0f;
constexpr float kShimmerExtent = 0.125f;
constexpr const char* kFireSong = "FlamePuzzleSongLOOP";
constexpr const char* kHeroModel = "taddo_base";

void DamageRumble(float level, float rate, float seconds) {
  TorvaEngine* engine = TorvaEngine::Instance();
  InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr) {
    device->SetRumble(level, rate, level, rate, seconds);
  }
}

// Without a critter manager the answer is -1, and TakeHit treats any negative damage as all the
// health he has.
int32_t DamageFor(const HitInfo& hit) {
  const CritterManager* critters = GetCritterManager();
  return critters != nullptr ? critters->GetDamageRecord(hit.source, hit.attackKind).damage : -1;
}

// The bottom script's state when it is a critter script; -1 otherwise.
int32_t MainState(const TorvaSceneNode& node) {
  // Asks the bottom script, so a state script pushed on top does not hide the main state.
  const auto* main = dynamic_cast<const CritterMain*>(node.GetBaseScript());
  return main != nullptr ? main->state : -1;
}

}  // namespace

// Not the same tests as in TakeHit: the movement lock and the second push are looked at only here,
// the invincibility time only there.
bool Taddo::CanBeDamaged() const {
  return controlEnabled && health >= 1 && movementLockTime <= 0.0f && !frozen && secondPushTimer == 0.0f;
}

// Works in a fixed order: refuse the hit, take the damage, push him away, then either die or show
// the hurt. Invincibility is set only for a hit he survives.
void Taddo::TakeHit(TorvaScript* sender, const HitInfo* hit) {
  if (hit == nullptr || !controlEnabled) return;
  const int32_t state = MainState(*this);
  // A mere bump does nothing while the main state is 15 to 19, both ends included.
  if (hit->attackKind == "bump" && state >= kFirstAttackState && state <= kLastAttackState) return;
  // Checked before anything changes: a hit he shrugs off must not end his headslam trail.
  if (health <= 0 || invincibilityTime > 0.0f || frozen) return;
  DestroyAttackEffect();
  int32_t damage = DamageFor(*hit);
  if (damage < 0) damage = health;

  const Globals& globals = GetGlobals();
  Vector3 away;
  TorvaSceneNode* attacker = sender != nullptr ? sender->GetNode() : nullptr;
  if (attacker != nullptr) {
    away = GetWorldPosition() - attacker->GetWorldPosition();
    away.y = 0.0f;
  }
  // Scales the push to length 1 at any distance: an offset of (3, 4) becomes (0.6, 0.8). With no
  // attacker, or one exactly above or below, he is pushed backward from where he faces.
  const float length = std::sqrt(away.x * away.x + away.z * away.z);
  if (length > 0.0f) {
    away = Vector3(away.x / length, 0.0f, away.z / length);
  } else {
    const Vector3 forward = GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    away = Vector3(-forward.x, 0.0f, -forward.z);
  }
  velocity = Vector3(away.x, 0.25f * GetGravity(), away.z);
  // A quarter of the invincibility time, at most 1 second: 2 seconds give 0.5, and from 4 seconds
  // on it stays at 1.
  SetHitTimer(std::min(1.0f, globals.taddoDamageInvinicibility * 0.25f));
  if (globals.taddoImmortal == 0) health -= damage;
  DamageRumble(1.0f, -0.02f, 0.25f);
  SendHudWidgetMessage("health", kMessageDamaged, damage);
  if (health <= 0) {
    StartDeath();
    return;
  }
  // Only a top script of exactly this class goes into the hurt state. With another on top the hit
  // still costs health and starts the invincibility.
  if (auto* main = dynamic_cast<CritterMain*>(GetScript()); main != nullptr && main->GetClassName() == "taddomain") {
    main->SetState(kStateHurt);
  }
  if (!MaybeSayQuip(kQuipDamage)) {
    PlaySound(FormatString("vdamage%02d", static_cast<int>(NextRandom() % 3) + 1), 0x120, this, true, 0.0f, 0.0f);
  }
  invincibilityTime = globals.taddoDamageInvinicibility;
}

// The push is not normalised and grows with the distance: 0.5 apart on x gives 5. Height is
// ignored.
void Taddo::KickBackFrom(TorvaSceneNode* other) {
  if (other == nullptr) return;
  const Vector3 d = GetWorldPosition() - other->GetWorldPosition();
  knockback = Vector3(d.x * 10.0f, 0.0f, d.z * 10.0f);
  knockbackTime = GetGlobals().taddoBlockKickback;
}

// The effects and sounds are created only when he catches fire; a call while he burns only adjusts
// the time and the ticking.
void Taddo::SetOnFire(float seconds, bool withSong) {
  if (!IsOnFire()) {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      if (FireFlyNode* flame = particles->CreateEffect("taddoonfire", "taddofire", true)) {
        AddChild(flame);
        // The flames ride his head.
        const ModelHandle& model = GetModel();
        flame->SetBoneIndex(model ? model->FindBone("head") : -1);
        flameEffect = flame;
      }
    }
    PlaySound("qms_vignite", SoundFlags::kNotify, this, true, 0.0f, 0.0f);
    // The null checks matter when no flame could be made: he then does not count as on fire, and
    // the next call comes through here again.
    if (burnLoopSound == nullptr) burnLoopSound = CreateSoundNode("qms_vburn", 5, this, false);
    if (heatShimmer == nullptr) {
      auto* shimmer = new HeatShimmer(Vector3(kShimmerExtent, kShimmerExtent, kShimmerExtent));
      shimmer->SetPosition(Vector3(0.0f, GetHeight() + kShimmerExtent, 0.0f));
      AddChild(shimmer);
      heatShimmer = shimmer;
    }
    if (!playedFireHints) QueueVoiceLine("taddo_q_ms_02", "");
    if (withSong) {
      if (MusicManager* music = MusicManager::Get()) {
        music->PopSong("");
        music->PushSong(kFireSong, true, nullptr);
      }
    }
  }
  // A new fire never shortens the present one: with 5 seconds left, a call for 2 leaves 5.
  burnTime = std::max(burnTime, seconds);
  if (seconds >= kTickSeconds) {
    StopTickSound();
  } else {
    StartTickSound();
  }
}

// May be called every frame, as UpdateBurn does below three seconds; only the first call creates
// the sound.
void Taddo::StartTickSound() {
  if (burnTickSound == nullptr) burnTickSound = CreateSoundNode("timertik", 5, this, true);
}

void Taddo::StopTickSound() {
  if (burnTickSound == nullptr) return;
  burnTickSound->Destroy();
  burnTickSound = nullptr;
}

void Taddo::UpdateBurn(float frameTime) {
  if (burnTime <= 0.0f) return;
  burnTime -= frameTime;
  if (burnTime <= 0.0f) {
    burnTime = 0.0f;
    if (!playedFireHints) {
      // Set only when a fire burns out by itself. One put out earlier leaves both hint lines to be
      // heard at the next fire.
      playedFireHints = true;
      QueueVoiceLine("taddo_q_ms_03", "");
    }
    PutOutFire();
  } else if (burnTime < kTickSeconds) {
    StartTickSound();
  }
}

// Can be called when nothing burns, as on each death: every piece is tested before it is removed.
void Taddo::PutOutFire() {
  if (burnLoopSound != nullptr) {
    burnLoopSound->Destroy();
    burnLoopSound = nullptr;
  }
  StopTickSound();
  if (IsOnFire()) {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      // The cast holds because SetOnFire stores only a FireFlyNode here. The manager that created
      // the effect also removes it.
      particles->DestroyEffect(static_cast<FireFlyNode*>(flameEffect));
    } else {
      flameEffect->Destroy();
    }
    if (MusicManager* music = MusicManager::Get()) music->PopSong(kFireSong);
    flameEffect = nullptr;
    burnTime = 0.0f;
  }
  if (heatShimmer != nullptr) {
    heatShimmer->Destroy();
    heatShimmer = nullptr;
  }
}

void Taddo::DestroyAttackEffect() {
  if (attackEffect == nullptr) return;
  attackEffect->Destroy();
  attackEffect = nullptr;
}

void Taddo::ResetOnDeath() {
  PutOutFire();
  DestroyAttackEffect();
  if (MusicManager* music = MusicManager::Get()) {
    // All songs go before the death song is pushed; the other way round it would be removed too.
    music->PopAllSongs();
    music->PushSong("tadudeath", false, nullptr);
  }
  // Sent while the present top script is still there to let go of things; StartDeath removes the
  // state scripts only afterwards.
  if (TorvaScript* top = GetScript()) top->HandleMessage(nullptr, kMessageDrop, MessageArgument(0));
  fields.beads = 0;
  SendHudWidgetMessage("beads", kDamageMessageSetCount, 0);
  if (!availableWhammies.empty() && whammyReady) whammyReady = powerGlow = false;
}

void Taddo::StartFallOfDoom(const ClipHandle& clip) {
  // Must be zero before the push below: TaddoCarryHeavy accepts another script only once his
  // health is under 1.
  health = 0;
  SendHudWidgetMessage("health", kDamageMessageSetCount, health);
  fallingToDoom = true;
  ResetOnDeath();
  // After the push: a hang ended by it brings the shadow back.
  PushStateScript("TaddoFallOfDoom");
  SetShadow(false, 0.0f);
  if (clip) BlendToAnimation(clip, 0.1f, true, false);
}

void Taddo::RequestRespawn(bool requested, bool fadeIn) {
  fields.respawnPending = requested;
  respawnWithFadeIn = fadeIn;
  const ModelHandle& model = GetModel();
  // Compared without folder, extension or case. If he already wears his own model, it and its
  // animation stay as they are.
  if (model && ToLower(StripExtension(GetFileName(model->name))) == kHeroModel) return;
  ModelCache* models = GetModelCache();
  // When the model cannot be had, he keeps the present one with its clips. Otherwise both
  // animations are cleared, as they were playing on the replaced model.
  if (ModelHandle own = models != nullptr ? models->Get(kHeroModel) : ModelHandle()) {
    SetModel(own);
    ClearAnimation();
    SetSecondAnimation(ClipHandle(), false, false);
  }
}

void Taddo::StartDeath() {
  ResetOnDeath();
  // Cleared here in any case; ResetOnDeath does so only when a whammy was ready.
  powerGlow = false;
  // State scripts go first, so the death script lies directly on the base script.
  PopScriptsToBase();
  PushStateScript("TaddoDeath");
  // The hit may have taken him below zero: 3 health less 5 damage is -2. The display is then set
  // to 0.
  health = 0;
  SendHudWidgetMessage("health", kDamageMessageSetCount, health);
}
