/*
 * Runs the lab's dangers and machinery around one canister that has to reach the airplane.
 * Animation events switch the flames on and off; while lit, they test the canister and the hero
 * every update, send the canister an ignite message and set the hero alight. The canister keeps
 * its own armed and delivered flags, which decide when it blows up and whether the blast is seen
 * and heard, and timers bring it home afterwards. The airplane marks the canister as delivered
 * before making the hero drop it, then solves the room and changes level. Lifts and the hatch
 * build on the basic door's states.
 */
#include "levels/sewers/rocketlab/RocketLab.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/CutsceneMusic.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/maintunnel/MainTunnel.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/ShuffleBags.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "ui/FrontEndMenu.h"

TORVA_REGISTER_SCRIPT(FlamePipesMain);
TORVA_REGISTER_SCRIPT(FlameWallMain);
TORVA_REGISTER_NODE_TYPE(GasCanister);
TORVA_REGISTER_SCRIPT(GasCanisterMain);
TORVA_REGISTER_SCRIPT(QuickCanisterMain);
TORVA_REGISTER_SCRIPT(LiftMain);
TORVA_REGISTER_SCRIPT(ShortcutHatchMain);
TORVA_REGISTER_SCRIPT(Airplane_RocketLabMain);
TORVA_REGISTER_SCRIPT(RocketLabRegionMain);

namespace rocketlab {
namespace {
constexpr int32_t kZoneLoaded = 6;
constexpr uint32_t kFlameSoundFlags = SoundFlags::kLoop | SoundFlags::kStart | SoundFlags::kPositional;
constexpr float kBurnSeconds = 5.0f;

// Ties an animation event to the mask bit it switches and to the bone its flame comes from. The
// bits must stay distinct powers of two, since they are combined in flameMask.
struct Pipe {
  int32_t bit;
  const char* event;
  const char* bone;
};
constexpr Pipe kPipeTable[FlamePipesMain::kPipes] = {
    {1, "flamea", "pipeR"},
    {2, "flameb", "pipeM"},
    {4, "flamec", "pipeL"},
};

float Length(const Vector3& v) {
  const float sum = v.Dot(v);
  return sum > 0.0f ? std::sqrt(sum) : 0.0f;
}

// Takes the translation row of the bone's pose, turns it by the node's world rotation and adds the
// node's world position; the node's scale plays no part. Without a model or the bone it gives the
// node's own place, and for a null node the origin.
Vector3 BoneWorldPoint(const TorvaSceneNode* node, const char* bone) {
  if (node == nullptr) return Vector3();
  auto* self = const_cast<TorvaSceneNode*>(node);
  const Vector3 at = self->GetWorldPosition();
  const auto* model = dynamic_cast<const GatorNode*>(node);
  Matrix4 pose;
  if (model == nullptr || !model->GetBoneMatrixByName(pose, bone)) return at;
  const Vector3 offset(pose.m[3][0], pose.m[3][1], pose.m[3][2]);
  return at + node->GetWorldRotation().Rotate(offset);
}

void Ignite(TorvaScript* sender) {
  if (TorvaScript* canister = level_common::TopScriptOf(kCanisterName)) {
    TorvaScript::Deliver(*canister, sender, kMessageIgnite, MessageArgument());
  }
}
}  // namespace

// Projects the point on the axis and measures what is left over, so direction must have unit
// length. With direction (0,0,1), length 3 and radius 0.5, the point (0.3,0,2) from the origin
// gives t = 2 and a remainder of 0.3, which is inside. At t = 3 it can still be inside, at t = 0
// it can't.
bool InsideJet(const Vector3& origin, const Vector3& direction, float length, float radius, const Vector3& point) {
  const Vector3 v = point - origin;
  const float t = v.Dot(direction);
  if (!(t > 0.0f && t <= length)) return false;
  return Length(v - direction * t) < radius;
}

// Height only decides whether the test goes on; after that y is dropped. With heroHeight 1.8, a
// jet along z and a hero at (0.2,-1,2) from the nozzle, 1 is below 1.8, t is 2 and the distance
// 0.2, so the metre of height doesn't count against him.
bool HeroInsidePipeJet(const Vector3& origin, const Vector3& direction, float length, float radius,
                       const Vector3& hero, float heroHeight) {
  const Vector3 h = hero - origin;
  if (!(std::fabs(h.y) < heroHeight)) return false;
  const Vector3 level(h.x, 0.0f, h.z);
  const float t = level.Dot(direction);
  if (!(t > 0.0f && t <= length)) return false;
  return Length(level - direction * t) < radius;
}

// Here the axis is world up, so y itself is the distance along the jet and x and z give the
// distance from it.
bool InsideUpwardJet(const Vector3& origin, float length, float radius, const Vector3& point) {
  const Vector3 v = point - origin;
  if (!(v.y > 0.0f && v.y <= length)) return false;
  return Length(Vector3(v.x, 0.0f, v.z)) < radius;
}

std::string LiftCue(int32_t number) {
  if (number == 1 || number == 5 || number == 6 || number == 9) return "rrl_lift02";
  return FormatString("rrl_lift%02d", number % 2);
}

// Skips four characters whatever they are and reads digits up to the first other character:
// "lift12" gives 12, "lift3b" gives 3, and "lift" is too short and gives 0.
int32_t LiftNumber(const std::string& nodeName) {
  if (nodeName.size() <= 4) return 0;
  const long value = std::strtol(nodeName.c_str() + 4, nullptr, 10);
  // A sign in the name would make a cue no lift has.
  if (value < 0) return 0;
  // The cap keeps the narrowing from long to 32 bits from changing the value.
  return value > 1000000 ? 1000000 : static_cast<int32_t>(value);
}

// "lift_big_idle" becomes "lift_big_activate": only the part after the last underscore is
// replaced.
std::string LiftOpenClipName(const std::string& modelName) {
  const size_t cut = modelName.rfind('_');
  if (cut == std::string::npos) return {};
  return modelName.substr(0, cut) + "_activate";
}

}  // namespace rocketlab


