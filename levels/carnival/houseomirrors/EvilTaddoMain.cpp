/*
 * Runs the fight as a state machine: SetState does the work of leaving and entering a state, while
 * Update, finished clips, timers, animation events and messages decide when to move on. A usual
 * round is a summoning ring, its wave, vanishing until the wave is dead, reappearing, the pin
 * attack with its shock rings, then recovery, where a hit or the end of the pause leads to the
 * next summoning. Some entry steps change state again at once, so code after a SetState call
 * cannot assume the state it asked for.
 */
#include "levels/carnival/houseomirrors/EvilTaddoMain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "objects/AnimCam.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/CutsceneDriver.h"
#include "objects/HitInfo.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "particles/FFlyEmitter.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(EvilTaddoMain);

namespace {

constexpr uint32_t kEvilTaddoCueOnNode = 0x28;
constexpr uint32_t kEvilTaddoCueOnce = 0x20;
constexpr uint32_t kEvilTaddoDistanceSorted = 0x10;
constexpr uint32_t kEvilTaddoBillboardMark = 0x200;

struct EvilTaddoWave {
  const char* instance;
  const char* type;
  const char* model;
};
// Indexed by WaveKind, so the rows must stay in the order frogs, imps, crabs.
constexpr EvilTaddoWave kEvilTaddoWaves[] = {
    {"froghom", "pitfrog", "pitfrog_base"},
    {"imphom", "imp", "imp_base"},
    {"crabhom", "brackishcrab", "brackishcrab_base"},
};

void EvilTaddoSpawnEffect(const char* name, const Vector3& at) {
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt(name, at);
}

// Takes an effect off the scene now, through the manager when it knows the effect.
void EvilTaddoDestroyEffect(TorvaSceneNode* effect) {
  // The cast gives null for a null node too, so a link whose effect has already gone ends here.
  auto* fly = dynamic_cast<FireFlyNode*>(effect);
  if (fly == nullptr) return;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->DestroyEffect(fly);
  if (fly->IsAlive()) fly->Destroy();
}

// One reader shared by all instances. It is never null, because SetEmitterValueReader swaps null
// for the default, so RingRadius calls it without a check.
EvilTaddoMain::EmitterValueReader evilTaddoEmitterReader = &EvilTaddoMain::ReadEmitterValue;

}  // namespace

EvilTaddoMain::EvilTaddoMain(TorvaSceneNode* node) : MonsterMain(node) {
  tauntClip = TaddoMain::LoadClip("evilTaddo_taunt");
  CollectNumberedAnimations(prePinAttackClips, "evilTaddo_prePinAttack", "%s%02i", 1);
  CollectNumberedAnimations(pinAttackClips, "evilTaddo_pinAttack", "%s%02i", 1);
  CollectNumberedAnimations(idleClips, "evilTaddo_idle", "%s%02i", 1);
  whammyClip = TaddoMain::LoadClip("evilTaddo_whammy");
  deathClip = TaddoMain::LoadClip("evilTaddo_death05");
  celebrateClip = TaddoMain::LoadClip("evilTaddo_celebrate");
  CollectNumberedAnimations(punchReactionClips, "evilTaddo_damage", "%s%02i", 1);
  CollectNumberedAnimations(spinReactionClips, "evilTaddo_damageknockback", "%s%02i", 1);
  CollectNumberedAnimations(headslamReactionClips, "evilTaddo_damageHeadSlam", "%s%02i", 1);
  if (Critter* critter = GetCritter()) critter->SetIdleClip(TaddoMain::LoadClip("evilTaddo_idle01"));
  if (node != nullptr) {
    const float scale = Scale();
    *node->GetScale() = Vector3(scale, scale, scale);
    // The scale was written through a pointer, which the node cannot notice, so its cached
    // transform has to be dropped by hand.
    node->InvalidateWorldTransform();
  }
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    model->SetShadow(true, model->GetRadius());
    // A model without the bone keeps reporting its own position.
    const int32_t move = model->GetModel() ? model->GetModel()->FindBone("move") : -1;
    if (move >= 0) model->SetPivotBone(move);
    model->SetFlags(kEvilTaddoDistanceSorted, true, false);
    CutsceneDriver::MakeBillboard(model, 0.001f, 0.02f, 3.0f);
    model->SetFlags(kEvilTaddoBillboardMark, false, false);
    // His highlight follows his state: it must not be forced on whatever the switch says.
    model->SetForceGlow(false);
    model->SetAmbientOffset(Vector3(0.3f, 0.3f, 0.3f));
  }
  // Called from a constructor, this runs the SetState of this class even if a subclass overrides
  // it. It leaves him hidden and not engaged until the start message.
  SetState(kWaitingForIntro);
}

