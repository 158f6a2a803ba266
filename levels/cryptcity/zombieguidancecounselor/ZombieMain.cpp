/*
 * Moves a zombie between idling, wandering, walking to the light and hopping into a crypt, and
 * runs the zone's win. Each Update asks the light script first; its answer overrides the idle and
 * wander timer and, close to the crypt, starts a hop that then owns the zombie until it ends. The
 * saved and lost counts live in the light script, so the zombies share them: a finished hop reads
 * one, adds one and writes it back. SetState must be the way into a state, since it also swaps the
 * clip, the timers and the flags. A winning hop deletes the zombie itself, so the code after it
 * must not touch the object.
 */
#include "levels/cryptcity/zombieguidancecounselor/ZombieMain.h"

#include <algorithm>
#include <cmath>

#include "core/AchievementsManager.h"
#include "core/Globals.h"
#include "core/LocalizedStrings.h"
#include "core/RandomFloatInRange.h"
#include "foundation/TextData.h"
#include "foundation/math/Quaternion.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieCryptMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorModel.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "ui/HUDUI.h"

TORVA_REGISTER_NODE_TYPE(ZombieBaker);
TORVA_REGISTER_NODE_TYPE(ZombieBelle);
TORVA_REGISTER_NODE_TYPE(ZombieClown);
TORVA_REGISTER_NODE_TYPE(ZombieFootball);
TORVA_REGISTER_NODE_TYPE(ZombieHulaGirl);
TORVA_REGISTER_SCRIPT(ZombieBakerMain);
TORVA_REGISTER_SCRIPT(ZombieBelleMain);
TORVA_REGISTER_SCRIPT(ZombieClownMain);
TORVA_REGISTER_SCRIPT(ZombieFootballMain);
TORVA_REGISTER_SCRIPT(ZombieHulaGirlMain);

