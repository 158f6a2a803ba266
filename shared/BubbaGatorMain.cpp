/*
 * Runs the gator's behaviour as a state machine built on the monster base class. Each update moves
 * the body, then tests whether a striking bone has reached the hero, then looks at where he is to
 * choose an attack, chase or taunt. Clip ends, timers and messages cause the other transitions,
 * and all of them go through SetState, which starts the clip, sound and timers of the new state.
 * Timers carry no record of the state that posted them, so many state entries cancel whatever is
 * pending before posting their own. The count of finished attacks persists from state to state and
 * decides when the gator must rest.
 */
#include "shared/BubbaGatorMain.h"

#include <cmath>

#include "core/AchievementsManager.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "render/assets/TextureCache.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "shared/CreaturePattern.h"

TORVA_REGISTER_SCRIPT(BubbaGatorMain);

namespace {

constexpr const char* kGatorSource = "bubbaGator";
constexpr const char* kGatorShadowTexture = "bubbagatorshadow";
constexpr float kSlideSpeed = 3.0f;
// Lower bound on the cosine between the gator's heading and the level direction to the hero, so a
// larger value narrows the taunt cone.
constexpr float kTauntFacing = 0.7f;
// Idle sounds are placed at the gator; both kinds report their end.
constexpr uint32_t kGatorIdleSoundFlags = SoundFlags::kPositional | SoundFlags::kNotify;
// Wind-up sounds also report their end, but unlike the idle sounds they do not carry the
// positional flag.
constexpr uint32_t kWindUpSoundFlags = SoundFlags::kNotify;

// Which bone of an attack must come how near the hero's centre, and the attack
// kind he is hit with.
struct AttackReach {
  // A pointer to member rather than an index, so that one static table serves every gator while
  // each supplies the bone index its own constructor looked up.
  int32_t BubbaGatorMain::*bone;
  // Exclusive, in world units: a bone exactly this far from the hero's centre misses.
  float limit;
  const char* kind;
};

// Maps a state to its strike data, or null when the state cannot hurt the hero; wind-ups return
// null, so contact during them does nothing. The entries are function statics, so the returned
// pointer stays valid.
const AttackReach* ReachOf(int32_t state) {
  static const AttackReach kTail{&BubbaGatorMain::tailBone, 0.25f, "tail"};
  static const AttackReach kBelly{&BubbaGatorMain::rootBone, 0.3f, "belly"};
  static const AttackReach kBite{&BubbaGatorMain::jawBone, 0.15f, "bite"};
  switch (state) {
    case BubbaGatorMain::kTailAttack:
      return &kTail;
    case BubbaGatorMain::kBellyAttack:
      return &kBelly;
    case BubbaGatorMain::kBite:
      return &kBite;
    default:
      return nullptr;
  }
}

}  // namespace

