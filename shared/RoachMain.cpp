/*
 * Moves a flying creature through a cycle: cruising until a random timer runs out, watching for
 * the hero, bombing when he enters the alert cylinder, then cruising again when the bombing clip
 * ends. SetState is the one place that picks the clips and renews the buzz, so every change of
 * behaviour goes through it. The flight itself lives in a looping clip and a pivot bone, which is
 * why hits, holds and the hero's death first take the node off its path. Where the flight is to go
 * on later, its clip time is saved before that and restored after the state has restarted the
 * clip.
 */
#include "shared/RoachMain.h"

#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/MonsterGiblets.h"
#include "objects/ShuffleBags.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "shared/CreaturePattern.h"
#include "shared/PickupSupport.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(RoachMain);

namespace {

constexpr uint32_t kRoachLoopingCue = SoundFlags::kLoop | SoundFlags::kStart | SoundFlags::kPositional;
constexpr int32_t kTimerBored = 0;

const CreatureReactionNames kRoachReactions = {
    .preDamage = "roach_predamage",
    .spinKick = "roach_damageflipkick",
    .punch = "roach_damageflipkick",
    .deathPunch = "roach_damagedeathpunch",
    .headslam = "roach_damageheadslam",
    .flatten = "roach_damageflatten",
    .frozen = "roach_damagefrozen",
    .frozenRecover = "roach_damagefrozenrecover",
    .twister = "roach_damagetwister",
    .injured = "roach_damageinjured",
    .poked = "roach_damagepoked",
    .jackhammer = "roach_damagejackhammer",
    .disintegrateModel = "roach_disintegrate_base",
    .disintegrateDeath = "roach_disintegrate_death",
    .cutHorizontalModel = "roach_cuthorizontal_base",
    .cutHorizontalDeath = "roach_cuthorizontal_death",
    .cutVerticalModel = "roach_cutvertical_base",
    .cutVerticalDeath = "roach_cutvertical_death",
    .giblets = "roach_giblets",
    .victory = "roach_victory",
};

}  // namespace

RoachMain::RoachMain(TorvaSceneNode* node) : MonsterMain(node) {
  CollectCreatureClips(attackClips, "roach_attackbomb");
  FillCreatureReactions(*this, kRoachReactions);
  EnableUpdate();
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetPivotBone(FindModelBone(model, "move"));
}

RoachMain::~RoachMain() = default;

void RoachMain::Update() {
  // The cylinder is checked only while watching, so the cruising time acts as a pause between two
  // bombing runs.
  if (state != kStateWatching || !CoreServices::GetHero().CanBeDamaged()) return;
  Critter* hero = GetCritterManagerInterface().GetHero();
  TorvaSceneNode* node = GetNode();
  if (hero == nullptr || node == nullptr) return;
  // Measured from the roach to the hero, so a hero below gives a negative y and the cylinder's
  // bottom and top are offsets from the roach. The flat test works on squares: with a radius of
  // 10, a hero 6 away on x and 7 on z (85 against 100) is inside.
  const Vector3 d = hero->GetWorldPosition() - node->GetWorldPosition();
  const Globals& globals = GetGlobals();
  if (globals.roachAlertCylinderBottom < d.y && d.y < globals.roachAlertCylinterTop &&
      d.x * d.x + d.z * d.z < globals.roachAlertRadius * globals.roachAlertRadius) {
    SetState(kStateBombing);
  }
}

void RoachMain::OnTimer(int32_t id) {
  // A timer that falls due in another state is dropped, so it cannot pull the roach out of
  // bombing, gloating or dying.
  if (id == kTimerBored && state == kStateCruising) SetState(kStateWatching);
}