// The random start, 0 to 4, lets several pipes begin at different places in the run of five flame
// cues.
FlamePipesMain::FlamePipesMain(TorvaSceneNode* node)
    : CritterMain(node), cueCounter(static_cast<int32_t>(NextRandom() % 5u)) {
  RegisterStringVariable("animname", &animname, "");
}

FlamePipesMain::~FlamePipesMain() = default;

void FlamePipesMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  // The name becomes a clip file's name: a path or an empty name gets no clips.
  if (IsPlainName(animname)) CollectNumberedAnimations(clips, animname, "%s%003i", 1);
}

// The zone-loaded message is used up here and doesn't reach CritterMain; every other number goes
// straight there.
void FlamePipesMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number != rocketlab::kZoneLoaded) {
    CritterMain::HandleMessage(sender, number, argument);
    return;
  }
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  if (clips.empty()) {
    model->ClearAnimation();
    return;
  }
  model->SetAnimation(TakeNextShuffledHandle(clips), true, false);
}

// An event with a above b lights its pipe, any other pair puts it out, and unknown names are
// ignored. If flamea and then flamec light, the mask goes 1, then 5; flamea going out leaves 4,
// and only when flamec goes out too does it reach 0 and stop the sound and the updates.
void FlamePipesMain::OnAnimationEvent(const std::string& name, float a, float b, int32_t /*c*/) {
  const rocketlab::Pipe* pipe = nullptr;
  for (const rocketlab::Pipe& candidate : rocketlab::kPipeTable) {
    if (name == candidate.event) pipe = &candidate;
  }
  if (pipe == nullptr) return;
  if (a > b) {
    if (flameMask == 0) EnableUpdate();
    flameMask |= pipe->bit;
    // The counter runs from 0 to 4 and the cue is one higher, so the names go from rrl_flame01 to
    // rrl_flame05 and start over.
    const std::string cue = FormatString("rrl_flame%02d", cueCounter + 1);
    cueCounter = cueCounter >= 4 ? 0 : cueCounter + 1;
    // All lit pipes share one looping sound, so the old one must go before the next replaces it.
    if (SoundNode* sound = flameSound.Get()) sound->Destroy();
    flameSound = CreateSoundNode(cue, rocketlab::kFlameSoundFlags, GetNode(), true);
    return;
  }
  flameMask &= ~pipe->bit;
  if (flameMask != 0) return;
  if (SoundNode* sound = flameSound.Get()) sound->Destroy();
  flameSound = nullptr;
  DisableUpdate();
}

