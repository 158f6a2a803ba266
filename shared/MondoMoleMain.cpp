/*
 * Drives a mole that stays in one place and cycles between hiding, popping up, attacking and
 * ducking, together with the mound script that follows its orders. Activate starts the cycle; from
 * then on Update turns the distance to the hero into messages the mole sends to itself, and
 * HandleMessage, OnTimer and OnAnimationFinished answer them by calling SetState. SetState starts
 * the clip, sound, timer and mound order that belong to the new state, and the end of a clip or a
 * timer leads on to the next one.
 */
#include "shared/MondoMoleMain.h"

#include <cmath>

#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "foundation/Strings.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/CreaturePattern.h"
#include "shared/KillScriptNow.h"
#include "world/AnimationInstance.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(MondoMoleMain);
TORVA_REGISTER_SCRIPT(MondoMoundMain);

namespace {

enum Timer : int32_t {
  kTimerHide = 0,
  kTimerAppear = 1,
  kTimerAppeared = 2,
  kTimerRested = 3,
  kTimerIdled = 4,
  kTimerBlockHeld = 5,
};

constexpr float kAppearReactTime = 0.25f;
constexpr float kMoundRiseSpeed = 3.0f;
constexpr float kReArmFactor = 1.1f;
constexpr uint32_t kMoleIdleSoundFlags = SoundFlags::kPositional | SoundFlags::kNotify;

GatorNode* Model(TorvaScript& script) { return dynamic_cast<GatorNode*>(script.GetNode()); }

void SetHidden(TorvaSceneNode* node, bool hidden) {
  if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, hidden, false);
}

void Sound(const char* cue, uint32_t flags, TorvaSceneNode* node) { PlaySound(cue, flags, node, true, 0.0f, 0.0f); }

}  // namespace

MondoMoleMain::MondoMoleMain(TorvaSceneNode* node) : MonsterMain(node) {
  CollectCreatureClips(idleClips, "mondomole_idle");
  CollectCreatureClips(preAttackClips, "mondomole_preattack");
  CollectCreatureClips(altPreAttackClips, "mondomole_preattackalt");
  CollectCreatureClips(attackClips, "mondomole_attack");
  CollectCreatureClips(altAttackClips, "mondomole_attackalt");
  CollectCreatureClips(appearClips, "mondomole_appear");
  CollectCreatureClips(disappearClips, "mondomole_disappear");
  CollectCreatureClips(injuredIdleClips, "mondomole_damageInjured");
  CollectCreatureClips(ambientClips, "mondomole_ambientlaugh");
  CollectCreatureClips(ambientClips, "mondomole_ambientgrowl");
  CollectCreatureClips(blockStartClips, "mondomole_blockStart");
  CollectCreatureClips(blockHoldClips, "mondomole_blockhold");
  CollectCreatureClips(blockEndClips, "mondomole_blockend");

  CreatureReactionNames names;
  names.preDamage = "mondomole_predamage";
  names.spinKick = "mondomole_damageflipkick";
  names.punch = "mondomole_damageflipkick";
  names.headslam = "mondomole_damageheadslam";
  names.deathPunch = "mondomole_damagedeathpunch";
  names.flatten = "mondomole_damageflatten";
  names.frozen = "mondomole_damagefrozen";
  names.frozenRecover = "mondomole_damagefrozenrecover";
  names.twister = "mondomole_damagetwister";
  names.injured = "mondomole_damageinjured";
  names.poked = "mondomole_damagepoked";
  names.jackhammer = "mondomole_damagejackhammer";
  names.disintegrateModel = "mondomole_disintegrate_base";
  names.disintegrateDeath = "mondomole_disintegrate_death";
  names.cutHorizontalModel = "mondomole_cuthorizontal_base";
  names.cutHorizontalDeath = "mondomole_cuthorizontal_death";
  names.cutVerticalModel = "mondomole_cutvertical_base";
  names.cutVerticalDeath = "mondomole_cutvertical_death";
  names.giblets = "mondomole_giblets";
  names.victory = "mondomole_ambientlaugh";
  FillCreatureReactions(*this, names);

  SetHidden(node, true);
  const float variance = GetGlobals().mondomoleSizeVariance;
  // The factor runs from 1 - variance to 1 + variance. With a variance of 0.2, a random 0 gives
  // 0.8, 0.5 gives 1.0 and 1 gives 1.2. The critter's radius and height take the same factor
  // below, so that they keep matching the model.
  const float size = (1.0f - variance) + RandomFloatInRange(0.0f, 1.0f) * 2.0f * variance;
  if (node != nullptr) {
    *node->GetScale() = *node->GetScale() * size;
    node->InvalidateWorldTransform();
  }
  Critter* critter = GetCritter();
  if (critter != nullptr) {
    critter->SetRadius(critter->GetRadius() * size);
    critter->SetHeight(critter->GetHeight() * size);
  }
  if (node != nullptr) {
    ModelCache* models = GetModelCache();
    const ModelHandle model = models != nullptr ? models->Get("mondomound_base") : ModelHandle();
    // If the spawn fails, the reference stays empty and SendMound does nothing, so the mole also
    // works without a mound.
    Critter* spawned = GetCritterManagerInterface().SpawnCritter("mondomound", "mondomound", nullptr, model,
                                                                 node->GetWorldPosition(), node->GetWorldRotation(),
                                                                 node->GetZoneId());
    if (spawned != nullptr) mound = ScriptRef(spawned->GetBaseScript());
  }
  // A whammy's flight does not push the mole out of its hole.
  if (critter != nullptr) critter->whammyKnockbackAllowed = false;
}

