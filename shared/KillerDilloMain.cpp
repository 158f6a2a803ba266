/*
 * Drives a monster that patrols around its home, follows the hero, bites him up close and rolls at
 * him to blow up on contact. Update moves it by state, then tests a bite for contact or lets Sense
 * choose the next step, with a roll coming before a bite and a bite before a chase. SetState sets
 * the speeds, clips, sounds and timers a state needs; timers, finished clips and messages then
 * lead it onward. Contact during a roll leads to BlowUp, which takes effect once. One loop sound
 * is held at a time, and it is stopped before the node goes.
 */
#include "shared/KillerDilloMain.h"

#include <cmath>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "particles/TorvaParticleManager.h"
#include "render/assets/TextureCache.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "shared/CreaturePattern.h"
#include "world/CollidableNode.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(KillerDilloMain);

namespace {

constexpr const char* kDilloSource = "killerdillo";
constexpr const char* kDilloShadowTexture = "killadilloshadow";
constexpr uint32_t kLoopFlags = SoundFlags::kLoop | SoundFlags::kStart | SoundFlags::kPositional;
constexpr uint32_t kDilloIdleSoundFlags = SoundFlags::kPositional | SoundFlags::kNotify;
constexpr uint32_t kAttackSoundFlags = SoundFlags::kNotify;
// The bite: how far in front the hero must stand, and how straight ahead for the
// straight bite.
constexpr float kBiteFacing = 0.6f;
constexpr float kStraightFacing = 0.9f;
// The head reaches him within this horizontal distance, squared.
constexpr float kHeadReachSquared = 0.18f * 0.18f;
constexpr float kShakeMagnitude = 1.5f;
// A negative duration lasts half the magnitude: 0.75 s.
constexpr float kShakeDuration = -1.0f;

float HorizontalLengthSquared(const Vector3& v) { return v.x * v.x + v.z * v.z; }

void SendHeroHit(TorvaScript* sender, const char* kind) {
  HitInfo hit;
  hit.source = kDilloSource;
  hit.attackKind = kind;
  CoreServices::GetHero().ReceiveHit(sender, hit);
}

}  // namespace

KillerDilloMain::KillerDilloMain(TorvaSceneNode* node) : MonsterMain(node) {
  CollectCreatureClips(idleClips, "killerdillo_idle");
  // These three calls share fidgetClips, the one list that the fidget state draws from.
  CollectCreatureClips(fidgetClips, "killerdillo_ambientGrowl");
  CollectCreatureClips(fidgetClips, "killerdillo_ambientSnicker");
  CollectCreatureClips(fidgetClips, "killerdillo_ambientRubHands");
  CollectCreatureClips(injuredIdleClips, "killerdillo_damageInjured");
  CollectCreatureClips(rollStartClips, "killerdillo_attackRollStart");
  CollectCreatureClips(rollClips, "killerdillo_attackRoll");
  CollectCreatureClips(biteWindUpClips, "killerdillo_windupAttackBite");
  CollectCreatureClips(biteStraightClips, "killerdillo_attackBite_Straight");
  CollectCreatureClips(biteLeftClips, "killerdillo_attackBite_Left");
  CollectCreatureClips(biteRightClips, "killerdillo_attackBite_Right");
  CollectCreatureClips(walkClips, "killerdillo_walk");

  CreatureReactionNames names;
  names.preDamage = "killerdillo_predamage";
  names.spinKick = "killerdillo_damageflipkick";
  names.punch = "killerdillo_damageflipkick";
  names.headslam = "killerdillo_damageheadslam";
  names.deathPunch = "killerdillo_damagedeathpunch";
  names.flatten = "killerdillo_damageflatten";
  names.frozen = "killerdillo_damagefrozen";
  names.frozenRecover = "killerdillo_damagefrozenrecover";
  names.twister = "killerdillo_damagetwister";
  names.injured = "killerdillo_damageinjured";
  names.poked = "killerdillo_damagepoked";
  names.jackhammer = "killerdillo_damagejackhammer";
  names.disintegrateModel = "killerdillo_disintegrate_base";
  names.disintegrateDeath = "killerdillo_disintegrate_death";
  names.cutHorizontalModel = "killerdillo_cuthorizontal_base";
  names.cutHorizontalDeath = "killerdillo_cuthorizontal_death";
  names.cutVerticalModel = "killerdillo_cutvertical_base";
  names.cutVerticalDeath = "killerdillo_cutvertical_death";
  names.giblets = "killerdillo_giblets";
  names.victory = "killerdillo_victory";
  FillCreatureReactions(*this, names);

  const Globals& g = GetGlobals();
  patrolRadius = g.killerdilloPatrolRadius;
  leashRadius = g.killerdilloLeashRadius;
  ledgeCheck = true;
  // No state is entered here: kMessageLevelLoaded takes the home position and starts the
  // wandering.
  EnableUpdate();

  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    model->SetShadow(true, model->GetRadius());
    model->SetShadowParameter(model->GetModel() ? model->GetModel()->FindBone("move") : -1);
    TorvaEngine* engine = TorvaEngine::Instance();
    if (auto* textures = engine != nullptr ? dynamic_cast<TextureCache*>(engine->GetTextureCache()) : nullptr) {
      model->SetShadowTexture(textures->Get(kDilloShadowTexture));
    }
  }
}

