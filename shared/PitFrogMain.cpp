/*
 * Runs the frog as a state machine. SetState does the entry work of a state, such as its clip,
 * timers, speed and steering mode, while finished clips, timers, messages, collisions and the
 * nearness of the hero choose the next one. Update moves the frog first and then lets SenseHero
 * judge the hero from the new position. The constructor gathers clips and tuning and leaves the
 * frog idle or patrolling; LoadVariables may then hide it in its pit. A hidden frog has its
 * updates off, so its timers must be running for it to come out again.
 */
#include "shared/PitFrogMain.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "objects/ShuffleBags.h"
#include "render/assets/TextureCache.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/collision/CollisionHit.h"
#include "shared/CreaturePattern.h"

TORVA_REGISTER_SCRIPT(PitFrogMain);

namespace {

constexpr float kBlendSeconds = 0.1f;
constexpr float kLookOutSeconds = 0.2f;
// How long a submerged frog waits before OnTimer makes it a lurker that can notice the hero again.
constexpr float kSurfaceSeconds = 2.0f;
constexpr float kBecomeMonsterSeconds = 1.0f;
// Shorter than the switch to a monster, so the return point is taken early in the landing clip.
constexpr float kReturnPointSeconds = 0.1f;
constexpr float kSoundMinSeconds = 2.0f;
constexpr float kSoundMaxSeconds = 6.0f;
// Attached, and the script is told when it ends (which the frog ignores).
constexpr uint32_t kSoundFlags = 0x20;
// The idle sounds are positional too.
constexpr uint32_t kFrogIdleSoundFlags = 0x28;
constexpr const char* kMoveBone = "move";
constexpr const char* kTongueTip = "tongue03";
constexpr const char* kSkin = "pitfrog";
constexpr const char* kAltSkin = "pitfrog002";
// In the order of hoverAnim, which indexes the handles loaded from these names.
constexpr const char* kHoverLand[] = {"pitfrog_hoverland001", "pitfrog_hoverland002", "pitfrog_hoverland003"};

// Gives an empty handle when there is no engine or its cache is of another type, so callers store
// or test the result without a check of their own.
ClipHandle FindClip(const char* name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  return clips != nullptr ? clips->Get(name) : ClipHandle();
}

void PlayFrogSound(const char* name, uint32_t flags, TorvaSceneNode* node) {
  PlaySound(name, flags, node, true, 0.0f, 0.0f);
}

// The bone's position in the world: its translation turned by the node's rotation and
// scaled per axis, from the node's position. The node's position when the bone is missing.
Vector3 BoneInWorld(GatorNode& model, const char* bone, bool scaled) {
  Matrix4 matrix;
  const Vector3 at = model.GetWorldPosition();
  if (!model.GetBoneMatrixByName(matrix, bone)) return at;
  // Row 3 of the bone matrix holds its translation in model space, so only those three values are
  // turned into the world.
  Vector3 offset = model.GetWorldRotation().Rotate(Vector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]));
  // The scale comes after the rotation and so works along the world's axes. That equals scaling
  // the model first only while all three factors are the same, as the constructor sets them.
  if (scaled) {
    const Vector3& scale = *model.GetScale();
    offset = Vector3(offset.x * scale.x, offset.y * scale.y, offset.z * scale.z);
  }
  return at + offset;
}

}  // namespace

