/*
 * Runs one critter as a state machine driven by a random delay timer, belt contacts and messages.
 * The timer takes it from idle to scurry and back, or from riding to talking; the end of the talk
 * clip returns it to riding. OnCollision only raises onBelt, and the next Update turns that into a
 * ride, or ends the ride when no contact came. SetState does the entry work of a state: clip,
 * delay, heading or sound. A subclass constructor must call Begin, which supplies the clips and
 * starts the first idle.
 */
#include "levels/bayou/sausageworks/SausageCritterMain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/PlaySoundOnNode.h"
#include "objects/MonsterMain.h"
#include "objects/ShuffleBags.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorModel.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(SausageCritterMain);
TORVA_REGISTER_SCRIPT(BeaverMain);
TORVA_REGISTER_SCRIPT(MouseMain);
TORVA_REGISTER_SCRIPT(RaccoonMain);

namespace {

constexpr float kCritterWalkSpeed = 1.0f;
constexpr float kCritterTurnRate = 6.0f;
constexpr float kCritterHomeRadius = 0.25f;
constexpr uint32_t kCritterDialogueFlags = 0x20;
// A frame shorter than this gives no speed to leave a belt with.
constexpr float kCritterTinyFrame = 1e-9f;

// Row i fills dialogues[i], whose clip is played together with one of the row's sounds. The second
// row has three sounds, and the null that pads it is skipped on loading.
constexpr const char* kCritterDialogueSounds[3][4] = {
    {"sausage_b_sf_01", "sausage_b_sf_04b", "sausage_b_sf_04d", "sausage_b_sf_08"},
    {"sausage_b_sf_02", "sausage_b_sf_04c", "sausage_b_sf_05", nullptr},
    {"sausage_b_sf_03", "sausage_b_sf_04a", "sausage_b_sf_06", "sausage_b_sf_07"},
};

// The cap of 4.0e9 stays below 2^32, since converting a larger float to uint32_t is undefined.
uint32_t TruncatedSeconds(float value) {
  // Negative or not-a-number bounds count as 0.
  return value > 0.0f ? static_cast<uint32_t>(std::min(value, 4.0e9f)) : 0u;
}

bool IsBeltName(const std::string& name) {
  const std::string lower = ToLower(name);
  return lower.starts_with("conveyor") || lower.starts_with("bucketline");
}

}  // namespace

SausageCritterMain::SausageCritterMain(TorvaSceneNode* node) : HeavyObjectMain(node) {
  speed = kCritterWalkSpeed;
  turnRate = kCritterTurnRate;
  patrolRadius = kCritterHomeRadius;
  leashRadius = kCritterHomeRadius;
  keepUpdating = true;
  SoundManager* sounds = SoundManager::Instance();
  for (size_t i = 0; i < dialogues.size(); ++i) {
    for (const char* name : kCritterDialogueSounds[i]) {
      if (name == nullptr || sounds == nullptr) continue;
      if (AssetHandle<WaveAsset> sound = sounds->Get(name)) dialogues[i].sounds.push_back(sound);
    }
    ShuffleHandles(dialogues[i].sounds);
  }
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  home = critter->GetWorldPosition();
  critter->skipFilteredTriangles = true;
  critter->SetShadow(true, critter->GetRadius());
  const GatorModel* model = critter->GetModel() ? critter->GetModel().Get() : nullptr;
  critter->SetPivotBone(model != nullptr ? model->FindBone("move") : -1);
  critter->kind = kCritterDebris;
}

SausageCritterMain::~SausageCritterMain() = default;

void SausageCritterMain::Begin(const ClipNames& names) {
  CollectNumberedAnimations(idleClips, names.idle, "%s%003i", 1);
  CollectNumberedAnimations(wiggleClips, names.wiggle, "%s%003i", 1);
  CollectNumberedAnimations(scurryClips, names.scurry, "%s%003i", 1);
  for (size_t i = 0; i < dialogues.size(); ++i) dialogues[i].clip = FindHeroClip(names.dialogues[i]);
  // Straight into idle: the entry actions without the state change's other steps.
  state = kStateIdle;
  PlayLooped(idleClips);
  const Globals& globals = GetGlobals();
  PostDelay(globals.sausageCritterIdleTimeMin, globals.sausageCritterIdleTimeMax);
}