Vector3 FlamePipesMain::BoneOrigin(const char* bone) const { return rocketlab::BoneWorldPoint(GetNode(), bone); }

void FlamePipesMain::Update() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || flameMask == 0) return;
  const Globals& g = GetGlobals();
  const float length = g.rocketlabPipeFlameDist;
  const float radius = g.rocketlabPipeFlameRadius;
  // The jets point along the node's own z axis, whatever the pose of the bones; only their origins
  // come from the bones.
  const Vector3 d = node->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  for (const rocketlab::Pipe& pipe : rocketlab::kPipeTable) {
    if ((flameMask & pipe.bit) == 0) continue;
    const Vector3 origin = BoneOrigin(pipe.bone);
    if (Critter* canister = level_common::FindCritter(rocketlab::kCanisterName)) {
      if (rocketlab::InsideJet(origin, d, length, radius, canister->GetWorldPosition())) rocketlab::Ignite(this);
    }
    if (Taddo* hero = level_common::Hero()) {
      if (rocketlab::HeroInsidePipeJet(origin, d, length, radius, hero->GetWorldPosition(), hero->GetHeight())) {
        hero->SetOnFire(rocketlab::kBurnSeconds, false);
      }
    }
  }
}

FlameWallMain::FlameWallMain(TorvaSceneNode* node) : TorvaScript(node) { DisableUpdate(); }

void FlameWallMain::OnAnimationEvent(const std::string& /*name*/, float a, float b, int32_t /*c*/) {
  // The event's name isn't looked at, so any event on this node switches the wall.
  off = !(a > b);
  if (off) {
    DisableUpdate();
  } else {
    EnableUpdate();
  }
}

void FlameWallMain::Update() {
  if (off) return;
  const Globals& g = GetGlobals();
  const float length = g.rocketlabFlamewallDist;
  const float radius = g.rocketlabFlamewallRadius;
  // Read anew each update, so the jet follows the bone as the animation moves it.
  const Vector3 origin = rocketlab::BoneWorldPoint(GetNode(), "sweeper");
  if (Critter* canister = level_common::FindCritter(rocketlab::kCanisterName)) {
    if (rocketlab::InsideUpwardJet(origin, length, radius, canister->GetWorldPosition())) rocketlab::Ignite(this);
  }
  if (Taddo* hero = level_common::Hero()) {
    // InsideUpwardJet wants a point above the nozzle. A hero standing level with it would fail at
    // his feet, but with a height of 1.8 he is tested 0.9 higher.
    const Vector3 middle = hero->GetWorldPosition() + Vector3(0.0f, hero->GetHeight() * 0.5f, 0.0f);
    if (rocketlab::InsideUpwardJet(origin, length, radius, middle)) hero->SetOnFire(rocketlab::kBurnSeconds, true);
  }
}

GasCanisterMain::GasCanisterMain(TorvaSceneNode* node) : HeavyObjectMain(node) {
  keepUpdating = true;
  carryClip = level_common::Clip("gasCanister_walk");
}

GasCanisterMain::~GasCanisterMain() = default;

bool GasCanisterMain::CarriedByHero(const Taddo* hero) const {
  return hero != nullptr && GetNode() != nullptr && hero->carriedObject.Get() == GetNode();
}