namespace {

constexpr uint32_t kPositionedSoundFlags = 0x28;
constexpr int32_t kEventNoWhammyWin = 35;

// The value travels as the address of this parameter, so the receiver can read it only during the
// call. With no light script nothing is sent.
void TellLight(TorvaScript* sender, int32_t number, int32_t value) {
  if (GbcmlMain* light = FindLightScript()) TorvaScript::Deliver(*light, sender, number, &value);
}

// Distance over the ground only: from (0, 0, 0) to (3, 9, 4) it is 5, so a crypt's height does not
// keep a zombie out of reach.
float ZombieReach(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// The clips are found by the node's own name, so a node called zombiebelle needs zombiebelle_walk,
// zombiebelle_idle and zombiebelle_cryptentry. The idle state is entered with the same steps that
// SetState takes for it.
ZombieMain::ZombieMain(TorvaSceneNode* node) : CritterMain(node) {
  const std::string name = node != nullptr ? node->GetName() : std::string();
  walkClip = level_common::Clip(name + "_walk");
  idleClip = level_common::Clip(name + "_idle");
  cryptEntryClip = level_common::Clip(name + "_cryptentry");
  Critter* critter = GetCritter();
  if (critter != nullptr) {
    // A negative answer from the bone lookup becomes bone 0, so the pivot index is never below
    // zero.
    if (critter->GetModel()) critter->SetPivotBone(std::max(critter->GetModel()->FindBone("move"), 0));
    critter->pausable = true;
    critter->skipFilteredTriangles = true;
  }
  state = kStateIdle;
  CancelAllTimedMessages();
  if (critter != nullptr) critter->SetAnimation(idleClip, true, false);
  PostTimedMessage(kTimerIdleWander, 1.0f + RandomFloatInRange(0.0f, 0.5f), false);
  EnableUpdate();
  if (critter != nullptr) critter->SetShadow(true, kShadowScale * critter->GetRadius());
}

ZombieMain::~ZombieMain() = default;

// The arc term runs from -1 to 1, so the lift is zero at both ends. At t = 0.25 it is -0.5, which
// gives 2.0 * (1 - 0.25) = 1.5 of height.
Vector3 ZombieMain::HopPoint(const Vector3& start, const Vector3& end, float t) {
  const float arc = 2.0f * t - 1.0f;
  return start * (1.0f - t) + end * t + Vector3(0.0f, kHopHeight * (1.0f - arc * arc), 0.0f);
}

void ZombieMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  // Goes after the base load, so the zombie starts from its home whatever place the load gave it.
  if (Critter* critter = GetCritter()) critter->ResetToHome();
}

// The known states drop the pending timers first, so a timer set for the old state cannot fire in
// the new one. Only idle and wander post a new one; the other states end by other means.
void ZombieMain::SetState(int32_t newState) {
  state = newState;
  Critter* critter = GetCritter();
  switch (newState) {
    case kStateIdle:
      CancelAllTimedMessages();
      if (critter != nullptr) critter->SetAnimation(idleClip, true, false);
      PostTimedMessage(kTimerIdleWander, 1.0f + RandomFloatInRange(0.0f, 0.5f), false);
      break;
    case kStateWander:
      // Undoes the flag set for heading home, because a zombie that loses the light comes back
      // through this state.
      if (critter != nullptr) critter->SetFlags(kFlagFullyLit, false, true);
      CancelAllTimedMessages();
      if (critter != nullptr) critter->SetAnimation(walkClip, true, false);
      mode = kModeWander;
      PostTimedMessage(kTimerIdleWander, 2.0f + RandomFloatInRange(0.0f, 1.0f), false);
      break;
    case kStateHeadHome:
      CancelAllTimedMessages();
      if (critter != nullptr) critter->SetAnimation(walkClip, true, false);
      // The chase gets its target from LookForTheLight, which fills in chaseTargetName right after
      // this call and before the frame's steering.
      mode = kModeChase;
      if (critter != nullptr) critter->SetFlags(kFlagFullyLit, true, true);
      break;
    case kStateHopHome:
    case kStateHopImpCrypt:
      CancelAllTimedMessages();
      if (critter != nullptr) critter->SetAnimation(cryptEntryClip, false, false);
      break;
    case kStateGone:
      // The node is kept, only paused and hidden, so that the reset message can bring the zombie
      // back.
      SetPaused(true);
      DisableUpdate();
      CancelAllTimedMessages();
      if (critter != nullptr) {
        critter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
        critter->SetFlags(TorvaSceneNode::kFlagTranslucent, false, true);
      }
      break;
    default:
      break;
  }
}

// Each switch posts the next timer through SetState, so the two states keep alternating: 1.0 to
// 1.5 idle, then 2.0 to 3.0 wandering.
void ZombieMain::OnTimer(int32_t id) {
  if (id != kTimerIdleWander) return;
  PlaySound("cczg_zlost", kPositionedSoundFlags, GetNode(), true, 0.0f, 0.0f);
  if (state == kStateIdle) {
    SetState(kStateWander);
  } else if (state == kStateWander) {
    SetState(kStateIdle);
  }
}

void ZombieMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Critter* critter = GetCritter();
  switch (number) {
    case zgc::kMessageZoneLoaded: {
      // The tuning is copied here, so a later change to these globals needs another zone-loaded
      // message to reach the zombie. The hop distance is not copied: LookForTheLight reads it at
      // each use.
      const Globals& globals = GetGlobals();
      patrolRadius = globals.zgcZombieWanderRange;
      leashRadius = kLeash;
      if (critter != nullptr) home = critter->homePosition;
      speed = globals.zgcZombieSpeed;
      ledgeCheck = true;
      turnRate = kTurnRate;
      return;
    }
    case zgc::kZombieReset:
      // Takes back what the gone state did, and works from the other states too, since SetState
      // drops their timers.
      SetPaused(false);
      if (critter != nullptr) {
        critter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
        critter->ResetToHome();
      }
      SetState(kStateIdle);
      EnableUpdate();
      return;
    default: CritterMain::HandleMessage(sender, number, argument); return;
  }
}

void ZombieMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  if (other != nullptr) {
    // A null other skips this test and goes to the base. A node that is not a GatorNode, or whose
    // model is missing or has no collision parts, is ignored.
    const auto* model = dynamic_cast<GatorNode*>(other);
    if (model == nullptr || !model->GetModel() || !model->GetModel()->HasCollisionParts()) return;
  }
  CritterMain::OnCollision(flag, other, hit);
}

void ZombieMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  // The hop writes the position itself, so steering and collision must not run as well. The return
  // must follow at once, because the hop may have deleted this zombie.
  if (state == kStateHopHome || state == kStateHopImpCrypt) {
    UpdateHop(*critter);
    return;
  }
  // Comes before the movement because it can change the state. If it starts a hop, the zombie
  // stands still for the rest of this frame; the hop begins from the place noted in StartHop.
  LookForTheLight(*critter);
  if (state == kStateWander || state == kStateHeadHome) {
    UpdateSteering();
  } else {
    // Only the horizontal speed is cleared, so a fall in progress goes on.
    critter->velocity.x = 0.0f;
    critter->velocity.z = 0.0f;
  }
  critter->MoveWithCollision(critter->GetGravity(), 0);
}

// Asks anew on each call, so a light that is carried off is noticed in the next frame. A light at
// another zombie's crypt gives no target.
void ZombieMain::LookForTheLight(Critter& critter) {
  const int32_t lost = AskLightCount(this, zgc::kLightGetLost);
  const Taddo* hero = level_common::Hero();
  TorvaSceneNode* target = nullptr;
  bool impCrypt = false;
  // Once the lost count reaches its limit or the hero is dead, there is no target and the zombies
  // on their way turn back to wandering.
  if (lost < zgc::kCountToEnd && hero != nullptr && hero->health > 0) {
    TorvaSceneNode* where = AskLightPlace(this);
    if (where != nullptr) {
      if (where == level_common::FindCritter(GetCryptName())) {
        target = where;
      } else if (where == level_common::FindCritter(zgc::kImpCrypt)) {
        target = where;
        impCrypt = true;
      }
    }
  }
  if (target == nullptr) {
    // Idle and wandering zombies are left alone here, so their timer keeps running.
    if (state == kStateHeadHome) SetState(kStateWander);
    return;
  }
  // Entered once per walk: doing it every frame would set the walk clip again each time.
  if (state != kStateHeadHome) SetState(kStateHeadHome);
  chaseTargetName = target->GetName();
  const float near = GetGlobals().zgcZombieNearCrypt;
  if (ZombieReach(critter.GetWorldPosition(), target->GetWorldPosition()) < near) StartHop(critter, *target, impCrypt);
}

// Both ends of the hop are copied once, so the arc stays fixed while it runs.
void ZombieMain::StartHop(Critter& critter, TorvaSceneNode& target, bool impCrypt) {
  hopT = 0.0f;
  hopStart = critter.GetWorldPosition();
  hopEnd = target.GetWorldPosition();
  SetState(impCrypt ? kStateHopImpCrypt : kStateHopHome);
  std::string camera;
  if (impCrypt) {
    const std::string& name = critter.GetName();
    camera = name == "zombiebelle" || name == "zombieclown" ? "camera_absorbBackZombie" : "camera_absorbZombie";
  } else if (const auto* crypt = dynamic_cast<ZombieCryptMain*>(target.GetScript())) {
    camera = crypt->GetAbsorbCameraName();
  }
  // A crypt without a ZombieCryptMain script gives no camera name, and the view then stays as it
  // is.
  if (!camera.empty()) SwitchToCamera(camera, 0.0f, false, 0.0f);
  // Control stays off until UpdateHop reaches the end of the hop and gives it back.
  if (Taddo* hero = level_common::Hero()) hero->controlEnabled = false;
}

