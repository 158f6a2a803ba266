/*
 * Drives a gingerdead man from his ride in the oven through roaming, lunging and being hurt to his
 * death. SetState does the set-up for each state, while Update, the timers, the clips' ends and
 * the messages decide which state comes next. Left alone he goes from kRiding to kRoam, then round
 * through kLunge and kRecover back to kRoam; hits lead to kHurt, kBlended or straight to death.
 * Along the way he reports to the oven, which hears of pauses, finished rides and deaths.
 */
#include "levels/frenchquarter/bakery/GingerDeadManMain.h"

#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "foundation/Strings.h"
#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "objects/HitInfo.h"
#include "objects/MonsterGiblets.h"
#include "player/Taddo.h"
#include "render/assets/TextureCache.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "shared/CreaturePattern.h"

TORVA_REGISTER_SCRIPT(GingerDeadManMain);

namespace {

constexpr const char* kShadowTexture = "gingerdeadmanshadow";
constexpr const char* kBodyBone = "body";

float Random01() { return RandomFloatInRange(0.0f, 1.0f); }

}  // namespace

GingerDeadManMain::GingerDeadManMain(TorvaSceneNode* node) : MonsterMain(node) {
  Critter* critter = GetCritter();
  if (critter != nullptr) critter->kind = kCritterCreature;
  ovenClip_ = bakery::Clip("gingerdeadman_oven.anim");
  idleClip_ = bakery::Clip("gingerdeadman_idle.anim");
  walkClip_ = bakery::Clip("gingerdeadman_walk.anim");
  damageClip_ = bakery::Clip("gingerdeadman_damage.anim");
  blendedClip_ = bakery::Clip("gingerdeadman_damageSpinAttack001.anim");
  attackClip_ = bakery::Clip("gingerdeadman_attack01.anim");

  CreatureReactionNames names;
  names.preDamage = "gingerdeadman_predamage";
  names.spinKick = "gingerdeadman_damageflipkick";
  names.punch = "gingerdeadman_damageflipkick";
  names.headslam = "gingerdeadman_damageflatten";
  names.flatten = "gingerdeadman_damageflatten";
  names.frozen = "gingerdeadman_damagefrozen";
  names.frozenRecover = "gingerdeadman_damagefrozenrecover";
  names.twister = "gingerdeadman_damagetwister";
  names.injured = "gingerdeadman_damageinjured";
  names.poked = "gingerdeadman_damagepoked";
  names.jackhammer = "gingerdeadman_damagejackhammer";
  names.disintegrateModel = "gingerdeadman_disintegrate_base";
  names.disintegrateDeath = "gingerdeadman_disintegrate_death";
  names.cutHorizontalModel = "gingerdeadman_cuthorizontal_base";
  names.cutHorizontalDeath = "gingerdeadman_cuthorizontal_death";
  names.cutVerticalModel = "gingerdeadman_cutvertical_base";
  names.cutVerticalDeath = "gingerdeadman_cutvertical_death";
  FillCreatureReactions(*this, names);

  EnableUpdate();
  if (critter == nullptr) {
    SetState(kRiding);
    return;
  }
  // One random factor scales the model, its height and its radius alike, so the collision shape
  // keeps to what is drawn: a factor of 1.1 turns a radius of 0.5 into 0.55.
  const float factor = SizeFactor(GetGlobals().gingerdmSizeVariance, Random01());
  *critter->GetScale() = Vector3(factor, factor, factor);
  critter->SetHeight(critter->GetHeight() * factor);
  critter->SetRadius(critter->GetRadius() * factor);
  critter->keepAfterDeath = false;
  // Comes after the scaling, so the shadow takes the scaled radius.
  critter->SetShadow(true, critter->GetRadius());
  critter->SetShadowParameter(FindModelBone(critter, kBodyBone));
  TorvaEngine* engine = TorvaEngine::Instance();
  if (auto* textures = engine != nullptr ? dynamic_cast<TextureCache*>(engine->GetTextureCache()) : nullptr) {
    critter->SetShadowTexture(textures->Get(kShadowTexture));
  }
  SetState(kRiding);
}

GingerDeadManMain::~GingerDeadManMain() = default;

// The plain pointer can outlast the sound, so it is handed out only while the node still has that
// sound as a live child.
SoundNode* GingerDeadManMain::GetAttackSound() const {
  const TorvaSceneNode* node = GetNode();
  return node != nullptr && node->HasLiveChild(attackSound_) ? attackSound_ : nullptr;
}