// Armed means that the next landing counts. A loose canister on the ground disarms and blows up,
// at once if delivered, otherwise after the drop delay; a carried one blows up when the hero
// lands. The arming for a fall comes after these checks and needs him in the air, so the blast
// comes in a later update, once he is down.
void GasCanisterMain::Update() {
  Taddo* hero = level_common::Hero();
  Critter* critter = GetCritter();
  const bool carried = CarriedByHero(hero);
  if (armed) {
    if (!carried && critter != nullptr && critter->onGround) {
      armed = false;
      if (delivered) {
        Explode();
      } else {
        PostTimedMessage(kTimerBlast, GetGlobals().rocketlabCanisterDropDelay, false);
      }
    }
    if (hero != nullptr && hero->onGround && CarriedByHero(hero)) {
      // He landed from a fall with it in his hands.
      Explode();
      return;
    }
  }
  if (CarriedByHero(hero)) {
    if (hero->IsOnFire()) {
      // Dropped first, so that the ignite message finds his hands empty and Explode has no second
      // put-down to do.
      hero->DropCarriedObject(false);
      HandleMessage(this, rocketlab::kMessageIgnite, MessageArgument());
      return;
    }
    // Downward speed is negative: with a threshold of 6, a velocity of -7 arms the canister and -5
    // doesn't.
    if (!hero->onGround && hero->velocity.y < -GetGlobals().rocketlabCanisterFallThresh) armed = true;
  } else if (critter != nullptr && critter->onGround) {
    critter->SetCollisionEnabled(true);
  }
  HeavyObjectMain::Update();
}

// A delivered canister skips the rock block, effect, sound and shake, but is still put down,
// hidden and sent home a second later. The place is read first, while the canister is still where
// it blew up.
void GasCanisterMain::Explode() {
  Critter* critter = GetCritter();
  const Vector3 at = critter != nullptr ? critter->GetWorldPosition() : Vector3();
  if (!delivered) {
    if (Critter* block = level_common::FindCritter("doorrockblock")) {
      // Both sides are squared to spare a root: a block 1.5 away gives 2.25 against 4 and is told,
      // one 3 away gives 9 and isn't.
      if ((block->GetWorldPosition() - at).LengthSquared() < kRockBlockReach * kRockBlockReach) {
        if (TorvaScript* script = block->GetScript()) {
          TorvaScript::Deliver(*script, this, DoorRockBlockMain::kMessageBlownByCanister, MessageArgument());
        }
      }
    }
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt("bombExplode", at);
    PlaySound("rrl_canexp", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
    CameraManager* cameras = GetCameraManager();
    if (GameCam* camera = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr) {
      camera->StartShake(kShakeMagnitude, kShakeSeconds);
    }
  }
  Taddo* hero = level_common::Hero();
  // The put-down re-arms it and clears its timers; the blast's own timers follow.
  if (CarriedByHero(hero)) hero->DropCarriedObject(true);
  if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  PostTimedMessage(kTimerBackHome, 1.0f, false);
  // Must follow the put-down above, which arms the canister; otherwise the hidden canister could
  // go off again on touching the ground.
  armed = false;
  // Cleared so that the next blast, after the return home, is a full one again.
  delivered = false;
}

void GasCanisterMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerBlast:
      PostTimedMessage(kTimerSetDownRemark, 1.0f, false);
      Explode();
      return;
    case kTimerBackHome:
      if (Critter* critter = GetCritter()) {
        // Moved home while still hidden, so it doesn't reappear for a moment where it blew up.
        critter->ResetToHome();
        critter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      }
      PlaySound("rrl_candisp", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
      return;
    case kTimerSetDownRemark:
      // The count goes on past two, so from the third time on nothing is said; the fire remarks
      // below work the same way.
      ++setDownRemarks;
      if (setDownRemarks == 1) CoreServices::GetHero().QueueVoiceLine("taddo_r_rl_02", "");
      if (setDownRemarks == 2) CoreServices::GetHero().QueueVoiceLine("taddo_r_rl_03", "");
      return;
    case kTimerFireRemark:
      ++fireRemarks;
      if (fireRemarks == 1) CoreServices::GetHero().QueueVoiceLine("taddo_r_rl_04", "");
      if (fireRemarks == 2) CoreServices::GetHero().QueueVoiceLine("taddo_r_rl_05", "");
      return;
    default:
      HeavyObjectMain::OnTimer(id);
      return;
  }
}

