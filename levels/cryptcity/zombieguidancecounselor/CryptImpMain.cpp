/*
 * Runs a fight over a light in which dead imps return one at a time. A dying imp reports itself to
 * the crypt's script, which queues it and later sends it a message to come back; a reset returns
 * the whole queue at once, and a win stops the returns. While alive, an imp moves first in its
 * update, then picks a state from the hero's distance and the light's place, and then tests for
 * hits or for grabbing the light. A grab hands the light's place to the crypt and sets the imps
 * dancing.
 */
#include "levels/cryptcity/zombieguidancecounselor/CryptImpMain.h"

#include <cmath>

#include "core/AchievementsManager.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "objects/Locator.h"
#include "objects/MonsterGiblets.h"
#include "objects/ShuffleBags.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/CreaturePattern.h"

TORVA_REGISTER_SCRIPT(CryptImpMain);
TORVA_REGISTER_NODE_TYPE(ZGCImp);
TORVA_REGISTER_SCRIPT(ZGCImpMain);

namespace {

constexpr float kCloseAbove = 0.75f;

// Distance over the ground, ignoring height: offsets of 3 in x and 4 in z give 5.
float ImpReach(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The horizontal direction from `from` to `to`, of unit length; zero when they stand on
// one spot.
Vector3 FlatDirection(const Vector3& from, const Vector3& to) {
  Vector3 d(to.x - from.x, 0.0f, to.z - from.z);
  const float length = std::sqrt(d.Dot(d));
  // The test avoids dividing by zero when both points share one spot.
  return length > 0.0f ? d * (1.0f / length) : Vector3();
}

// The bone's point in the world: its translation turned by the node, plus the node's place.
bool BoneInWorld(Critter& critter, int32_t bone, Vector3& point) {
  Matrix4 matrix;
  if (bone < 0 || !critter.GetBoneMatrix(matrix, bone)) return false;
  point = critter.GetWorldRotation().Rotate(Vector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2])) +
          critter.GetWorldPosition();
  return true;
}

void HitHero(TorvaScript* sender, const char* kind) {
  HitInfo hit;
  hit.source = "imp";
  hit.attackKind = kind;
  CoreServices::GetHero().ReceiveHit(sender, hit);
}

// Null when there is no such critter or it is not a carried object, so callers test the result.
CarriedObject* Light() { return dynamic_cast<CarriedObject*>(level_common::FindCritter(zgc::kLight)); }

}  // namespace

CryptImpMain::CryptImpMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->pausable = true;
}

CryptImpMain::~CryptImpMain() = default;

// Makes the imp able to live and die again but does not tell its script; the caller's message
// decides whether it restarts at home or at the spawn point.
Critter* CryptImpMain::Revive(const NodeLink& link) const {
  auto* imp = dynamic_cast<Critter*>(link.Get());
  if (imp == nullptr) return nullptr;
  imp->killDone = false;
  imp->health = imp->maxHealth;
  return imp;
}

void CryptImpMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case zgc::kImpCryptImpDied: {
      auto* imp = argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr;
      if (imp == nullptr) return;
      // Tested before the imp is added: a queue that already holds one has its timer running, and
      // OnTimer renews it. If three imps die close together, the first returns after one delay,
      // the second after two and the third after three.
      if (queue.empty()) PostTimedMessage(kTimerNextImp, GetGlobals().zgcSpawnImpDelay, false);
      queue.emplace_back(imp);
      return;
    }
    case zgc::kImpCryptReset:
      while (!queue.empty()) {
        if (Critter* imp = Revive(queue.front())) {
          if (TorvaScript* script = imp->GetScript()) {
            TorvaScript::Deliver(*script, this, zgc::kImpReset, 0);
            script->EnableUpdate();
          }
        }
        queue.pop_front();
      }
      // With the queue emptied, a timer left running could bring back the next imp to die before
      // its full delay.
      CancelAllTimedMessages();
      return;
    case zgc::kImpCryptWin:
      if (const auto achievements = AchievementsManager::GetInstance()) {
        achievements->OnGameEvent(kEventWin, kEventWinAmount);
      }
      // Imps still queued stay there with no timer to fetch them, but a later reset revives them.
      CancelAllTimedMessages();
      return;
    default: CritterMain::HandleMessage(sender, number, argument); return;
  }
}