EvilTaddoMain::~EvilTaddoMain() = default;

Taddo* EvilTaddoMain::Hero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

float EvilTaddoMain::Scale() { return GetGlobals().eviltaddoScale; }

// Only one and two hits have their own settings; zero hits, and three or more, use the first set.
void EvilTaddoMain::WhammiesForHits(int32_t hits, int32_t& ringCount, float& delay) {
  const Globals& globals = GetGlobals();
  switch (hits) {
    case 1:
      ringCount = globals.eviltaddoWhammys2;
      delay = globals.eviltaddoWhammyDelay2;
      return;
    case 2:
      ringCount = globals.eviltaddoWhammys3;
      delay = globals.eviltaddoWhammyDelay3;
      return;
    default:
      ringCount = globals.eviltaddoWhammys1;
      delay = globals.eviltaddoWhammyDelay1;
      return;
  }
}

// Integer thirds decide the step: with a maximum of 10 the third is 3, so health 7 to 10 gives the
// first time, 4 to 6 the second, and 3 or less the third.
float EvilTaddoMain::PauseTimeForHealth(int32_t health, int32_t maxHealth) {
  const Globals& globals = GetGlobals();
  const int32_t third = maxHealth / 3;
  if (health > 2 * third) return globals.eviltaddoPauseTime1;
  if (health > third) return globals.eviltaddoPauseTime2;
  return globals.eviltaddoPauseTime3;
}

int32_t EvilTaddoMain::ChooseAppearIndex(uint32_t draw, int32_t count, int32_t last) {
  if (count <= 0) return -1;
  // One mirror: he can only come back to it.
  if (count == 1) return 0;
  // With 4 positions, last 1 and draw 7, 7 % 3 is 1, which equals last, so the result moves on to
  // 2. With two positions the draw is 0 whatever the number, and the step past last makes him
  // alternate. A last of -1 matches nothing.
  int32_t r = static_cast<int32_t>(draw % static_cast<uint32_t>(count - 1));
  if (r == last) r = (r + 1) % count;
  return r;
}

void EvilTaddoMain::TellController(int32_t number) {
  if (TorvaScript* target = controller.Get()) TorvaScript::Deliver(*target, this, number, 0);
}

void EvilTaddoMain::PlayOnce(const ClipHandle& clip) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(clip, false, false);
}

void EvilTaddoMain::PlayIdleLooping() {
  if (Critter* critter = GetCritter()) critter->SetAnimation(critter->GetIdleAnimation(), true, false);
}

// Without a clip no end of animation would ever arrive and the state would hang, so the end is
// reported here. That can change state before this returns, so callers make it their last step.
void EvilTaddoMain::PlayOrFinish(const ClipHandle& clip) {
  if (!clip || dynamic_cast<GatorNode*>(GetNode()) == nullptr) {
    OnAnimationFinished();
    return;
  }
  PlayOnce(clip);
}

void EvilTaddoMain::SetOpacity(float fraction) {
  // The fraction must lie in 0 to 1; it is cut, not rounded, so 0.5 gives 127.
  if (TorvaSceneNode* node = GetNode()) node->SetParamInt(0, static_cast<int32_t>(fraction * 255.0f), true);
}

void EvilTaddoMain::SetTranslucent(bool on) {
  if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagTranslucent, on, true);
}

void EvilTaddoMain::SetCollidable(bool on) {
  if (TorvaSceneNode* node = GetNode()) node->SetFlags(CollidableNode::kFlagCollidable, on, false);
}

// Takes the effects away at once, unlike EndAttackState, which lets them play out.
void EvilTaddoMain::ClearRings() {
  for (WhammyRing& ring : rings) {
    if (ring.effect != nullptr) EvilTaddoDestroyEffect(ring.link.Get());
  }
  rings.clear();
}

// Leaves nothing of an attack behind: the counters go to zero, the effects are released to finish
// alone, and the timers are cancelled, so no ring can be born in a later state.
void EvilTaddoMain::EndAttackState() {
  whammiesLeft = 0;
  ringsPending = 0;
  whammyCountdown = 0.0f;
  // Rings cut short fade out on their own rather than hang under him.
  for (WhammyRing& ring : rings) {
    if (auto* effect = dynamic_cast<FireFlyNode*>(ring.link.Get()); effect != nullptr && ring.effect != nullptr) {
      effect->SetRemoveWhenDone(true);
    }
  }
  rings.clear();
  // This drops all his timers, not just the ring's, so a state must post its own timers after the
  // old one has been left.
  CancelAllTimedMessages();
}

