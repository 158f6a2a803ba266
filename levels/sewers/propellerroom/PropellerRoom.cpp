/*
 * Runs a room whose propeller slows as its four vents are shut off and falls when used after it
 * has stopped. A shimmer switch sends the propeller its vent letter; that sets a flag and lowers
 * targetSpeed, and Update brings the real speed down frame by frame while a camera shows it. With
 * all vents off the propeller reaches kStopped, and Activate can start the fall. The end of the
 * fall reports the room solved, and two timers lead on to the next level. The elevator works apart
 * from this: one use starts it, and its on flag restarts it at zone load.
 */
#include "levels/sewers/propellerroom/PropellerRoom.h"

#include <algorithm>

#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/SewersLevelMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/ShimmerRegionMain.h"
#include "player/Taddo.h"
#include "render/effects/HeatShimmer.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(PropellerMain);
TORVA_REGISTER_SCRIPT(Switch_ShimmerAMain);
TORVA_REGISTER_SCRIPT(Switch_ShimmerBMain);
TORVA_REGISTER_SCRIPT(Switch_ShimmerCMain);
TORVA_REGISTER_SCRIPT(Switch_ShimmerDMain);
TORVA_REGISTER_SCRIPT(Switch_PropellerMain);
TORVA_REGISTER_SCRIPT(ElevatorPropellorRoomMain);
TORVA_REGISTER_SCRIPT(Switch_ElevatorPropellorRoomMain);
TORVA_REGISTER_SCRIPT(PlatformsAMain);
TORVA_REGISTER_SCRIPT(PlatformsBMain);
TORVA_REGISTER_SCRIPT(PlatformsCMain);
TORVA_REGISTER_SCRIPT(PlatformsDMain);
TORVA_REGISTER_SCRIPT(PropellerRoomRegionMain);

namespace propellerroom {
constexpr int32_t kZoneLoaded = 6;
constexpr uint32_t kPropSoundFlags = SoundFlags::kLoop | SoundFlags::kPositional;
constexpr float kPropMinDistance = 5.0f;
constexpr float kPropMaxDistance = 12.0f;
constexpr float kCameraHoldSeconds = 2.0f;
constexpr float kLeaveSeconds = 3.0f;
constexpr const char* kPropellerName = "propeller";

// Writes a plain flag, so taking control twice, as a slow-down that ends in a stop does, is the
// same as taking it once.
void TakeHeroControl() {
  if (Taddo* hero = level_common::Hero()) hero->controlEnabled = false;
}
void GiveHeroControl() {
  if (Taddo* hero = level_common::Hero()) hero->EnableControl();
}
}  // namespace propellerroom

PropellerMain::PropellerMain(TorvaSceneNode* node) : CritterMain(node), fallClip(level_common::Clip("propeller_fall")) {
  if (Critter* critter = GetCritter()) critter->SetIdleClip(level_common::Clip("propeller_idle"));
  RegisterBoolVariable("ventAOff", &ventAOff, false);
  RegisterBoolVariable("ventBOff", &ventBOff, false);
  RegisterBoolVariable("ventCOff", &ventCOff, false);
  RegisterBoolVariable("ventDOff", &ventDOff, false);
  SetState(kTurning);
  // SetState has just copied targetSpeed to the model, so full speed is written after it. The
  // zone-load message later replaces it with the speed the vent flags call for.
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimationSpeed(kFullSpeed);
  EnableUpdate();
}

PropellerMain::~PropellerMain() = default;

// Each running vent adds 0.5: four give 2.0, three give 1.5 and none gives 0.0.
float PropellerMain::ComputeTargetSpeed() const {
  const int running = (ventAOff ? 0 : 1) + (ventBOff ? 0 : 1) + (ventCOff ? 0 : 1) + (ventDOff ? 0 : 1);
  return 0.25f * static_cast<float>(running) * 2.0f;
}

float PropellerMain::AnimationSpeed() const {
  const auto* model = dynamic_cast<const GatorNode*>(GetNode());
  return model != nullptr ? model->GetAnimationSpeed() : 0.0f;
}