void CryptImpMain::OnTimer(int32_t id) {
  if (id != kTimerNextImp) return;
  // An imp deleted while it waited is passed over.
  Critter* imp = nullptr;
  while (imp == nullptr && !queue.empty()) {
    imp = Revive(queue.front());
    queue.pop_front();
  }
  if (imp != nullptr) {
    if (TorvaScript* script = imp->GetScript()) TorvaScript::Deliver(*script, this, zgc::kImpComeBack, 0);
  }
  // Renewed while imps still wait; an empty queue lets the timer lapse until the next death posts
  // a new one.
  if (!queue.empty()) PostTimedMessage(kTimerNextImp, GetGlobals().zgcSpawnImpDelay, false);
}

ZGCImpMain::ZGCImpMain(TorvaSceneNode* node) : ImpMain(node) {
  // The crypt's queue links to this same node and revives it, so the node has to outlast its
  // death.
  if (Critter* critter = GetCritter()) critter->keepAfterDeath = true;
}

ZGCImpMain::~ZGCImpMain() = default;

void ZGCImpMain::LoadVariables(const TextData& section) {
  // Goes straight to CritterMain's version, past ImpMain's, and then puts the imp at its home
  // place.
  CritterMain::LoadVariables(section);
  if (Critter* critter = GetCritter()) critter->ResetToHome();
}

void ZGCImpMain::SetState(int32_t newState) {
  const int32_t oldState = state;
  Critter* critter = GetCritter();
  // The clean-up for leaving a state needs the old state, so it runs before the base changes it.
  // Entering the same state again skips it.
  if (oldState == kStateHop && newState != kStateHop && critter != nullptr) home = critter->homePosition;
  if (oldState == kStateHopToLight && newState != kStateHopToLight) chaseTargetName.clear();
  ImpMain::SetState(newState);
  // The base may have moved on to another state meanwhile.
  if (state != newState) return;
  const Globals& globals = GetGlobals();
  switch (newState) {
    case kStateHop:
      if (critter != nullptr) home = critter->homePosition;
      leashRadius = kLeash;
      patrolRadius = globals.impPatrolRadius;
      break;
    case kStateChase:
      leashRadius = kLeash;
      patrolRadius = kLeash;
      break;
    case kStateHopToLight:
      CancelAllTimedMessages();
      if (critter != nullptr) critter->SetAnimation(TakeNextShuffledHandle(hopClips), true, false);
      chaseTargetName = zgc::kLight;
      leashRadius = kLeash;
      patrolRadius = kLeash;
      mode = kModeChase;
      break;
    case kStateHopAboutLight:
      CancelAllTimedMessages();
      if (critter != nullptr) critter->SetAnimation(TakeNextShuffledHandle(hopClips), true, false);
      // The imp's home becomes the light's place, so it wanders there; entering kStateHop later
      // sets home back to its own.
      if (Critter* light = level_common::FindCritter(zgc::kLight)) home = light->GetWorldPosition();
      leashRadius = globals.impLeashRadius;
      patrolRadius = globals.impPatrolRadius;
      mode = kModeWander;
      break;
    case kStateDance:
      if (critter != nullptr) {
        // The dance message reaches the imps together, so a random start and rate keep them from
        // moving in step. Both are applied after SetAnimation because they belong to the new
        // animation.
        const float start = RandomFloatInRange(0.0f, 0.5f);
        const float rate = RandomFloatInRange(0.9f, 1.1f);
        critter->SetAnimation(TakeNextShuffledHandle(victoryClips), false, false);
        if (const auto animation = critter->GetAnimation()) {
          animation->SetTime(start);
          animation->SetSpeed(rate);
        }
      }
      break;
    default:
      break;
  }
}

void ZGCImpMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Critter* critter = GetCritter();
  switch (number) {
    case kMessageHit:
      // A dead imp takes no more hits. Otherwise MonsterMain handles the hit first, and the health
      // left afterward chooses between damage and dying.
      if (critter == nullptr || critter->health < 1) return;
      MonsterMain::HandleMessage(sender, number, argument);
      if (critter->health > 0) {
        SetState(kStateDamage);
      } else if (state != kStateDying) {
        SetState(kStateDying);
      }
      return;
    case zgc::kMessageHeroRespawned:
      ImpMain::HandleMessage(sender, number, argument);
      TorvaScript::Deliver(*this, this, zgc::kImpReset, 0);
      return;
    case zgc::kMessageZoneLoaded:
      leashRadius = kLeash;
      patrolRadius = kLeash;
      ImpMain::HandleMessage(sender, number, argument);
      return;
    case kMessageTargetLost:
    case kMessageLeashReached:
      // Falls back one stage at a time: an imp heading for the light chases the hero instead, and
      // one that was chasing goes back to hopping. Other states ignore both messages.
      if (state == kStateChase) {
        SetState(kStateHop);
      } else if (state == kStateHopToLight) {
        SetState(kStateChase);
      }
      return;
    // Until this message arrives Update runs as a plain imp's and pays no heed to the light.
    case zgc::kMessageHeroArrived: plainImp = false; return;
    case zgc::kImpDeathDone:
      level_common::SendTo(zgc::kImpCrypt, this, zgc::kImpCryptImpDied, GetNode());
      ImpMain::HandleMessage(sender, number, argument);
      Explode();
      return;
    case zgc::kImpReset: ResetImp(); return;
    case zgc::kImpComeBack: ComeBack(); return;
    case zgc::kImpDance:
      // A hurt or dying imp must finish that state, or the dance would cut its death short; one
      // already dancing is not restarted.
      if (state == kStateDamage || state == kStateDying || state == kStateDance) return;
      SetState(kStateDance);
      return;
    default: ImpMain::HandleMessage(sender, number, argument); return;
  }
}

// Serves both imps revived by the crypt and living ones at a hero respawn, so it sets health,
// visibility and place itself instead of relying on Revive.
void ZGCImpMain::ResetImp() {
  Critter* critter = GetCritter();
  SetPaused(false);
  if (critter == nullptr) return;
  critter->health = critter->maxHealth;
  critter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  critter->ResetToHome();
  home = critter->GetWorldPosition();
  leashRadius = kLeash;
  patrolRadius = GetGlobals().impPatrolRadius;
  SetState(kStateHop);
}

// Health is not touched, as Revive has already refilled it. Without the spawn locator the imp
// reappears where it is. It starts idle, from which WatchTheLight can send it on.
void ZGCImpMain::ComeBack() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  if (const Locator* spot = level_common::FindLocator("locator_impspawn")) {
    critter->SetWorldPosition(spot->location);
    critter->SetRotation(Quaternion::FromDirection(spot->k));
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      particles->SpawnEffectAt("taddospawn", spot->location);
    }
  }
  critter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  SetPaused(false);
  EnableUpdate();
  SetState(kStateIdle);
}

void ZGCImpMain::Explode() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  SpawnMonsterDeathEffect(node->GetWorldPosition());
  PlaySound("monsterpoof", 0, node, false, 0.0f, 0.0f);
}

void ZGCImpMain::OnAnimationFinished() {
  if (state == kStateDance) {
    SetState(kStateHopAboutLight);
    return;
  }
  if (state == kStateDying) {
    // The death message explodes it; the base's ending would explode it twice.
    TorvaScript::Deliver(*this, this, kMessageDeath, 0);
    if (Critter* critter = GetCritter()) critter->Kill(true);
    return;
  }
  ImpMain::OnAnimationFinished();
}