PitFrogMain::PitFrogMain(TorvaSceneNode* node) : MonsterMain(node) {
  const std::pair<ClipList*, const char*> lists[] = {
      {&preAttackClips, "pitfrog_preattack"},       {&attackLeftClips, "pitfrog_attackleft"},
      {&attackRightClips, "pitfrog_attackright"},   {&attackStraightClips, "pitfrog_attackstraight"},
      {&attackUpClips, "pitfrog_attackup"},         {&preAttackSpinClips, "pitfrog_preattackspin"},
      {&attackSpinClips, "pitfrog_attackspin"},     {&idleClips, "pitfrog_idle01"},
      {&ambientClips, "pitfrog_ambientCroak"},      {&injuredIdleClips, "pitfrog_damagedInjuredIdle"},
      {&walkClips, "pitfrog_walk"}};
  for (const auto& [list, base] : lists) CollectCreatureClips(*list, base);
  // The second idle clip joins the croaks, so the croaking state may play either.
  if (ClipHandle idle02 = FindClip("pitfrog_idle02")) ambientClips.push_back(idle02);
  CollectNumberedAnimations(runClips, "pitfrog_run", "%s%02i", 1);
  CreatureReactionNames reactions;
  reactions.preDamage = "pitfrog_predamage";
  reactions.spinKick = "pitfrog_damageflipkick";
  reactions.punch = "pitfrog_damageflipkick";
  reactions.deathPunch = "pitfrog_damagedeathpunch";
  reactions.headslam = "pitfrog_damageheadslam";
  reactions.flatten = "pitfrog_damageflatten";
  reactions.frozen = "pitfrog_damagefrozen";
  reactions.frozenRecover = "pitfrog_damagefrozenrecover";
  reactions.twister = "pitfrog_damagetwister";
  reactions.injured = "pitfrog_damageinjured";
  reactions.jackhammer = "pitfrog_damagejackhammer";
  reactions.poked = "pitfrog_damagepoked";
  reactions.disintegrateModel = "pitfrog_disintegrate_base";
  reactions.disintegrateDeath = "pitfrog_disintegrate_death";
  reactions.cutHorizontalModel = "pitfrog_cuthorizontal_base";
  reactions.cutHorizontalDeath = "pitfrog_cuthorizontal_death";
  reactions.cutVerticalModel = "pitfrog_cutvertical_base";
  reactions.cutVerticalDeath = "pitfrog_cutvertical_death";
  reactions.giblets = "pitfrog_giblets";
  reactions.victory = "pitFrog_AmbientLaugh";
  FillCreatureReactions(*this, reactions);
  for (size_t i = 0; i < hoverLandClips.size(); ++i) hoverLandClips[i] = FindClip(kHoverLand[i]);

  const Globals& globals = GetGlobals();
  leashRadius = globals.pitfrogLeashRadius;
  Critter* critter = GetCritter();
  // Only a first value: LoadVariables sets the home again and may move it to a locator.
  if (critter != nullptr) home = critter->homePosition;
  patrolRadius = globals.pitfrogPatrolRadius;
  turnRate = globals.pitfrogTurnRate;
  // Home and patrol radius are set before this because entering idle asks whether the frog is in
  // its patrol area, and changes to patrolling if not. Called from a constructor, this runs this
  // class's SetState even when a derived frog is being built.
  SetState(kStateIdle);
  EnableUpdate();

  const float v = globals.pitfrogSizeVariance;
  // An even spread from 1 - v to 1 + v. With v = 0.1 and a roll of 0.25 the scale is 0.9 + 0.05 =
  // 0.95.
  const float s = (1.0f - v) + RandomFloatInRange(0.0f, 1.0f) * 2.0f * v;
  if (node != nullptr) *node->GetScale() = Vector3(s, s, s);
  if (critter != nullptr) {
    // Radius and height take the same factor as the node so that the body fits the drawn model;
    // the shadow below then reads the radius already scaled.
    critter->SetRadius(critter->GetRadius() * s);
    critter->SetHeight(critter->GetHeight() * s);
    critter->SetShadow(true, critter->GetRadius());
    const ModelHandle& model = critter->GetModel();
    critter->SetShadowParameter(model ? model->FindBone(kMoveBone) : -1);
    if (TextureCache* textures = GetTextureCache()) critter->SetShadowTexture(textures->Get("pitfrogshadow"));
  }
}

PitFrogMain::~PitFrogMain() = default;

void PitFrogMain::FaceLanding() {
  TorvaSceneNode* node = GetNode();
  // A facing without a horizontal part turns nowhere: the frog keeps its own.
  if (node == nullptr || !(std::fabs(landFacing.x) > 1e-9f || std::fabs(landFacing.z) > 1e-9f)) return;
  node->SetRotationFromDirection(landFacing);
}

