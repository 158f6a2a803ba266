/*
 * Runs the dinosaur boss as a state machine driven by the Decide timer, which picks a hop or a
 * roar, and by the end of the current clip, which picks the follow-up attack or a short wait.
 * GoToState does the entry work of a state. Events inside the clips switch collision and turning
 * and fire the bite, while Update times how long the hero has been up, counts down attackDelay and
 * turns the boss by target. The members target, spin, timeAbove and attackDelay carry decisions
 * from one callback to the next, so the order in which they are set matters.
 */
#include "levels/frenchquarter/museum/DinoBossMain.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "levels/common/LevelLookups.h"
#include "levels/frenchquarter/museum/MuseumForDino.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/HitInfo.h"
#include "objects/MonsterGiblets.h"
#include "objects/MonsterMain.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DinoBossMain);

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBlend = 0.25f;
constexpr float kDeathBlend = 0.1f;
constexpr float kFastClip = 1.25f;
constexpr float kHopLanding = 1.5f;
constexpr float kRoarShake = 0.5f;
constexpr float kShakeMagnitude = 0.35f;
constexpr float kShakeSeconds = 0.5f;
constexpr int kDustPuffs = 20;
// Compared with dot products of unit vectors, so this is the cosine of an angle: 0.95 allows about
// 18 degrees either side, and kBlockedFacing's 0.9975 about 4.
constexpr float kCoilFacing = 0.95f;
constexpr float kBlockedFacing = 0.9975f;
constexpr float kUpFacing = kPi / 4.0f;
constexpr float kBiteSpread = kPi / 32.0f;
constexpr float kLeadSeconds = 2.0f;
constexpr float kKnockback = 2.0f;
constexpr float kKnockbackLift = 2.0f;
constexpr const char* kUpperDeckCamera = "upperdeckcam";
constexpr const char* kUpperCoil = "teslacoilupper";
constexpr const char* kZapHat = "zaphat";
constexpr const char* kJawBone = "lower_jaw";
// A direction the walkway cannot be bitten towards, besides the critters "a" to "c".
const Vector3 kFixedBlockedPoint(-27.41f, -3.29f, -56.2f);

// The result has length 1, so the dot product of two of them is a cosine. A point straight above
// or below has no heading and gets a default Vector3 instead of a division by almost zero.
Vector3 Horizontal(Vector3 v) {
  v.y = 0.0f;
  const float length = std::sqrt(v.LengthSquared());
  return length > 1e-6f ? v * (1.0f / length) : Vector3();
}

Vector3 Forward(const TorvaSceneNode* node) {
  return node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
}

Vector3 TurnAboutVertical(const Vector3& v, float angle) {
  return Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), angle).Rotate(v);
}

bool UpperDeckCameraInUse() {
  const CameraManager* cameras = GetCameraManager();
  return cameras != nullptr && ToLower(cameras->GetCurrentName()) == kUpperDeckCamera;
}

}  // namespace

DinoBossMain::DinoBossMain(TorvaSceneNode* node) : CritterMain(node) {
  hopClip = level_common::Clip("dinoBoss_hop");
  chompClips[0] = level_common::Clip("dinoBoss_chomp_attack");
  chompClips[1] = level_common::Clip("dinoBoss_chompattack003");
  tailClip = level_common::Clip("dinoBoss_tail_attack");
  damageClip = level_common::Clip("dinoBoss_damage");
  deathClip = level_common::Clip("dinoBoss_death");
  missClip = level_common::Clip("dinoBoss_chompattack002");
  roarClip = level_common::Clip("dinoBoss_roar");
  CollectNumberedAnimations(roarList, "dinoBoss_roar002", "%s%003i", 1);
  if (roarClip) roarList.push_back(roarClip);
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterCreature;
    critter->SetMovingPlatform(true);
    critter->SetCastsShadow(true);
    critter->SetDrawModeEnabled(false);
    critter->SetShadow(true, 0.25f * critter->GetRadius());
    const GatorModel* model = critter->GetModel() ? critter->GetModel().Get() : nullptr;
    critter->SetPivotBone(model != nullptr ? model->FindBone("move") : -1);
  }
  state = kNotStarted;
  GoToState(kNotStarted, true);
  biteCues = {"dinobite01", "dinobite03"};
  ShuffleLines(biteCues);
}

