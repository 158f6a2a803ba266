/*
 * Runs a creature's behaviour as a state machine: SetState starts the clips, sounds and timers a
 * state needs, and the other methods decide when to move on. Update moves it and then lets Sense
 * look for the hero, which starts or drops a chase and opens a block or an attack. Timers end
 * idling, hopping and holding a block, finished clips end the one-shot states, and messages bring
 * hits, death and the hero's fate. The constructor has to fill the clip lists and patrol values
 * before it enters the idle state, which already uses them.
 */
#include "shared/Imp.h"

#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "render/assets/TextureCache.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "shared/CreaturePattern.h"

TORVA_REGISTER_SCRIPT(ImpMain);

namespace {

constexpr float kSlashReach = 0.25f;
constexpr float kHeadbuttReach = 0.12f;

const CreatureReactionNames kImpReactions = {
    .preDamage = "imp_predamage",
    .spinKick = "imp_damageflipkick",
    .punch = "imp_damageflipkick",
    .deathPunch = "imp_damagedeathpunch",
    .headslam = "imp_damageheadslam",
    .flatten = "imp_damageflatten",
    .frozen = "imp_damagefrozen",
    .frozenRecover = "imp_damagefrozenrecover",
    .twister = "imp_damagetwister",
    .injured = "imp_damageinjured",
    .poked = "imp_damagepoked",
    .jackhammer = "imp_damagejackhammer",
    .disintegrateModel = "imp_disintegrate_base",
    .disintegrateDeath = "imp_disintegrate_death",
    .cutHorizontalModel = "imp_cuthorizontal_base",
    .cutHorizontalDeath = "imp_cuthorizontal_death",
    .cutVerticalModel = "imp_cutvertical_base",
    .cutVerticalDeath = "imp_cutvertical_death",
    .giblets = "imp_giblets",
    .victory = "imp_ambientDance",
};

bool ImpHeroCanBeDamaged() { return CoreServices::GetHero().CanBeDamaged(); }

float Length(const Vector3& v) { return std::sqrt(v.Dot(v)); }

void SendHit(TorvaScript* sender, const char* kind) {
  HitInfo hit;
  hit.source = "imp";
  hit.attackKind = kind;
  CoreServices::GetHero().ReceiveHit(sender, hit);
}

}  // namespace

ImpMain::ImpMain(TorvaSceneNode* node) : MonsterMain(node) {
  CollectCreatureClips(idleClips, "imp_idle");
  CollectCreatureClips(growlClips, "imp_ambientGrowl");
  CollectCreatureClips(injuredIdleClips, "imp_damageInjured");
  CollectCreatureClips(hopClips, "imp_hop");
  CollectCreatureClips(headbuttClips, "imp_headbutt");
  CollectCreatureClips(slashClips, "imp_attackslash");
  CollectCreatureClips(blockStartClips, "imp_blockstart");
  CollectCreatureClips(blockHoldClips, "imp_blockhold");
  CollectCreatureClips(blockEndClips, "imp_blockend");
  FillCreatureReactions(*this, kImpReactions);

  const Globals& globals = GetGlobals();
  Critter* critter = GetCritter();
  const float variance = globals.impSizeVariance;
  // One factor scales the node, the radius and the height, so the body that collides keeps step
  // with the one that is drawn. A variance of 0.2 gives a factor between 0.8 and 1.2.
  const float size = RandomFloatInRange(1.0f - variance, 1.0f + variance);
  if (node != nullptr) *node->GetScale() = Vector3(size, size, size);
  if (critter != nullptr) {
    critter->SetRadius(critter->GetRadius() * size);
    critter->SetHeight(critter->GetHeight() * size);
  }

  if (node != nullptr) home = node->GetWorldPosition();
  leashRadius = globals.impLeashRadius;
  patrolRadius = globals.impPatrolRadius;
  speed = globals.impSpeed;
  turnRate = globals.impTurnRate;
  ledgeCheck = true;

  if (critter != nullptr && critter->GetModel()) headBone = critter->GetModel()->FindBone("head");
  EnableUpdate();
  // During construction this call reaches ImpMain's own SetState even when a derived imp is being
  // built, so an override there does not see the first idle state.
  SetState(kStateIdle);

  if (!CoinFlip()) SetTextureSwap("imp", "imp2");
  if (critter != nullptr) {
    critter->slopeLimit *= 0.8f;
    critter->SetShadow(true, critter->GetRadius());
    if (critter->GetModel()) critter->SetShadowParameter(critter->GetModel()->FindBone("move"));
    TorvaEngine* engine = TorvaEngine::Instance();
    if (auto* textures = engine != nullptr ? dynamic_cast<TextureCache*>(engine->GetTextureCache()) : nullptr) {
      critter->SetShadowTexture(textures->Get("impshadow"));
    }
  }
}