MondoMoleMain::~MondoMoleMain() {
  // A mole taken away on its own takes its mound along; one that died leaves it to sink
  // and go by itself.
  Critter* moundNode = GetMound();
  auto* moundScript = dynamic_cast<MondoMoundMain*>(mound.Get());
  // The death message puts the mound into kStateSinkAndGo, so this state tells a dead mole from
  // one that is merely removed. Such a mound still has to finish its clip and then destroys itself
  // in OnAnimationFinished.
  if (moundNode != nullptr && (moundScript == nullptr || moundScript->state != MondoMoundMain::kStateSinkAndGo)) {
    moundNode->Destroy();
  }
}

Critter* MondoMoleMain::GetMound() const {
  TorvaScript* script = mound.Get();
  TorvaSceneNode* node = script != nullptr ? script->GetNode() : nullptr;
  return node != nullptr && node->IsAlive() ? dynamic_cast<Critter*>(node) : nullptr;
}

Taddo* MondoMoleMain::GetHero() const { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

// A repeated call does nothing; otherwise a mole in mid-attack would be thrown back to kWaiting
// and vanish.
void MondoMoleMain::Activate() {
  if (started) return;
  started = true;
  SetState(kWaiting);
  EnableUpdate();
}

void MondoMoleMain::Deactivate() {
  if (!started) return;
  started = false;
  DisableUpdate();
  SetHidden(GetNode(), true);
}

void MondoMoleMain::PlayOnce(ClipList& list) {
  if (GatorNode* model = Model(*this)) model->SetAnimation(TakeNextShuffledHandle(list), false, false);
}

// Loops an idle clip, from the injured list once health is at half or less: with a maximum of 10,
// 6 is still healthy and 5 is injured. If the draw gives the clip that is already playing, it is
// left alone, so that going from kResting to kWatching does not make the loop jump back to its
// start.
void MondoMoleMain::PlayIdle() {
  const Critter* critter = GetCritter();
  const bool injured = critter != nullptr && !(critter->health > critter->maxHealth / 2);
  const ClipHandle clip = TakeNextShuffledHandle(injured ? injuredIdleClips : idleClips);
  if (GatorNode* model = Model(*this)) {
    const AnimationInstanceRef playing = model->GetAnimation();
    if (!playing || !(playing->GetClip() == clip)) model->SetAnimation(clip, true, false);
  }
  Sound("moleidle01", kMoleIdleSoundFlags, GetNode());
}

// The mound is moved before the order is delivered, because the order may show it at once. The
// numbers 21 to 23 mean one thing to the mound and another to the mole, so the two sets of
// constants must not be mixed.
void MondoMoleMain::SendMound(int32_t number, bool placeUnderMole) {
  Critter* moundNode = GetMound();
  TorvaSceneNode* node = GetNode();
  if (moundNode == nullptr) return;
  if (placeUnderMole && node != nullptr) {
    moundNode->SetWorldPosition(node->GetWorldPosition());
    moundNode->SetRotation(node->GetWorldRotation());
  }
  if (TorvaScript* script = mound.Get()) Deliver(*script, this, number, MessageArgument());
}

// The new state is stored first, so calls made from in here, such as the nested SetState in
// kAttack or OnAnimationFinished in kDying, already see it. kStriking, kStruck and kAppeared have
// no case: they change what the mole reacts to while the current clip plays on.
void MondoMoleMain::SetState(int32_t newState) {
  state = newState;
  const Globals& globals = GetGlobals();
  GatorNode* model = Model(*this);
  switch (newState) {
    // A hero in reach is ignored while resting, which leaves a gap between two attacks until
    // kTimerRested moves the mole on to kWatching.
    case kResting:
      PostTimedMessage(kTimerRested, globals.mondomoleIdleRestTime, false);
      PlayIdle();
      return;
    case kWatching:
      PostTimedMessage(kTimerIdled, globals.mondomoleIdleTime, false);
      PlayIdle();
      return;
    case kLaughing:
      PlayOnce(ambientClips);
      return;
    case kHidden:
    case kWaiting:
      SetHidden(GetNode(), true);
      return;
    case kPreAttack:
      if (PercentChance(globals.mondomoleChanceAltAttack)) {
        Sound("molepreatt_alt", 0, GetNode());
        // The choice is kept for kAttack, which picks the matching strike clips. Without alternate
        // wind-up clips the mole falls back to the normal attack.
        alternateAttack = !altPreAttackClips.empty();
        PlayOnce(alternateAttack ? altPreAttackClips : preAttackClips);
      } else {
        Sound("molepreattack", 0, GetNode());
        PlayOnce(preAttackClips);
        alternateAttack = false;
      }
      return;
    case kAttack:
      // The alternate strike can hit from its first moment, so it goes straight on to kStriking.
      // The normal one stays in kAttack until its clip's "attack" event opens the hit.
      if (alternateAttack) {
        PlayOnce(altAttackClips);
        SetState(kStriking);
      } else {
        PlayOnce(attackClips);
      }
      return;
    case kDamaged:
      if (model != nullptr) model->SetAnimation(reactionClip, false, false);
      Sound("moledamage", SoundFlags::kNotify, GetNode());
      SendMound(MondoMoundMain::kMessageStandRaised, true);
      return;
    case kAppearing:
      // Old timers are dropped before the new one is posted. The other way round kTimerAppeared
      // would be cancelled too, and the mole could not attack before its appear clip ends.
      CancelAllTimedMessages();
      SetHidden(GetNode(), false);
      PlayOnce(appearClips);
      SendMound(MondoMoundMain::kMessageRiseFast, true);
      PostTimedMessage(kTimerAppeared, kAppearReactTime, false);
      return;
    case kDisappearing:
      PlayOnce(disappearClips);
      SendMound(MondoMoundMain::kMessageSink, false);
      return;
    case kBlockStart:
      CancelAllTimedMessages();
      PlayOnce(blockStartClips);
      return;
    case kBlocking:
      // The hold clip loops and OnAnimationFinished has no case for kBlocking, so the block lasts
      // until kTimerBlockHeld unless a message changes the state first. After kBlockEnd comes
      // kPreAttack, the counter-attack.
      if (model != nullptr) model->SetAnimation(TakeNextShuffledHandle(blockHoldClips), true, false);
      CancelAllTimedMessages();
      PostTimedMessage(kTimerBlockHeld, globals.mondomoleBlockTime, false);
      return;
    case kBlockEnd:
      PlayOnce(blockEndClips);
      return;
    case kGloating:
      TurnToHero();
      return;
    case kDying:
      CancelAllTimedMessages();
      SendMound(MondoMoundMain::kMessageStandRaised, false);
      // Without a dying clip no end of a clip would follow, so that step is taken directly and the
      // mole is still removed.
      if (!PlayDyingClip(*this)) OnAnimationFinished();
      return;
    default:
      return;
  }
}

void MondoMoleMain::OnAnimationFinished() {
  switch (state) {
    case kLaughing:
    case kDamaged:
      SetState(kDisappearing);
      return;
    case kPreAttack:
      SetState(kAttack);
      return;
    // A swing whose hit never opened, or that never reached the hero, ends in kResting just like
    // one that struck.
    case kAttack:
    case kStriking:
    case kStruck:
      SetState(kResting);
      return;
    case kAppearing:
    case kAppeared:
      SetState(kWatching);
      return;
    case kDisappearing:
      SetState(kHidden);
      return;
    case kBlockStart:
      SetState(kBlocking);
      return;
    case kBlockEnd:
      SetState(kPreAttack);
      return;
    case kDying: {
      // The death message comes first: it sends the mound into its last sink, so that the
      // destructor leaves the mound alone. The critter is killed and blown up only after that.
      HandleMessage(this, kMessageDeath, MessageArgument());
      if (Critter* critter = GetCritter()) critter->Kill(true);
      Explode();
      return;
    }
    default:
      return;
  }
}

// The event marks the part of the strike that can hit. With a = 1 and b = 0 it turns kAttack into
// kStriking, with a = 0 and b = 1 it turns kStriking into kStruck; equal values change nothing.
void MondoMoleMain::OnAnimationEvent(const std::string& name, float a, float b, int32_t /*c*/) {
  if (name != "attack") return;
  if (state == kAttack && a > b) {
    SetState(kStriking);
  } else if (state == kStriking && a < b) {
    SetState(kStruck);
  }
}

void MondoMoleMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerHide:
      if (state == kHidden) SetState(kWaiting);
      return;
    case kTimerAppear:
      if (state == kWaiting) SetState(kAppearing);
      return;
    case kTimerAppeared:
      if (state == kAppearing) SetState(kAppeared);
      return;
    case kTimerRested:
      if (state == kResting) SetState(kWatching);
      return;
    case kTimerIdled:
      // An idle timer from an earlier watch may still be running when the mole rests after an
      // attack, so kResting is accepted as well. A choice of 0 laughs, any other ducks under.
      if (state == kResting || state == kWatching) SetState(ThreeWayChoice() == 0 ? kLaughing : kDisappearing);
      return;
    case kTimerBlockHeld:
      SetState(kBlockEnd);
      return;
    default:
      return;
  }
}