DinoBossMain::~DinoBossMain() = default;

void DinoBossMain::SetSolid(bool on) {
  if (Critter* critter = GetCritter()) {
    critter->SetCollisionEnabled(on);
    critter->SetMovingPlatform(on);
  }
}

// A missing clip leaves the running one and its speed alone. Otherwise the speed is set anew, so
// the 1.25 of a hop does not carry over into the next clip.
void DinoBossMain::Blend(const AssetHandle<AnimationClip>& clip, float seconds, float speed) {
  Critter* critter = GetCritter();
  if (critter == nullptr || !clip) return;
  critter->BlendToAnimation(clip, seconds, false, false);
  critter->SetAnimationSpeed(speed);
}

void DinoBossMain::Shake() const {
  CameraManager* cameras = GetCameraManager();
  GameCam* current = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
  if (current != nullptr) current->StartShake(kShakeMagnitude, kShakeSeconds);
}

// Guesses where he will be in two seconds at his present velocity: at x = 3 and moving 4 a second,
// the result is x = 11. Without a hero the old target stands.
Vector3 DinoBossMain::HeroLead() const {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr) return target;
  return hero->GetWorldPosition() + hero->velocity * kLeadSeconds;
}

AssetHandle<AnimationClip> DinoBossMain::NextRoar() { return TakeNextShuffledHandle(roarList); }

AssetHandle<AnimationClip> DinoBossMain::ChooseRoar() {
  if (deckState == 2) return NextRoar();
  Critter* self = GetCritter();
  Critter* coil = level_common::FindCritter(kUpperCoil);
  // Without the coil (or its script) the answer stays 0.
  if (self == nullptr || coil == nullptr) return NextRoar();
  const Vector3 toCoil = Horizontal(coil->GetWorldPosition() - self->GetWorldPosition());
  if (Forward(self).Dot(toCoil) <= kCoilFacing) return NextRoar();
  int32_t up = 0;
  if (TorvaScript* script = coil->GetScript()) TorvaScript::Deliver(*script, this, kMessageCoilUp, &up);
  return up != 0 ? roarClip : NextRoar();
}

Critter* DinoBossMain::WalkwayPieceAt(float angle) {
  const MuseumForDino* museum = GetLoadedMuseum();
  return museum != nullptr ? museum->FindWalkwayPieceAt(angle) : nullptr;
}

bool DinoBossMain::FacingBlockedDirection(const Vector3& direction) const {
  Critter* self = GetCritter();
  if (self == nullptr) return false;
  const Vector3 at = self->GetWorldPosition();
  for (const Vector3& point : blockedDirections) {
    if (Horizontal(point - at).Dot(direction) > kBlockedFacing) return true;
  }
  return false;
}

