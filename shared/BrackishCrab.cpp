/*
 * Drives the crab monster and the crablets it releases on death. Each frame Update moves the
 * creature, then Sense compares the hero's position with the current state's ranges; timers, clip
 * ends and messages supply the other transitions. They all meet in SetState, which stops the walk
 * sound, picks the clip and arms or cancels the timer. A crablet first flies on a bouncing path of
 * its own and joins the same state machine when it lands, with its own tuning values.
 */
#include "shared/BrackishCrab.h"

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
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "shared/CreaturePattern.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(BrackishCrabMain);
TORVA_REGISTER_SCRIPT(BrackishCrabJrMain);

namespace {

// One timer id serves idling, wandering and holding a block; OnTimer tells them apart by the
// current state.
constexpr int32_t kTimer = 0;
constexpr uint32_t kCrabKillSurface = 0x400;
constexpr const char* kCrabletName = "BrackishCrabJr";
constexpr const char* kCrabletModel = "brackishcrab_base";

const CreatureReactionNames kCrabReactions = {
    .preDamage = "brackishCrab_predamage",
    .spinKick = "brackishCrab_damageflipkick",
    .punch = "brackishCrab_damageflipkick",
    .deathPunch = "brackishCrab_damagedeathpunch",
    .headslam = "brackishCrab_damageheadslam",
    .flatten = "brackishCrab_damageflatten",
    .frozen = "brackishCrab_damagefrozen",
    .frozenRecover = "brackishCrab_damagefrozenrecover",
    .twister = "brackishCrab_damagetwister",
    .injured = "brackishCrab_damageinjured",
    .poked = "brackishCrab_damagepoked",
    .jackhammer = "brackishCrab_damagejackhammer",
    .disintegrateModel = "brackishCrab_disintegrate_base",
    .disintegrateDeath = "brackishCrab_disintegrate_death",
    .cutHorizontalModel = "brackishCrab_cuthorizontal_base",
    .cutHorizontalDeath = "brackishCrab_cuthorizontal_death",
    .cutVerticalModel = "brackishCrab_cutvertical_base",
    .cutVerticalDeath = "brackishCrab_cutvertical_death",
    .giblets = "brackishCrab_giblets",
    .victory = "brackishCrab_victory",
};

// Height is ignored, so a hero on a ledge above still counts as close. StrikeTest checks height
// separately.
float HorizontalDistance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Expects n to have unit length. With n pointing up, (1, -2, 0) becomes (1, 2, 0).
Vector3 Reflect(const Vector3& v, const Vector3& n) { return v - n * (2.0f * v.Dot(n)); }

bool HeroCanBeDamaged() { return CoreServices::GetHero().CanBeDamaged(); }

}  // namespace

BrackishCrabMain::BrackishCrabMain(TorvaSceneNode* node) : MonsterMain(node) {
  CollectCreatureClips(rockClips, "brackishCrab_rock");
  CollectCreatureClips(standClips, "brackishCrab_stand");
  CollectCreatureClips(sitClips, "brackishCrab_sit");
  CollectCreatureClips(idleClips, "brackishCrab_idle");
  CollectCreatureClips(ambientClips, "brackishCrab_ambient");
  CollectCreatureClips(walkClips, "brackishCrab_walk");
  CollectCreatureClips(attackClips, "brackishCrab_attackbackhandclub");
  // The forward slash comes after the shuffled club swings.
  ClipList slash;
  CollectCreatureClips(slash, "brackishCrab_attackforwardslash");
  // Only the last slash clip joins the attack list; the check is needed because back() on an empty
  // list is undefined.
  if (!slash.empty()) attackClips.push_back(slash.back());
  CollectCreatureClips(blockStartClips, "brackishCrab_blockstart");
  CollectCreatureClips(blockHoldClips, "brackishCrab_blockhold");
  CollectCreatureClips(blockEndClips, "brackishCrab_blockend");
  FillCreatureReactions(*this, kCrabReactions);

  // The values come straight from the globals, since a getter called here would run the base
  // version even for a crablet, whose own part is not built yet. The crablet's constructor
  // overwrites the radii afterwards.
  const Globals& globals = GetGlobals();
  patrolRadius = globals.crabPatrolRadius;
  leashRadius = globals.crabLeashRadius;
  speed = globals.crabWalkSpeed;
  turnRate = globals.crabTurnRate;
  ledgeCheck = true;
  if (node != nullptr) *node->GetScale() = Vector3(1.0f, 1.0f, 1.0f);
}