void ZGCImpMain::OnAnimationEvent(const std::string& name, float a, float b, int32_t c) {
  // Other events, and a toss whose a is not above b, go to the base.
  if (name != "toss" || !(a > b)) {
    ImpMain::OnAnimationEvent(name, a, b, c);
    return;
  }
  CarriedObject* light = Light();
  Critter* imp = GetCritter();
  // The light must be attached to this very imp, so a toss by an imp that holds nothing does
  // nothing.
  if (light == nullptr || imp == nullptr || !light->attached || light->GetParent() != imp) return;
  light->Detach();
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene != nullptr && scene->GetRoot() != nullptr) scene->GetRoot()->AddChild(light);
  // Placed after joining the root, so its position is no longer set relative to the imp.
  light->SetWorldPosition(imp->GetWorldPosition() + Vector3(0.0f, kTossLift, 0.0f));
  light->attached = false;
  if (TorvaScript* script = light->GetScript()) TorvaScript::Deliver(*script, this, zgc::kLightPutDown, 0);
  Vector3 throwing(0.0f, kThrowUp, 0.0f);
  if (Critter* hero = level_common::Hero()) {
    throwing = throwing + FlatDirection(imp->GetWorldPosition(), hero->GetWorldPosition()) * kThrowSpeed;
  }
  // Set after the put-down message, so the light's handling of that message cannot overwrite the
  // throw. With no hero, or with him on the same spot, it goes straight up.
  light->velocity = throwing;
}

void ZGCImpMain::OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) {
  OnTouchHero(flag, mover, hit);
  Taddo* hero = level_common::Hero();
  CarriedObject* light = Light();
  Critter* imp = GetCritter();
  // The rest applies when an attacking imp touches the hero while he carries the light: it is
  // knocked out of his hands.
  if (hero == nullptr || mover != hero || state != kStateAttack || light == nullptr || imp == nullptr) return;
  if (hero->carriedObject.Get() != light) return;
  TorvaScript* top = hero->GetScript();
  if (top != nullptr) TorvaScript::Deliver(*top, this, zgc::kHeroDrop, 0);
  // Only his light-carrying state ends here; whatever else is on top stays.
  top = hero->GetScript();
  if (top != nullptr && top->IsAlive() && top->GetClassName() == "taddocarrylight") top->Kill();
  // The direction runs from the hero to the imp, so the light flies toward the attacker.
  light->velocity =
      FlatDirection(hero->GetWorldPosition(), imp->GetWorldPosition()) * kThrowSpeed + Vector3(0.0f, kThrowUp, 0.0f);
}

void ZGCImpMain::Update() {
  if (plainImp) {
    ImpMain::Update();
    return;
  }
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  CarriedObject* light = Light();
  const bool moving = state == kStateHop || state == kStateChase || state == kStateHopToLight ||
                      state == kStateHopAboutLight;
  const bool knockback = state == kStateDamage || state == kStateDying;
  Critter* found = MoveCreature(*this, *critter, moving, knockback);
  auto* hero = dynamic_cast<Taddo*>(found);
  // Without a hero the imp has moved but decides nothing in this update.
  if (hero == nullptr) return;
  if (!hero->CanBeDamaged()) {
    // A hero who cannot be damaged is not worth chasing: these two states fall back to hopping,
    // and the others carry on.
    if (state == kStateChase || state == kStateHopToLight) SetState(kStateHop);
  } else if (state == kStateIdle || state == kStateGrowl || state == kStateHop || state == kStateChase ||
             state == kStateHopToLight || state == kStateHopAboutLight) {
    WatchTheLight(*critter, *hero, light, light != nullptr && light->attached);
  }
  // The state is read afresh, as WatchTheLight may just have started an attack, which is then
  // tested in the same update.
  if (state == kStateAttack) HitTest(*critter, *hero);
  if (state == kStateHopToLight && light != nullptr) SnatchTest(*critter, *hero, *light);
}