// state changes at the very end, so a case still sees the old one. Asking for the current state
// without force does nothing, which keeps a second Decide timer from being posted while already
// waiting.
void DinoBossMain::GoToState(int32_t newState, bool force) {
  if (newState == state && !force) return;
  Critter* self = GetCritter();
  switch (newState) {
    case kWaiting:
      SetSolid(false);
      PostTimedMessage(kTimerDecide, 0.1f + RandomFloatInRange(0.0f, 0.15f), false);
      break;
    case kHop:
      SetSolid(false);
      PostTimedMessage(kTimerHopLanded, kHopLanding, false);
      Blend(hopClip, kBlend, kFastClip);
      break;
    case kRoar:
      SetSolid(false);
      PostTimedMessage(kTimerRoarShake, kRoarShake, false);
      Blend(ChooseRoar(), kBlend);
      break;
    case kChomp: {
      SetSolid(true);
      spin = true;
      const Vector3 direction = self != nullptr ? Horizontal(target - self->GetWorldPosition()) : Vector3();
      // A chomp towards a blocked direction turns into a wait. The return matters: the inner call
      // has already stored kWaiting, and running on to the end would overwrite it with kChomp.
      if (FacingBlockedDirection(direction)) {
        GoToState(kWaiting, true);
        spin = true;
        return;
      }
      // Walkway pieces are looked up half a turn from the heading, and Bite does the same. A
      // target straight along +z gives atan2(0, 1) + pi = pi.
      Critter* piece = WalkwayPieceAt(std::atan2(direction.x, direction.z) + kPi);
      TorvaScript* pieceScript = piece != nullptr ? piece->GetScript() : nullptr;
      if (pieceScript != nullptr && pieceScript->IsActivatable()) {
        Blend(chompClips[chompCount % 2], kBlend);
        ++chompCount;
      } else {
        Blend(missClip, kBlend);
      }
      break;
    }
    case kTailSweep:
      Blend(tailClip, kBlend, kFastClip);
      break;
    case kReeling:
      Blend(damageClip, kBlend);
      break;
    case kDying:
      // Pending timers and Update stop here, so no decision or turn comes in during the death
      // clip. The end of that clip then calls Kill.
      CancelAllTimedMessages();
      DisableUpdate();
      Blend(deathClip, kDeathBlend);
      SetSolid(false);
      break;
    default:
      break;
  }
  state = newState;
}

void DinoBossMain::Activate() {
  DisableUpdate();
  // Old timers are cleared before the new ones are posted; the other way round would lose the
  // first decision. With attackDelay filled below, Decide keeps choosing roars for a hero on the
  // floor until it has run out.
  CancelAllTimedMessages();
  EnableUpdate();
  PostTimedMessage(kTimerDecide, 1.0f + RandomFloatInRange(0.0f, 2.0f), false);
  if (Critter* hero = GetCritterManagerInterface().GetHero()) target = hero->GetWorldPosition();
  GoToState(kRoar);
  attackDelay = GetGlobals().museumDinoAttackdelay;
}