BubbaGatorMain::BubbaGatorMain(TorvaSceneNode* node) : MonsterMain(node) {
  CollectCreatureClips(idleClips, "bubbagator_idle");
  CollectCreatureClips(belchClips, "bubbagator_ambientbelch");
  CollectCreatureClips(scratchClips, "bubbagator_ambientscratch");
  CollectCreatureClips(injuredIdleClips, "bubbagator_damagedinjured");
  CollectCreatureClips(walkClips, "bubbagator_walk");
  CollectCreatureClips(tailWindUpClips, "bubbagator_preattacktail");
  CollectCreatureClips(tailAttackClips, "bubbagator_attacktail");
  CollectCreatureClips(bellyWindUpClips, "bubbagator_preattackbelly_straight");
  CollectCreatureClips(bellyAttackClips, "bubbagator_attackbelly_straight");
  CollectCreatureClips(tauntClips, "bubbagator_ambienttaunt");
  CollectCreatureClips(breathingHardClips, "bubbagator_ambientbreathinghard");
  CollectCreatureClips(blockStartClips, "bubbagator_blockstart");
  CollectCreatureClips(blockHoldClips, "bubbagator_blockhold");
  CollectCreatureClips(biteClips, "bubbagator_attackBite");

  // Spin kick and punch share one clip; the other reactions have their own.
  CreatureReactionNames names;
  names.preDamage = "bubbagator_predamage";
  names.spinKick = "bubbagator_damageflipkick";
  names.punch = "bubbagator_damageflipkick";
  names.headslam = "bubbagator_damageheadslam";
  names.flatten = "bubbagator_damageflatten";
  names.frozen = "bubbagator_damagefrozen";
  names.frozenRecover = "bubbagator_damagefrozenrecover";
  names.twister = "bubbagator_damagetwister";
  names.injured = "bubbagator_damagedinjured";
  names.poked = "bubbagator_damagepoked";
  names.jackhammer = "bubbagator_damagejackhammer";
  names.deathPunch = "bubbagator_damagedeathpunch";
  names.disintegrateModel = "bubbagator_disintegrate_base";
  names.disintegrateDeath = "bubbagator_disintegrate_death";
  names.cutHorizontalModel = "bubbagator_cuthorizontal_base";
  names.cutHorizontalDeath = "bubbagator_cuthorizontal_death";
  names.cutVerticalModel = "bubbagator_cutvertical_base";
  names.cutVerticalDeath = "bubbagator_cutvertical_death";
  names.giblets = "bubbagator_giblets";
  names.victory = "bubbagator_victory";
  FillCreatureReactions(*this, names);

  // These four are copied once, at construction. The chase range, block chance and timer ranges
  // are instead read from the globals at each use, so a later change to them takes effect at once.
  const Globals& g = GetGlobals();
  leashRadius = g.bubbagatorLeashRadius;
  patrolRadius = g.bubbagatorPatrolRadius;
  speed = g.bubbagatorSpeed;
  turnRate = g.bubbagatorTurnRate;
  EnableUpdate();

  // The cast yields null when the node is not a GatorNode; the shadow setup is skipped then, and
  // the attack test gives up for the same reason.
  auto* model = dynamic_cast<GatorNode*>(node);
  tailBone = FindModelBone(model, "tail2");
  rootBone = FindModelBone(model, "root");
  jawBone = FindModelBone(model, "wheat2");
  if (model != nullptr) {
    const Critter* critter = GetCritter();
    // The critter's radius sizes the shadow when there is a critter, otherwise the model's own
    // radius does.
    model->SetShadow(true, critter != nullptr ? critter->GetRadius() : model->GetRadius());
    model->SetShadowParameter(rootBone);
    TorvaEngine* engine = TorvaEngine::Instance();
    if (auto* textures = engine != nullptr ? dynamic_cast<TextureCache*>(engine->GetTextureCache()) : nullptr) {
      model->SetShadowTexture(textures->Get(kGatorShadowTexture));
    }
  }
}

BubbaGatorMain::~BubbaGatorMain() = default;

// Zero means no override, so an override cannot itself ask for a range of zero: 0 gives the global
// value, 5 gives 5.
float BubbaGatorMain::ChaseRange() const {
  return chaseRangeOverride != 0.0f ? chaseRangeOverride : GetGlobals().bubbagatorChaseRange;
}

void BubbaGatorMain::PlayNext(ClipList& clips, bool loop) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(TakeNextShuffledHandle(clips), loop, false);
}

// The null check here covers Move and Sense, which use the critter without testing it. Moving
// comes first so that the strike and the distances are judged from the new position. Once killDone
// is set the gator still moves, but it neither strikes nor senses.
void BubbaGatorMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  Move();
  if (critter->killDone) return;
  TestAttackHit();
  Sense();
}

// Each state settles the horizontal velocity in its own way, then MoveNode applies it together
// with gravity.
void BubbaGatorMain::Move() {
  Critter* critter = GetCritter();
  switch (state) {
    case kWander:
    case kChase:
      UpdateSteering();
      break;
    case kBellyAttack:
      // The flag is set by animation events, so the lunge travels just while the clip says so. A
      // heading of (1, 0, 0) gives x = 3 and z = 0.
      if (sliding) {
        const Vector3 forward = critter->GetForwardVector();
        critter->velocity.x = kSlideSpeed * forward.x;
        critter->velocity.z = kSlideSpeed * forward.z;
        critter->velocity.y += kSlideSpeed * forward.y;
      } else {
        critter->velocity.x = critter->velocity.z = 0.0f;
      }
      break;
    case kDamage:
    case kDying:
      // The knockback needs the velocity left by the hit, so these states must not fall into the
      // default case, which zeroes it.
      UpdateKnockback();
      break;
    default:
      // Only x and z are cleared; y is kept so that a fall under way goes on.
      critter->velocity.x = critter->velocity.z = 0.0f;
      break;
  }
  MoveNode(critter->GetGravity());
}