void ZGCImpMain::WatchTheLight(Critter& critter, Critter& hero, Critter* light, bool carried) {
  const Globals& globals = GetGlobals();
  const Vector3 at = critter.GetWorldPosition();
  const Vector3 heroAt = hero.GetWorldPosition();
  const Vector3 d = heroAt - at;
  // Being near needs a small height difference too. With an imp 2 high and a hero 4 high, he may
  // be less than 1.5 above it or less than 3 below it.
  if (std::sqrt(d.Dot(d)) < globals.impAttackRange && d.y < kCloseAbove * critter.GetHeight() &&
      -d.y < kCloseAbove * hero.GetHeight()) {
    // A close hero comes before the light: side 1 blocks or attacks, and sides 2 and 3 chase. With
    // another answer the light decides below.
    const int32_t side = ClassifyHeroSide();
    if (side == 1) {
      SetState(PercentChance(globals.impPctBlockFirst) ? kStateBlockStart : kStateAttack);
      return;
    }
    if (side == 2 || side == 3) {
      if (state != kStateChase) SetState(kStateChase);
      return;
    }
  }
  if (light == nullptr) return;
  // At the crypt, the imp stays around the light. In another place, or lying loose, the light
  // itself is the goal. Carried with no place, it makes the hero the target. The state tests keep
  // a state from being restarted at each update.
  TorvaSceneNode* where = AskLightPlace(this);
  if (where != nullptr && where->GetName() == zgc::kImpCrypt) {
    if (state != kStateHopAboutLight && state != kStateDance) SetState(kStateHopAboutLight);
  } else if (where != nullptr || !carried) {
    if (state != kStateHopToLight && CanChaseTo(light->GetWorldPosition())) SetState(kStateHopToLight);
  } else if (state != kStateChase && CanChaseTo(heroAt)) {
    SetState(kStateChase);
  }
}

void ZGCImpMain::HitTest(Critter& critter, Critter& hero) {
  // Reach is measured to the middle of the hero's height, not to his position.
  const Vector3 centre = hero.GetWorldPosition() + Vector3(0.0f, hero.GetHeight() * 0.5f, 0.0f);
  const ModelHandle& model = critter.GetModel();
  Vector3 point;
  if (slash) {
    for (const char* wrist : {"wristl", "wristr"}) {
      if (!model || !BoneInWorld(critter, model->FindBone(wrist), point)) continue;
      const Vector3 d = point - centre;
      if (std::sqrt(d.Dot(d)) < kSlashReach) {
        HitHero(this, "slash");
        // Stops at the first wrist in reach, so two wrists close to him still make one hit in this
        // call.
        return;
      }
    }
    return;
  }
  // A bone that was not found gives no hit, since BoneInWorld refuses a negative index.
  if (BoneInWorld(critter, headBone, point)) {
    const Vector3 d = point - centre;
    if (std::sqrt(d.Dot(d)) < kHeadbuttReach) HitHero(this, "headslam");
  }
}

void ZGCImpMain::SnatchTest(Critter& critter, Critter& hero, Critter& light) {
  const auto* taddo = dynamic_cast<const Taddo*>(&hero);
  const auto* carried = dynamic_cast<const CarriedObject*>(&light);
  // The light cannot be grabbed while attached or hidden, or while the hero has no control.
  if (taddo == nullptr || !taddo->controlEnabled || carried == nullptr || carried->attached ||
      light.TestFlags(TorvaSceneNode::kFlagHidden)) {
    return;
  }
  const Vector3 at = critter.GetWorldPosition();
  const Vector3 lightAt = light.GetWorldPosition();
  // The height limit is loose, twice the imp's height; the grab range is then measured over the
  // ground alone.
  if (!(std::fabs(lightAt.y - at.y) < 2.0f * critter.GetHeight())) return;
  if (!(ImpReach(lightAt, at) < GetGlobals().zgcimpGrabRange)) return;
  Critter* impCrypt = level_common::FindCritter(zgc::kImpCrypt);
  // Once the light's place is the crypt nothing more is sent, so one grab does not set off the
  // dance again and again.
  if (impCrypt == nullptr || AskLightPlace(this) == impCrypt) return;
  if (TorvaScript* script = light.GetScript()) TorvaScript::Deliver(*script, this, zgc::kLightSetPlace, impCrypt);
  if (CritterManager* critters = GetCritterManager()) {
    critters->SendMessageByPrefix(zgc::kImpPrefix, this, zgc::kImpDance, 0);
  }
}