void GingerDeadManMain::StopAttackSound() {
  if (SoundNode* sound = GetAttackSound()) sound->Destroy();
  attackSound_ = nullptr;
}

void GingerDeadManMain::Kill() {
  StopAttackSound();
  MonsterMain::Kill();
}

void GingerDeadManMain::PlayClip(const ClipHandle& clip, bool loop) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(clip, loop, false);
}

bool GingerDeadManMain::InLungeReach(const Vector3& d, const Vector3& f, float range) {
  const float ahead = d.Dot(f);
  return ahead > 0.0f && ahead < range && d.LengthSquared() < range * range;
}

// A hero who has just been hit is not lunged at again until hitTimer has run out; the same goes
// for secondPushTimer.
bool GingerDeadManMain::HeroLungeable() const {
  const Taddo* hero = bakery::Hero();
  return hero != nullptr && hero->controlEnabled && hero->health > 0 && !(hero->hitTimer > 0.0f) && !hero->frozen &&
         !(hero->secondPushTimer > 0.0f);
}

void GingerDeadManMain::SetState(int32_t newState) {
  // Must be saved before the base call replaces state, since the roaming case below depends on it.
  previousState_ = state;
  CritterMain::SetState(newState);
  // Any change of state ends the lunge's sound; this comes before the switch so that kLunge can
  // start a new one.
  StopAttackSound();
  Critter* critter = GetCritter();
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kRiding:
      // The pivot stays on the body bone until roaming or recovering resets it with -1.
      if (model != nullptr) model->SetPivotBone(FindModelBone(model, kBodyBone));
      PlayClip(ovenClip_, false);
      return;
    case kRecover:
      // Recovering is roaming with a time limit. Update starts a lunge only from kRoam, so he
      // cannot lunge again until kTimerRecovered moves him on.
      PostTimedMessage(kTimerRecovered, kRecoverTime, false);
      [[fallthrough]];
    case kRoam:
      // Cancelled first, so that entering again does not leave two growls pending; the new delay
      // lies between 5 and 10.
      CancelTimedMessage(kTimerGrowl);
      PostTimedMessage(kTimerGrowl, 5.0f + 5.0f * Random01(), false);
      if (model != nullptr) model->SetPivotBone(-1);
      // Between kRecover and kRoam the walk is already playing and is not blended in afresh.
      if (model != nullptr && previousState_ != kRoam && previousState_ != kRecover) {
        model->BlendToAnimation(walkClip_, kBlendTime, true, false);
      }
      mode = kModeWander;
      turnRate = kTurnRate;
      speed = kRoamSpeed;
      if (critter != nullptr) home = critter->homePosition;
      patrolRadius = GetGlobals().gingerdmWanderrange;
      return;
    case kHurt:
      CancelTimedMessage(kTimerGrowl);
      if (critter != nullptr) critter->velocity = Vector3();
      PlayClip(damageClip_, false);
      bakery::PlayCue("gdmdamage", GetNode());
      return;
    case kBlended:
      PlayClip(blendedClip_, false);
      if (critter != nullptr) critter->velocity = Vector3();
      return;
    case kLunge:
      // The attack clip loops and its end is ignored in this state, so the timer is what ends the
      // lunge.
      PostTimedMessage(kTimerLungeEnd, kLungeTime, false);
      mode = kModeChase;
      if (model != nullptr) model->BlendToAnimation(attackClip_, kBlendTime, true, false);
      speed = kLungeSpeed;
      attackSound_ = CreateSoundNode("gdmattack", kAttackSoundFlags, GetNode(), true);
      return;
    default:
      return;
  }
}

void GingerDeadManMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr || critter->killDone) return;
  switch (state) {
    case kRoam:
    case kRecover:
    case kLunge:
      UpdateSteering();
      MoveNode(critter->GetGravity());
      break;
    case kHurt:
      UpdateKnockback();
      MoveNode(critter->GetGravity());
      break;
    // Riding and blended men neither steer nor fall here; the ends of their clips move them on.
    default:
      return;
  }
  if (state != kRoam || !HeroLungeable()) return;
  const Taddo* hero = bakery::Hero();
  const Vector3 d = const_cast<Taddo*>(hero)->GetWorldPosition() - critter->GetWorldPosition();
  if (InLungeReach(d, critter->GetForwardVector(), GetGlobals().gingerdmAttackrange)) SetState(kLunge);
}

void GingerDeadManMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerLungeEnd:
      SetState(kRecover);
      return;
    case kTimerRecovered:
      SetState(kRoam);
      return;
    case kTimerGrowl:
      PlaySound(FormatString("gdmgrowl%02d", (Random01() < 0.5f) ? 1 : 2), kGrowlFlags, GetNode(), true, 0.0f, 0.0f);
      // Each growl posts the next, so they go on until the timer is cancelled.
      PostTimedMessage(kTimerGrowl, 5.0f + 5.0f * Random01(), false);
      return;
    default:
      return;
  }
}

void GingerDeadManMain::OnAnimationFinished() {
  switch (state) {
    case kRiding:
      SetState(kRoam);
      bakery::SendTo(bakery::kOven, this, kMessageOvenRiderOut);
      return;
    case kHurt:
      SetState(kRoam);
      return;
    case kBlended:
      // Pending timers go first, so that none of them can change his state during the death. The
      // death message is then sent through HandleMessage, which tells the oven before the node is
      // killed.
      CancelAllTimedMessages();
      Explode();
      HandleMessage(this, kMessageDeath, 0);
      Die(true);
      return;
    default:
      return;
  }
}

// A blended man's death passes true, a death from an ordinary hit false.
void GingerDeadManMain::Die(bool notifyHero) {
  if (Critter* critter = GetCritter()) critter->Kill(notifyHero);
}

void GingerDeadManMain::Explode() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  SpawnMonsterDeathEffect(node->GetWorldPosition());
  PlaySound("gdmdeath", 0, node, false, 0.0f, 0.0f);
  PlaySound("monsterpoof", 0, node, false, 0.0f, 0.0f);
}

void GingerDeadManMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Critter* critter = GetCritter();
  switch (number) {
    case kMessageHit: {
      // Further hits are ignored once he is being blended, so the clip and the death that follows
      // run only once.
      if (state == kBlended || !argument.PointsTo<HitInfo>()) return;
      // Copied before the base class handles the hit, so the test below does not depend on what
      // that call does with it.
      const std::string kind = argument.As<const HitInfo>()->attackKind;
      MonsterMain::HandleMessage(sender, number, argument);
      if (critter == nullptr) return;
      // Tested before health: the blender finishes him at the end of its clip, however much health
      // he has left.
      if (kind == "blender") {
        SetState(kBlended);
      } else if (critter->health > 0) {
        TorvaSceneNode* hitter = sender != nullptr ? sender->GetNode() : nullptr;
        if (hitter != nullptr) {
          Vector3 facing = hitter->GetWorldPosition() - critter->GetWorldPosition();
          // Flattened so that he turns without tipping over; a hitter directly above or below
          // leaves no direction, and the turn is skipped.
          facing.y = 0.0f;
          if (facing.LengthSquared() > 0.0f) critter->SetRotation(Quaternion::FromDirection(facing));
        }
        // Must be asked before kHurt replaces the state. A rider knocked out of his ride no longer
        // reaches its end in kRiding, so the oven has to be told here.
        if (state == kRiding) bakery::SendTo(bakery::kOven, this, kMessageOvenRiderOut);
        SetState(kHurt);
      } else {
        // The hit can take health below 0, so it is set to exactly 0 before the death is
        // announced.
        critter->health = 0;
        CancelAllTimedMessages();
        Explode();
        critter->kind = kCritterProp;
        HandleMessage(this, kMessageDeath, 0);
        Die(false);
      }
      return;
    }
    case kMessagePause:
      // Only a rider stops the oven along with himself; in any other state the base class does the
      // pausing.
      if (state != kRiding) break;
      if (critter != nullptr) critter->SetAnimationSpeed(0.0f);
      SetPaused(true);
      bakery::SendTo(bakery::kOven, this, kMessageOvenStop);
      return;
    case kMessageResume:
      // The rider's clip goes on from where it was stopped, and the oven starts again with it.
      if (state == kRiding) {
        if (critter != nullptr) critter->SetAnimationSpeed(1.0f);
        SetPaused(false);
        bakery::SendTo(bakery::kOven, this, kMessageOvenStart);
        return;
      }
      MonsterMain::HandleMessage(sender, number, argument);
      // With -1 here, previousState_ is neither kRoam nor kRecover, so SetState blends the walk in
      // again even for a man who was roaming when he was paused.
      state = -1;
      SetState(kRoam);
      return;
    case kMessageDeath:
      bakery::SendTo(bakery::kOven, this, kMessageOvenManDied, GetNode());
      // A man who dies during his ride is reported twice, as dead and as out, since the clip's end
      // will not report the ride as over.
      if (state == kRiding) bakery::SendTo(bakery::kOven, this, kMessageOvenRiderOut);
      break;
    default:
      break;
  }
  MonsterMain::HandleMessage(sender, number, argument);
}