void MondoMoleMain::Update() {
  Taddo* hero = GetHero();
  TorvaSceneNode* node = GetNode();
  if (hero == nullptr || node == nullptr || !hero->CanBeDamaged()) return;
  const Vector3 d = hero->GetWorldPosition() - node->GetWorldPosition();
  const float distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
  // With the hero straight above or below there is no horizontal direction to turn to, so the
  // whole step is skipped, messages included.
  if (std::fabs(d.x) < 1e-9f && std::fabs(d.z) < 1e-9f) return;
  node->SetRotationFromDirection(Vector3(d.x, 0.0f, d.z));

  const Globals& globals = GetGlobals();
  const float alert = globals.mondomoleAlertRadius;
  const float reach = globals.mondomoleAttackRange;
  // Re-arming needs more distance than appearing, so a hero on the edge does not make the mole pop
  // up and down. With an alert radius of 10, a kHidden mole stays down at 9 and at 10.5, becomes
  // kWaiting beyond 11, and appears again once he is nearer than 10.
  const float reArm = kReArmFactor * alert;
  if (distanceSquared < alert * alert) HandleMessage(this, kMessageHeroNear, MessageArgument());
  // The height test spares a hero well above or below the mole: for one 2 units tall the
  // difference must be less than 1.
  if (distanceSquared < reach * reach && std::fabs(d.y) < 0.5f * hero->GetHeight()) {
    HandleMessage(this, kMessageHeroInReach, MessageArgument());
  }
  if (distanceSquared > reArm * reArm) HandleMessage(this, kMessageHeroFar, MessageArgument());
}

