/*
 * Runs the fire bug as a state machine: SetState prepares what a state needs, and Update, the
 * timer, the animation callbacks and messages choose the next one. Hover and patrol alternate by
 * timer until Update finds the hero in reach and starts a chase. Close enough, the chase becomes a
 * wind-up, then an attack, then a dart. An attack clip's "fire" event spawns the shot. Hits and
 * the hero's death or return break in through HandleMessage. The base class steers by the speed,
 * turnRate and mode that SetState leaves behind.
 */
#include "shared/FireBugMain.h"

#include <cmath>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "shared/CreaturePattern.h"
#include "shared/FireBugFireMain.h"
#include "shared/PickupSupport.h"

TORVA_REGISTER_SCRIPT(FireBugMain);

namespace {

constexpr uint32_t kLoopingCue = SoundFlags::kLoop | SoundFlags::kStart | SoundFlags::kPositional;
constexpr uint32_t kCueAtNode = 0x28;
// On two axes this gives a length of almost exactly 1 (2 * 0.707 * 0.707 = 0.9997), so a diagonal
// shot flies as fast as a straight one.
constexpr float kDiagonal = 0.707f;

Critter* Hero() { return GetCritterManagerInterface().GetHero(); }

bool BugHeroCanBeDamaged() { return CoreServices::GetHero().CanBeDamaged(); }

const CreatureReactionNames kFireBugReactions = {
    .preDamage = "firebug_predamage",
    .spinKick = "firebug_damageflipkick",
    .punch = "firebug_damageflipkick",
    .deathPunch = "firebug_damagedeathpunch",
    .headslam = "firebug_damageheadslam",
    .flatten = "firebug_damageflatten",
    .frozen = "firebug_damagefrozen",
    .frozenRecover = "firebug_damagefrozenrecover",
    .twister = "firebug_damagetwister",
    .injured = "firebug_damageinjured",
    .poked = "firebug_damagepoked",
    .jackhammer = "firebug_damagejackhammer",
    .disintegrateModel = "firebug_disintegrate_base",
    .disintegrateDeath = "firebug_disintegrate_death",
    .cutHorizontalModel = "firebug_cuthorizontal_base",
    .cutHorizontalDeath = "firebug_cuthorizontal_death",
    .cutVerticalModel = "firebug_cutvertical_base",
    .cutVerticalDeath = "firebug_cutvertical_death",
    .giblets = "firebug_giblets",
    // Its numbered variants carry a second three-digit number ("...001001"), then
    // comes the bare name.
    .victory = "firebug_ambientwavegun001",
};

}  // namespace

FireBugMain::FireBugMain(TorvaSceneNode* node) : MonsterMain(node) {
  hoverClip = FindPickupClip("firebug_hover");
  flyClip = FindPickupClip("firebug_fly");
  attackStraightClip = FindPickupClip("firebug_attackStraight");
  attackDownClip = FindPickupClip("firebug_attackdown");
  attackLeftClip = FindPickupClip("firebug_attackleft");
  attackRightClip = FindPickupClip("firebug_attackright");
  windUpClip = FindPickupClip("firebug_attackwindup");
  FillCreatureReactions(*this, kFireBugReactions);
  EnableUpdate();
  const Globals& globals = GetGlobals();
  leashRadius = globals.firebugLeashRadius;
  patrolRadius = globals.firebugPatrolRadius;
  ledgeCheck = false;
  // Hover plays its clip at once, so the clips must be found before this call. Inside a
  // constructor the call reaches this class's SetState, even when a derived bug overrides it.
  SetState(kStateHover);
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && model->GetModel()) {
    flameBone = model->GetModel()->FindBone("locator_flame");
  }
}

FireBugMain::~FireBugMain() = default;

void FireBugMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  // Cleared every frame, so that no speed from an earlier state carries on while the bug hovers or
  // attacks, when no steering runs.
  critter->velocity = Vector3(0.0f, 0.0f, 0.0f);
  Critter* hero = Hero();
  Vector3 d;
  // Measured before the move: dy is positive when the hero stands higher than the bug, and h2 is
  // the squared horizontal distance, compared with squared ranges below.
  if (hero != nullptr) d = hero->GetWorldPosition() - critter->GetWorldPosition();
  const float dy = d.y;
  const float h2 = d.x * d.x + d.z * d.z;

  // Covers patrol, dart, chase and wind-up. The attack states lie above this range, so the bug no
  // longer turns once an attack clip has started.
  if (state >= kStatePatrol && state <= kStateWindUp) {
    UpdateSteering();
  } else if (state == kStateDamage || state == kStateDying) {
    UpdateKnockback();
  }
  // The steering may have sent the bug elsewhere (a lost chase), or killed it.
  if (GetCritter() != critter || !IsAlive()) return;
  const Vector3 before = critter->GetWorldPosition();
  MoveNode(critter->GetGravity());
  if (critter->killDone || !critter->IsAlive()) return;
  // The bug never climbs or sinks.
  Vector3 after = critter->GetWorldPosition();
  // Only the height is put back; the sideways part of the move stays, with whatever MoveNode made
  // of it.
  after.y = before.y;
  critter->SetWorldPosition(after);

  if (hero == nullptr || !BugHeroCanBeDamaged()) return;
  const float range = GetGlobals().firebugChaseRange;
  const float heroHeight = hero->GetHeight();
  if (state >= kStateHover && state <= kStatePatrol) {
    // The hero must stand less than the bug's height above it and less than two of his own heights
    // below: with a hero 1.5 tall, dy has to be above -3. The dart state is outside the test,
    // which gives him a pause after each attack.
    if (critter->GetHeight() > dy && dy > -2.0f * heroHeight && h2 < range * range &&
        CanChaseTo(hero->GetWorldPosition())) {
      SetState(kStateChase);
    }
  } else if (state == kStateChase) {
    // The upper limit here is the hero's height, not the bug's as at the start of the chase.
    // Leaving any limit, or losing the way to him, ends the chase.
    if (dy > heroHeight || dy < -2.0f * heroHeight || h2 > range * range || !CanChaseTo(hero->GetWorldPosition())) {
      SetState(kStatePatrol);
      return;
    }
    const float attack = GetGlobals().firebugAttackRange;
    // A side of 0 keeps the bug chasing, and so turning, even when the hero is already within
    // attack range.
    if (h2 < attack * attack && ClassifyHeroSide() != 0) SetState(kStateWindUp);
  }
}

void FireBugMain::OnTimer(int32_t /*id*/) {
  if (state == kStateHover) {
    SetState(kStatePatrol);
  } else if (state == kStatePatrol || state == kStateDart) {
    SetState(kStateHover);
  }
}

// Damage and dying end with the primary clip; the looping hover and fly clips need no case here.
void FireBugMain::OnAnimationFinished() {
  if (state == kStateDamage) {
    SetState(kStateHover);
  } else if (state == kStateDying) {
    FinishDying();
  }
}

void FireBugMain::OnSecondaryAnimationFinished() {
  if (state == kStateWindUp) {
    ChooseAttack();
  } else if (state >= kStateAttackStraight && state <= kStateAttackRight) {
    SetState(kStateDart);
  }
}

// Picks the attack when the wind-up ends, from where the hero is by then. For a bug 1 high, a hero
// 0.4 above it is attacked by side (2 is left, 3 is right), one 0.5 below gets the downward
// attack, and one 1.2 above the straight one. A missing hero counts as level, which is also
// straight.
void FireBugMain::ChooseAttack() {
  Critter* critter = GetCritter();
  Critter* hero = Hero();
  const float dy = critter != nullptr && hero != nullptr ? hero->GetWorldPosition().y - critter->GetWorldPosition().y
                                                         : 0.0f;
  if (critter != nullptr && dy > 0.0f && dy < critter->GetHeight()) {
    const int32_t side = ClassifyHeroSide();
    SetState(side == 2 ? kStateAttackLeft : side == 3 ? kStateAttackRight : kStateAttackStraight);
  } else if (dy < 0.0f) {
    SetState(kStateAttackDown);
  } else {
    SetState(kStateAttackStraight);
  }
}

void FireBugMain::OnAnimationEvent(const std::string& name, float /*a*/, float /*b*/, int32_t /*c*/) {
  if (name == "fire") SpitFire();
}