uint32_t SausageCritterMain::DelaySeconds(float minimum, float maximum, uint32_t random) {
  const uint32_t low = TruncatedSeconds(minimum);
  const uint32_t high = TruncatedSeconds(maximum);
  // Bounds 3.7 and 8.2 become 3 and 8; random 12 then gives 3 + 12 % 5 = 5, and 8 itself is never
  // drawn. Equal or reversed bounds return early, as the remainder would divide by 0 or the
  // difference would wrap.
  if (high <= low) return low;
  return low + random % (high - low);
}

void SausageCritterMain::PostDelay(float minimum, float maximum) {
  // One delay at a time: a timer left over from the former state would otherwise fire in the new
  // one.
  CancelTimedMessage(kDelayTimer);
  PostTimedMessage(kDelayTimer, static_cast<float>(DelaySeconds(minimum, maximum, NextRandom())), false);
}

void SausageCritterMain::PlayLooped(std::deque<AssetHandle<AnimationClip>>& clips) {
  Critter* critter = GetCritter();
  const AssetHandle<AnimationClip> clip = TakeNextShuffledHandle(clips);
  if (critter == nullptr || !clip) return;
  // The resting step of a carried object replays the idle clip: it must be this one.
  critter->SetIdleClip(clip);
  critter->SetAnimation(clip, true, false);
}

void SausageCritterMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  const Globals& globals = GetGlobals();
  Critter* critter = GetCritter();
  switch (newState) {
    case kStateIdle:
      PlayLooped(idleClips);
      PostDelay(globals.sausageCritterIdleTimeMin, globals.sausageCritterIdleTimeMax);
      break;
    case kStateHeld:
      CancelAllTimedMessages();
      PlayLooped(wiggleClips);
      break;
    case kStateScurry: {
      if (critter != nullptr) {
        // Maps the 32-bit random number to a half circle about the current facing: 0 gives -pi/2,
        // 2^31 gives 0 (straight on) and 3 * 2^30 gives pi/4, so a scurry does not start
        // backwards.
        const float angle = static_cast<float>(NextRandom()) * std::numbers::pi_v<float> / 4294967296.0f -
                            std::numbers::pi_v<float> / 2.0f;
        heading = critter->GetForwardVector().RotateY(angle);
      }
      PlayLooped(scurryClips);
      PostDelay(globals.sausageCritterPatrolTimeMin, globals.sausageCritterPatrolTimeMax);
      mode = kModeWander;
      break;
    }
    case kStateRiding:
      CancelAllTimedMessages();
      PlayLooped(idleClips);
      PostDelay(globals.sausageCritterDialogPeriodMin, globals.sausageCritterDialogPeriodMax);
      break;
    // No delay is posted here: the clip plays once, and OnAnimationFinished leads back to riding,
    // which posts the next one.
    case kStateTalking: {
      Dialogue& dialogue = dialogues[NextRandom() % dialogues.size()];
      if (critter != nullptr && dialogue.clip) critter->SetAnimation(dialogue.clip, false, false);
      PlaySoundFollowingNode(GetNode(), TakeNextShuffledHandle(dialogue.sounds), kCritterDialogueFlags, true, 0.0f,
                             0.0f);
      break;
    }
    default:
      break;
  }
}

void SausageCritterMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const Vector3 now = critter->GetWorldPosition();
  // The first update has no earlier position; taking the current one makes its movement 0 and not
  // a jump.
  const Vector3 before = hasLastPosition_ ? lastPosition_ : now;
  lastPosition_ = now;
  hasLastPosition_ = true;
  const float dt = GatorNode::GetClock().GetStep();
  const bool riding = state == kStateRiding || state == kStateTalking;
  const bool timed = std::fabs(dt) >= kCritterTinyFrame;
  // The belt's speed is what it carried the critter by over a frame. The frame on which it
  // slides off the belt's edge carries it no more: the last frame that did counts.
  if (riding && timed) {
    // A move of 0.05 along x in 1/60 s gives 3 units per second. The vertical part is dropped, so
    // only horizontal speed is handed on when the ride ends.
    Vector3 carried = (now - before) * (1.0f / dt);
    carried.y = 0.0f;
    if (carried.x != 0.0f || carried.z != 0.0f) rideVelocity_ = carried;
  }

  bool leftBelt = false;
  if (onBelt && !riding) {
    // Clears the speed of an earlier ride, so a critter that leaves before it was carried gets 0.
    rideVelocity_ = Vector3();
    SetState(kStateRiding);
  } else if (!onBelt && riding) {
    if (timed) {
      critter->velocity.x = rideVelocity_.x;
      critter->velocity.z = rideVelocity_.z;
      // Shields the velocity just set from the reset further down in this same frame; in later
      // frames onGround does so while it is false.
      leftBelt = true;
    }
    SetState(kStateIdle);
  }

  // Tested after the belt check, so a scurrying critter that touched a belt rides from this frame
  // on and does not steer.
  if (state == kStateScurry) {
    UpdateSteering();
    MoveNode(critter->GetGravity());
    return;
  }
  // A critter that has just left a belt flies on with the belt's speed until it lands.
  if (!leftBelt && (critter->onGround || state == kStateRiding || state == kStateTalking)) {
    critter->velocity.x = 0.0f;
    critter->velocity.z = 0.0f;
  }
  if (state == kStateRiding || state == kStateTalking) {
    // Cleared before the move: a new contact must raise it again before the next Update, or the
    // ride ends there. Left set, it would keep the critter riding for good.
    onBelt = false;
    MoveNode(critter->GetGravity());
  } else if (state == kStateIdle || state == kStateHeld || state == kStateStill) {
    HeavyObjectMain::Update();
  }
}

void SausageCritterMain::OnTimer(int32_t id) {
  if (id != kDelayTimer) return;
  switch (state) {
    case kStateIdle:
      SetState(kStateScurry);
      break;
    case kStateScurry: {
      Critter* critter = GetCritter();
      // The critter rests only inside its patrol area; outside it, entering scurry again picks a
      // new heading and a new delay.
      SetState(critter != nullptr && IsInPatrolArea(critter->GetWorldPosition()) ? kStateIdle : kStateScurry);
      break;
    }
    case kStateRiding:
      SetState(kStateTalking);
      break;
    default:
      break;
  }
}

void SausageCritterMain::OnAnimationFinished() {
  if (state == kStateTalking) SetState(kStateRiding);
}

void SausageCritterMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  HeavyObjectMain::HandleMessage(sender, number, argument);
  Critter* critter = GetCritter();
  switch (number) {
    case kMessagePickedUp:
      if (critter != nullptr) critter->kind = kCritterHeavy;
      PlayLooped(wiggleClips);
      // A contact from before the pick-up would otherwise start a ride in the next Update.
      onBelt = false;
      break;
    case kMessagePutDown:
      if (critter != nullptr) critter->kind = kCritterDebris;
      SetState(kStateIdle);
      break;
    case kMessageGoHome:
      if (critter != nullptr) critter->ResetToHome();
      // Must come before SetState, which posts the idle delay; after it, this would cancel that
      // delay too.
      CancelAllTimedMessages();
      SetState(kStateIdle);
      break;
    case kMessageRemove:
      Kill();
      break;
    default:
      break;
  }
}

void SausageCritterMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  // Belts are known by the start of the node's name in upper or lower case, so "ConveyorA"
  // matches. The normal tells top from side: a level top has y = 1, an upright side 0, and a side
  // contact goes on to the base class.
  if (other != nullptr && hit != nullptr && IsBeltName(other->GetName()) && hit->plane.y > kBeltNormalUp) {
    onBelt = true;
    return;
  }
  CritterMain::OnCollision(flag, other, hit);
}

// The base constructor has finished by now, so Begin finds sounds and node set up and only adds
// this kind's clips.
BeaverMain::BeaverMain(TorvaSceneNode* node) : SausageCritterMain(node) {
  Begin({"beaver_idle", "beaver_wiggling", "beaver_scurry", {"beaver_dialog01", "beaver_dialog02", "beaver_dialog03"}});
}
BeaverMain::~BeaverMain() = default;

MouseMain::MouseMain(TorvaSceneNode* node) : SausageCritterMain(node) {
  Begin({"mouse_idle", "mouse_wiggling", "mouse_scurry", {"mouse_dialog01", "mouse_dialog02", "mouse_dialog03"}});
}
MouseMain::~MouseMain() = default;

RaccoonMain::RaccoonMain(TorvaSceneNode* node) : SausageCritterMain(node) {
  Begin({"raccoon_idle", "raccoon_wiggling", "raccoon_scurry",
         {"raccoon_dialog01", "raccoon_dialog02", "raccoon_dialog03"}});
}
RaccoonMain::~RaccoonMain() = default;