void DinoBossMain::Update() {
  Critter* hero = GetCritterManagerInterface().GetHero();
  Critter* self = GetCritter();
  if (hero == nullptr || self == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  const Vector3 at = self->GetWorldPosition();
  // Standing exactly at the boss's level plus his height counts as above.
  if (hero->GetWorldPosition().y < at.y + hero->GetHeight()) {
    deckState = 0;
    timeAbove = 0.0f;
  } else {
    timeAbove += dt;
  }
  const bool deckCamera = UpperDeckCameraInUse();
  if (deckCamera) deckState = 2;
  if (attackDelay > 0.0f) attackDelay = std::max(0.0f, attackDelay - dt);
  // Leaving the deck camera breaks off a chomp. The timers must be cancelled first, since kWaiting
  // posts the Decide timer that gets the boss going again.
  if (state == kChomp && !deckCamera) {
    CancelAllTimedMessages();
    GoToState(kWaiting);
  }
  if (!spin) return;
  // Before the hero is up it turns its tail to the target.
  const Vector3 aim = timeAbove >= kUpTime ? target : at * 2.0f - target;
  const float a = self->GetAngleToPoint(aim);
  if (std::fabs(a) < kDeadZone) return;
  const float limit = kTurnRate * dt;
  // At a step of 1/30 second the limit is about 0.13 radians: an angle of 0.5 closes by that much,
  // while one of 0.05 is closed in a single step without overshooting.
  const float turn = std::clamp(-a, -limit, limit);
  self->SetRotation(Quaternion::FromDirection(Horizontal(TurnAboutVertical(Forward(self), turn))));
}

// With the hero's offset at angle 1.0 and a lead of 0.8, e is 0.2, so the lead drops by 0.43 to
// 0.37 and the gap becomes exactly 0.63. Gaps outside the window leave the lead as it is.
float DinoBossMain::TailLead(float lead, const Vector3& d) {
  const float e = std::atan2(d.z, d.x) - lead;
  if (e > 0.0f && e < kTailLeadWindow) lead -= kTailLeadWindow - e;
  return lead;
}

void DinoBossMain::Decide() {
  Critter* hero = GetCritterManagerInterface().GetHero();
  Critter* self = GetCritter();
  if (hero == nullptr || self == nullptr || state == kDying) return;
  const Vector3 at = self->GetWorldPosition();
  if (timeAbove < kUpTime) {
    Vector3 d = HeroLead() - Vector3(at.x, 0.0f, at.z);
    d.y = 0.0f;
    const float lead = TailLead(GetGlobals().museumDinoTailattacklead, d);
    target = at + TurnAboutVertical(d, lead);
    // The tail sweep follows a hop, so roaring while attackDelay runs is what spaces the sweeps
    // out.
    GoToState(attackDelay > 0.0f ? kRoar : kHop);
    return;
  }
  // More than 45 degrees off, it hops to turn round first. Otherwise it roars, and the end of that
  // roar may start a chomp.
  if (std::fabs(self->GetAngleToPoint(hero->GetWorldPosition())) > kUpFacing) {
    GoToState(kHop);
    target = hero->GetWorldPosition();
  } else {
    GoToState(kRoar);
  }
}

void DinoBossMain::OnTimer(int32_t id) {
  Critter* self = GetCritter();
  switch (id) {
    case kTimerDecide:
      Decide();
      break;
    case kTimerHopLanded:
      if (state == kDying || self == nullptr) return;
      Shake();
      for (int i = 0; i < kDustPuffs; ++i) {
        const float angle = RandomFloatInRange(0.0f, 2.0f * kPi);
        const float r = 0.5f * self->GetRadius();
        SpawnLandDust(self->GetWorldPosition() + Vector3(std::cos(angle) * r, 0.0f, std::sin(angle) * r));
      }
      break;
    case kTimerRoarShake:
      Shake();
      break;
    default:
      break;
  }
}

void DinoBossMain::OnAnimationFinished() {
  const float delay = GetGlobals().museumDinoAttackdelay;
  switch (state) {
    case kHop:
      GoToState(timeAbove < kUpTime && attackDelay <= 0.0f ? kTailSweep : kWaiting);
      break;
    case kRoar:
      // Set before GoToState, because entering kChomp reads target to test the blocked directions
      // and pick the piece.
      target = HeroLead();
      GoToState(deckState == 2 && attackDelay <= 0.0f ? kChomp : kWaiting);
      break;
    case kChomp:
    case kTailSweep:
      // Either attack ends with turning switched off and the delay refilled, so the next one has
      // to wait until Update has counted it down to 0.
      spin = false;
      GoToState(kWaiting);
      attackDelay = delay;
      break;
    case kReeling:
      GoToState(kWaiting);
      break;
    case kDying:
      Kill();
      break;
    default:
      break;
  }
}

void DinoBossMain::OnAnimationEvent(const std::string& name, float a, float b, int32_t) {
  const std::string event = ToLower(name);
  if (event == "plixcollision") {
    SetSolid(a > 0.0f);
  } else if (event == "plixspinnow") {
    spin = a > 0.0f;
    target = HeroLead();
  } else if (event == "chomp" && a > 0.0f && b == 0.0f) {
    Bite();
  }
}

void DinoBossMain::Bite() {
  spin = false;
  Critter* self = GetCritter();
  if (self == nullptr) return;
  const Vector3 forward = Forward(self);
  const float yaw = std::atan2(forward.x, forward.z);
  // Probes pi / 64 either side of the point half a turn from the heading: facing +z, that is about
  // 177.2 and 182.8 degrees. A bite near a joint can therefore break two pieces.
  const float first = yaw + kPi - kPi / 64.0f;
  bool broke = false;
  for (const float angle : {first, first + kBiteSpread}) {
    Critter* piece = WalkwayPieceAt(angle);
    TorvaScript* script = piece != nullptr ? piece->GetScript() : nullptr;
    if (script == nullptr || !script->IsActivatable()) continue;
    TorvaScript::Deliver(*script, this, kMessageBreakPiece, MessageArgument());
    broke = true;
  }
  const std::string cue = broke ? TakeNextShuffledLine(biteCues) : std::string("dinobiteair");
  PlaySound(cue, SoundFlags::kNotify, self, true, 0.0f, 0.0f);

  Taddo* hero = level_common::Hero();
  if (hero == nullptr || !hero->CanBeDamaged()) return;
  Quaternion jawRotation;
  Vector3 jaw;
  self->GetBoneTransformByName(kJawBone, jawRotation, jaw);
  // The bone position is relative to the boss, so it is turned and moved into the world, then
  // pushed 2 units ahead. The hero is tested against that point whether or not a piece broke.
  const Vector3 jawPoint = self->GetWorldRotation().Rotate(jaw) + self->GetWorldPosition() + forward * 2.0f;
  const Vector3 gap = hero->GetWorldPosition() - jawPoint;
  if (gap.LengthSquared() <= kJawReach * kJawReach) hero->PopScriptsToBase();
}

void DinoBossMain::HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) {
  if (state == kDying) return;
  switch (number) {
    case kMessageHit: {
      if (!argument.PointsTo<HitInfo>()) return;
      const HitInfo& hit = *argument.As<const HitInfo>();
      if (ToLower(hit.source) != kZapHat) return;
      // GoToState refuses the current state, so a further hit while reeling does not restart the
      // clip, but a "death" hit still kills.
      GoToState(ToLower(hit.attackKind) == "death" ? kDying : kReeling);
      break;
    }
    case kMessageLevelLoaded: {
      // A missing marker leaves its direction open.
      for (char letter = 'a'; letter <= 'c'; ++letter) {
        char name[2];
        std::snprintf(name, sizeof(name), "%c", letter);
        if (Critter* marker = level_common::FindCritter(name)) blockedDirections.push_back(marker->GetWorldPosition());
      }
      blockedDirections.push_back(kFixedBlockedPoint);
      break;
    }
    case kMessagePause:
    case kMessageResume:
      if (Critter* self = GetCritter()) self->SetAnimationSpeed(number == kMessagePause ? 0.0f : 1.0f);
      break;
    case kMessageResetDelay:
      attackDelay = GetGlobals().museumDinoAttackdelay;
      break;
    default:
      break;
  }
}