// Follows the model's present speed, not targetSpeed, so the sound sinks along with the blades:
// speed 2.0 gives pitch 0, 1.5 gives -0.25 and 1.0 gives -0.5. Does nothing while there is no
// sound.
void PropellerMain::UpdatePitch() {
  if (SoundNode* node = sound.Get()) node->SetPitch(AnimationSpeed() * 0.5f - 1.0f);
}

// Letter 'B' looks up "shimmerB"; a missing region, script or shimmer is passed over.
void PropellerMain::ShowShimmer(char letter, bool shown) {
  TorvaSceneNode* region = FindNodeInNameMap(FormatString("shimmer%c", letter));
  // Only a shimmer region's script owns a shimmer.
  auto* script = region != nullptr ? dynamic_cast<ShimmerRegionMain*>(region->GetScript()) : nullptr;
  HeatShimmer* shimmer = script != nullptr ? script->GetShimmer() : nullptr;
  if (shimmer != nullptr) shimmer->SetFlags(TorvaSceneNode::kFlagHidden, !shown, false);
}

void PropellerMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  // Set before the switch because kFalling may call OnAnimationFinished at once, and that returns
  // unless the state is already kFalling.
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  const Critter* critter = GetCritter();
  const AssetHandle<AnimationClip> idle = critter != nullptr ? critter->GetIdleAnimation() : AssetHandle<AnimationClip>();
  switch (newState) {
    case kTurning:
      if (model != nullptr) {
        model->SetAnimation(idle, true, false);
        model->SetAnimationSpeed(targetSpeed);
      }
      break;
    case kStopped:
      if (SoundNode* node = sound.Get()) node->Destroy();
      sound = nullptr;
      if (model != nullptr) {
        model->SetAnimation(idle, true, false);
        model->SetAnimationSpeed(0.0f);
      }
      break;
    case kFalling:
      if (model != nullptr && fallClip) {
        model->SetAnimation(fallClip, false, false);
      } else {
        // With no model or clip there is no animation to end, so the fall counts as finished here
        // and the room can still be solved.
        OnAnimationFinished();
      }
      break;
    case kDropped:
      if (model != nullptr) {
        model->SetAnimation(fallClip, false, true);
        model->SetAnimationSpeed(0.0f);
      }
      break;
    default:
      break;
  }
}

void PropellerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case propellerroom::kZoneLoaded: {
      CritterMain::HandleMessage(sender, number, argument);
      ShowShimmer('A', !ventAOff);
      ShowShimmer('B', !ventBOff);
      ShowShimmer('C', !ventCOff);
      ShowShimmer('D', !ventDOff);
      // A solved room shows no propeller: the node is hidden, and the return skips the speed,
      // state and sound set-up below.
      if (SewersLevelMain::Ask(SewersLevelMain::kAskPropellerRoom)) {
        level_common::SendTo(kPadName, this, 21);
        if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
        return;
      }
      if (AllVentsOff()) {
        targetSpeed = 0.0f;
        SetState(kStopped);
      } else {
        // The target goes first, since kTurning copies it to the model. Starting at the target
        // leaves Update nothing to slow, so vents shut earlier do not replay the slow-down scene.
        targetSpeed = ComputeTargetSpeed();
        SetState(kTurning);
      }
      if (SoundNode* node = CreateSoundNode("rpr_prop", propellerroom::kPropSoundFlags, GetNode(), true)) {
        node->SetMinDistance(propellerroom::kPropMinDistance);
        node->SetMaxDistance(propellerroom::kPropMaxDistance);
        node->Play();
        sound = node;
      }
      UpdatePitch();
      return;
    }
    case kMessageVentOff: {
      if (state != kTurning) return;
      const char letter = static_cast<char>(argument.AsInt());
      if (letter >= 'A' && letter <= 'D') {
        ShowShimmer(letter, false);
        // The letter picks its flag by the distance from 'A': 'C' gives index 2, ventCOff. A
        // repeated letter sets the same flag again and leaves the target speed unchanged.
        bool* vents[] = {&ventAOff, &ventBOff, &ventCOff, &ventDOff};
        *vents[letter - 'A'] = true;
      }
      targetSpeed = ComputeTargetSpeed();
      UpdatePitch();
      return;
    }
    case kMessageAnyVentOff:
      if (argument.PointsTo<bool>()) argument.WriteBool(AnyVentOff());
      return;
    case kMessageAllVentsOff:
      if (argument.PointsTo<bool>()) argument.WriteBool(AllVentsOff());
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// Lowers the speed towards targetSpeed while the propeller turns. The first frame above the target
// takes control and starts the camera and sound; the frame after the target is reached gives
// camera and control back. Shutting one of four vents goes from 2.0 to 1.5 this way, and a stop at
// 0 takes its own branch.
void PropellerMain::Update() {
  if (state != kTurning) return;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  const float s = model->GetAnimationSpeed();
  if (s > targetSpeed) {
    if (!slowing) {
      slowing = true;
      propellerroom::TakeHeroControl();
      SwitchToCamera("camera_propSlowdown", 0.0f, false, 0.0f);
      ++slowDowns;
      PlaySound(FormatString("rpr_propslow%02d", slowDowns), SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
    }
    // Clamped so that a long frame cannot overshoot: from 1.6 with a target of 1.5, a drop of 0.3
    // gives 1.5, not 1.3.
    const float n = std::max(targetSpeed, s - GatorNode::GetClock().GetStep() * kDeceleration);
    if (n > 0.0f) {
      model->SetAnimationSpeed(n);
    } else {
      // Cleared here because kStopped makes later updates return at the top, so the branch that
      // gives control back is not reached; kTimerStopped does that after 2 s instead.
      slowing = false;
      propellerroom::TakeHeroControl();
      SwitchToCamera("camera_switchPropDrop", 0.0f, false, 0.0f);
      PostTimedMessage(kTimerStopped, propellerroom::kCameraHoldSeconds, false);
      SetState(kStopped);
    }
    UpdatePitch();
  } else if (slowing) {
    slowing = false;
    RestorePlayerCamera(0.0f);
    propellerroom::GiveHeroControl();
  }
}

void PropellerMain::Activate() {
  if (state != kStopped) return;
  propellerroom::TakeHeroControl();
  SwitchToCamera("camera_PropDrop", 0.0f, false, 0.0f);
  SetState(kFalling);
}

void PropellerMain::OnAnimationFinished() {
  if (state != kFalling) return;
  // The room is reported solved at once, while leaving takes two timers: 2 s to the celebration,
  // then 3 s more to the level change, 5 s in all.
  SewersLevelMain::Tell(this, SewersLevelMain::kSolvePropellerRoom);
  PostTimedMessage(kTimerCelebrate, propellerroom::kCameraHoldSeconds, false);
  SetState(kDropped);
}

void PropellerMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerStopped:
      RestorePlayerCamera(0.0f);
      propellerroom::GiveHeroControl();
      break;
    case kTimerCelebrate:
      level_common::SendTo(kPadName, this, SwitchMain::kMessagePadFade);
      RestorePlayerCamera(0.0f);
      if (Taddo* hero = level_common::Hero()) hero->RequestCelebrate();
      PostTimedMessage(kTimerLeave, propellerroom::kLeaveSeconds, false);
      break;
    case kTimerLeave:
      if (Taddo* hero = level_common::Hero()) hero->SetNextEntryLocator("loadInFrontOfEthel", false);
      if (LevelManager* levels = LevelManager::Get()) {
        levels->RequestLevelChange("game:\\levels\\sewers", "wrathofjanice", true, ScriptManager::GetGameTime(), true);
      }
      break;
    default:
      CritterMain::OnTimer(id);
      break;
  }
}

Switch_ShimmerMain::Switch_ShimmerMain(TorvaSceneNode* node, char ventLetter)
    : BasicWallSwitchMain(node), letter(ventLetter) {
  SetDownAnimation("switchtorva_down");
  singleUse = true;
}