// Leaving work runs first, while the old state is still current, then the base call, then the
// entry work. Asking for the current state again skips the leaving work but repeats the entry
// work.
void EvilTaddoMain::SetState(int32_t newState) {
  if (newState != state) {
    if (state == kWhammyAttack || state == kSummoningRing) {
      EndAttackState();
    } else if (state == kVulnerable) {
      // Otherwise the pause timer could fire after a hit and pull him out of his damage reaction
      // into a summoning.
      CancelAllTimedMessages();
    }
  }
  TorvaSceneNode* node = GetNode();
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model != nullptr) {
    switch (newState) {
      case kRecovering:
      case kVulnerable:
      case kDamaged:
      case kDying:
      case kDeathFade:
        model->SetDrawModeEnabled(false);
        break;
      // Keeps whatever draw mode the previous state had, so his look does not switch as the fade
      // begins.
      case kVanishing:
        break;
      default:
        model->SetDrawModeEnabled(true);
        break;
    }
  }
  CritterMain::SetState(newState);
  switch (newState) {
    case kHidden:
    case kWaitingForIntro:
      engaged = false;
      // Forgets the last mirror, so the next choice is free to take any drawn index.
      lastAppearIndex = -1;
      if (model != nullptr) model->ClearAnimation();
      if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      return;
    case kIntroEntrance:
      PlayOnce(tauntClip);
      SetTranslucent(true);
      SetOpacity(0.0f);
      fade = 0.0f;
      if (node != nullptr) {
        node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
        EvilTaddoSpawnEffect("evilTaddoEnter", node->GetWorldPosition());
      }
      SetCollidable(false);
      PlaySound("chm_etaduappear", kEvilTaddoCueOnNode, node, true, 0.0f, 0.0f);
      // A reset turns updating off, and this turns it on again. Respawning ends in the hidden
      // state with updating left on, which is why a start from there does not need this call.
      EnableUpdate();
      return;
    case kIntroTaunt: {
      // A taunt shorter than the fade-in ended unheard during the entrance: its end is now.
      const AnimationInstanceRef playing = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
      const bool tauntRunning = playing && playing->GetClip().Get() == tauntClip.Get() &&
                                playing->GetTime() < tauntClip->GetDuration();
      if (!tauntClip || !tauntRunning) OnAnimationFinished();
      return;
    }
    case kBeforeAttack:
      PlaySound((random() & 1u) != 0 ? "chm_etaduidle02" : "chm_etaduidle01", kEvilTaddoCueOnNode, node, true, 0.0f,
                0.0f);
      PlayOrFinish(TakeNextShuffledHandle(prePinAttackClips, random));
      return;
    case kPinAttack:
      PlayOrFinish(TakeNextShuffledHandle(pinAttackClips, random));
      return;
    case kWhammyAttack:
      WhammiesForHits(hitCount, whammiesLeft, whammyDelay);
      whammyCountdown = 0.0f;
      // Settings with no rings would leave nothing to wait for, so he goes straight on to
      // recovering.
      if (whammiesLeft < 1) SetState(kRecovering);
      return;
    // One ring with no delay: the first update releases it, and when it ends UpdateRings sends him
    // to vanish.
    case kSummoningRing:
      whammiesLeft = 1;
      whammyDelay = 0.0f;
      whammyCountdown = 0.0f;
      return;
    case kRecovering: {
      const ClipHandle clip = TakeNextShuffledHandle(idleClips, random);
      if (!clip || model == nullptr) {
        OnAnimationFinished();
        return;
      }
      model->BlendToAnimation(clip, 0.5f, false, false);
      return;
    }
    case kVulnerable: {
      PlayIdleLooping();
      const Critter* critter = GetCritter();
      const float pause = critter != nullptr ? PauseTimeForHealth(critter->health, critter->maxHealth)
                                             : GetGlobals().eviltaddoPauseTime1;
      // Posted after the old state was left, so that the cancelling done there cannot remove it.
      PostTimedMessage(kTimerPauseOver, pause, false);
      return;
    }
    case kVanishing:
      if (model != nullptr) model->SetAnimationSpeed(0.0f);
      // He cannot be touched from here until the fade-in of his next appearance is complete.
      SetCollidable(false);
      SetTranslucent(true);
      SetOpacity(1.0f);
      fade = 1.0f;
      PlaySound("chm_etadudisapp", kEvilTaddoCueOnNode, node, true, 0.0f, 0.0f);
      return;
    case kAppearing:
      PlayIdleLooping();
      if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      PlaySound("chm_etaduappear", kEvilTaddoCueOnNode, node, true, 0.0f, 0.0f);
      Appear();
      fade = 0.0f;
      return;
    case kDamaged:
      PlaySound("chm_etadudamage", kEvilTaddoCueOnce, node, true, 0.0f, 0.0f);
      PlayOrFinish(reactionClip);
      return;
    case kDying: {
      PlaySound("chm_etadudeath", kEvilTaddoCueOnce, node, true, 0.0f, 0.0f);
      HandleMessage(this, kMessageDeathFlash, 0);
      Explode();
      // Leaving the dying state cancels no timers, so this line can still come when the death clip
      // is shorter than a second.
      PostTimedMessage(kTimerDeathLine, 1.0f, false);
      StartDeathCamera();
      AchievementsManager::GetInstance()->OnGameEvent(kEventDefeated, 1);
      if (Taddo* hero = Hero()) {
        // Control and visibility are given back at the end of the death fade, in UpdateFadeOut; a
        // way out of dying that skips it would leave the hero hidden.
        hero->controlEnabled = false;
        hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      }
      // Last: without a clip the death fade starts at once.
      PlayOrFinish(deathClip);
      return;
    }
    case kDeathFade:
      PlaySound("chm_etadudisapp", kEvilTaddoCueOnNode, node, true, 0.0f, 0.0f);
      SetTranslucent(true);
      SetOpacity(1.0f);
      fade = 1.0f;
      return;
    case kCelebrating:
      if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      if (!celebrateClip || model == nullptr) {
        OnAnimationFinished();
        return;
      }
      model->BlendToAnimation(celebrateClip, 0.5f, false, false);
      return;
    default:
      return;
  }
}