// Finishes the death once the dying clip has run out; SetState also calls it directly when no such
// clip could be played. The death message goes first and ends the buzz, and the critter is killed
// last, after its position has been used for the effect and the sound.
void RoachMain::OnAnimationFinished() {
  if (state != kStateDying) return;
  HandleMessage(this, kMessageDeath, MessageArgument());
  TorvaSceneNode* node = GetNode();
  if (node != nullptr) SpawnMonsterDeathEffect(node->GetWorldPosition());
  PlaySound("beetdeath", 0, node, false, 0.0f, 0.0f);
  Explode();
  if (Critter* critter = GetCritter()) critter->Kill(true);
}

void RoachMain::OnSecondaryAnimationFinished() {
  if (state == kStateBombing) SetState(kStateCruising);
}

void RoachMain::OnAnimationEvent(const std::string& /*name*/, float a, float b, int32_t /*c*/) {
  // With a at 1 and b at 0 a bomb drops; when the value falls back, a at 0 and b at 1, none does.
  if (state == kStateBombing && a > b) DropBomb();
}

void RoachMain::DropBomb() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  Matrix4 bone;
  Vector3 offset;
  // The translation in the bone matrix's fourth row is relative to the model, so it is turned by
  // the model's world rotation before being added to its position.
  if (model->GetBoneMatrixByName(bone, "locator_attack")) offset = Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  const Vector3 at = model->GetWorldPosition() + model->GetWorldRotation().Rotate(offset);
  ModelCache* models = GetModelCache();
  const ModelHandle bombModel = models != nullptr ? models->Get("roachbomb_base") : ModelHandle();
  Critter* bomb = GetCritterManagerInterface().SpawnCritter("roachbomb", "roachbomb", nullptr, bombModel, at,
                                                            *model->GetRotation(), model->GetZoneId());
  if (bomb == nullptr) return;
  const float angle = RandomFloatInRange(0.0f, 2.0f * std::numbers::pi_v<float>);
  // Sends the bomb up at 1 and sideways at 1 in a random direction: an angle of 0 gives (0, 1, 1),
  // a quarter turn (1, 1, 0).
  bomb->velocity = Vector3(std::sin(angle), 1.0f, std::cos(angle));
}

void RoachMain::TakeOffPath() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  // Read while the pivot is still set, because the pivot bone is what places the roach along its
  // path; read afterwards, the point in flight could be lost.
  const Vector3 p = model->GetWorldPosition();
  model->SetPivotBone(-1);
  model->SetWorldPosition(p);
}

void RoachMain::ReturnToPath() {
  if (Critter* critter = GetCritter()) critter->ResetToHome();
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetPivotBone(FindModelBone(model, "move"));
}

void RoachMain::SaveFlightTime() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  const AnimationInstanceRef flight = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
  // Without a running clip the time saved earlier stays as it is.
  if (flight) savedFlightTime = flight->GetTime();
}

void RoachMain::RestoreFlightTime() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  const AnimationInstanceRef flight = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
  if (flight) flight->SetTime(savedFlightTime);
}

void RoachMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Critter* critter = GetCritter();
  switch (number) {
    case kMessageHit:
      if (state == kStateDying || critter == nullptr || critter->health <= 0) return;
      // Done before the base class reacts to the hit, so the reaction plays where the roach was
      // struck and not along the path.
      TakeOffPath();
      MonsterMain::HandleMessage(sender, number, argument);
      // One hit kills a roach, whatever the damage table leaves it.
      SetState(kStateDying);
      return;
    case kMessageHeroRespawned:
      if (state != kStateGloating) return;
      ReturnToPath();
      EnableUpdate();
      SetState(kStateCruising);
      // Restarted by the state, the flight goes on from where it was left.
      RestoreFlightTime();
      return;
    case kMessageHeroDied:
      if (state == kStateDying) return;
      // The time is taken first, while the flight clip is still the one playing.
      SaveFlightTime();
      TakeOffPath();
      SetState(kStateGloating);
      // Drops the pending cruise timer. Left alive, it could fall due after the respawn and cut
      // the new cruise short.
      CancelAllTimedMessages();
      DisableUpdate();
      return;
    case kMessageLevelLoaded:
      SetState(kStateCruising);
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageWhammyHold:
      if (critter != nullptr && critter->health > 0) {
        // A roach with no health left is not coming back, so neither its time nor its place is
        // kept.
        SaveFlightTime();
        TakeOffPath();
      }
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageResume:
      // SetState restarts the flight clip, so the saved time can only be put back after it. A
      // roach whose kill is done stays off the path.
      if (critter != nullptr && !critter->killDone) {
        ReturnToPath();
        SetState(kStateCruising);
        RestoreFlightTime();
      }
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageDeath:
      DestroyBuzz();
      MonsterMain::HandleMessage(sender, number, argument);
      return;
    default:
      MonsterMain::HandleMessage(sender, number, argument);
  }
}