// Hits the hero when the current attack's bone is near enough to his centre. The hit is sent on
// each update that finds the bone in reach, not once per attack.
void BubbaGatorMain::TestAttackHit() {
  const AttackReach* reach = ReachOf(state);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (reach == nullptr || model == nullptr || hero == nullptr) return;
  Matrix4 bone;
  if (!model->GetBoneMatrix(bone, this->*reach->bone)) return;
  // Row 3 of the bone matrix holds its translation relative to the model, which the next line
  // rotates and shifts into world space.
  const Vector3 offset(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  const Vector3 point = model->GetWorldRotation().Rotate(offset) + model->GetWorldPosition();
  // Half the height is added because the position is taken as the hero's base: a hero 0.5 tall is
  // measured 0.25 above it.
  const Vector3 centre = hero->GetWorldPosition() + Vector3(0.0f, hero->GetHeight() * 0.5f, 0.0f);
  if (std::sqrt((centre - point).LengthSquared()) >= reach->limit) return;
  HitInfo hit;
  hit.source = kGatorSource;
  hit.attackKind = reach->kind;
  CoreServices::GetHero().ReceiveHit(this, hit);
}

// Chooses a reaction to the hero in order of priority: attack or block, keep or drop a chase,
// start a chase, taunt. Each choice returns at once, so one update makes at most one of them.
void BubbaGatorMain::Sense() {
  // The range test depends on the order of the State enum: a value added between kIdle and kTaunt
  // starts sensing too.
  const bool sensing = (state >= kIdle && state <= kTaunt) || state == kChase;
  if (!sensing || !CoreServices::GetHero().CanBeDamaged()) return;
  Critter* critter = GetCritter();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr) return;
  const Vector3 heroAt = hero->GetWorldPosition();
  const Vector3 d = heroAt - critter->GetWorldPosition();
  const float dist = std::sqrt(d.LengthSquared());
  const float dy = d.y;
  const bool heroAlive = hero->health > 0;

  if (heroAlive && dist < attackReach && ClassifyHeroSide() == 1) {
    // A block leads to a bite when its timer runs out, so blocking is the slower of the two ways
    // to attack.
    if (PercentChance(GetGlobals().bubbagatorPctBlockFirst)) {
      SetState(kBlockStart);
    } else {
      SetState(CoinFlip() ? kTailWindUp : kBellyWindUp);
    }
    return;
  }
  const float chaseRange = ChaseRange();
  // A chase ends beyond the range but begins only strictly inside it. With a range of 4, a hero at
  // exactly 4 keeps a running chase alive but does not start one.
  if (state == kChase) {
    if (dist > chaseRange || !CanChaseTo(heroAt)) SetState(kWander);
    return;
  }
  // True when the two bodies overlap in height. For a gator 1 tall and a hero 0.5 tall, dy must
  // lie between -0.5 and 1, both ends excluded.
  const bool level = critter->GetHeight() > dy && dy > -hero->GetHeight();
  if (heroAlive && dist < chaseRange && CanChaseTo(heroAt) && level) {
    SetState(kChase);
    return;
  }
  if (state != kIdle || !heroAlive || !level || !(dist < GetGlobals().bubbagatorTauntRange)) return;
  // Distance on the ground plane; zero, with the hero straight above or below, must be rejected
  // before the division below.
  const float across = std::sqrt(d.x * d.x + d.z * d.z);
  if (across <= 0.0f) return;
  const Vector3 forward = critter->GetForwardVector();
  // With a level unit heading this is the cosine of the angle to the hero, and 0.7 allows about 45
  // degrees to either side. Heading (0, 0, 1) with the hero at offset (1, 0, 1) gives 0.707 and
  // taunts; offset (1, 0, 0.9) gives 0.669 and does not.
  if ((forward.x * d.x + forward.z * d.z) / across > kTauntFacing) SetState(kTaunt);
}

void BubbaGatorMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerBored:
      if (state == kIdle) {
        static constexpr int32_t kNext[] = {kWander, kBelch, kScratch};
        // ThreeWayChoice indexes the array directly, so its result must stay within 0 to 2.
        SetState(kNext[ThreeWayChoice()]);
      } else if (state == kWander) {
        SetState(kIdle);
      }
      return;
    case kTimerBite:
      // There is no state check here: the bite relies on the states that interrupt a block
      // cancelling this timer.
      SetState(kBite);
      return;
    case kTimerRested:
      --exhaustion;
      return;
    default:
      return;
  }
}