// Moves him while he is fully transparent, so the jump between mirrors is not seen, then turns him
// to the hero.
void EvilTaddoMain::Appear() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  SetTranslucent(true);
  SetOpacity(0.0f);
  Vector3 at = node->GetWorldPosition();
  // Without a position he comes back where he stands.
  const int32_t index = ChooseAppearIndex(random(), static_cast<int32_t>(appearPositions.size()), lastAppearIndex);
  if (index >= 0) {
    lastAppearIndex = index;
    at = appearPositions[static_cast<size_t>(index)];
    node->SetWorldPosition(at);
  }
  if (Taddo* hero = Hero()) {
    const Vector3 target = hero->GetWorldPosition();
    // The height difference is left out so that he turns but does not tilt. A hero straight above
    // or below gives a zero vector, and he keeps his rotation.
    const Vector3 facing(target.x - at.x, 0.0f, target.z - at.z);
    if (facing.LengthSquared() > 0.0f) node->SetRotation(Quaternion::FromDirection(facing.Normalized()));
  }
  EvilTaddoSpawnEffect("evilTaddoEnter", at);
}

void EvilTaddoMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit: {
      if (!engaged || !argument.PointsTo<HitInfo>()) return;
      // Only these two states take damage; in the others an engaged enemy throws the hero back
      // instead.
      if (state != kRecovering && state != kVulnerable) {
        Bounce();
        return;
      }
      MonsterMain::HandleMessage(sender, number, argument);
      const Critter* critter = GetCritter();
      if (critter != nullptr && critter->health < 1) {
        // The state was recovering or vulnerable just above, so this test fails only if the base
        // handling has already moved him on. Entering the dying state twice would repeat its
        // sounds, camera and achievement event.
        if (state != kDying && state != kDeathFade) SetState(kDying);
        return;
      }
      // Chooses both the next wave and the next ring settings. The killing blow returned above and
      // is not counted.
      ++hitCount;
      summonNext = true;
      SetState(kDamaged);
      return;
    }
    case kMessageRespawn:
      MonsterMain::HandleMessage(sender, number, argument);
      if (state == kWaitingForIntro) return;
      CancelAllTimedMessages();
      // With this false the fade-out ends in the hidden state, where he waits for a new start
      // message instead of coming back by himself. The hit count is kept, unlike on a reset.
      engaged = false;
      summonNext = true;
      // The rings go with the hero's life: destroyed before leaving the attack would let them fade.
      ClearRings();
      SetState(kVanishing);
      summonKind = kWaveNone;
      // Leaving an attack state has already cleared these counters, but if he was in another state
      // that step did not run.
      whammiesLeft = 0;
      ringsPending = 0;
      whammyCountdown = 0.0f;
      return;
    case kMessageReset: {
      MonsterMain::HandleMessage(sender, number, argument);
      summonKind = kWaveNone;
      Critter* critter = GetCritter();
      // A defeated enemy is not brought back by a reset.
      if (critter == nullptr || critter->health <= 0) return;
      hitCount = 0;
      summonNext = true;
      critter->health = critter->maxHealth;
      SetState(kWaitingForIntro);
      CancelAllTimedMessages();
      DisableUpdate();
      return;
    }
    case kMessageSetController:
      // Held weakly: a controller destroyed since is seen as gone.
      controller = argument.PointsTo<TorvaScript>() ? ScriptRef(argument.As<TorvaScript>()) : ScriptRef();
      return;
    case kMessagePause:
      paused = true;
      // Vanishing is also where he waits: UpdateFadeOut does not let him return while the pause
      // lasts.
      if (engaged && state != kVanishing) SetState(kVanishing);
      return;
    case kMessageResume:
      paused = false;
      return;
    case kMessageDeathFlash:
      if (TorvaSceneNode* node = GetNode()) EvilTaddoSpawnEffect("taddoDeath", node->GetWorldPosition());
      return;
    case kMessageClearAppearPositions:
      appearPositions.clear();
      return;
    case kMessageAddAppearPosition:
      // A locator record, whose first field is its position.
      if (argument.PointsTo<Vector3>()) appearPositions.push_back(*argument.As<const Vector3>());
      return;
    case kMessageStart:
      if (state == kHidden) {
        engaged = true;
        SetState(kAppearing);
      } else if (state == kWaitingForIntro) {
        SetState(kIntroEntrance);
      }
      return;
    case kMessageHeroKilled:
      SetState(kCelebrating);
      return;
    case kMessageSummonWave: {
      // No hits yet gives frogs, one hit imps, two hits crabs, and from the third hit on it is
      // frogs again.
      const int32_t kind = hitCount == 1 ? kWaveImps : hitCount == 2 ? kWaveCrabs : kWaveFrogs;
      SpawnWave(kind, kWaveSize);
      // Cleared only once a wave has been made. A summoning ring cut short by a pause leaves it
      // set, so he summons again when he reappears.
      summonNext = false;
      return;
    }
    default:
      MonsterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// Does nothing while the hero's hit timer runs, so a hit repeated on the next frames does not push