// Takes the next clip of the list's shuffle and blends into it over kBlendSeconds. Does nothing
// when the node is not a GatorNode.
void PitFrogMain::BlendNext(ClipList& list, bool loop) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    model->BlendToAnimation(TakeNextShuffledHandle(list), kBlendSeconds, loop, false);
  }
}

// Like BlendNext but sets the clip without a blend time and never loops it, so its end reaches
// OnAnimationFinished.
void PitFrogMain::PlayNext(ClipList& list) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    model->SetAnimation(TakeNextShuffledHandle(list), false, false);
  }
}

// The common entry of the four tongue states. The hit is not decided here: SenseHero tests the
// tongue's reach on each update while the state lasts.
void PitFrogMain::StartTongueAttack(ClipList& list) {
  PlayNext(list);
  PlayFrogSound("frogattack", kSoundFlags, GetNode());
}

// The delay is drawn anew each time, from 2 to 6 seconds. Callers that cancel timers must do so
// before this call, or they would drop the sound too.
void PitFrogMain::ArmSoundTimer() {
  PostTimedMessage(kTimerSound, RandomFloatInRange(kSoundMinSeconds, kSoundMaxSeconds), false);
}

// The state is stored before the model is looked up, so a node without a model still changes state
// but gets no entry work. Two entries can lead straight on to another state: idle outside the
// patrol area, and dying without a clip. Code after a call must therefore not assume that the
// state is the one it asked for.
void PitFrogMain::SetState(int32_t newState) {
  const int32_t old = state;
  // Leaving a steered state clears the steering; the entries below that need it set their own mode
  // again.
  if (old == kStatePatrolling || old == kStateChasing || old == kStateReturning) mode = kModeNone;
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  Critter* critter = GetCritter();
  if (model == nullptr) return;
  const Globals& globals = GetGlobals();
  // Walking and running speeds grow with the frog: at scale 1.1 it covers 1.1 times the tuned
  // distance per second.
  const float scale = model->GetScale()->x;
  switch (newState) {
    case kStateLurking:
      model->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      // Old timers go first, then the look-out is posted. The other way round the lurker would
      // lose the one timer that can wake it.
      CancelAllTimedMessages();
      PostTimedMessage(kTimerLookOut, kLookOutSeconds, false);
      DisableUpdate();
      model->SetPivotBone(-1);
      // Out of sight it is no creature; kTimerBecomeMonster turns it back into one after it has
      // jumped out.
      if (critter != nullptr) critter->kind = kCritterPlain;
      break;
    case kStateSubmerged:
      // Puts the frog back at its starting place while it goes out of sight, so that the next
      // landing begins from there.
      if (critter != nullptr) model->SetWorldPosition(critter->homePosition);
      FaceLanding();
      model->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      CancelAllTimedMessages();
      PostTimedMessage(kTimerBored, kSurfaceSeconds, false);
      DisableUpdate();
      model->SetPivotBone(-1);
      if (critter != nullptr) critter->kind = kCritterPlain;
      break;
    case kStateHoverLanding:
      // Placed and turned before it is shown, so it does not appear for a moment at its old spot.
      if (critter != nullptr) model->SetWorldPosition(critter->homePosition);
      FaceLanding();
      if (critter != nullptr) critter->kind = kCritterPlain;
      model->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      // An index the level got wrong plays no clip rather than reading past the three.
      model->SetAnimation(hoverAnim >= 0 && hoverAnim < static_cast<int32_t>(hoverLandClips.size())
                              ? hoverLandClips[static_cast<size_t>(hoverAnim)]
                              : ClipHandle(),
                          false, false);
      EnableUpdate();
      PostTimedMessage(kTimerBecomeMonster, kBecomeMonsterSeconds, false);
      PostTimedMessage(kTimerReturnPoint, kReturnPointSeconds, false);
      break;
    case kStateIdle: {
      // A frog that strayed walks instead. The return keeps the idle clip and timers from being
      // laid over those the nested call has just set.
      if (!IsInPatrolArea(model->GetWorldPosition())) {
        SetState(kStatePatrolling);
        return;
      }
      CancelAllTimedMessages();
      // Exactly half health already counts as injured: of 100, 51 plays the normal idle and 50 the
      // injured one.
      const bool hale = critter == nullptr || critter->health > critter->maxHealth / 2.0f;
      BlendNext(hale ? idleClips : injuredIdleClips, true);
      ArmSoundTimer();
      PostTimedMessage(kTimerBored,
                       RandomFloatInRange(globals.pitfrogIdleBoredTimeMin, globals.pitfrogIdleBoredTimeMax), false);
      break;
    }
    case kStateCroaking:
      // Played once; its end brings the frog back to idle.
      BlendNext(ambientClips, false);
      break;
    case kStatePatrolling:
      BlendNext(walkClips, true);
      mode = kModeWander;
      speed = scale * globals.pitfrogWalkSpeed;
      // Clears the timers of the state before, so that a boredom timer left from idling cannot cut
      // this walk short.
      CancelAllTimedMessages();
      PostTimedMessage(kTimerBored,
                       RandomFloatInRange(globals.pitfrogPatrolBoredTimeMin, globals.pitfrogPatrolBoredTimeMax), false);
      ArmSoundTimer();
      break;
    case kStateChasing:
      CancelAllTimedMessages();
      ArmSoundTimer();
      // Entering the chase again keeps the run clip going instead of blending to another.
      if (old != kStateChasing) BlendNext(runClips, true);
      mode = kModeChase;
      speed = scale * globals.pitfrogRunSpeed;
      break;
    case kStatePreAttack:
      PlayFrogSound("frogpreattack", kSoundFlags, model);
      CancelAllTimedMessages();
      // The side to strike is chosen when this clip ends, so the hero can still move round the
      // frog during the wind-up.
      BlendNext(preAttackClips, false);
      break;
    case kStateAttackLeft:
      StartTongueAttack(attackLeftClips);
      break;
    case kStateAttackRight:
      StartTongueAttack(attackRightClips);
      break;
    case kStateAttackStraight:
      StartTongueAttack(attackStraightClips);
      break;
    case kStateAttackUp:
      StartTongueAttack(attackUpClips);
      break;
    case kStatePreAttackSpin:
      PlayFrogSound("frogpreatt_alt", kSoundFlags, model);
      CancelAllTimedMessages();
      PlayNext(preAttackSpinClips);
      break;
    case kStateAttackSpin: {
      // Aims once, at the start of the spin; Update then drives the frog along that facing. The
      // height is dropped to keep it upright, and a hero straight above or below gives no
      // direction, so the facing stays.
      if (Critter* hero = GetCritterManagerInterface().GetHero()) {
        Vector3 d = hero->GetWorldPosition() - model->GetWorldPosition();
        d.y = 0.0f;
        if (!(std::fabs(d.x) < 1e-9f && std::fabs(d.z) < 1e-9f)) model->SetRotationFromDirection(d);
      }
      PlayNext(attackSpinClips);
      PlayFrogSound("frogattack", kSoundFlags, model);
      break;
    }
    case kStateDamaged:
      CancelAllTimedMessages();
      // Plays whatever reactionClip holds, so that must be chosen before this state is entered.
      model->SetAnimation(reactionClip, false, false);
      PlayFrogSound("frogdamage", kSoundFlags, model);
      break;
    case kStateDying:
      CancelAllTimedMessages();
      // Without a clip no end of animation would follow, so the death is finished at once.
      if (!PlayDyingClip(*this)) OnAnimationFinished();
      break;
    case kStateReturning:
      CancelAllTimedMessages();
      ArmSoundTimer();
      // A frog that was already walking keeps its walk clip.
      if (old != kStatePatrolling && old != kStateReturning) BlendNext(walkClips, true);
      mode = kModeGoTo;
      targetPoint = returnPoint;
      speed = scale * globals.pitfrogWalkSpeed;
      break;
    case kStateGloating:
      TurnToHero();
      break;
    default:
      break;
  }
}