ImpMain::~ImpMain() = default;

// Hopping and chasing are steered, damage and dying are driven by knock-back, and the other states
// ask for neither. When MoveCreature returns no hero, nothing is sensed in that update.
void ImpMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const bool steering = state == kStateHop || state == kStateChase;
  const bool knockback = state == kStateDamage || state == kStateDying;
  if (Critter* hero = MoveCreature(*this, *critter, steering, knockback)) Sense(*critter, *hero);
}

// Works in a fixed order: an attack under way only tests for contact, the calm states settle the
// chase, and then they may go on to attack within the same update. Blocking, damage, dying and
// victory are left alone here, so their end has to come from timers, clips or messages.
void ImpMain::Sense(Critter& critter, Critter& hero) {
  if (state == kStateAttack) {
    AttackHitTest(critter, hero);
    return;
  }
  if (state != kStateIdle && state != kStateGrowl && state != kStateHop && state != kStateChase) return;
  const Globals& globals = GetGlobals();
  const Vector3 heroAt = hero.GetWorldPosition();
  const Vector3 at = critter.GetWorldPosition();
  const float h = std::hypot(heroAt.x - at.x, heroAt.z - at.z);
  const bool damageable = ImpHeroCanBeDamaged();
  if (state == kStateChase) {
    if (!(damageable && h <= globals.impChaseRange && CanChaseTo(heroAt))) SetState(kStateHop);
  } else if (damageable && h < globals.impChaseRange && CanChaseTo(heroAt)) {
    SetState(kStateChase);
  }
  if (!ImpHeroCanBeDamaged()) return;
  const Vector3 d = heroAt - at;
  // The height difference is the hero's minus the imp's. With an imp 0.4 tall and a hero 1.0 tall,
  // he may stand less than 0.3 above it or less than 0.75 below it.
  if (!(0.75f * critter.GetHeight() > d.y && d.y > -0.75f * hero.GetHeight())) return;
  if (!(Length(d) < globals.impAttackRange)) return;
  if (ClassifyHeroSide() != 1) return;
  SetState(PercentChance(globals.impPctBlockFirst) ? kStateBlockStart : kStateAttack);
}

bool ImpMain::BonePoint(Critter& critter, int32_t bone, Vector3& point) const {
  Matrix4 matrix;
  if (bone < 0 || !critter.GetBoneMatrix(matrix, bone)) return false;
  point = critter.GetWorldRotation().Rotate(Vector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2])) +
          critter.GetWorldPosition();
  return true;
}

// Runs on each update that Sense sees during an attack, so a claw that stays within reach reports
// a hit each time. The distance is taken to the hero's middle, half his height above his position.
void ImpMain::AttackHitTest(Critter& critter, Critter& hero) {
  // Whether he may be hurt now is his own message handling's business.
  const Vector3 centre = hero.GetWorldPosition() + Vector3(0.0f, hero.GetHeight() * 0.5f, 0.0f);
  const ModelHandle& model = critter.GetModel();
  Vector3 point;
  if (slash) {
    for (const char* wrist : {"wristl", "wristr"}) {
      if (model && BonePoint(critter, model->FindBone(wrist), point) && Length(point - centre) < kSlashReach) {
        SendHit(this, "slash");
        // The first wrist within reach ends the test, so two claws landing together still send one
        // hit in this update.
        return;
      }
    }
    return;
  }
  if (BonePoint(critter, headBone, point) && Length(point - centre) < kHeadbuttReach) SendHit(this, "headslam");
}

