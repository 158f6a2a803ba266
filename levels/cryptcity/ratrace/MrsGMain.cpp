/*
 * Drives the boss through attack patterns and three stages. The attack timer picks a scream or,
 * when the screams are used up, a stomp; the clip's event makes the shockwave or the rubble, and
 * the clip's end returns her to waiting. After a scream the next timer is posted at once, after a
 * stomp only when kRocksGone arrives. A hit raises the stage, which sets scream counts and delays,
 * and plays the damage clip and then a stomp that drops a floor section; a third hit wins. Delays
 * after the first go through kSchedule, which ignores them while active is false.
 */
#include "levels/cryptcity/ratrace/MrsGMain.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/MusicManager.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/TaddoCam.h"
#include "player/TaddoHero.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MrsGMain);

namespace {

enum Clip : size_t { kIdle = 0, kStompClip = 1, kDamageClip = 2, kScreamClip = 3 };
// The order must match the Clip values, which index clips.
constexpr const char* kClipNames[] = {"mrsg_idle", "mrsg_stomp", "mrsg_damage01", "mrsg_scream"};
constexpr const char* kDamageCamera = "camera_mrsGDamage";
constexpr float kShake = 0.75f;

// Stage 0 or less takes the first value, 1 the second and 2 or more the third.
template <class T>
T ByStage(int32_t stage, T first, T second, T third) {
  return stage <= 0 ? first : stage == 1 ? second : third;
}

}  // namespace

MrsGMain::MrsGMain(TorvaSceneNode* node) : CritterMain(node) {
  for (size_t i = 0; i < clips.size(); ++i) clips[i] = level_common::Clip(kClipNames[i]);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get(); particles != nullptr && node != nullptr) {
    if (FireFlyNode* effect = particles->CreateEffect("shockwave", "RRRshockwave", false)) {
      node->AddChild(effect);
      effect->SetPosition(Vector3(0.0f, -0.98f, 0.0f));
      effect->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      // The effect is kept when it has run out, since this one node is hidden and started again
      // for later screams.
      effect->SetRemoveWhenDone(false);
      shockwaveEffect = effect;
    }
  }
  screamsPerPattern = screamsLeft = GetGlobals().ratraceNumScreamsStage1;
  stage = 0;
  // Floor sections are numbered from 1; 0 is kept for none left.
  floorHoleNumber = 1;
  active = true;
}

MrsGMain::~MrsGMain() = default;

FireFlyNode* MrsGMain::Effect() const { return dynamic_cast<FireFlyNode*>(shockwaveEffect.Get()); }

int32_t MrsGMain::ScreamsForStage() const {
  const Globals& g = GetGlobals();
  return ByStage(stage, g.ratraceNumScreamsStage1, g.ratraceNumScreamsStage2, g.ratraceNumScreamsStage3);
}
float MrsGMain::ScreamDelay() const {
  const Globals& g = GetGlobals();
  return ByStage(stage, g.ratraceScreamDelayStage1, g.ratraceScreamDelayStage2, g.ratraceScreamDelayStage3);
}
float MrsGMain::StompDelay() const {
  const Globals& g = GetGlobals();
  return ByStage(stage, g.ratraceStompDelayStage1, g.ratraceStompDelayStage2, g.ratraceStompDelayStage3);
}
float MrsGMain::PatternDelay() const {
  const Globals& g = GetGlobals();
  return ByStage(stage, g.ratracePatternRepeatDelayStage1, g.ratracePatternRepeatDelayStage2,
                 g.ratracePatternRepeatDelayStage3);
}

// Going through the message instead of posting the timer directly applies the active check. The
// pointer is to a local, so the receiver copies the value during the call.
void MrsGMain::ScheduleNext(float delay) {
  // The delay travels as a pointer to a float.
  HandleMessage(this, kSchedule, &delay);
}

void MrsGMain::StopShockwave() {
  shockwaveTime = 0.0f;
  shockwaveArmed = false;
  if (FireFlyNode* effect = Effect()) {
    effect->ClearStarted();
    effect->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  }
}