KillerDilloMain::~KillerDilloMain() = default;

void KillerDilloMain::LoadVariables(const TextData& /*section*/) {}

std::string KillerDilloMain::SaveVariables() { return {}; }

void KillerDilloMain::PlayNext(ClipList& clips, bool loop) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(TakeNextShuffledHandle(clips), loop, false);
}

// The loop that is playing is stopped first, because loopSound can keep hold of only one node.
void KillerDilloMain::StartLoopSound(const char* cue) {
  StopLoopSound();
  if (TorvaSceneNode* node = GetNode()) loopSound = CreateSoundNode(cue, kLoopFlags, node, true);
}

void KillerDilloMain::StopLoopSound() {
  // Checked against the node's children: a sound node removed with them is never touched.
  TorvaSceneNode* node = GetNode();
  if (node != nullptr && node->HasLiveChild(loopSound)) loopSound->Destroy();
  loopSound = nullptr;
}

// The sound goes first, while the node that StopLoopSound asks about its children is still there.
void KillerDilloMain::Kill() {
  StopLoopSound();
  MonsterMain::Kill();
}

// Horizontal speed is cleared on each update and has to be supplied anew by steering or
// knock-back, so biting, fidgeting and winding up happen on the spot. Vertical speed is kept for
// the fall.
void KillerDilloMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  critter->velocity.x = critter->velocity.z = 0.0f;
  switch (state) {
    case kWander:
    case kApproach:
    case kRolling:
      UpdateSteering();
      break;
    case kDamage:
    case kDying:
      UpdateKnockback();
      break;
    default:
      break;
  }
  MoveNode(critter->GetGravity());
  // The move can set off an explosion through OnCollision, so whether it is still alive is asked
  // after it and not before.
  if (critter->killDone || !IsAlive() || !CoreServices::GetHero().CanBeDamaged()) return;
  if (state == kBiteStraight || state == kBiteLeft || state == kBiteRight) TestBiteHit();
  // This range test relies on kIdle to kApproach standing together in the enumeration, so a state
  // added between them would start sensing too.
  if (state >= kIdle && state <= kApproach) Sense();
}

void KillerDilloMain::TestBiteHit() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (model == nullptr || hero == nullptr) return;
  Matrix4 bone;
  if (!model->GetBoneMatrixByName(bone, "head")) return;
  const Vector3 offset(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  const Vector3 head = model->GetWorldRotation().Rotate(offset) + model->GetWorldPosition();
  const Vector3 d = head - hero->GetWorldPosition();
  // The head must be less than the hero's height below his position, with no limit above, and
  // within the flat reach of 0.18. Offsets of 0.1 and 0.1 give 0.02, under 0.0324, and hit; 0.15
  // and 0.15 give 0.045 and miss.
  if (d.y > -hero->GetHeight() && HorizontalLengthSquared(d) < kHeadReachSquared) SendHeroHit(this, "bite");
}