void BubbaGatorMain::OnAttackFinished() {
  // Counted before the comparison below, so the attack that just ended is included. Bites bypass
  // this method and do not tire the gator.
  ++exhaustion;
  // Meant to let a counted attack expire; the next state's entry cancels it first.
  PostTimedMessage(kTimerRested, GetGlobals().bubbagatorExhaustedTime, false);
  SetState(exhaustion >= kAttacksBeforeExhausted ? kBreathingHard : kIdle);
}

// Moves on when a clip that plays once ends. Idle, walking and block hold loop, so they have no
// case here and are left by timers, sensing or messages.
void BubbaGatorMain::OnAnimationFinished() {
  switch (state) {
    case kBelch:
    case kScratch:
    case kBite:
    case kBreathingHard:
    case kDamage:
      SetState(kIdle);
      return;
    case kTaunt:
      SetState(kWander);
      return;
    case kTailWindUp:
      SetState(kTailAttack);
      return;
    case kBellyWindUp:
      SetState(kBellyAttack);
      return;
    case kTailAttack:
    case kBellyAttack:
      OnAttackFinished();
      return;
    case kBlockStart:
      SetState(kBlockHold);
      return;
    case kDying:
      FinishCreatureDeath(*this);
      return;
    default:
      return;
  }
}

void BubbaGatorMain::OnAnimationEvent(const std::string& /*name*/, float a, float b, int32_t /*c*/) {
  // Sliding starts when the first value exceeds the second and stops otherwise: 1 and 0 start it,
  // 0 and 0 stop it. Events of other clips are ignored.
  if (state == kBellyAttack) sliding = a > b;
}

void BubbaGatorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit: {
      if (!argument.PointsTo<HitInfo>()) return;
      const HitInfo& info = *argument.As<const HitInfo>();
      const bool blocking = state == kBlockStart || state == kBlockHold;
      // The count field says whether the hit may be blocked.
      if (blocking && info.blockable != 0 && ToLower(info.source) == "taddo" && info.attackKind != "headslam") {
        // A blocked hit throws the hero back and returns before StateAfterCreatureHit sees it. A
        // headslam fails the test above and so goes through the block.
        if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) hero->KickBackFrom(GetNode());
        return;
      }
      // A negative result means the hit calls for no change of state.
      if (const int32_t next = StateAfterCreatureHit(*this, sender, argument, state, kDamage, kDying); next >= 0) {
        SetState(next);
      }
      return;
    }
    case kMessageRespawned:
      // Undoes the victory pose, which had switched updates off; in other states a respawn changes
      // nothing.
      if (state == kVictory) {
        SetState(kIdle);
        EnableUpdate();
      }
      return;
    case kMessageHeroDied:
      // A strike, a hurt reaction or a death already under way plays to its end instead of being
      // cut off by the victory.
      if (state == kTailAttack || state == kBellyAttack || state == kBite || state == kDamage || state == kDying) return;
      SetState(kVictory);
      DisableUpdate();
      // Needed here because entering kVictory does not cancel timers; a leftover one could pull
      // the gator out of the pose.
      CancelAllTimedMessages();
      return;
    case kMessageLevelLoaded:
      SetState(kIdle);
      return;
    case kMessageResume:
      SetState(kWander);
      return;
    case kMessageTargetLost:
    case kMessageLeashReached:
      if (state == kChase) SetState(kWander);
      return;
    case kMessageDeath:
      // The gator's own handling is added to the base class's, which still receives the message.
      OnDeathMessage(sender);
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    default:
      MonsterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void BubbaGatorMain::OnDeathMessage(TorvaScript* sender) {
  // A whammy's kill is counted by the whammy; every other death is the gator's own.
  if (sender != nullptr && sender->GetClassName().rfind("whammyresult", 0) != 0) {
    // Searching from position 0 can match only at the start, so the test above is a prefix test on
    // the sender's class name. A death without a sender raises no event either, though its sound
    // still plays.
    if (std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance()) {
      achievements->OnGameEvent(kEventKilledWithoutWhammy, 1);
    }
  }
  PlaySound("bubdeath01", 0, GetNode(), false, 0.0f, 0.0f);
}