void MrsGMain::Activate() {
  level_common::SendTo(ratrace::kRatName, this, ratrace::kRatMount);
  // The list is emptied first so that a second activation does not double the rocks. A marker's
  // place in it fixes its rock's number in DropRubble.
  rubbleMarkers.clear();
  if (CritterManager* critters = GetCritterManager()) {
    std::vector<Critter*> markers;
    critters->CollectCrittersByPrefix(markers, "fallingChunk", GetNode() != nullptr ? GetNode()->GetZoneId() : 0);
    for (Critter* marker : markers) {
      rubbleMarkers.push_back(marker->GetWorldPosition());
      marker->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      marker->SetShadow(true, marker->GetRadius() * 2.0f);
    }
  }
  SetState(kActivated);
  EnableUpdate();
}

void MrsGMain::SetState(int32_t newState) {
  state = newState;
  auto* self = dynamic_cast<GatorNode*>(GetNode());
  auto play = [self](const AssetHandle<AnimationClip>& clip, bool loop) {
    if (self != nullptr && clip) self->SetAnimation(clip, loop, false);
  };
  switch (newState) {
    case kDormant:
      play(clips[kIdle], false);
      if (self != nullptr) self->SetAnimationSpeed(0.0f);
      break;
    case kActivated:
      active = true;
      // Old timers go before the new one is posted, so a reactivation cannot leave two attack
      // timers running.
      CancelAllTimedMessages();
      StopShockwave();
      hasDamageCamera = false;
      play(clips[kIdle], true);
      PostTimedMessage(kAttackTimer, GetGlobals().ratraceMrsgStartDelay, false);
      break;
    case kWaiting:
      play(clips[kIdle], true);
      break;
    case kStomp:
    case kHoleStomp:
      play(clips[kStompClip], false);
      break;
    case kHit:
      // A pending attack timer is dropped, as a fresh one is posted after the hole stomp.
      CancelAllTimedMessages();
      play(clips[kDamageClip], false);
      PlaySound(FormatString("mrsgdamag%02d", static_cast<int>(NextRandom() & 1) + 1), 0, nullptr, false, 0.0f, 0.0f);
      break;
    case kScream:
      play(clips[kScreamClip], false);
      PlaySound(FormatString("mrsgshrie%02d", static_cast<int>(NextRandom() % 3) + 1), 0, nullptr, false, 0.0f, 0.0f);
      break;
    case kCollapsed:
      if (Critter* figure = level_common::FindCritter(ratrace::kCollapsedName)) {
        figure->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
        level_common::SendTo(ratrace::kCollapsedName, this, 20);
      }
      if (self != nullptr) self->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
      break;
    default:
      break;
  }
}

void MrsGMain::OnTimer(int32_t id) {
  if (id == kHitTimer) {
    HandleMessage(this, 0, 0);
    return;
  }
  // An attack timer that runs out during an attack or a hit is dropped, not delayed.
  if (id != kAttackTimer || (state != kActivated && state != kWaiting)) return;
  // With two screams per pattern the timer gives scream, scream, stomp, and the stomp refills the
  // count to two.
  if (screamsLeft > 0) {
    --screamsLeft;
    SetState(kScream);
  } else {
    screamsLeft = screamsPerPattern;
    SetState(kStomp);
  }
}

void MrsGMain::OnAnimationFinished() {
  switch (state) {
    case kStomp:
      // No timer is posted here; the next pattern is scheduled when kRocksGone comes in.
      SetState(kWaiting);
      break;
    case kHoleStomp:
      SetState(kWaiting);
      RestorePlayerCamera(0.0f);
      hasDamageCamera = false;
      level_common::SendTo(ratrace::kRatName, this, ratrace::kRatBossReady);
      ScheduleNext(PatternDelay());
      break;
    case kHit:
      SetState(kHoleStomp);
      break;
    case kScream: {
      // OnTimer has already taken this scream off the count, so 0 means the stomp is next and its
      // own delay applies.
      const float delay = screamsLeft > 0 ? ScreamDelay() : StompDelay();
      SetState(kWaiting);
      ScheduleNext(delay);
      break;
    }
    default:
      break;
  }
}