// The block timer acts whatever the state is, while the wander timer counts only in the hop and
// idle states. A wander timer left over from hopping therefore does nothing if it fires during a
// chase or an attack.
void ImpMain::OnTimer(int32_t id) {
  if (id == kTimerBlock) {
    SetState(kStateBlockEnd);
    return;
  }
  if (id != kTimerWander) return;
  if (state == kStateHop) {
    SetState(kStateIdle);
  } else if (state == kStateIdle) {
    if (ThreeWayChoice() == 0) {
      SetState(kStateGrowl);
      return;
    }
    // A new leg: somewhere ahead, up to a quarter turn either side.
    const float angle = RandomFloatInRange(-std::numbers::pi_v<float> / 2.0f, std::numbers::pi_v<float> / 2.0f);
    if (const TorvaSceneNode* node = GetNode()) {
      heading = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), angle).Rotate(node->GetForwardVector());
    }
    SetState(kStateHop);
  }
}

void ImpMain::OnAnimationFinished() {
  switch (state) {
    case kStateGrowl:
    case kStateAttack:
      SetState(kStateIdle);
      break;
    case kStateDamage:
      SetState(CoinFlip() ? kStateIdle : kStateGrowl);
      break;
    case kStateBlockStart:
      SetState(kStateBlockHold);
      break;
    case kStateBlockEnd:
      SetState(kStateAttack);
      break;
    case kStateDying:
      FinishCreatureDeath(*this);
      break;
    default:
      break;
  }
}

void ImpMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit: {
      if (!argument.PointsTo<HitInfo>()) return;
      const HitInfo& hit = *argument.As<const HitInfo>();
      // A hit is parried only when every part of this test holds: blockable, from "taddo" in any
      // letter case, no headslam, and the guard still up. In kStateBlockEnd the guard is already
      // down, and the same hit goes on to the damage code below.
      if (hit.blockable != 0 && ToLower(hit.source) == "taddo" && hit.attackKind != "headslam" &&
          (state == kStateBlockStart || state == kStateBlockHold)) {
        if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) hero->KickBackFrom(GetNode());
        return;
      }
      if (const int32_t next = StateAfterCreatureHit(*this, sender, argument, state, kStateDamage, kStateDying); next >= 0) {
        SetState(next);
      }
      return;
    }
    case kMessageHeroRespawned:
      if (state == kStateVictory) {
        EnableUpdate();
        SetState(kStateIdle);
      }
      return;
    case kMessageHeroDied:
      // These states are left to play out. From the others the timers are cancelled before the
      // victory state, as a pending block timer would pull the imp out of it.
      if (state == kStateAttack || state == kStateDamage || state == kStateDying) return;
      DisableUpdate();
      CancelAllTimedMessages();
      SetState(kStateVictory);
      return;
    case kMessageResume: {
      const Critter* critter = GetCritter();
      if (critter == nullptr || !critter->IsAlive() || critter->killDone) return;
      SetState(kStateHop);
      return;
    }
    case kMessageTargetLost:
    case kMessageLeashReached:
      if (state == kStateChase) SetState(kStateHop);
      return;
    case kMessageDeath:
      PlaySound("impdeath", 0, GetNode(), false, 0.0f, 0.0f);
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    default:
      MonsterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void ImpMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  MonsterMain::OnCollision(flag, other, hit);
}

void ImpMain::Explode() {
  MonsterMain::Explode();
  PlaySound("impdeath", 0, GetNode(), false, 0.0f, 0.0f);
}