void KillerDilloMain::Sense() {
  Critter* critter = GetCritter();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr) return;
  const Globals& g = GetGlobals();
  const Vector3 at = critter->GetWorldPosition();
  const Vector3 heroAt = hero->GetWorldPosition();
  const Vector3 d = heroAt - at;
  if (!(std::fabs(d.y) < critter->GetHeight())) return;
  const Vector3 forward = critter->GetForwardVector();

  // A roll is aimed at a spot ahead, so being close is not enough to start one. With the spot 3
  // ahead and a radius of 1, a hero 3.5 straight ahead starts a roll, while one 1.5 ahead is 1.5
  // from the spot and is left to the bite and chase tests.
  const Vector3 target = at + Vector3(forward.x, 0.0f, forward.z) * g.killerdilloRollTargetDist;
  const float radius = g.killerdilloRollTargetRadius;
  if (HorizontalLengthSquared(heroAt - target) < radius * radius) {
    SetState(kRollStart);
    return;
  }

  const float h = std::sqrt(HorizontalLengthSquared(d));
  // The test for more than zero keeps the division below from failing when the hero stands exactly
  // above or below.
  if (h < g.killerdilloBiteRange && h > 0.0f) {
    const Vector3 n(d.x / h, 0.0f, d.z / h);
    // With a level forward vector this is the cosine of the angle to the hero: 0.6 is about 53
    // degrees to either side and 0.9 about 26. At 40 degrees it is about 0.77, which gives a side
    // bite.
    const float ahead = forward.x * n.x + forward.z * n.z;
    if (ahead > kBiteFacing) {
      const Vector3 right = critter->GetWorldRotation().Rotate(Vector3(1.0f, 0.0f, 0.0f));
      if (ahead > kStraightFacing) {
        SetState(kBiteWindUpStraight);
      } else {
        // The sign along the right-hand axis picks the side. It is settled at the wind-up, so the
        // bite does not follow a hero who steps across afterwards.
        SetState(right.x * n.x + right.z * n.z > 0.0f ? kBiteWindUpRight : kBiteWindUpLeft);
      }
      return;
    }
  }

  if (state == kApproach) {
    if (h > g.killerdilloChaseRange || !CanChaseTo(heroAt)) SetState(kWander);
  } else if (h < g.killerdilloChaseRange && CanChaseTo(heroAt)) {
    SetState(kApproach);
  }
}

// One timer serves three states: it ends idling, a patrol leg and a roll. In the others it is
// ignored, so one left from wandering does not disturb an approach.
void KillerDilloMain::OnTimer(int32_t id) {
  if (id != kTimerBored) return;
  switch (state) {
    case kIdle:
      SetState(CoinFlip() ? kWander : kFidget);
      return;
    case kWander:
    case kRolling:
      SetState(kIdle);
      return;
    default:
      return;
  }
}

void KillerDilloMain::OnAnimationFinished() {
  switch (state) {
    case kFidget:
    case kRolling:
    case kBiteStraight:
    case kBiteLeft:
    case kBiteRight:
    case kDamage:
      SetState(kIdle);
      return;
    case kRollStart:
      SetState(kRolling);
      return;
    case kBiteWindUpStraight:
      SetState(kBiteStraight);
      return;
    case kBiteWindUpLeft:
      SetState(kBiteLeft);
      return;
    case kBiteWindUpRight:
      SetState(kBiteRight);
      return;
    case kDying:
      FinishCreatureDeath(*this);
      return;
    default:
      return;
  }
}

void KillerDilloMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  if (state == kRolling) {
    Critter* critter = GetCritter();
    if (other != nullptr && other == GetCritterManagerInterface().GetHero()) {
      HandleMessage(this, kMessageExplode, 0);
      return;
    }
    // A node that collides as geometry stops it as the world does.
    const auto* body = dynamic_cast<CollidableNode*>(other);
    const bool solid = other == nullptr || (body != nullptr && body->HasCollisionParts());
    // The plane's y is the upright part of the surface normal. With a slope limit of 45 degrees
    // the cosine is about 0.707: a wall, at 0, sets it off, while a floor, at 1, or a ceiling, at
    // -1, does not.
    if (solid && hit != nullptr && critter != nullptr && std::fabs(hit->plane.y) < std::cos(critter->slopeLimit)) {
      HandleMessage(this, kMessageExplode, 0);
      return;
    }
  }
  MonsterMain::OnCollision(flag, other, hit);
}

// Contact with the hero can be reported here as well as through OnCollision; both send the same
// message, and BlowUp ignores the second.
void KillerDilloMain::OnTouchHero(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  if (state == kRolling) {
    HandleMessage(this, kMessageExplode, 0);
    return;
  }
  MonsterMain::OnTouchHero(flag, other, hit);
}

// Hurts the hero when he is near, then shows the blast and kills the critter whether he was hurt
// or not. The camera shakes only when he is hit.
void KillerDilloMain::BlowUp() {
  // One explosion per dillo, however many contacts the move that set it off had.
  if (exploded) return;
  exploded = true;
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const Vector3 at = critter->GetWorldPosition();
  if (Critter* hero = GetCritterManagerInterface().GetHero()) {
    const Vector3 d = hero->GetWorldPosition() - at;
    const float range = GetGlobals().killerdilloExplosionDamageRange;
    if (std::fabs(d.y) < critter->GetHeight() && HorizontalLengthSquared(d) < range * range) {
      SendHeroHit(this, "explode");
      CameraManager* cameras = GetCameraManager();
      if (GameCam* camera = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr) {
        camera->StartShake(kShakeMagnitude, kShakeDuration);
      }
    }
  }
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt("killodillo_explode", at);
  StopLoopSound();
  PlaySound("killexplode", 0, critter, false, 0.0f, 0.0f);
  // This comes last, since the sound above is played on this node.
  critter->Kill(true);
}

void KillerDilloMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit: {
      if (!argument.PointsTo<HitInfo>()) return;
      if (const int32_t next = StateAfterCreatureHit(*this, sender, argument, state, kDamage, kDying); next >= 0) {
        SetState(next);
      }
      return;
    }
    case kMessageRespawned:
      if (state == kVictory) {
        EnableUpdate();
        SetState(kIdle);
      }
      return;
    // A roll, bite, reaction or death under way is left to finish, but a wind-up is broken off.
    // Both branches of the inner switch return, so nothing runs on into the next case.
    case kMessageHeroDied:
      switch (state) {
        case kRollStart:
        case kRolling:
        case kBiteStraight:
        case kBiteLeft:
        case kBiteRight:
        case kDamage:
        case kDying:
          return;
        default:
          DisableUpdate();
          CancelAllTimedMessages();
          SetState(kVictory);
          return;
      }
    case kMessageLevelLoaded:
      if (TorvaSceneNode* node = GetNode()) home = node->GetWorldPosition();
      SetState(kWander);
      return;
    case kMessageResume:
      SetState(kWander);
      return;
    case kMessageTargetLost:
    case kMessageLeashReached:
      if (state == kApproach) {
        SetState(kWander);
      } else if (state == kRolling) {
        // A roll that loses its target goes on for kRollEndAfterLost instead of stopping dead. The
        // old roll timer is cancelled first, so that it cannot end the roll before the new one
        // does.
        CancelAllTimedMessages();
        PostTimedMessage(kTimerBored, kRollEndAfterLost, false);
      }
      return;
    case kMessageDeath:
      StopLoopSound();
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageExplode:
      BlowUp();
      return;
    default:
      MonsterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// The state being left is looked at before the base class overwrites it. A roll moves the home