// him again.
void EvilTaddoMain::Bounce() {
  Taddo* hero = Hero();
  TorvaSceneNode* node = GetNode();
  if (hero == nullptr || node == nullptr || hero->hitTimer > 0.0f) return;
  PlaySound("vbounce", kEvilTaddoCueOnce, node, true, 0.0f, 0.0f);
  Vector3 n = hero->GetWorldPosition() - node->GetWorldPosition();
  if (n.LengthSquared() > 1e-12f) {
    n = n.Normalized();
  } else {
    // Standing at his very point: pushed out along his facing.
    n = node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  }
  // Only the sideways part of the direction is used: a hero directly along x gets 2 in x and 0 in
  // z. The upward part comes from his own gravity, whatever the height difference.
  hero->velocity = Vector3(2.0f * n.x, 0.2f * hero->GetGravity(), 2.0f * n.z);
  hero->SetHitTimer(0.5f);
}

void EvilTaddoMain::SpawnWave(int32_t kind, int32_t count) {
  // Guards the table index below; kWaveNone is -1 and ends here as well.
  if (kind < kWaveFrogs || kind > kWaveCrabs) return;
  const EvilTaddoWave& wave = kEvilTaddoWaves[kind];
  summonKind = kind;
  PlaySound("chm_many", 0, nullptr, false, 0.0f, 0.0f);
  LocatorManager* locators = GetLocatorManager();
  ModelCache* models = GetModelCache();
  const ModelHandle model = models != nullptr ? models->Get(wave.model) : ModelHandle();
  const int32_t zone = GetNode() != nullptr ? GetNode()->GetZoneId() : 0;
  for (int32_t i = 0; i < count; ++i) {
    // The names run from a to g, so a full wave of 7 uses each locator once; an eighth creature
    // would start again at a.
    const std::string name = FormatString("locator_monstercenter%c", 'a' + i % 7);
    // A missing locator gives no creature.
    const Locator* locator = locators != nullptr ? locators->FindLocator(name) : nullptr;
    if (locator == nullptr) continue;
    EvilTaddoSpawnEffect("taddoSpawn", locator->location);
    const Quaternion turn =
        locator->k.LengthSquared() > 0.0f ? Quaternion::FromDirection(locator->k) : Quaternion();
    GetCritterManagerInterface().SpawnCritter(wave.instance, wave.type, nullptr, model, locator->location, turn, zone);
  }
}