void DinoBossMain::HitHero(TorvaSceneNode* other) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  Critter* self = GetCritter();
  if (hero == nullptr || self == nullptr || other != hero) return;
  const char* kind = state == kChomp ? "chomp" : state == kTailSweep ? "tail" : "bump";
  // The hit is a local passed by address, so the receiver may use it only during the delivery.
  const HitInfo hit{"dinoboss", kind, 1.0f, 1};
  if (TorvaScript* script = hero->GetScript()) TorvaScript::Deliver(*script, this, kMessageHit, &hit);
  Vector3 d = hero->GetWorldPosition() - self->GetWorldPosition();
  const float length = std::sqrt(d.LengthSquared());
  if (length > 1e-6f) d *= 1.0f / length;
  // Replaces his velocity instead of adding to it. The direction was scaled with its height
  // included, so an offset of (3, 4, 0) gives (1.2, 2, 0), less than the full push of 2 sideways.
  hero->velocity = Vector3(kKnockback * d.x, kKnockbackLift, kKnockback * d.z);
}

void DinoBossMain::OnCollision(int32_t, TorvaSceneNode* other, CollisionHit*) { HitHero(other); }

void DinoBossMain::OnCollidedBy(int32_t, TorvaSceneNode* mover, CollisionHit*) { HitHero(mover); }