// however it ends, by timer or by a hit, so the idle state's patrol check then measures from the
// new place instead of sending the dillo back.
void KillerDilloMain::SetState(int32_t newState) {
  TorvaSceneNode* node = GetNode();
  // Where a roll ends is its new home.
  if (state == kRolling && node != nullptr) home = node->GetWorldPosition();
  CritterMain::SetState(newState);
  // Each state change silences the loop; wandering and rolling start their own again further down.
  StopLoopSound();
  const Globals& g = GetGlobals();
  Critter* critter = GetCritter();
  switch (newState) {
    case kIdle:
      CancelAllTimedMessages();
      if (critter != nullptr && !IsInPatrolArea(critter->GetWorldPosition())) {
        SetState(kWander);
        return;
      }
      // Half health or less, or no critter at all, gives the injured clips: 6 of 10 is healthy, 5
      // of 10 is not.
      PlayNext(critter != nullptr && critter->health > critter->maxHealth / 2 ? idleClips : injuredIdleClips, true);
      PostTimedMessage(kTimerBored, RandomFloatInRange(g.killerdilloIdleBoredTimeMin, g.killerdilloIdleBoredTimeMax),
                       false);
      PlaySound(FormatString("killidle%02d", CoinFlip() ? 1 : 2), kDilloIdleSoundFlags, node, false, 0.0f, 0.0f);
      return;
    case kFidget:
      PlayNext(fidgetClips, false);
      return;
    case kWander:
      PlayNext(walkClips, true);
      speed = g.killerdilloPatrolSpeed;
      turnRate = g.killerdilloPatrolTurnRate;
      mode = kModeWander;
      PostTimedMessage(kTimerBored,
                       RandomFloatInRange(g.killerdilloPatrolBoredTimeMin, g.killerdilloPatrolBoredTimeMax), false);
      StartLoopSound("killpat01");
      return;
    case kApproach:
      PlayNext(walkClips, true);
      speed = g.killerdilloPatrolSpeed;
      turnRate = g.killerdilloPatrolTurnRate;
      mode = kModeChase;
      return;
    case kRollStart:
      // A bored timer left from idling or wandering could otherwise still be pending in kRolling,
      // where OnTimer would cut the roll short.
      CancelAllTimedMessages();
      PlayNext(rollStartClips, false);
      return;
    case kRolling:
      PlayNext(rollClips, true);
      // The roll begins the way it faces, and from there the chase mode may bend it at the roll's
      // own turn rate.
      if (node != nullptr) heading = node->GetForwardVector();
      speed = g.killerdilloRollSpeed;
      turnRate = g.killerdilloRollTurnRate;
      mode = kModeChase;
      PostTimedMessage(kTimerBored, g.killerdilloRollTime, false);
      StartLoopSound("killroll");
      return;
    case kBiteWindUpStraight:
    case kBiteWindUpLeft:
    case kBiteWindUpRight:
      CancelAllTimedMessages();
      PlayNext(biteWindUpClips, false);
      return;
    case kBiteStraight:
      PlayNext(biteStraightClips, false);
      PlaySound("killattack", kAttackSoundFlags, node, false, 0.0f, 0.0f);
      return;
    case kBiteLeft:
      PlayNext(biteLeftClips, false);
      PlaySound("killattack", kAttackSoundFlags, node, false, 0.0f, 0.0f);
      return;
    case kBiteRight:
      PlayNext(biteRightClips, false);
      PlaySound("killattack", kAttackSoundFlags, node, false, 0.0f, 0.0f);
      return;
    case kDamage:
      CancelAllTimedMessages();
      if (critter != nullptr) critter->SetAnimation(reactionClip, false, false);
      PlaySound("killdamage", kAttackSoundFlags, node, false, 0.0f, 0.0f);
      return;
    case kVictory:
      TurnToHero();
      return;
    case kDying:
      CancelAllTimedMessages();
      // OnAnimationFinished finishes the death after the clip; with no clip to wait for, it is
      // done here.
      if (!PlayDyingClip(*this)) FinishCreatureDeath(*this);
      return;
    default:
      return;
  }
}