Vector3 FireBugMain::MuzzlePoint() const {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return Vector3();
  Matrix4 bone;
  Vector3 offset;
  const auto* model = dynamic_cast<const GatorNode*>(node);
  if (model != nullptr && flameBone >= 0 && model->GetBoneMatrix(bone, flameBone)) {
    // Row 3 of the bone matrix holds its translation relative to the node, so it still has to be
    // turned and moved into the world.
    offset = Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  }
  return node->GetWorldRotation().Rotate(offset) + node->GetWorldPosition();
}

Vector3 FireBugMain::ShotDirection(const Vector3& muzzle) const {
  TorvaSceneNode* node = GetNode();
  const Quaternion rotation = node != nullptr ? node->GetWorldRotation() : Quaternion();
  if (Critter* hero = Hero()) {
    Vector3 aim = hero->GetWorldPosition() + Vector3(0.0f, 0.5f * hero->GetHeight(), 0.0f) - muzzle;
    const float length = std::sqrt(aim.LengthSquared());
    // A hero centre exactly at the muzzle gives no direction; skipping it avoids a division by
    // zero and leaves the fixed direction.
    if (length > 0.0f) {
      aim = aim * (1.0f / length);
      const Vector3 forward = rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
      // With length 1, aim.y measures the steepness. A centre 4 ahead and 3 below gives -0.6 and
      // is aimed at; 5 ahead and 12 below gives about -0.92 and falls back to the fixed direction.
      if (aim.y >= -0.8f && aim.y <= 0.1f && !(aim.Dot(forward) < 0.0f)) return aim;
    }
  }
  // Fixed directions are in the bug's own space, with +z ahead and +x to the right, and are turned
  // into the world at the end.
  Vector3 fixed(0.0f, 0.0f, 1.0f);
  if (state == kStateAttackDown) fixed = Vector3(0.0f, -kDiagonal, kDiagonal);
  if (state == kStateAttackLeft) fixed = Vector3(-kDiagonal, 0.0f, kDiagonal);
  if (state == kStateAttackRight) fixed = Vector3(kDiagonal, 0.0f, kDiagonal);
  return rotation.Rotate(fixed);
}

void FireBugMain::SpitFire() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  const Vector3 muzzle = MuzzlePoint();
  const Vector3 direction = ShotDirection(muzzle);
  Critter* shot = GetCritterManagerInterface().SpawnCritter("fireBugFire", "fireBugFire", nullptr, ModelHandle(),
                                                            muzzle, Quaternion(), node->GetZoneId());
  if (shot == nullptr) return;
  shot->SetRotation(Quaternion::FromDirection(direction));
  shot->velocity = direction * GetGlobals().firebugFireSpeed;
  // The shot's sweep leaves its owner's node out; without this link it could burst on the bug at
  // the muzzle.
  if (auto* fire = dynamic_cast<FireBugFireMain*>(shot->GetScript())) fire->owner = ScriptRef(this);
}

void FireBugMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    // A negative result means that the hit changes no state.
    case kMessageHit:
      // The bug never blocks.
      if (const int32_t next = StateAfterCreatureHit(*this, sender, argument, state, kStateDamage, kStateDying); next >= 0) {
        SetState(next);
      }
      return;
    case kMessageHeroRespawned:
      if (state != kStateVictory) return;
      EnableUpdate();
      SetState(kStateHover);
      return;
    case kMessageHeroDied:
      // An attack or reaction under way is left to run to its end, and its animation callbacks
      // then lead on as usual. Every other state goes to victory with updates and timers off.
      if ((state >= kStateAttackStraight && state <= kStateAttackRight) || state == kStateDamage ||
          state == kStateDying) {
        return;
      }
      DisableUpdate();
      CancelAllTimedMessages();
      SetState(kStateVictory);
      return;
    case kMessageResume:
      SetState(kStatePatrol);
      return;
    case kMessageTargetLost:
    case kMessageLeashReached:
      if (state == kStateChase) SetState(kStatePatrol);
      return;
    case kMessageDeath:
      // The loop sound is stopped before the base class acts on the death, as in Kill.
      DestroyLoopSound();
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    default:
      MonsterMain::HandleMessage(sender, number, argument);
  }
}

void FireBugMain::Kill() {
  DestroyLoopSound();
  MonsterMain::Kill();
}

void FireBugMain::FinishDying() { FinishCreatureDeath(*this); }