void MrsGMain::DropRubble() {
  if (TaddoCam* camera = FindHeroCamera()) camera->StartShake(kShake, -1.0f);
  const int32_t zone = GetNode() != nullptr ? GetNode()->GetZoneId() : 0;
  CritterManagerInterface& critters = GetCritterManagerInterface();
  // Marker 0 gives rockchunk01 with the model fallingChunk01_base and the clip
  // fallingChunk01_idle.
  for (size_t i = rubbleMarkers.size(); i-- > 0;) {
    const int n = static_cast<int>(i) + 1;
    const std::string chunk = FormatString("fallingChunk%02i", n);
    Critter* rock = critters.SpawnCritter(FormatString("rockchunk%02i", n), "RockChunk", nullptr,
                                          level_common::Model(chunk + "_base"), rubbleMarkers[i], Quaternion(), zone);
    if (rock == nullptr) continue;
    if (AssetHandle<AnimationClip> fall = level_common::Clip(chunk + "_idle")) rock->SetAnimation(fall, false, false);
    rock->SetSecondTexture(level_common::Model(chunk + "_shadow_base"));
    rock->SetFlags(TorvaSceneNode::kFlagNeverCulled, true, false);
    rock->SetShadow(true, rock->GetRadius() * 2.0f);
    // Dividing by 2 to the power 32 brings the random number into 0 to 1, so the rocks' timers are
    // spread over ratraceRubbleRandomness; a value of 0.25 waits a quarter of it.
    const float r = static_cast<float>(NextRandom()) / 4294967296.0f;
    if (TorvaScript* script = rock->GetScript()) {
      script->PostTimedMessage(0, r * GetGlobals().ratraceRubbleRandomness, false);
    }
  }
}

// The first hit drops floorHole01 and the second floorHole02. When the next number is not found it
// is set to 0, which stops further tries.
void MrsGMain::CollapseNextHole() {
  if (floorHoleNumber == 0 || stage > 2) return;
  if (level_common::FindCritter(FormatString("floorHole%02i", floorHoleNumber)) == nullptr) {
    floorHoleNumber = 0;
    return;
  }
  level_common::SendTo(FormatString("floorHole%02i", floorHoleNumber), this, 20);
  ++floorHoleNumber;
}

// The event's name is ignored; the state tells what it means. The stomp sound at the end plays
// whatever the state, a scream included.
void MrsGMain::OnAnimationEvent(const std::string& /*name*/, float /*a*/, float /*b*/, int32_t /*c*/) {
  if (state == kStomp && active) {
    DropRubble();
  } else if (state == kHoleStomp) {
    if (hasDamageCamera) {
      if (CameraManager* cameras = GetCameraManager()) {
        if (auto* camera = dynamic_cast<GameCam*>(cameras->FindCamera(kDamageCamera))) camera->StartShake(kShake, -1.0f);
      }
    }
    CollapseNextHole();
  } else if (state == kScream) {
    shockwaveTime = kRingLife;
    shockwaveArmed = true;
    if (FireFlyNode* effect = Effect()) {
      effect->Kill();
      effect->Start();
      effect->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    }
    PlaySound("ccrr_shwave", 0, nullptr, false, 0.0f, 0.0f);
  }
  PlaySound(FormatString("mrsgstomp%02d", static_cast<int>(NextRandom() % 3) + 1), 0, nullptr, false, 0.0f, 0.0f);
}

void MrsGMain::Update() {
  if (shockwaveTime <= 0.0f) return;
  shockwaveTime -= GatorNode::GetClock().GetStep();
  if (shockwaveTime <= 0.0f) {
    StopShockwave();
    return;
  }
  // Once disarmed the ring runs on to the end of its time but cannot hit again, so a scream
  // strikes the rat at most once.
  if (!shockwaveArmed) return;
  Critter* rat = level_common::FindCritter(ratrace::kRatName);
  TorvaSceneNode* self = GetNode();
  // A rat in the air escapes for this frame only: the ring stays armed and can strike if the rat
  // lands inside the band.
  if (rat == nullptr || self == nullptr || !rat->onGround) return;
  Vector3 offset = rat->GetWorldPosition() - self->GetWorldPosition();
  const float d = std::sqrt(offset.LengthSquared());
  const float ring = RingRadius(shockwaveTime);
  if (d > ring && d < ring + kRingWidth && std::fabs(offset.y) < kRingHeight) {
    if (TorvaScript* script = rat->GetScript()) Deliver(*script, this, ratrace::kRatShockwave, &offset);
    shockwaveArmed = false;
  }
}