BrackishCrabMain::~BrackishCrabMain() = default;

// These getters read the globals at each call, so the state code holds no copies.
// BrackishCrabJrMain has its own versions of all but the walk speed and the turn rate.
int32_t BrackishCrabMain::GetPctBlockFirst() { return GetGlobals().crabPctBlockFirst; }
float BrackishCrabMain::GetWalkSpeed() { return GetGlobals().crabWalkSpeed; }
float BrackishCrabMain::GetTurnRate() { return GetGlobals().crabTurnRate; }
float BrackishCrabMain::GetIdleTimeMin() { return GetGlobals().crabIdleTimeMin; }
float BrackishCrabMain::GetIdleTimeMax() { return GetGlobals().crabIdleTimeMax; }
float BrackishCrabMain::GetPatrolTimeMin() { return GetGlobals().crabPatrolTimeMin; }
float BrackishCrabMain::GetPatrolTimeMax() { return GetGlobals().crabPatrolTimeMax; }
float BrackishCrabMain::GetPatrolRadius() { return GetGlobals().crabPatrolRadius; }
float BrackishCrabMain::GetChaseRange() { return GetGlobals().crabChaseRange; }
float BrackishCrabMain::GetLeashRadius() { return GetGlobals().crabLeashRadius; }
float BrackishCrabMain::GetBlockTime() { return GetGlobals().crabBlockTime; }
float BrackishCrabMain::GetScale() { return 1.0f; }

void BrackishCrabMain::PlayClip(const ClipHandle& clip, bool loop, bool reverse) {
  // An empty list plays nothing: the state waits for a timer or a message instead.
  if (!clip) return;
  const float scale = GetScale();
  // The clip rate is the inverse of the scale, so a smaller creature moves its legs faster: scale
  // 0.5 plays at rate 2. A scale of zero gives rate 0 instead of a division by zero.
  PlayClipAtRate(dynamic_cast<GatorNode*>(GetNode()), clip, loop, reverse, scale != 0.0f ? 1.0f / scale : 0.0f);
}

// Steering applies only while wandering or chasing, and knockback only while hurt or dying. Sense
// runs only when MoveCreature returns a hero.
void BrackishCrabMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const bool steering = state == kStateWander || state == kStateChase;
  const bool knockback = state == kStateDamage || state == kStateDying;
  if (Critter* hero = MoveCreature(*this, *critter, steering, knockback)) Sense(*critter, *hero);
}

void BrackishCrabMain::Sense(Critter& critter, Critter& hero) {
  const Globals& globals = GetGlobals();
  const Vector3 heroAt = hero.GetWorldPosition();
  const Vector3 at = critter.GetWorldPosition();
  switch (state) {
    case kStateRock:
      // Measured from the crab's home position, not from where it now stands.
      if (HorizontalDistance(heroAt, critter.homePosition) < globals.crabAlertRadius) SetState(kStateStand);
      return;
    case kStateIdle:
    case kStateWander:
      // Time adds up only while the crab is inside its patrol area and the hero is beyond the
      // alert radius. A hero who steps closer pauses the count; SetState clears it on a chase, an
      // attack, a block or damage.
      if (IsInPatrolArea(at) && HorizontalDistance(heroAt, critter.homePosition) > globals.crabAlertRadius) {
        alertTime += GatorNode::GetClock().GetStep();
        if (alertTime > globals.crabAlertTime) {
          SetState(kStateSit);
          return;
        }
      }
      if (HeroCanBeDamaged() && HorizontalDistance(heroAt, at) < GetChaseRange() && CanChaseTo(heroAt)) {
        SetState(kStateChase);
      }
      // Runs in the same frame as a switch to chasing, so a hero who is already within reach is
      // met at once, and the strike's state replaces the chase.
      StrikeTest(critter, hero);
      return;
    case kStateChase:
      // Chasing starts strictly inside the range but continues at exactly the range, so a hero
      // standing on the limit does not make the crab flip between states.
      if (!(HeroCanBeDamaged() && HorizontalDistance(heroAt, at) <= GetChaseRange() && CanChaseTo(heroAt))) {
        SetState(kStateWander);
      }
      StrikeTest(critter, hero);
      return;
    case kStateAttack:
      PincherTest(critter, hero);
      return;
    default:
      return;
  }
}