void Switch_ShimmerMain::OnAnimationFinished() {
  // The vent is shut at the end of the pull, not at its start. The state is tested before the base
  // call, which could move the switch on.
  if (state == kStateGoingDown) {
    level_common::SendTo(propellerroom::kPropellerName, this, PropellerMain::kMessageVentOff, MessageArgument(letter));
  }
  BasicWallSwitchMain::OnAnimationFinished();
}

Switch_PropellerMain::Switch_PropellerMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation("switchtorva_down");
  singleUse = true;
}

// Usable only once all vents are off. The propeller writes its answer through the pointer to
// allOff, which starts false, so no answer counts as not yet. Without a propeller, SwitchMain's
// own rule alone decides.
bool Switch_PropellerMain::IsActivatable() {
  // Found afresh each time: the propeller may have gone with its zone.
  if (TorvaScript* propeller = level_common::TopScriptOf(propellerroom::kPropellerName)) {
    bool allOff = false;
    TorvaScript::Deliver(*propeller, this, PropellerMain::kMessageAllVentsOff, &allOff);
    if (!allOff) return false;
  }
  return SwitchMain::IsActivatable();
}

void Switch_PropellerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The set-up only found the propeller, which is now looked up at each use.
  if (number == propellerroom::kZoneLoaded) return;
  SwitchMain::HandleMessage(sender, number, argument);
}

ElevatorPropellorRoomMain::ElevatorPropellorRoomMain(TorvaSceneNode* node)
    : CritterMain(node), idleClip(level_common::Clip("elevatorpropellorroom_idle")) {
  if (Critter* critter = GetCritter()) critter->SetIdleClip(idleClip);
  RegisterBoolVariable("on", &on, false);
  SetState(kStanding);
}

void ElevatorPropellorRoomMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  state = newState;
  TorvaSceneNode* node = GetNode();
  auto* model = dynamic_cast<GatorNode*>(node);
  if (newState == kRunning) {
    if (model != nullptr) model->SetAnimation(idleClip, true, false);
    return;
  }
  if (model != nullptr) {
    model->SetAnimation(idleClip, false, false);
    model->SetAnimationSpeed(0.0f);
  }
  if (node == nullptr) return;
  // Gathered first, because destroying a child inside the loop could change the list being walked.
  std::vector<TorvaSceneNode*> sounds;
  for (TorvaSceneNode* child : node->GetChildren()) {
    if (child != nullptr && child->GetKind() == TorvaSceneNode::kKindSound) sounds.push_back(child);
  }
  for (TorvaSceneNode* child : sounds) child->Destroy();
}

void ElevatorPropellorRoomMain::Activate() {
  if (state != kStanding) return;
  // Lets the zone-load message put a started elevator back to kRunning without the camera scene.
  on = true;
  SetState(kRunning);
  propellerroom::TakeHeroControl();
  SwitchToCamera("camera_elevator", 0.0f, false, 0.0f);
  PostTimedMessage(kTimerControlBack, propellerroom::kCameraHoldSeconds, false);
}

void ElevatorPropellorRoomMain::OnTimer(int32_t id) {
  if (id == kTimerControlBack) {
    propellerroom::GiveHeroControl();
    RestorePlayerCamera(0.0f);
    return;
  }
  CritterMain::OnTimer(id);
}

void ElevatorPropellorRoomMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  CritterMain::HandleMessage(sender, number, argument);
  if (number == propellerroom::kZoneLoaded) SetState(on ? kRunning : kStanding);
}

Switch_ElevatorPropellorRoomMain::Switch_ElevatorPropellorRoomMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation("switchtorva_down");
  singleUse = true;
}

FroggerPlatformsScript::FroggerPlatformsScript(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->pausable = true;
}

// Returns true without a line when there is no propeller, a vent is already off or the index is 2
// or more. Otherwise the line is queued, and index 0 returns false while index 1 returns true.
bool PropellerRoomRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  TorvaScript* propeller = level_common::TopScriptOf(propellerroom::kPropellerName);
  if (propeller == nullptr) return true;
  bool anyOff = false;
  TorvaScript::Deliver(*propeller, this, PropellerMain::kMessageAnyVentOff, &anyOff);
  if (anyOff || index >= 2) return true;
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  return index != 1;
}