// Moves on from the states that play a clip once. A tongue attack that missed ends in idle, while
// one that hit has become kStateAttackSpent and ends in patrolling, as the spin does either way.
void PitFrogMain::OnAnimationFinished() {
  Critter* critter = GetCritter();
  switch (state) {
    case kStateHoverLanding:
      SetState(kStateIdle);
      // Set after the change of state: from here a pit frog has this long to find the hero before
      // it walks back.
      returnTimer = GetGlobals().pitfrogPatrolAfterTaddoTime;
      break;
    case kStateCroaking:
    case kStateAttackLeft:
    case kStateAttackRight:
    case kStateAttackStraight:
    case kStateAttackUp:
      SetState(kStateIdle);
      break;
    case kStatePreAttack:
      switch (ClassifyHeroSide()) {
        case 1: {
          Critter* hero = GetCritterManagerInterface().GetHero();
          // Above means higher by more than the frog's own height. For a frog 1 unit tall, a hero
          // 1.2 higher gets the upward attack and one 0.8 higher the straight one.
          const bool above = hero != nullptr && critter != nullptr &&
                             hero->GetWorldPosition().y - critter->GetWorldPosition().y > critter->GetHeight();
          SetState(above ? kStateAttackUp : kStateAttackStraight);
          break;
        }
        case 2:
          SetState(kStateAttackLeft);
          break;
        case 3:
          SetState(kStateAttackRight);
          break;
        default:
          // The hero is on none of the three sides by now, so the wind-up leads to no attack.
          SetState(kStatePatrolling);
          break;
      }
      break;
    case kStateAttackSpent:
    case kStateAttackSpin:
      SetState(kStatePatrolling);
      break;
    case kStatePreAttackSpin:
      SetState(kStateAttackSpin);
      break;
    case kStateDamaged:
      // Above half health the frog goes back to patrolling; at half or below it rests in idle,
      // which then plays an injured clip.
      SetState(critter != nullptr && critter->health > critter->maxHealth / 2.0f ? kStatePatrolling : kStateIdle);
      break;
    case kStateDying:
      FinishCreatureDeath(*this);
      break;
    default:
      break;
  }
}