void MrsGMain::TakeHit() {
  // The stage is raised first because the counts and delays read it. It goes from 0 to 1, then 2,
  // then 3, which is above 2 and wins; with ratraceCheatingBastard set the first hit is enough.
  ++stage;
  if (stage > 2 || GetGlobals().ratraceCheatingBastard != 0) {
    level_common::SendTo(ratrace::kRatName, this, ratrace::kRatFightWon);
    // Without a registered closing cutscene the end is run from here at once, so that the exits
    // still open.
    if (ScriptManager::Instance().IsClassRegistered(closingCutscene)) {
      ScriptManager::Instance().CreateScript(closingCutscene, nullptr);
    } else {
      HandleMessage(this, kFightOver, 0);
    }
    return;
  }
  SetState(kHit);
  auto* self = dynamic_cast<GatorNode*>(GetNode());
  if (stage == 1) {
    if (self != nullptr) self->SetTextureSwapByName("mrsg", "mrsgDamage01");
  } else if (self != nullptr) {
    self->SetTextureSwapByName("mrsg", "mrsgDamage02");
  }
  screamsPerPattern = screamsLeft = ScreamsForStage();
  // Whether the camera could be switched is kept, as the hole stomp's event shakes it only then.
  hasDamageCamera = SwitchToCamera(kDamageCamera, 0.0f, false, 0.0f) != nullptr;
}

void MrsGMain::OpenExits() {
  level_common::SendTo("exitramp", this, 20);
  level_common::SendTo("entranceramp", this, 20);
  for (const char* name : {ratrace::kWallName, "floorhole01", "floorhole02"}) {
    if (Critter* critter = level_common::FindCritter(name)) critter->Destroy();
  }
  if (MusicManager* music = MusicManager::Get()) {
    music->StopAll();
    music->PlaySong(GetGlobals().miscPostbossMusicname, false);
  }
  if (LocatorManager* locators = GetLocatorManager()) locators->SendMessageByPrefix("locator_loadFrom", nullptr, 26, 0);
}

void MrsGMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 0:
      TakeHit();
      return;
    case 6:
      CritterMain::HandleMessage(sender, number, argument);
      // If the cutscene has already been triggered she stands in her looping idle clip, but this
      // posts no attack timer.
      SetState(ratrace::CutsceneTriggered(this) ? kWaiting : kDormant);
      return;
    case kReactivate:
      active = true;
      DisableUpdate();
      screamsLeft = screamsPerPattern;
      SetState(kActivated);
      return;
    case kGaveUp:
      // The pattern starts over from its first scream; timers and state are left alone.
      screamsLeft = screamsPerPattern;
      StopShockwave();
      return;
    case kSchedule:
      // The argument must really point to a float, and a schedule arriving after the hero's death
      // is dropped until she is activated again.
      if (active && argument.PointsTo<float>()) PostTimedMessage(kAttackTimer, *argument.As<const float>(), false);
      return;
    case kRocksGone:
      ScheduleNext(PatternDelay());
      return;
    case kHeroDied:
      shockwaveTime = 0.0f;
      shockwaveArmed = false;
      if (CritterManager* critters = GetCritterManager()) {
        critters->DeleteCrittersByPrefixInZone(ratrace::kRockPrefix, GetNode() != nullptr ? GetNode()->GetZoneId() : 0);
      }
      // Timers are cancelled after the rocks are deleted, so one posted on their account would go
      // too; clearing active then refuses later schedules.
      CancelAllTimedMessages();
      active = false;
      SetState(kWaiting);
      return;
    case kCollapse:
      if (state != kCollapsed) SetState(kCollapsed);
      return;
    case kFightOver:
      if (Critter* figure = level_common::FindCritter(ratrace::kCollapsedName)) {
        figure->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
        level_common::SendTo(ratrace::kCollapsedName, this, 22);
      }
      OpenExits();
      Kill();
      return;
    case kFinish:
      if (state == kCollapsed) return;
      // TakeHit raises this 3 to 4, which is above 2, so the fight is won whatever stage it had
      // reached.
      stage = 3;
      HandleMessage(this, 0, 0);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}