// The hero must be vulnerable, close in height, within reach and on the side that ClassifyHeroSide
// reports as 1. For a crab 0.4 high and a hero 1.0 high, the hero's height offset must lie between
// -0.75 and 0.3. With a hero radius of 0.25 the reach is 0.65 at scale 1 and 0.45 at scale 0.5.
void BrackishCrabMain::StrikeTest(Critter& critter, Critter& hero) {
  if (!HeroCanBeDamaged()) return;
  const Vector3 d = hero.GetWorldPosition() - critter.GetWorldPosition();
  if (!(0.75f * critter.GetHeight() > d.y && d.y > -0.75f * hero.GetHeight())) return;
  if (!(std::sqrt(d.x * d.x + d.z * d.z) < hero.GetRadius() + 0.4f * GetScale())) return;
  if (ClassifyHeroSide() != 1) return;
  // A block runs through its start, hold and end clips and then returns to wandering, so a later
  // strike test is needed before the crab attacks.
  SetState(PercentChance(GetPctBlockFirst()) ? kStateBlockStart : kStateAttack);
}

// Called in each sensed frame of an attack, so the hit follows the animated claw rather than a
// fixed moment of the clip.
void BrackishCrabMain::PincherTest(Critter& critter, Critter& hero) {
  if (!HeroCanBeDamaged()) return;
  const float reach = hero.GetRadius() + 0.1f * GetScale();
  // Aims at the middle of the hero's height, expressed relative to the crab's position so that it
  // can be compared with the rotated bone offset.
  const Vector3 target =
      hero.GetWorldPosition() + Vector3(0.0f, hero.GetHeight() * 0.5f, 0.0f) - critter.GetWorldPosition();
  Matrix4 bone;
  critter.GetBoneMatrixByName(bone, "pincher");
  // Row 3 of the bone matrix holds its translation in the crab's own frame; the rotation turns it
  // into world axes.
  const Vector3 pincher = critter.GetWorldRotation().Rotate(Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]));
  const Vector3 gap = target - pincher;
  if (!(std::sqrt(gap.Dot(gap)) < reach)) return;
  HitInfo hit;
  hit.source = critter.GetTypeName();
  hit.attackKind = "claw";
  CoreServices::GetHero().ReceiveHit(this, hit);
}

// Entering a chase does not cancel the wander timer, so a timer may fire in a state that did not
// arm it. Such a call falls through to the default and does nothing.
void BrackishCrabMain::OnTimer(int32_t id) {
  if (id != kTimer) return;
  switch (state) {
    case kStateIdle:
      SetState(kStateAmbient);
      break;
    case kStateWander:
      SetState(kStateIdle);
      break;
    case kStateBlockHold:
      SetState(kStateBlockEnd);
      break;
    default:
      break;
  }
}

// Most one-shot clips lead back to wandering, from where Sense picks the next move. Looping states
// are absent here because a timer, Sense or a message ends them.
void BrackishCrabMain::OnAnimationFinished() {
  switch (state) {
    case kStateStand:
    case kStateAmbient:
    case kStateAttack:
    case kStateBlockEnd:
    case kStateDamage:
      SetState(kStateWander);
      break;
    case kStateSit:
      SetState(kStateRock);
      break;
    case kStateBlockStart:
      SetState(kStateBlockHold);
      break;
    case kStateDying:
      FinishCreatureDeath(*this);
      break;
    default:
      break;
  }
}

void BrackishCrabMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit: {
      // The argument's type is checked before the cast; a hit message without a HitInfo is
      // dropped.
      if (!argument.PointsTo<HitInfo>()) return;
      const HitInfo& hit = *argument.As<const HitInfo>();
      // A block works only during the start and hold states, against blockable hits from the hero
      // other than a headslam. The hero is pushed back and the crab skips damage handling
      // altogether. Once the block end clip starts, hits count again.
      if (hit.blockable != 0 && ToLower(hit.source) == "taddo" && hit.attackKind != "headslam" &&
          (state == kStateBlockStart || state == kStateBlockHold)) {
        if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) hero->KickBackFrom(GetNode());
        return;
      }
      // A negative result means the hit causes no change of state.
      if (const int32_t next = StateAfterCreatureHit(*this, sender, argument, state, kStateDamage, kStateDying); next >= 0) {
        SetState(next);
      }
      return;
    }
    case kMessageHeroRespawned:
      if (state == kStateVictory) {
        SetState(kStateIdle);
        // The hero's death switched updates off, so they must be switched on again here.
        EnableUpdate();
      }
      return;
    case kMessageHeroDied:
      // An attack or a damage reaction is allowed to play out. A dying crab must stay in
      // kStateDying, since only there does the end of the clip finish the death.
      if (state == kStateAttack || state == kStateDamage || state == kStateDying) return;
      DisableUpdate();
      CancelAllTimedMessages();
      SetState(kStateVictory);
      return;
    case kMessageLevelLoaded:
      // Home is taken again at level load, from the place where the node then stands, before the
      // crab settles as a rock.
      if (TorvaSceneNode* node = GetNode()) home = node->GetWorldPosition();
      SetState(kStateRock);
      EnableUpdate();
      return;
    case kMessageResume: {
      const Critter* critter = GetCritter();
      // Without this check, a resume would set a dead crab walking again.
      if (critter == nullptr || !critter->IsAlive() || critter->killDone) return;
      SetState(kStateWander);
      return;
    }
    case kMessageTargetLost:
    case kMessageLeashReached:
      if (state == kStateChase) SetState(kStateWander);
      return;
    case kMessageDeath:
      StopWalkSound();
      // The crablets take their position, rotation and zone from the crab, so they are spawned
      // before the base class handles the death.
      SpawnCrablets(kCrabletName, kCrabletName, kCrabletName);
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    default:
      MonsterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// Throws the crablets out in a half circle, each at horizontal speed 1 and upward speed 4. A count
// of zero or less spawns none, and a failed spawn skips only that crablet.
void BrackishCrabMain::SpawnCrablets(const char* name, const char* type, const char* script) {
  const int32_t n = GetGlobals().crabNumCrablets;
  Critter* critter = GetCritter();
  if (n <= 0 || critter == nullptr) return;
  ModelCache* models = GetModelCache();
  const ModelHandle model = models != nullptr ? models->Get(kCrabletModel) : ModelHandle();
  const Vector3 at = critter->GetWorldPosition();
  const Quaternion rotation = critter->GetWorldRotation();
  const Vector3 backward = rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f)) * -1.0f;
  const int32_t zone = critter->GetZoneId();
  CritterManagerInterface& manager = GetCritterManagerInterface();
  for (int32_t i = n; i >= 1; --i) {
    // The angle is measured from the crab's backward direction: three crablets get 180, 120 and 60
    // degrees, so the first flies straight ahead.
    const float angle = static_cast<float>(i) * std::numbers::pi_v<float> / static_cast<float>(n);
    Critter* crablet = manager.SpawnCritter(name, type, script, model, at, rotation, zone);
    if (crablet == nullptr) continue;
    crablet->velocity =
        Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), angle).Rotate(backward) + Vector3(0.0f, 4.0f, 0.0f);
    // Crablets share the parent's home, so their patrol centres on it rather than on the place
    // where the parent died.
    if (auto* script = dynamic_cast<CritterMain*>(crablet->GetScript())) script->home = home;
  }
}

void BrackishCrabMain::Kill() {
  StopWalkSound();
  MonsterMain::Kill();
}

// A loop that is still a live child is kept, so entering the wander state again does not stack a
// second sound. If the child is gone, the old pointer is dropped without being used and a new
// sound is made.
void BrackishCrabMain::StartWalkSound() {
  if (walkSound != nullptr) {
    const TorvaSceneNode* node = GetNode();
    if (node != nullptr && node->HasLiveChild(walkSound)) return;
    walkSound = nullptr;
  }
  walkSound = CreateSoundNode("crabwalk", SoundFlags::kLoop | SoundFlags::kPositional | SoundFlags::kStart, GetNode(),
                              true);
}