void RoachMain::LoadVariables(const TextData& section) {
  pathAnim = GetSavedString(section, "PathAnim", "");
  if (pathAnim.empty()) pathAnim = kDefaultPathAnim;
  // The clip is looked up only here, while SetState plays the handle: changing pathAnim alone
  // would not change the flight.
  flightClip = FindPickupClip(pathAnim);
  TorvaScript::LoadVariables(section);
}

std::string RoachMain::SaveVariables() {
  std::string out = CritterMain::SaveVariables();
  out += "\t\tPathAnim = " + EncodeSavedString(pathAnim) + ";\n";
  return out;
}

void RoachMain::Kill() {
  DestroyBuzz();
  MonsterMain::Kill();
}

void RoachMain::DestroyBuzz() {
  if (SoundNode* sound = buzzSound.Get()) {
    sound->Stop(0.0f);
    sound->Destroy();
  }
  buzzSound = nullptr;
}

// Swaps the buzz for a newly picked one; SetState ends with it, so the sound can change with each
// state.
void RoachMain::RenewBuzz() {
  DestroyBuzz();
  // A roach that died in this state change buzzes no more.
  const Critter* critter = GetCritter();
  if (!IsAlive() || (critter != nullptr && critter->killDone)) return;
  // Gives 1 to 3: a random 7 leaves 1, so n is 2 and the cue is "beetpat02".
  const int32_t n = 1 + static_cast<int32_t>(NextRandom() % 3u);
  buzzSound = CreateSoundNode(FormatString("beetpat%02d", n), kRoachLoopingCue, GetNode(), true);
}

void RoachMain::SetState(int32_t newState) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  // Whatever ends the bombing, be it the hero's death or a hit, takes the bombing clip off the
  // flight. The old state is needed for this, so it comes before the assignment.
  if (state == kStateBombing && model != nullptr) model->SetSecondAnimation(ClipHandle(), false, false);
  state = newState;
  switch (newState) {
    case kStateWatching:
    case kStateCruising:
      if (Critter* critter = GetCritter()) critter->ResetToHome();
      if (model != nullptr) {
        model->SetAnimation(flightClip, true, false);
        model->SetSecondAnimation(ClipHandle(), false, false);
      }
      if (newState == kStateCruising) {
        const Globals& globals = GetGlobals();
        PostTimedMessage(kTimerBored,
                         RandomFloatInRange(globals.roachPatrolBoredTimeMin, globals.roachPatrolBoredTimeMax), false);
      }
      break;
    case kStateBombing:
      // Played as the second animation, so the flight clip underneath keeps carrying the roach
      // along.
      if (model != nullptr) model->SetSecondAnimation(TakeNextShuffledHandle(attackClips), false, false);
      break;
    case kStateGloating:
      TurnToHero();
      break;
    case kStateDying:
      if (model != nullptr) model->SetSecondAnimation(ClipHandle(), false, false);
      // Without a dying clip no end of animation would ever arrive, so the death is finished here
      // at once. The critter may therefore already be killed when RenewBuzz runs below.
      if (!PlayDyingClip(*this)) OnAnimationFinished();
      break;
    default:
      break;
  }
  RenewBuzz();
}