void MondoMoleMain::OnHit(TorvaScript* sender, MessageArgument argument) {
  // Only a record is a hit; a plain number in the word changes nothing.
  if (!argument.PointsTo<HitInfo>()) return;
  const HitInfo& hit = *argument.As<const HitInfo>();
  const bool blocking = state == kBlockStart || state == kBlocking;
  // A raised block swallows a blockable hit from the hero and kicks him back instead. A headslam,
  // a hit from another source or one with blockable 0 goes through, and in kBlockEnd the guard is
  // already down.
  if (blocking && hit.blockable != 0 && ToLower(hit.source) == "taddo" && ToLower(hit.attackKind) != "headslam") {
    if (Taddo* hero = GetHero()) hero->KickBackFrom(GetNode());
    return;
  }
  switch (ApplyCreatureHit(*this, sender, argument, state == kDying)) {
    case CreatureHitResult::kDying:
      SetState(kDying);
      return;
    case CreatureHitResult::kDamaged:
      // A hit while ducking does not interrupt the way down, since kDamaged would raise the mound
      // again.
      if (state != kDisappearing) SetState(kDamaged);
      return;
    case CreatureHitResult::kAlreadyDying:
      return;
  }
}

void MondoMoleMain::OnHeroInReach() {
  if (state == kWatching || state == kLaughing || state == kAppeared) {
    SetState(PercentChance(GetGlobals().mondomolePctBlockFirst) ? kBlockStart : kPreAttack);
  } else if (state == kStriking) {
    // Update reports the hero on every step he is in reach, so kStruck is set before the blow is
    // delivered. One swing then hits at most once, even if his answer comes back to this script
    // during the delivery.
    SetState(kStruck);
    HitHero();
  }
}