void ZombieMain::UpdateHop(Critter& critter) {
  // At a rate of 0.5 the hop takes 2 units of clock time.
  hopT += kHopRate * GatorNode::GetClock().GetStep();
  critter.SetFlags(TorvaSceneNode::kFlagTranslucent, true, true);
  // Fades with the hop: hopT = 0.25 gives 191.25, cut to 191. The clamp matters in the last step,
  // where hopT may pass 1 and the product turns negative.
  const float opacity = std::clamp(std::trunc((1.0f - hopT) * 255.0f), 0.0f, 255.0f);
  critter.SetParam(0, opacity, true);
  if (hopT >= 1.0f) {
    // Camera and control are given back before the outcome is settled, so that the win or the
    // hero's death has the last word on both.
    RestorePlayerCamera(0.0f);
    if (Taddo* hero = level_common::Hero()) hero->EnableControl();
    if (state == kStateHopHome) {
      PlaySound("cczg_zback", 0, &critter, true, 0.0f, 0.0f);
      const int32_t saved = AskLightCount(this, zgc::kLightGetSaved) + 1;
      TellLight(this, zgc::kLightSetSaved, saved);
      // This line is spoken for the first saved zombie only, while the one for a loss is queued at
      // each loss.
      if (saved == 1) {
        if (Taddo* hero = level_common::Hero()) hero->QueueVoiceLine("zumbo_cc_zgc_05", "");
      }
      // Must come before the win, which deletes this zombie and with it the names of the crypt and
      // the pad.
      CloseOwnCrypt();
      if (saved == zgc::kCountToEnd) {
        // The win deletes this zombie with the others: nothing of it is touched after.
        RunZgcWin(this, critter.GetZoneId());
        return;
      }
      SetState(kStateGone);
    } else {
      const int32_t lost = AskLightCount(this, zgc::kLightGetLost) + 1;
      TellLight(this, zgc::kLightSetLost, lost);
      Taddo* hero = level_common::Hero();
      if (hero != nullptr) hero->QueueVoiceLine("zumbo_cc_zgc_03", "");
      // With a living hero the last loss ends here, after he lets go of what he carries. If he is
      // already dead, the loss is handled like an earlier one.
      if (lost == zgc::kCountToEnd && hero != nullptr && hero->health > 0) {
        hero->DropCarriedObject(false);
        hero->StartDeath();
        SetState(kStateGone);
        return;
      }
      CloseOwnCrypt();
      SetState(kStateGone);
    }
  }
  // The cap puts the last step exactly on hopEnd, even when hopT has gone past 1.
  critter.SetWorldPosition(HopPoint(hopStart, hopEnd, std::min(hopT, 1.0f)));
}

// Also used for a lost zombie: it is the zombie's own crypt that closes, not the imp crypt it went
// into.
void ZombieMain::CloseOwnCrypt() {
  level_common::SetHidden(level_common::FindCritter(GetActivatorName()), true, true);
  level_common::SendTo(GetCryptName(), this, zgc::kCryptClose);
}

void RunZgcWin(TorvaScript* sender, int32_t zone) {
  // Asked first, while the sender and the light that holds the count both still exist.
  if (AskLightCount(sender, zgc::kLightGetWhammys) == 0) {
    if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kEventNoWhammyWin, 1);
  }
  if (HUDUI* hud = HUDUI::Get()) {
    hud->ClearOnScreenText(false);
    hud->AddOnScreenText(GetLocalizedStrings().GetString("zgccongrats", false), 0);
  }
  Critter* light = level_common::FindCritter(zgc::kLight);
  // Imps are deleted in the light's zone, which may differ from the zombies'. It is read before
  // the light is destroyed; without a light the zombies' zone stands in.
  const int32_t lightZone = light != nullptr ? light->GetZoneId() : zone;
  CritterManager* critters = GetCritterManager();
  if (critters != nullptr) {
    critters->DeleteCrittersByPrefixInZone(zgc::kZombiePrefix, zone);
    critters->DeleteCrittersByPrefixInZone(zgc::kImpPrefix, lightZone);
  }
  // The sender's node is among the deleted: it is no sender any more.
  Taddo* hero = level_common::Hero();
  if (light != nullptr) {
    const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
    // If the hero holds the light, his script is told to drop it before the node is destroyed
    // under him.
    if (carried != nullptr && carried == light) {
      if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, nullptr, zgc::kHeroDrop, 0);
    }
    light->Destroy();
  }
  if (critters != nullptr) critters->SendMessageByPrefix(zgc::kPadPrefix, nullptr, 20, 0);
  for (const char* crypt : zgc::kCrypts) level_common::SendTo(crypt, nullptr, zgc::kCryptClose);
  level_common::SendTo(zgc::kImpCrypt, nullptr, zgc::kImpCryptWin);
  level_common::SendTo(zgc::kExitDoor, nullptr, 20);
  level_common::SetHidden(level_common::FindCritter(zgc::kReward), false, false);
  if (hero != nullptr) {
    // Without the locator he celebrates where he stands. The move comes before the camera reset,
    // which places the view by him.
    if (const Locator* spot = level_common::FindLocator("locator_taddoCelebrate")) {
      hero->SetWorldPosition(spot->location);
      hero->SetRotation(Quaternion::FromDirection(spot->k));
    }
  }
  if (TaddoCam* camera = ZgcHeroCamera()) {
    camera->ResetToTuningDefaults();
    camera->ResetBehindTaddo(true);
  }
  if (hero != nullptr) {
    hero->RequestCelebrate();
    hero->QueueVoiceLine("taddo_cc_zgc_01", "");
  }
}