// With no cue running only the link is cleared, so callers need no check of their own.
void FireBugMain::DestroyLoopSound() {
  if (SoundNode* sound = loopSound.Get()) {
    sound->Stop(0.0f);
    sound->Destroy();
  }
  loopSound = nullptr;
}

void FireBugMain::StartLoopSound(const char* cue) {
  loopSound = CreateSoundNode(cue, kLoopingCue, GetNode(), true);
}

// The second slot is emptied too, or a wind-up or attack clip would go on playing over the new
// body clip when a hit or a new state cuts it short.
void FireBugMain::PlayPrimary(const ClipHandle& clip, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  model->SetAnimation(clip, loop, false);
  model->SetSecondAnimation(ClipHandle(), false, false);
}

void FireBugMain::PlaySecond(const ClipHandle& clip) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetSecondAnimation(clip, false, false);
}

// The state is stored first because a case may call SetState again, as hover does outside the
// patrol area; the inner call's state then stands. The old loop sound ends here for every state,
// so a case only starts its own.
void FireBugMain::SetState(int32_t newState) {
  state = newState;
  DestroyLoopSound();
  const Globals& globals = GetGlobals();
  TorvaSceneNode* node = GetNode();
  switch (newState) {
    case kStateHover:
      if (node != nullptr && !IsInPatrolArea(node->GetWorldPosition())) {
        SetState(kStatePatrol);
        return;
      }
      PlayPrimary(hoverClip, true);
      PostTimedMessage(0, RandomFloatInRange(globals.firebugIdleTimeMin, globals.firebugIdleTimeMax), false);
      StartLoopSound("fbugidle");
      return;
    case kStatePatrol:
    // Both states fly and end alike; they differ in Update, which looks for the hero during patrol
    // but not during a dart.
    case kStateDart:
      speed = globals.firebugPatrolSpeed;
      turnRate = globals.firebugPatrolTurnRate;
      mode = kModeWander;
      PlayPrimary(flyClip, true);
      PostTimedMessage(0, RandomFloatInRange(globals.firebugPatrolTimeMin, globals.firebugPatrolTimeMax), false);
      StartLoopSound("fbugpat01");
      return;
    case kStateChase:
      speed = globals.firebugChaseSpeed;
      turnRate = globals.firebugChaseTurnRate;
      mode = kModeChase;
      PlayPrimary(flyClip, true);
      CancelAllTimedMessages();
      StartLoopSound("fbugpat02");
      return;
    case kStateWindUp:
      // Steering still runs during the wind-up, so zero speed with chase mode lets the bug keep
      // turning to the hero without flying forward.
      speed = 0.0f;
      turnRate = globals.firebugAttackTurnRate;
      mode = kModeChase;
      PlaySecond(windUpClip);
      CancelAllTimedMessages();
      PlaySound("fbugwindup", kCueAtNode, node, false, 0.0f, 0.0f);
      return;
    case kStateAttackStraight:
    case kStateAttackDown:
    case kStateAttackLeft:
    case kStateAttackRight: {
      // The order must match the state numbers: kStateAttackLeft is 8, and 8 - 6 = 2 picks
      // attackLeftClip.
      const ClipHandle* clips[] = {&attackStraightClip, &attackDownClip, &attackLeftClip, &attackRightClip};
      PlaySecond(*clips[newState - kStateAttackStraight]);
      CancelAllTimedMessages();
      PlaySound("fbugattack", kCueAtNode, node, false, 0.0f, 0.0f);
      return;
    }
    case kStateDamage:
      PlayPrimary(reactionClip, false);
      CancelAllTimedMessages();
      return;
    case kStateDying:
      CancelAllTimedMessages();
      // Without a clip no animation callback would come to finish the death, so it is finished at
      // once.
      if (!reactionClip) {
        FinishDying();
        return;
      }
      PlayPrimary(reactionClip, false);
      PlaySound("fbugdeath", 0, node, false, 0.0f, 0.0f);
      return;
    case kStateVictory:
      // No timer is posted here, so the bug stays in this state until a message moves it on.
      TurnToHero();
      return;
    case kStateStopped:
      DisableUpdate();
      CancelAllTimedMessages();
      return;
    default:
      return;
  }
}