// Timers can fire after the state they were posted for has passed, so most cases check the state
// first. Boredom drives the calm cycle: idle leads to patrolling, patrolling to a croak, and the
// croak's end back to idle.
void PitFrogMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerBored:
      if (state == kStateSubmerged) {
        SetState(kStateLurking);
      } else if (state == kStateIdle) {
        // A new leg: somewhere ahead, up to a quarter turn either side.
        const float angle = RandomFloatInRange(-std::numbers::pi_v<float> / 2.0f, std::numbers::pi_v<float> / 2.0f);
        if (const TorvaSceneNode* node = GetNode()) {
          // Turns the present forward vector about the vertical axis, so the new leg never leads
          // backwards.
          heading = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), angle).Rotate(node->GetForwardVector());
        }
        SetState(kStatePatrolling);
      } else if (state == kStatePatrolling) {
        SetState(kStateCroaking);
      }
      break;
    case kTimerLookOut: {
      if (state != kStateLurking) break;
      Critter* hero = GetCritterManagerInterface().GetHero();
      TorvaSceneNode* node = GetNode();
      if (hero != nullptr && node != nullptr) {
        const Vector3 at = hero->GetWorldPosition();
        // Measured from home, which may be a locator's position rather than the pit where the frog
        // hides.
        const bool near = std::sqrt((at - home).LengthSquared()) < GetGlobals().pitfrogAlertRadius;
        // A positive dot product means the hero is on the side the frog will face. With landFacing
        // (0, 0, 1), a hero 3 units ahead gives 3 and is noticed; one 3 units behind gives -3 and
        // is not.
        if (near && landFacing.Dot(at - node->GetWorldPosition()) > 0.0f) {
          SetState(kStateHoverLanding);
          break;
        }
      }
      // Nobody noticed: look again after the same delay. Without this the frog would never leave
      // the pit by itself.
      PostTimedMessage(kTimerLookOut, kLookOutSeconds, false);
      break;
    }
    case kTimerSound:
      if (state == kStateIdle || state == kStateCroaking) {
        PlayFrogSound("frogidle", kFrogIdleSoundFlags, GetNode());
      } else if (state == kStatePatrolling) {
        PlayFrogSound(CoinFlip() ? "frogpat02" : "frogpat01", kFrogIdleSoundFlags, GetNode());
      }
      break;
    case kTimerBecomeMonster:
      if (state != kStateHoverLanding) break;
      if (Critter* critter = GetCritter()) {
        const ModelHandle& model = critter->GetModel();
        critter->SetPivotBone(model ? model->FindBone(kMoveBone) : -1);
        critter->kind = kCritterCreature;
      }
      break;
    case kTimerReturnPoint:
      // Replaces the point from LoadVariables with the place of the move bone early in the jump,
      // which is where kStateReturning will walk to.
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) returnPoint = BoneInWorld(*model, kMoveBone, false);
      break;
    default:
      break;
  }
}

void PitFrogMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const Globals& globals = GetGlobals();
  // Horizontal speed is built anew each frame by the states below; the vertical part is kept so
  // that a fall carries on.
  critter->velocity.x = 0.0f;
  critter->velocity.z = 0.0f;
  switch (state) {
    case kStatePatrolling:
    case kStateChasing:
    case kStateReturning:
      UpdateSteering();
      break;
    case kStateAttackSpin: {
      const Vector3 forward = critter->GetForwardVector();
      critter->velocity = critter->velocity + forward * globals.pitfrogWalkSpeed;
      break;
    }
    case kStateDamaged:
    case kStateDying:
      UpdateKnockback();
      break;
    case kStateHoverLanding:
      // While landing it is neither moved nor allowed to sense the hero, so nothing here
      // interrupts the clip.
      return;
    default:
      break;
  }
  MoveNode(critter->GetGravity());
  // The move may have ended the frog or its script, or stopped it: back into its pit, or
  // over to the fall script of a kill surface, which it must not steer from here.
  if (!IsAlive() || GetUpdateCount() == 0 || !critter->IsAlive() || critter->killDone) return;
  SenseHero(GatorNode::GetClock().GetStep());
}

// Makes at most one change of state per call. The order is chase, then the walk back to the pit,
// then an attack, and a change made by either of the first two returns at once.
void PitFrogMain::SenseHero(float dt) {
  Critter* critter = GetCritter();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (critter == nullptr || hero == nullptr) return;
  const Globals& globals = GetGlobals();
  // An override of 0 means none, and the tuned range applies.
  const float range = chaseRangeOverride != 0.0f ? chaseRangeOverride : globals.pitfrogChaseRange;
  const float scale = critter->GetScale()->x;
  const Vector3 heroAt = hero->GetWorldPosition();
  switch (state) {
    case kStateIdle:
    case kStateCroaking:
    case kStatePatrolling:
    case kStateChasing:
    case kStateReturning: {
      const float dist = std::sqrt((heroAt - critter->GetWorldPosition()).LengthSquared());
      const bool damageable = CoreServices::GetHero().CanBeDamaged();
      if (state == kStateChasing) {
        // Refilled during the chase, so the countdown to the walk back starts in effect when the
        // chase ends.
        returnTimer = globals.pitfrogPatrolAfterTaddoTime;
        // Losing the hero depends only on range and reachability. A hero who cannot be damaged for
        // the moment is still followed, but the tests below start no new chase or attack on him.
        if (dist > range || !CanChaseTo(heroAt)) {
          SetState(kStatePatrolling);
          return;
        }
      } else if (damageable && dist < range && CanChaseTo(heroAt)) {
        SetState(kStateChasing);
        return;
      }
      // Above 0 the timer is running; 0 means no return is due. Frogs without a pit never count
      // down.
      if (inPit && returnTimer > 0.0f) {
        returnTimer -= dt;
        if (returnTimer <= 0.0f) {
          returnTimer = 0.0f;
          SetState(kStateReturning);
          return;
        }
      }
      if (damageable && dist < scale * globals.pitfrogAttackRange) {
        // Three of the four values of the low two bits (0, 2 and 3) choose the tongue and 1
        // chooses the spin. With tongueAttacks cleared it is the spin each time.
        if (tongueAttacks && (NextRandom() & 3u) != 1u) {
          // No side fits yet, so the frog keeps its state and tries again on a later update.
          if (ClassifyHeroSide() != 0) SetState(kStatePreAttack);
        } else {
          SetState(kStatePreAttackSpin);
        }
      }
      return;
    }
    case kStateAttackLeft:
    case kStateAttackRight:
    case kStateAttackStraight:
    case kStateAttackUp:
    case kStateAttackSpin:
      CheckAttackReach();
      return;
    default:
      return;
  }
}