// Zero lets him come back, so no wave, an unknown kind and a missing manager all count as a wave
// already beaten.
int32_t EvilTaddoMain::CountWaveCreatures() const {
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return 0;
  std::vector<Critter*> living;
  switch (summonKind) {
    case kWaveFrogs:
      critters->CollectCrittersByPrefix(living, "FrogHOM", 0);
      break;
    case kWaveImps:
      critters->CollectCrittersByPrefix(living, "ImpHOM", 0);
      break;
    case kWaveCrabs:
      critters->CollectCrittersByPrefix(living, "CrabHOM", 0);
      // The crab wave has a second name prefix, and he stays away until those creatures are gone
      // too.
      critters->CollectCrittersByPrefix(living, "CrabJrHOM", 0);
      break;
    default:
      break;
  }
  return static_cast<int32_t>(living.size());
}

void EvilTaddoMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerPauseOver:
      summonNext = true;
      SetState(kSummoningRing);
      return;
    case kTimerCreateRing:
      CreateRing();
      return;
    case kTimerDeathLine:
      CoreServices::GetHero().QueueVoiceLine("taddo_cd_hom_04", "");
      return;
    case kTimerIntroLine:
      CoreServices::GetHero().QueueVoiceLine("taddo_cd_hom_01", "");
      return;
    default:
      return;
  }
}

// Answers one ring timer. The pending count ties each timer to a ring that was announced; if the
// attack was stopped meanwhile the count is zero and no ring appears.
void EvilTaddoMain::CreateRing() {
  if (ringsPending <= 0) return;
  --ringsPending;
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  TorvaSceneNode* node = GetNode();
  WhammyRing ring;
  // Fixed at birth, so the ring itself knows whether its end must bring a wave.
  ring.summons = state == kSummoningRing;
  if (particles != nullptr && node != nullptr) {
    FireFlyNode* effect =
        particles->CreateEffect(kRingName, ring.summons ? "powEvilTaddoSummon" : "powDeathAreaEvilTaddo", true);
    if (effect != nullptr) {
      node->AddChild(effect);
      ring.effect = effect;
      ring.link.Set(effect);
    }
  }
  // A ring without an effect still counts: its first update ends it.
  rings.push_back(ring);
}

bool EvilTaddoMain::ReadEmitterValue(const FireFlyNode& effect, float& value) {
  const auto& emitters = effect.GetEffect().emitters;
  if (emitters.empty() || emitters.front().emitter == nullptr) return false;
  float a = 0.0f;
  emitters.front().emitter->GetCurrentValues(a, value);
  return true;
}

void EvilTaddoMain::SetEmitterValueReader(EmitterValueReader reader) {
  evilTaddoEmitterReader = reader != nullptr ? reader : &ReadEmitterValue;
}

// The radius is set to 0 on every failure, and the return value tells a broken ring from one that
// has not grown yet. With a scale of 2, an emitter value of 3 gives a radius of 6.
bool EvilTaddoMain::RingRadius(const WhammyRing& ring, float& radius) {
  radius = 0.0f;
  if (ring.effect == nullptr) return false;
  const auto* effect = dynamic_cast<const FireFlyNode*>(ring.link.Get());
  float value = 0.0f;
  if (effect == nullptr || !evilTaddoEmitterReader(*effect, value)) return false;
  radius = value * Scale();
  return true;
}