void MondoMoleMain::HitHero() {
  Taddo* hero = GetHero();
  TorvaScript* top = hero != nullptr ? hero->GetScript() : nullptr;
  if (top == nullptr) return;
  HitInfo hit;
  hit.source = "mondomole";
  hit.attackKind = "hit";
  hit.damageFactor = 1.0f;
  hit.blockable = 1;
  Deliver(*top, this, kMessageHit, &hit);
}

void MondoMoleMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit:
      OnHit(sender, argument);
      return;
    case kMessageHeroRespawned:
      if (state == kGloating) {
        EnableUpdate();
        SetState(kDisappearing);
      }
      return;
    case kMessageHeroDied:
      // States 6 to 12, from kAttack to kDisappearing, and kDying are not cut short. For the
      // others Update stops here and stays off until the respawn message turns it on again.
      if ((state >= kResting && state <= kPreAttack) || (state >= kBlockStart && state <= kGloating)) {
        DisableUpdate();
        CancelAllTimedMessages();
        SetState(kGloating);
      }
      return;
    case kMessageWhammyHold:
      // A mole under the ground is only paused; the steps below would raise the mound and show
      // where it hides.
      if (state == kHidden || state == kWaiting) {
        SetPaused(true);
        return;
      }
      SendMound(MondoMoundMain::kMessageStandRaised, true);
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageResume:
      if (state == kHidden || state == kWaiting) {
        SetPaused(false);
      } else {
        SetState(kWatching);
      }
      return;
    case kMessageDeath:
      SendMound(MondoMoundMain::kMessageSinkAndGo, false);
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageHeroNear:
      if (state == kWaiting) SetState(kAppearing);
      return;
    case kMessageHeroInReach:
      OnHeroInReach();
      return;
    case kMessageDuck:
      if (state == kResting || state == kWatching || state == kLaughing) SetState(kDisappearing);
      return;
    case kMessageHeroFar:
      if (state == kHidden) SetState(kWaiting);
      return;
    default:
      MonsterMain::HandleMessage(sender, number, argument);
  }
}

void MondoMoleMain::Explode() {
  MonsterMain::Explode();
  PlaySound("moledeath", 0, GetNode(), false, 0.0f, 0.0f);
}

MondoMoundMain::MondoMoundMain(TorvaSceneNode* node) : CritterMain(node) {
  CollectCreatureClips(appearClips, "mondomound_appear");
  CollectCreatureClips(disappearClips, "mondomound_disappear");
  // The hero walks over the mound: collision queries pass through it.
  if (node != nullptr) node->SetFlags(CollidableNode::kFlagCollidable, false, false);
  SetState(0);
  SetHidden(node, true);
}

MondoMoundMain::~MondoMoundMain() = default;

// State 0 is hidden, 1 rising, 2 standing raised, 3 sinking and 4 sinking for the last time.
// States 3 and 4 play the same clips and differ only in what OnAnimationFinished does afterwards:
// hide the mound for reuse, or destroy it.
void MondoMoundMain::SetState(int32_t newState) {
  state = newState;
  GatorNode* model = Model(*this);
  switch (newState) {
    case 0:
      SetHidden(GetNode(), true);
      return;
    case 1:
      SetHidden(GetNode(), false);
      PlayClipAtRate(model, TakeNextShuffledHandle(appearClips), false, false, kMoundRiseSpeed);
      return;
    case 2: {
      SetHidden(GetNode(), false);
      const ClipHandle clip = TakeNextShuffledHandle(appearClips);
      if (model == nullptr) return;
      model->SetAnimation(clip, false, false);
      // Standing fully raised at once.
      if (const AnimationInstanceRef instance = model->GetAnimation(); instance && clip) {
        instance->SetTime(clip->GetDuration());
      }
      return;
    }
    case 3:
    case 4:
      PlayClipAtRate(model, TakeNextShuffledHandle(disappearClips), false, false, 1.0f);
      return;
    default:
      return;
  }
}

void MondoMoundMain::OnAnimationFinished() {
  if (state == 3) {
    SetState(0);
  } else if (state == kStateSinkAndGo) {
    if (TorvaSceneNode* node = GetNode()) node->Destroy();
  }
}

void MondoMoundMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    // This has to be the mound's last order: a later one would overwrite the state, and the mound
    // would no longer destroy itself when its clip ends.
    case kMessageSinkAndGo:
      SetState(kStateSinkAndGo);
      return;
    case kMessageRiseFast:
      SetState(1);
      return;
    case kMessageStandRaised:
      SetState(2);
      return;
    case kMessageSink:
      SetState(3);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
  }
}

void MondoMoundMain::LoadVariables(const TextData& /*section*/) { KillScriptNow(this); }