void PitFrogMain::CheckAttackReach() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  Critter* critter = GetCritter();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (model == nullptr || critter == nullptr || hero == nullptr) return;
  const Vector3 heroAt = hero->GetWorldPosition();
  if (state == kStateAttackSpin) {
    const Vector3 d = heroAt - critter->GetWorldPosition();
    // The spin reaches as a cylinder round the frog. With radii 1 and 0.5 the reach is 2, so a
    // hero 1.2 and 1.5 away along the two axes is hit, as 1.44 + 2.25 = 3.69 is below 4. The
    // height test passes when the two bodies overlap vertically, each counted upwards from its
    // position.
    const float reach = 1.5f * critter->GetRadius() + hero->GetRadius();
    if (-hero->GetHeight() < d.y && d.y < critter->GetHeight() && d.x * d.x + d.z * d.z < reach * reach) HitHero();
    return;
  }
  const Vector3 tip = BoneInWorld(*model, kTongueTip, true);
  // Aims at the middle of the hero's height, since his position alone would be the foot of his
  // body.
  const Vector3 target = heroAt + Vector3(0.0f, hero->GetHeight() * 0.5f, 0.0f);
  if (std::sqrt((target - tip).LengthSquared()) < model->GetScale()->x * GetGlobals().pitfrogTongueSize) HitHero();
}

// kStateAttackSpent has no entry work, so the attack clip plays on to its end while SenseHero no
// longer tests the reach.
void PitFrogMain::HitHero() {
  // Spent before the hit: one attack hits at most once.
  SetState(kStateAttackSpent);
  const Critter* critter = GetCritter();
  if (critter == nullptr) return;
  HitInfo hit;
  hit.source = critter->GetTypeName();
  hit.attackKind = "tongue";
  CoreServices::GetHero().ReceiveHit(this, hit);
}

void PitFrogMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit:
      // A negative answer means that the hit changes nothing.
      if (const int32_t next = StateAfterCreatureHit(*this, sender, argument, state, kStateDamaged, kStateDying); next >= 0) {
        SetState(next);
      }
      return;
    case kMessageHeroRespawned:
      if (state == kStateGloating) {
        SetState(kStateIdle);
        EnableUpdate();
      }
      return;
    case kMessageHeroDied:
      // Only a calm, chasing or winding-up frog gloats; one that is hidden, landing, striking,
      // hurt or dying carries on with what it was doing.
      if (state == kStateIdle || state == kStateCroaking || state == kStatePatrolling || state == kStateChasing ||
          state == kStatePreAttack || state == kStatePreAttackSpin) {
        SetState(kStateGloating);
        // Comes after SetState, whose gloating entry leaves the timers alone; a left-over one must
        // not fire while the frog stands still.
        CancelAllTimedMessages();
        DisableUpdate();
      }
      return;
    case kMessageLevelLoaded:
      if (altSkin) SetTextureSwap(kSkin, kAltSkin);
      return;
    case kMessageResume: {
      Critter* critter = GetCritter();
      if (critter == nullptr || !critter->IsAlive() || critter->killDone) return;
      CancelAllTimedMessages();
      // A hidden frog starts its wait afresh and lurks again after it. Any other frog becomes a
      // creature at once, since a landing cut short here has just lost the timer for that.
      if (state == kStateLurking || state == kStateSubmerged) {
        SetState(kStateSubmerged);
      } else {
        critter->kind = kCritterCreature;
        SetState(kStatePatrolling);
      }
      if (altSkin) SetTextureSwap(kSkin, kAltSkin);
      return;
    }
    case kMessageTargetLost:
    case kMessageLeashReached:
      if (state == kStateChasing) SetState(kStatePatrolling);
      return;
    default:
      MonsterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void PitFrogMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  const Critter* critter = GetCritter();
  if (hit != nullptr && inPit && critter != nullptr && critter->health > 0 && (hit->flags & kKillSurface) != 0) {
    // Back into the pit, to lurk again.
    DisableUpdate();
    CancelAllTimedMessages();
    SetState(kStateSubmerged);
    // Goes straight to CritterMain and so past MonsterMain's handling, because touching the kill
    // surface is how a living pit frog gets home.
    CritterMain::OnCollision(flag, other, hit);
    return;
  }
  // Something blocked the way back. The frog patrols for a while and, with the timer refilled
  // below, tries again later.
  if (flag == 0 && state == kStateReturning) {
    SetState(kStatePatrolling);
    returnTimer = GetGlobals().pitfrogPatrolAfterTaddoTime;
  }
  MonsterMain::OnCollision(flag, other, hit);
}