// Hands the state to the base class first and then starts what the new state needs. The old state
// is read beforehand, because the chase and damage cases behave differently when entered again.
// With no GatorNode the change still reaches the base, but nothing is played or timed.
void ImpMain::SetState(int32_t newState) {
  const int32_t oldState = state;
  MonsterMain::SetState(newState);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  const Globals& globals = GetGlobals();
  const auto play = [model](const ClipHandle& clip, bool loop) {
    // An empty list plays nothing: the state waits for a timer or a message instead.
    if (clip) model->SetAnimation(clip, loop, false);
  };
  switch (newState) {
    case kStateDormant:
      model->ClearAnimation();
      CancelAllTimedMessages();
      DisableUpdate();
      break;
    case kStateIdle: {
      // Outside its patrol area it hops on instead of resting. The nested call does all the work
      // for the hop, so this one returns before it can start an idle clip or a second timer.
      if (!IsInPatrolArea(model->GetWorldPosition())) {
        SetState(kStateHop);
        return;
      }
      const Critter* critter = GetCritter();
      // At half health or less the injured idle clips take over, so 5 of 10 already counts as
      // injured.
      const bool injured = critter != nullptr && critter->health <= critter->maxHealth / 2;
      play(TakeNextShuffledHandle(injured ? injuredIdleClips : idleClips), true);
      PostTimedMessage(kTimerWander, RandomFloatInRange(globals.impIdleTimeMin, globals.impIdleTimeMax), false);
      PlaySound("impidle", 0x28, model, false, 0.0f, 0.0f);
      break;
    }
    case kStateGrowl:
      play(TakeNextShuffledHandle(growlClips), false);
      PlaySound(FormatString("imp_growl%02d", CoinFlip() ? 2 : 1), 0x28, model, false, 0.0f, 0.0f);
      break;
    case kStateAttack:
      if (PercentChance(globals.impChanceAttackSlash)) {
        play(TakeNextShuffledHandle(slashClips), false);
        PlaySound("impattackslash", 0, model, false, 0.0f, 0.0f);
        // AttackHitTest reads this to choose between the wrists and the head, so it has to agree
        // with the clip just started.
        slash = true;
      } else {
        play(TakeNextShuffledHandle(headbuttClips), false);
        PlaySound("imp_headbutt", 0, model, false, 0.0f, 0.0f);
        slash = false;
      }
      break;
    case kStateHop:
      mode = kModeWander;
      play(TakeNextShuffledHandle(hopClips), true);
      PostTimedMessage(kTimerWander, RandomFloatInRange(globals.impPatrolTimeMin, globals.impPatrolTimeMax), false);
      break;
    case kStateChase:
      // Entering a chase from a chase leaves the running clip alone instead of restarting it. No
      // timer is set: the chase ends through Sense or a message.
      if (oldState != kStateChase) play(TakeNextShuffledHandle(hopClips), true);
      mode = kModeChase;
      break;
    case kStateDamage:
      if (oldState == kStateDamage) break;
      play(reactionClip, false);
      RemoveChildSoundNodes(model);
      PlaySound("impdamage", 0, model, false, 0.0f, 0.0f);
      break;
    case kStateBlockStart:
      CancelAllTimedMessages();
      play(TakeNextShuffledHandle(blockStartClips), false);
      PlaySound("imp_block", 0x20, model, false, 0.0f, 0.0f);
      break;
    case kStateBlockHold:
      CancelAllTimedMessages();
      play(TakeNextShuffledHandle(blockHoldClips), true);
      // The hold clip loops, so this timer is what ends a block that nothing interrupts.
      PostTimedMessage(kTimerBlock, globals.impBlockTime, false);
      break;
    case kStateBlockEnd:
      play(TakeNextShuffledHandle(blockEndClips), false);
      break;
    case kStateDying:
      RemoveChildSoundNodes(model);
      CancelAllTimedMessages();
      // With no dying clip there would be no clip end to wait for, so the death is finished at
      // once; otherwise OnAnimationFinished does it.
      if (!PlayDyingClip(*this)) FinishCreatureDeath(*this);
      break;
    case kStateVictory:
      TurnToHero();
      break;
    default:
      break;
  }
}