void BrackishCrabMain::StopWalkSound() {
  if (walkSound == nullptr) return;
  // Something else may have removed the node's sounds: a stale pointer is only compared.
  if (const TorvaSceneNode* node = GetNode(); node != nullptr && node->HasLiveChild(walkSound)) walkSound->Destroy();
  walkSound = nullptr;
}

// Saves the old state before the base class overwrites it, because the idle and chase cases and
// the sound check below depend on it.
void BrackishCrabMain::SetState(int32_t newState) {
  const int32_t oldState = state;
  MonsterMain::SetState(newState);
  if (newState != oldState) StopWalkSound();
  switch (newState) {
    case kStateRock:
      CancelAllTimedMessages();
      PlayClip(TakeNextShuffledHandle(rockClips), true, false);
      break;
    case kStateStand:
      PlayClip(TakeNextShuffledHandle(standClips), false, false);
      break;
    case kStateSit:
      PlayClip(TakeNextShuffledHandle(sitClips), false, false);
      break;
    case kStateIdle: {
      TorvaSceneNode* node = GetNode();
      // The crab idles only inside its patrol area. Outside it, the old state is put back first so
      // that the nested call sees the state really being left. A wander timer that fires too far
      // out therefore starts another wander with a fresh timer.
      if (node == nullptr || !IsInPatrolArea(node->GetWorldPosition())) {
        state = oldState;
        SetState(kStateWander);
        return;
      }
      PlayClip(TakeNextShuffledHandle(idleClips), true, false);
      PostTimedMessage(kTimer, RandomFloatInRange(GetIdleTimeMin(), GetIdleTimeMax()), false);
      break;
    }
    case kStateAmbient:
      PlayClip(TakeNextShuffledHandle(ambientClips), false, false);
      break;
    case kStateWander:
      PlayClip(TakeNextShuffledHandle(walkClips), true, false);
      StartWalkSound();
      PostTimedMessage(kTimer, RandomFloatInRange(GetPatrolTimeMin(), GetPatrolTimeMax()), false);
      mode = kModeWander;
      break;
    case kStateChase:
      alertTime = 0.0f;
      // A wandering crab already has its walk clip looping, so the clip is not restarted.
      if (oldState != kStateWander && oldState != kStateChase) {
        PlayClip(TakeNextShuffledHandle(walkClips), true, false);
        StartWalkSound();
      }
      mode = kModeChase;
      break;
    case kStateAttack:
      alertTime = 0.0f;
      // With the timers gone, a leftover wander timer cannot fire later in the sequence; the end
      // of the clip decides when the attack is over.
      CancelAllTimedMessages();
      PlayClip(TakeNextShuffledHandle(attackClips), false, false);
      break;
    case kStateBlockStart:
      alertTime = 0.0f;
      CancelAllTimedMessages();
      PlayClip(TakeNextShuffledHandle(blockStartClips), false, false);
      break;
    case kStateBlockHold:
      PlayClip(TakeNextShuffledHandle(blockHoldClips), true, false);
      // The hold clip loops and never finishes by itself, so this timer is what leads on to
      // kStateBlockEnd.
      PostTimedMessage(kTimer, GetBlockTime(), false);
      break;
    case kStateBlockEnd:
      PlayClip(TakeNextShuffledHandle(blockEndClips), false, false);
      break;
    case kStateDamage:
      alertTime = 0.0f;
      CancelAllTimedMessages();
      PlayClip(reactionClip, false, false);
      break;
    case kStateDying:
      CancelAllTimedMessages();
      // If no dying clip plays, no clip end will arrive to complete the death, so it is completed
      // at once.
      if (!PlayDyingClip(*this)) FinishCreatureDeath(*this);
      break;
    case kStateVictory:
      CancelAllTimedMessages();
      TurnToHero();
      break;
    default:
      break;
  }
}