void PitFrogMain::LoadVariables(const TextData& section) {
  // The script variables (a variant's own) come back as they were saved. The critter's
  // radii are not read: the frog keeps the tuning's.
  TorvaScript::LoadVariables(section);
  TorvaSceneNode* node = GetNode();
  Critter* critter = GetCritter();
  pit = GetSavedString(section, "pit", "false");
  // Exactly "true": any other spelling leaves the frog out of its pit.
  if (pit == "true") {
    SetState(kStateLurking);
    inPit = true;
    ledgeCheck = false;
    // The default facing, which a valid "landFacing" below replaces.
    if (node != nullptr) landFacing = node->GetForwardVector();
  } else {
    SetState(kStateIdle);
    inPit = false;
  }
  const std::string facing = section.GetString("landFacing", "");
  if (!facing.empty()) {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Catches text after the third number. "0 0 1" reads 3 items and is taken; "0 0 1 x" reads 4
    // and "0 0" only 2, so both are refused.
    char rest = 0;
    // Three finite numbers that give a direction, or the facing stays as it was.
    if (std::sscanf(facing.c_str(), "%f %f %f %c", &x, &y, &z, &rest) == 3 && std::isfinite(x) && std::isfinite(y) &&
        std::isfinite(z) && (x != 0.0f || y != 0.0f || z != 0.0f)) {
      landFacing = Vector3(x, y, z);
    }
  }
  Vector3 at = critter != nullptr ? critter->homePosition : home;
  if (inPit) {
    // Worked out before a locator can move the home, so it stays behind the pit. From (0, 0, 0)
    // with a facing of (0, 0, 1) it is (0, 0, -1.75); a longer facing vector pushes it further
    // back.
    returnPoint = at - landFacing * kReturnDistance;
    patrolLoc = GetSavedString(section, "patrolLoc", "");
    if (!patrolLoc.empty()) {
      LocatorManager* locators = GetLocatorManager();
      // An unknown name leaves the home where it was, though the name is still kept for saving.
      if (const Locator* locator = locators != nullptr ? locators->FindLocator(patrolLoc) : nullptr) {
        at = locator->location;
      }
    }
    hoverAnim = section.GetInt("hoverAnim", 0);
  }
  home = at;
}

std::string PitFrogMain::SaveVariables() {
  std::string out = CritterMain::SaveVariables();
  out += "\t\tpatrolLoc = " + EncodeSavedString(patrolLoc) + ";\n";
  out += "\t\tpit = " + EncodeSavedString(pit) + ";\n";
  // Three numbers parted by spaces, the form that LoadVariables accepts.
  out += FormatString("\t\tlandFacing = %f %f %f;\n", landFacing.x, landFacing.y, landFacing.z);
  return out;
}

void PitFrogMain::Explode() {
  // Started before the base class takes the frog apart, so the sound does not depend on what is
  // left of the node afterwards.
  PlaySound("frogdeath", 0, GetNode(), false, 0.0f, 0.0f);
  MonsterMain::Explode();
}