// A ring starts at radius 0 and inactive, becomes active at its first positive radius, and ends
// when the radius is back at 0. Without the active flag it would be taken as ended before it had
// begun.
bool EvilTaddoMain::UpdateRing(WhammyRing& ring) {
  auto* effect = dynamic_cast<FireFlyNode*>(ring.link.Get());
  float radius = 0.0f;
  // An effect that did not load (no emitter) or was taken away can never grow: it has ended.
  const bool broken = !RingRadius(ring, radius);
  if (broken || (radius == 0.0f && ring.active)) {
    if (effect != nullptr) effect->SetRemoveWhenDone(true);
    ring.effect = nullptr;
    ring.link.Clear();
    // This happens for a broken ring too, so the wave still comes when the effect could not be
    // loaded.
    if (ring.summons) {
      if (TorvaScript* script = GetNode() != nullptr ? GetNode()->GetScript() : nullptr) {
        TorvaScript::Deliver(*script, this, kMessageSummonWave, 0);
      }
    }
    return false;
  }
  if (!(radius > 0.0f)) return true;
  ring.active = true;
  Taddo* hero = Hero();
  TorvaSceneNode* node = GetNode();
  if (ring.hit || hero == nullptr || node == nullptr || hero->health <= 0) return true;
  const Vector3 heroAt = hero->GetWorldPosition();
  const Vector3 at = node->GetWorldPosition();
  const float d = std::sqrt((heroAt - at).LengthSquared());
  const float dy = heroAt.y - at.y;
  // At radius 6 the hero is hit between distances 4 and 6, if his height differs by less than 0.5.
  // Closer in, the edge has passed him; a high enough jump lets it go under him. Summoning rings
  // hurt in the same way.
  if (!(d > radius - kRingBand && d < radius && std::fabs(dy) < kRingHeight)) return true;
  // The edge stays near him for several updates, so each ring is limited to one hit.
  ring.hit = true;
  HitInfo hit;
  hit.source = "eviltaddo";
  hit.attackKind = "whammy";
  CoreServices::GetHero().ReceiveHit(this, hit);
  // The next ring may hit him again at once.
  hero->invincibilityTime = 0.0f;
  hero->SetFlags(TorvaSceneNode::kFlagTranslucent, false, true);
  // Last: the celebration ends the attack and empties the ring list.
  if (hero->health == 0) HandleMessage(this, kMessageHeroKilled, 0);
  return true;
}

void EvilTaddoMain::UpdateRings(float dt) {
  // Leaving the attack clears the list and makes the iterator invalid, so a changed state must be
  // noticed before the iterator is used again.
  const int32_t ringState = state;
  for (auto it = rings.begin(); it != rings.end();) {
    const bool live = UpdateRing(*it);
    // A ring that killed the hero ended the attack, and the list with it.
    if (state != ringState) return;
    it = live ? std::next(it) : rings.erase(it);
  }
  if (whammiesLeft > 0) {
    // A dead hero stops the rings still to come, while those already out play to their end.
    const Taddo* hero = Hero();
    if (hero != nullptr && hero->health < 1) {
      whammiesLeft = 0;
      ringsPending = 0;
      whammyCountdown = 0.0f;
      CancelAllTimedMessages();
    } else {
      whammyCountdown -= dt;
      if (whammyCountdown <= 0.0f) {
        --whammiesLeft;
        // The countdown starts at 0, so the first ring is announced on the first update and the
        // others follow one delay apart.
        whammyCountdown = whammyDelay;
        PlaySound("chm_etadushock", kEvilTaddoCueOnNode, GetNode(), true, 0.0f, 0.0f);
        // Covers the 0.1 seconds between the sound and the ring. In that gap no rings are left to
        // announce and the list may be empty, and without this count the attack would end before
        // its last ring appeared.
        ++ringsPending;
        PostTimedMessage(kTimerCreateRing, 0.1f, false);
      }
    }
  }
  if (whammiesLeft <= 0 && rings.empty() && ringsPending == 0) {
    SetState(state == kSummoningRing ? kVanishing : kRecovering);
  }
}

void EvilTaddoMain::UpdateFadeIn(float dt) {
  const float seconds = state == kIntroEntrance ? kIntroFadeSeconds : GetGlobals().eviltaddoJumpTime;
  // A step of 0.1 in a 3 second fade adds about 0.033. A time of zero completes the fade at once
  // and avoids dividing by zero.
  fade = seconds > 0.0f ? fade + dt / seconds : 1.0f;
  if (fade > 1.0f) fade = 1.0f;
  SetOpacity(fade);
  if (fade < 1.0f) return;
  SetTranslucent(false);
  if (Critter* critter = GetCritter()) critter->velocity = Vector3();
  SetCollidable(true);
  if (state == kIntroEntrance) {
    // Told before the taunt state, whose end may come at once.
    TellController(kTellIntroShown);
    PostTimedMessage(kTimerIntroLine, 1.5f, false);
    SetState(kIntroTaunt);
    return;
  }
  // A wave still owed comes before the next pin attack.
  SetState(summonNext ? kSummoningRing : kBeforeAttack);
}