// Only the hero's own touch counts, and only while he burns; he need not be carrying the canister.
void GasCanisterMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  const Taddo* hero = level_common::Hero();
  if (hero == nullptr || mover != hero || !hero->IsOnFire()) return;
  HandleMessage(this, rocketlab::kMessageIgnite, MessageArgument());
}

// Each message handled here is also passed on to HeavyObjectMain afterwards, so a case adds to the
// base's handling and doesn't replace it.
void GasCanisterMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case rocketlab::kZoneLoaded:
      if (Critter* critter = GetCritter()) critter->ResetToHome();
      break;
    case kMessagePutDown:
      armed = true;
      PlaySound("rrl_candown", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
      break;
    case rocketlab::kMessageIgnite:
      Explode();
      // Posted after Explode, because a put-down inside it clears the canister's timers and would
      // take this remark with them.
      PostTimedMessage(kTimerFireRemark, 1.0f, false);
      break;
    case kMessageDelivered:
      delivered = true;
      break;
    default:
      break;
  }
  HeavyObjectMain::HandleMessage(sender, number, argument);
}

// The base runs first and resets the canister to its home; then it is hidden unless the level
// script answers yes to kAskRocketLab. Other messages behave as for any gas canister.
void QuickCanisterMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  GasCanisterMain::HandleMessage(sender, number, argument);
  if (number != rocketlab::kZoneLoaded) return;
  if (!SewersLevelMain::Ask(SewersLevelMain::kAskRocketLab)) {
    if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  }
}

LiftMain::LiftMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model != nullptr && model->GetModel()) {
    const std::string clip = rocketlab::LiftOpenClipName(model->GetModel()->name);
    if (!clip.empty()) openClip = level_common::Clip(clip);
  }
  if (model != nullptr) model->SetSkipAnimationWhenUnseen(0);
  EnableUpdate();
  if (Critter* critter = GetCritter()) {
    critter->SetMovingPlatform(true);
    critter->SetRadius(kRadius);
  }
  // A node named "lift07" has the number 7 and so the cue "rrl_lift01".
  cue = rocketlab::LiftCue(rocketlab::LiftNumber(node != nullptr ? node->GetName() : std::string()));
}

LiftMain::~LiftMain() = default;

// Each entry into the open state starts the wait at the top, and both directions of travel play
// the same cue.
void LiftMain::SetState(int32_t newState) {
  BasicDoorMain::SetState(newState);
  if (newState == kStateOpen) PostTimedMessage(kTimerAtTop, kTopWait, false);
  if (newState == kStateOpening || newState == kStateClosing) {
    PlaySound(cue, SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
  }
}

// Measures from the root bone, which the clips can move away from the node's place. The hero must
// be less than his height above or below it and within both radii on the level: with 0.4 and 0.3,
// offsets of 0.5 and 0.4 give 0.41 against 0.49, so he is on.
bool LiftMain::HeroOnLift() const {
  const Taddo* hero = level_common::Hero();
  const TorvaSceneNode* node = GetNode();
  const Critter* critter = GetCritter();
  if (hero == nullptr || node == nullptr) return false;
  const Vector3 root = rocketlab::BoneWorldPoint(node, "root");
  const Vector3 h = const_cast<Taddo*>(hero)->GetWorldPosition();
  const float height = hero->GetHeight();
  const float dy = h.y - root.y;
  if (!(dy > -height && dy < height)) return false;
  const float reach = (critter != nullptr ? critter->GetRadius() : kRadius) + hero->GetRadius();
  const float dx = h.x - root.x;
  const float dz = h.z - root.z;
  return dx * dx + dz * dz < reach * reach;
}

void LiftMain::Update() {
  // A lift that is going down turns back up as soon as the hero is on it or within reach of its
  // root.
  if (state == kStateClosing && HeroOnLift()) SetState(kStateOpening);
}

void LiftMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* hit) {
  if (mover == nullptr || mover != level_common::Hero() || hit == nullptr) return;
  // Only an upward-facing contact with a closed lift starts the rise, so bumping its side does
  // nothing.
  if (state == kStateClosed && hit->Normal().y > 0.0f) PostTimedMessage(kTimerRise, kRiseDelay, false);
}

void LiftMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerRise:
      BasicDoorMain::Activate();
      return;
    case kTimerAtTop:
      // The state can have changed during the wait, for instance if the lift has been set moving
      // again.
      if (state != kStateOpen) return;
      if (HeroOnLift()) {
        // While he stays on, the check repeats every kTopWait seconds; the lift leaves only after
        // a check that finds him gone.
        PostTimedMessage(kTimerAtTop, kTopWait, false);
      } else {
        SetState(kStateClosing);
      }
      return;
    default:
      BasicDoorMain::OnTimer(id);
      return;
  }
}

ShortcutHatchMain::ShortcutHatchMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("shortcutHatch_open");
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetSkipAnimationWhenUnseen(0);
}

void ShortcutHatchMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == rocketlab::kZoneLoaded) level_common::SendTo("switch_shortcutHatch", this, 22);
  BasicDoorMain::HandleMessage(sender, number, argument);
}

// The hatch camera is taken here and given back in OnAnimationFinished, so the view depends on the
// opening clip running to its end.
void ShortcutHatchMain::Activate() {
  BasicDoorMain::Activate();
  SwitchToCamera("camera_shortcuthatch", 0.0f, false, 0.0f);
}

void ShortcutHatchMain::OnAnimationFinished() {
  BasicDoorMain::OnAnimationFinished();
  RestorePlayerCamera(0.0f);
}

// Besides the base's own conditions, the hero must be holding a critter whose type name in lower
// case is "gascanister"; empty hands or another object refuse him.
bool Airplane_RocketLabMain::IsActivatable() {
  if (!AirplaneMain::IsActivatable()) return false;
  const Taddo* hero = level_common::Hero();
  const auto* carried = hero != nullptr ? dynamic_cast<const Critter*>(hero->carriedObject.Get()) : nullptr;
  return carried != nullptr && ToLower(carried->GetTypeName()) == rocketlab::kCanisterName;
}

void Airplane_RocketLabMain::Activate() {
  Taddo* hero = level_common::Hero();
  if (hero == nullptr) return;
  if (auto* carried = dynamic_cast<Critter*>(hero->carriedObject.Get())) {
    if (TorvaScript* script = carried->GetScript()) {
      // Must come before the drop below: the put-down arms the canister, and the delivered flag
      // makes the blast that follows a silent one.
      TorvaScript::Deliver(*script, this, GasCanisterMain::kMessageDelivered, MessageArgument());
    }
  }
  // His hands, scripts, entry locator and target vehicle are all settled before the level change
  // is requested, as the next level picks him up from there.
  hero->DropCarriedObject(true);
  hero->PopScriptsToBase();
  hero->SetNextEntryLocator("loadfromrocketlab", false);
  hero->fields.targetVehicle = "ThrottleUpAirplane";
  SewersLevelMain::Tell(this, SewersLevelMain::kSolveRocketLab);
  if (LevelManager* levels = LevelManager::Get()) {
    levels->RequestLevelChange("game:\\levels\\sewers", "throttleup", true, ScriptManager::GetGameTime(), true);
  }
}

void Airplane_RocketLabMain::Update() {
  // Zeroed before each base update, so AirplaneMain starts every one with no recovery time left.
  recoveryTime = 0.0f;
  AirplaneMain::Update();
}

// Timer 0 is taken over here and only enables crashing; the base doesn't hear of it.
void Airplane_RocketLabMain::OnTimer(int32_t id) {
  if (id == 0) {
    crashEnabled = true;
    return;
  }
  AirplaneMain::OnTimer(id);
}

void RocketLabRegionMain::OnEnter(TorvaSceneNode* node) {
  // Entering again while already inside returns before the base's handling, so the music isn't
  // started a second time.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  PlayCutsceneMusic("ethelRocketLab", false);
}