// Runs after the parent's constructor and replaces its full-size values: with scale 0.5, a radius
// of 0.3 becomes 0.15. Updates start here because a crablet appears in mid-level, whereas the
// parent starts its own on kMessageLevelLoaded.
BrackishCrabJrMain::BrackishCrabJrMain(TorvaSceneNode* node) : BrackishCrabMain(node) {
  flying = true;
  const Globals& globals = GetGlobals();
  const float scale = globals.crabJrScale;
  if (Critter* critter = GetCritter()) {
    critter->SetRadius(critter->GetRadius() * scale);
    critter->SetHeight(critter->GetHeight() * scale);
    *critter->GetScale() = Vector3(scale, scale, scale);
    // The rock clip is set directly, without a change of state; the first SetState here comes on
    // landing.
    if (const ClipHandle rock = TakeNextShuffledHandle(rockClips)) critter->SetAnimation(rock, false, false);
    critter->keepAfterDeath = false;
  }
  patrolRadius = globals.crabJrPatrolRadius;
  leashRadius = globals.crabJrLeashRadius;
  speed = globals.crabWalkSpeed;
  turnRate = globals.crabTurnRate;
  ledgeCheck = true;
  EnableUpdate();
}

int32_t BrackishCrabJrMain::GetPctBlockFirst() { return GetGlobals().crabJrPctBlockFirst; }
float BrackishCrabJrMain::GetIdleTimeMin() { return GetGlobals().crabJrIdleTimeMin; }
float BrackishCrabJrMain::GetIdleTimeMax() { return GetGlobals().crabJrIdleTimeMax; }
float BrackishCrabJrMain::GetPatrolTimeMin() { return GetGlobals().crabJrPatrolTimeMin; }
float BrackishCrabJrMain::GetPatrolTimeMax() { return GetGlobals().crabJrPatrolTimeMax; }
float BrackishCrabJrMain::GetPatrolRadius() { return GetGlobals().crabJrPatrolRadius; }
float BrackishCrabJrMain::GetChaseRange() { return GetGlobals().crabJrChaseRange; }
float BrackishCrabJrMain::GetLeashRadius() { return GetGlobals().crabJrLeashRadius; }
float BrackishCrabJrMain::GetBlockTime() { return GetGlobals().crabJrBlockTime; }
// Besides the clip rate, this shortens the distances in StrikeTest and PincherTest, so a crablet
// must come closer to strike.
float BrackishCrabJrMain::GetScale() { return GetGlobals().crabJrScale; }

void BrackishCrabJrMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  // While the crablet is airborne, neither steering nor Sense runs, so it cannot chase or attack
  // before it lands.
  if (flying) {
    Fly(*critter);
    return;
  }
  BrackishCrabMain::Update();
}

// Gravity changes the velocity first, and the step then uses the new velocity. A hit mirrors and
// halves both the velocity and the part of the step left after the contact.
void BrackishCrabJrMain::Fly(Critter& critter) {
  const float dt = GatorNode::GetClock().GetStep();
  Vector3 v = critter.velocity;
  v.y -= critter.GetGravity() * dt;
  const Vector3 start = critter.GetWorldPosition();
  const Vector3 end = start + v * dt;
  RefHandle<CollisionHit> hit;
  Collide(hit, start, end, critter.GetRadius(), &critter, 0);
  Vector3 at = end;
  if (hit->IsHit()) {
    if ((hit->flags & kCrabKillSurface) != 0) {
      // Nothing of it is left to fall: the node goes with its script.
      Kill();
      critter.Kill(false);
      return;
    }
    const Vector3 n(hit->plane.x, hit->plane.y, hit->plane.z);
    const float f = hit->fraction;
    v = Reflect(v, n) * 0.5f;
    const Vector3 contact = start * (1.0f - f) + end * f;
    // Falling from height 1 towards -1 with a floor at 0 gives fraction 0.5; the remaining -1 is
    // mirrored and halved, so the crablet ends at 0.5.
    at = contact + Reflect(end - contact, n) * 0.5f;
    // The rebound must be upward or level and nearly spent. Falling at 0.15 onto a flat floor
    // rebounds at 0.075 and lands; grazing a wall while still falling leaves v.y negative and the
    // flight goes on.
    if (v.y >= 0.0f && v.y < 0.1f) {
      flying = false;
      SetState(kStateStand);
    }
  }
  critter.SetWorldPosition(at);
  critter.velocity = v;
}

// A crablet's death goes straight to MonsterMain, past the parent's handler; otherwise each dead
// crablet would spawn another set.
void BrackishCrabJrMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number != kMessageDeath) {
    BrackishCrabMain::HandleMessage(sender, number, argument);
    return;
  }
  StopWalkSound();
  MonsterMain::HandleMessage(sender, number, argument);
}
