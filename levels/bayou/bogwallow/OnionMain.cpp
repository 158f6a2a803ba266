/*
 * Drives an onion through idle, run and hurt. Idle and run swap on a spell timer of random length
 * that each posts on entry; a hit cancels it, and the end of the hurt clip makes the onion's
 * position its new home and sets it running again. Update only moves the onion, while timers, clip
 * ends, messages and kill surfaces choose the state through SetState. The trapped flag is only
 * stored and answered here.
 */
#include "levels/bayou/bogwallow/OnionMain.h"

#include <numbers>

#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/CreaturePattern.h"
#include "shared/PickupSupport.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(OnionMain);

namespace {

constexpr int32_t kOnionStepSounds = 6;

int32_t OnionMoveBone(const GatorNode& model) {
  return model.GetModel() ? model.GetModel()->FindBone("move") : -1;
}

}  // namespace

OnionMain::OnionMain(TorvaSceneNode* node) : MonsterMain(node) {
  idleClip = FindPickupClip("onion_idle");
  damageClip = FindPickupClip("onion_damage");
  runClip = FindPickupClip("onion_run");
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  critter->maxHealth = 1;
  critter->health = 1;
  const float scale = GetGlobals().onionScale;
  *critter->GetScale() = Vector3(scale, scale, scale);
  // Height and radius follow the drawn scale. The shadow comes after them because it reads the
  // scaled radius: at scale 0.5 a radius of 0.4 becomes 0.2, and the shadow size 0.4.
  critter->SetHeight(critter->GetHeight() * scale);
  critter->SetRadius(critter->GetRadius() * scale);
  critter->SetShadow(true, critter->GetRadius() * 2.0f);
  critter->SetPivotBone(OnionMoveBone(*critter));
}

OnionMain::~OnionMain() = default;

void OnionMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  MoveCreature(*this, *critter, state == kStateRun, state == kStateHurt);
}

void OnionMain::OnTimer(int32_t /*id*/) {
  if (state == kStateIdle) {
    SetState(kStateRun);
  } else if (state == kStateRun) {
    SetState(kStateIdle);
  }
}

void OnionMain::OnAnimationFinished() {
  if (state != kStateHurt) return;
  // Herded: the onion patrols wherever the knock left it.
  if (TorvaSceneNode* node = GetNode()) home = node->GetWorldPosition();
  PlayOnionSound(CoinFlip() ? "bsh_ocall" : "bsh_ofright");
  SetState(kStateRun);
}

void OnionMain::OnAnimationEvent(const std::string& name, float a, float /*b*/, int32_t /*c*/) {
  if (name != "step" || !(a > 0.0f)) return;
  // A remainder of 0 picks bsh_ostep01 and one of 5 picks bsh_ostep06.
  const int32_t n = 1 + static_cast<int32_t>(NextRandom() % kOnionStepSounds);
  PlayOnionSound(FormatString("bsh_ostep%02d", n));
}

void OnionMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit:
      // The base handles the hit first, so the hurt state set afterwards stands over any state the
      // base chose.
      MonsterMain::HandleMessage(sender, number, argument);
      SetState(kStateHurt);
      return;
    case kMessageZoneStart: {
      EnableUpdate();
      const Globals& globals = GetGlobals();
      patrolRadius = leashRadius = globals.onionPatrolRadius;
      chaseLeashExtra = 0.0f;
      if (TorvaSceneNode* node = GetNode()) home = node->GetWorldPosition();
      turnRate = globals.onionTurnRate;
      speed = globals.onionWanderSpeed;
      SetState(kStateIdle);
      return;
    }
    case kMessagePause:
    case kMessageResume:
      CritterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageGoIdle:
      SetState(kStateIdle);
      return;
    case kMessageSetTrapped:
      trapped = !argument.IsNull();
      return;
    case kMessageAskTrapped:
      // An argument of another type is left unwritten, and the asker keeps the value it started
      // with.
      if (argument.PointsTo<bool>()) argument.WriteBool(trapped);
      return;
    default:
      MonsterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void OnionMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  Critter* critter = GetCritter();
  if (critter == nullptr || hit == nullptr || (hit->flags & kKillSurface) == 0) {
    MonsterMain::OnCollision(flag, other, hit);
    return;
  }
  // A spell timer left running would cut short the idle that starts below, and a knockback left
  // running would push the onion away from the place it is put back to.
  CancelAllTimedMessages();
  knockbackTime = 0.0f;
  critter->ResetToHome();
  // Herding may have moved home, so it too returns to the first position; otherwise the onion
  // would patrol about the spot it was lost from.
  home = critter->homePosition;
  critter->TouchRegions();
  SetState(kStateIdle);
}

void OnionMain::LoadVariables(const TextData& section) {
  // Calls the CritterMain version directly and so passes over MonsterMain's.
  CritterMain::LoadVariables(section);
  if (Critter* critter = GetCritter()) critter->ResetToHome();
  SetState(kStateRun);
}

void OnionMain::PlayOnionSound(const std::string& name) { PlaySound(name, kSoundFlags, GetNode(), true, 0.0f, 0.0f); }

void OnionMain::SetState(int32_t newState) {
  // Set before the switch, because the hurt case may call OnAnimationFinished, which acts only if
  // it already reads kStateHurt.
  state = newState;
  Critter* critter = GetCritter();
  const Globals& globals = GetGlobals();
  switch (newState) {
    case kStateIdle:
      if (critter != nullptr) critter->SetAnimation(idleClip, true, false);
      // The countdown starts at 0, so the first idle calls. Each call then draws 2 to 5: a 2 keeps
      // the next idle silent and calls on the one after, a 5 keeps four silent.
      if (--idleCallCountdown <= 0) {
        PlayOnionSound("bsh_oidle");
        idleCallCountdown = 2 + static_cast<int32_t>(NextRandom() % 4u);
      }
      PostTimedMessage(kTimerSpell, RandomFloatInRange(globals.onionIdleTimeMin, globals.onionIdleTimeMax), false);
      break;
    case kStateRun: {
      mode = kModeWander;
      if (TorvaSceneNode* node = GetNode()) {
        // The new heading lies within a quarter turn to either side of where the onion faces, so a
        // run never starts by doubling back.
        const Vector3 forward = node->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
        const float turn = RandomFloatInRange(-std::numbers::pi_v<float> / 2.0f, std::numbers::pi_v<float> / 2.0f);
        heading = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), turn).Rotate(forward);
      }
      if (critter != nullptr) critter->SetAnimation(runClip, true, false);
      PostTimedMessage(kTimerSpell, RandomFloatInRange(globals.onionPatrolTimeMin, globals.onionPatrolTimeMax), false);
      break;
    }
    case kStateHurt:
      // A spell timer still pending would otherwise fire during the run that follows the hurt and
      // end it early.
      CancelAllTimedMessages();
      // Without its clip the hurt ends at once, or the onion would stand hurt for good.
      if (critter == nullptr || !damageClip) {
        OnAnimationFinished();
        return;
      }
      critter->SetAnimation(damageClip, false, false);
      break;
    default:
      break;
  }
}