void EvilTaddoMain::UpdateFadeOut(float dt) {
  const float seconds = state == kVanishing ? GetGlobals().eviltaddoJumpTime : kDeathFadeSeconds;
  fade = seconds > 0.0f ? fade - dt / seconds : 0.0f;
  if (fade < 0.0f) fade = 0.0f;
  SetOpacity(fade);
  if (fade > 0.0f) return;
  Taddo* hero = Hero();
  if (state == kVanishing) {
    // Once he is invisible this part runs on every update, so he keeps checking until the pause is
    // over, the hero lives and the wave is dead.
    if (!engaged) {
      SetState(kHidden);
      return;
    }
    if (paused || (hero != nullptr && hero->health < 1)) return;
    if (CountWaveCreatures() == 0) SetState(kAppearing);
    return;
  }
  if (hero != nullptr) {
    hero->EnableControl();
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  }
  // The player's camera comes back before the death camera is removed, so the view is not left on
  // a camera that is gone.
  RestorePlayerCamera(0.0f);
  if (CameraManager* cameras = GetCameraManager()) cameras->RemoveCamera(kDeathCamera);
  TellController(kTellDefeated);
  Kill();
}

void EvilTaddoMain::Update() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  node->SetParam(1, -1.0f, false);
  const float dt = GatorNode::GetClock().GetStep();
  switch (state) {
    case kIntroEntrance:
    case kAppearing:
      UpdateFadeIn(dt);
      return;
    case kWhammyAttack:
    case kSummoningRing:
      UpdateRings(dt);
      return;
    case kVanishing:
    case kDeathFade:
      UpdateFadeOut(dt);
      return;
    default:
      return;
  }
}

// Starts the new camera where the current one stands, with the same field of view, and turns it
// towards him, so the cut does not move the viewpoint. With no current camera it starts at his own
// position and keeps its default rotation.
void EvilTaddoMain::StartDeathCamera() {
  CameraManager* cameras = GetCameraManager();
  TorvaSceneNode* node = GetNode();
  SceneManager* scene = SceneServices::GetSceneManager();
  if (cameras == nullptr || node == nullptr || scene == nullptr) return;
  GameCam* current = cameras->FindCamera(cameras->GetCurrentName());
  auto* camera = new AnimCam();
  const Vector3 from = current != nullptr ? current->GetWorldPosition() : node->GetWorldPosition();
  camera->SetPosition(from);
  const Vector3 look = node->GetWorldPosition() - from;
  if (look.LengthSquared() > 0.0f) camera->SetRotation(Quaternion::FromDirection(look.Normalized()));
  if (current != nullptr) camera->SetFieldOfView(current->fieldOfView);
  scene->AddNode(camera, 0);
  // A camera left from an earlier fight makes way.
  cameras->RemoveCamera(kDeathCamera);
  // If the manager refuses the camera, the node already added to the scene has to be destroyed
  // here, and the view stays as it was.
  if (!cameras->AddCamera(kDeathCamera, camera)) {
    camera->Destroy();
    return;
  }
  SwitchToCamera(kDeathCamera, 0.0f, false, 0.0f);
}

void EvilTaddoMain::OnAnimationFinished() {
  switch (state) {
    case kIntroTaunt:
      engaged = true;
      summonNext = true;
      SetState(kSummoningRing);
      TellController(kTellTauntEnded);
      return;
    case kBeforeAttack:
      SetState(kPinAttack);
      return;
    // Reached only when the clip ended without its whammy trigger; the attack then passes without
    // rings.
    case kPinAttack:
      SetState(kRecovering);
      return;
    case kWhammyAttack:
      // Entering the whammy attack starts no clip, so the pin attack clip plays on to its end and
      // this one takes over until the rings are done.
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->BlendToAnimation(whammyClip, 0.5f, true, false);
      return;
    case kRecovering:
      SetState(kVulnerable);
      return;
    case kDamaged:
      // The line belongs to the first damage reaction only; a reset does not clear this counter.
      if (damageReactions == 0) CoreServices::GetHero().QueueVoiceLine("taddo_cd_hom_02", "");
      ++damageReactions;
      SetState(kVanishing);
      return;
    case kDying:
      SetState(kDeathFade);
      return;
    case kCelebrating:
      if (Critter* critter = GetCritter()) critter->BlendToAnimation(critter->GetIdleAnimation(), 0.5f, true, false);
      return;
    default:
      return;
  }
}

void EvilTaddoMain::OnAnimationEvent(const std::string& name, float /*a*/, float /*b*/, int32_t /*c*/) {
  // After the first trigger the state is no longer the pin attack, so further triggers in the same
  // clip do nothing. Letter case in the event name does not matter.
  if (state == kPinAttack && ToLower(name) == "trigger_whammy") SetState(kWhammyAttack);
}

void EvilTaddoMain::Kill() {
  // Done before the base class takes him down, while the ring links and their effects can still be
  // reached.
  ClearRings();
  MonsterMain::Kill();
}