void BubbaGatorMain::SetState(int32_t newState) {
  // Must run before the base call, since it tests the state being left.
  if (state == kWander) mode = kModeNone;
  CritterMain::SetState(newState);
  const Globals& g = GetGlobals();
  TorvaSceneNode* node = GetNode();
  Critter* critter = GetCritter();
  switch (newState) {
    case kIdle:
      CancelAllTimedMessages();
      // Outside the patrol area idling turns into wandering. The return matters: without it the
      // idle clip and timer would replace those the nested call has just started.
      if (critter != nullptr && !IsInPatrolArea(critter->GetWorldPosition())) {
        SetState(kWander);
        return;
      }
      // Exactly half health already counts as injured: with a maximum of 10, health 6 plays the
      // normal idle and 5 the injured one.
      PlayNext(critter != nullptr && critter->health > critter->maxHealth / 2 ? idleClips : injuredIdleClips, true);
      PostTimedMessage(kTimerBored, RandomFloatInRange(g.bubbagatorIdleBoredTimeMin, g.bubbagatorIdleBoredTimeMax),
                       false);
      PlaySound("bubidle", kGatorIdleSoundFlags, node, false, 0.0f, 0.0f);
      return;
    case kBelch:
      PlayNext(belchClips, false);
      return;
    case kScratch:
      PlayNext(scratchClips, false);
      PlaySound("bubidle", kGatorIdleSoundFlags, node, false, 0.0f, 0.0f);
      return;
    case kWander:
      CancelAllTimedMessages();
      PlayNext(walkClips, true);
      mode = kModeWander;
      PostTimedMessage(kTimerBored,
                       RandomFloatInRange(g.bubbagatorPatrolBoredTimeMin, g.bubbagatorPatrolBoredTimeMax), false);
      return;
    case kTaunt:
      CancelAllTimedMessages();
      PlayNext(tauntClips, false);
      return;
    case kTailWindUp:
      CancelAllTimedMessages();
      PlaySound("bubpreattail", kWindUpSoundFlags, node, false, 0.0f, 0.0f);
      PlayNext(tailWindUpClips, false);
      return;
    case kTailAttack:
      CancelAllTimedMessages();
      PlayNext(tailAttackClips, false);
      PlaySound("bubattack03", 0, node, false, 0.0f, 0.0f);
      return;
    case kBellyWindUp:
      PlaySound("bubpreattbelly", kWindUpSoundFlags, node, false, 0.0f, 0.0f);
      CancelAllTimedMessages();
      PlayNext(bellyWindUpClips, false);
      return;
    case kBellyAttack:
      PlayNext(bellyAttackClips, false);
      PlaySound("bubattack02", 0, node, false, 0.0f, 0.0f);
      return;
    case kBite:
      PlayNext(biteClips, false);
      PlaySound("bubattack01", 0, node, false, 0.0f, 0.0f);
      return;
    case kBreathingHard:
      PlayNext(breathingHardClips, false);
      CancelAllTimedMessages();
      // Resting clears the whole count, so the next rest again takes the full number of attacks.
      exhaustion = 0;
      return;
    case kDamage:
      CancelAllTimedMessages();
      // The clip must have been chosen before this state is entered; nothing here selects one.
      if (critter != nullptr) critter->SetAnimation(reactionClip, false, false);
      PlaySound("bubdamage01", 0, node, false, 0.0f, 0.0f);
      return;
    case kChase:
      CancelAllTimedMessages();
      PlayNext(walkClips, true);
      mode = kModeChase;
      return;
    case kBlockStart:
      CancelAllTimedMessages();
      PlayNext(blockStartClips, false);
      PlaySound("bubblock", 0, node, false, 0.0f, 0.0f);
      return;
    case kBlockHold:
      CancelAllTimedMessages();
      PlayNext(blockHoldClips, true);
      // Holding the block ends in a bite unless something interrupts it first.
      PostTimedMessage(kTimerBite, g.bubbagatorBlockTime, false);
      return;
    case kDying:
      CancelAllTimedMessages();
      // When no dying clip can be played, no clip end will arrive to finish the death, so it is
      // finished at once.
      if (!PlayDyingClip(*this)) FinishCreatureDeath(*this);
      return;
    case kVictory:
      TurnToHero();
      return;
    default:
      return;
  }
}
