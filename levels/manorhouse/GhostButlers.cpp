/*
 * Runs two ghost butlers as state machines, driven by numbered messages and by the end of their
 * clips. Both choose a starting state from the level script's flags when the zone-loaded message
 * arrives, and the region scripts at the end reach a butler by name. A state is entered through
 * SetState, which first ends the looping sound, so that sound lasts no longer than the walk that
 * began it. In a walk the clip itself carries the butler from the origin, with the "move" bone as
 * the pivot that his world position comes from.
 */
#include "levels/manorhouse/GhostButlers.h"

#include <cmath>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/ZoneNameMap.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(BusyButlerMain);
TORVA_REGISTER_SCRIPT(ButlerTumblerRoomMain);
TORVA_REGISTER_SCRIPT(ButlerStartRegionMain);
TORVA_REGISTER_SCRIPT(ButlerResetRegionMain);
TORVA_REGISTER_SCRIPT(ButlerStartTumblerRegionMain);
TORVA_REGISTER_SCRIPT(ButlerResetTumblerRegionMain);

namespace {

// Falls back to bone 0 when there is no node, no model or no such bone; a negative result from
// FindBone is raised to 0, so callers never hand on a negative index.
int32_t ButlerMoveBone(GatorNode* node) {
  const GatorModel* model = node != nullptr ? node->GetModel().Get() : nullptr;
  return model != nullptr ? std::max(model->FindBone("move"), 0) : 0;
}

// At the origin, unturned: the clip carries him through the room.
void ButlerToOrigin(TorvaSceneNode* node) {
  if (node == nullptr) return;
  node->SetWorldPosition(Vector3());
  node->SetRotation(Quaternion());
}

// A clip that is not there leaves the current animation alone. The rate belongs to the playing
// instance, so it is set after SetAnimation; a rate of 0 means the instance keeps its own.
void ButlerPlay(GatorNode* node, const AssetHandle<AnimationClip>& clip, bool loop, float rate) {
  if (node == nullptr || !clip) return;
  node->SetAnimation(clip, loop, false);
  if (rate > 0.0f) {
    if (const AnimationInstanceRef playing = node->GetAnimation()) playing->SetRate(rate);
  }
}

void TellButler(const char* name, TorvaScript* sender, int32_t number) { level_common::SendTo(name, sender, number); }

bool IsHero(const TorvaSceneNode* node) {
  // Without the null test, a null node would pass for the hero whenever there is no hero.
  return node != nullptr && node == GetCritterManagerInterface().GetHero();
}

}  // namespace

BusyButlerMain::BusyButlerMain(TorvaSceneNode* node) : CritterMain(node) {
  ballroomClip = level_common::Clip("busybutler_ballroom1");
  ballroomSolvedClip = level_common::Clip("busybutler_ballroom2");
  idleClip = level_common::Clip("busybutler_idle");
  glideClip = level_common::Clip("busybutler_glide");
  startClip = level_common::Clip("busybutler_start");
  start2Clip = level_common::Clip("busybutler_start2");
  endClip = level_common::Clip("busybutler_end");
  loogieClip = level_common::Clip("busybutler_loogie");
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    model->SetSpookyEffect(0, 0, 0, kOpacity, true);
    model->SetFlags(kGhostFlags, true, false);
    // The hidden paths follow his position and his states change at a clip's end, so his animation
    // has to advance even while he is out of view.
    model->SetSkipAnimationWhenUnseen(0);
  }
  // The fade is stepped in Update, so this butler needs updates; the tumbler-room one has no fade.
  EnableUpdate();
  if (Critter* self = GetCritter()) self->pausable = true;
}

BusyButlerMain::~BusyButlerMain() = default;

void BusyButlerMain::StopAmbient() {
  if (auto* sound = dynamic_cast<SoundNode*>(ambientSound.Get())) sound->Destroy();
  ambientSound.Clear();
}

void BusyButlerMain::SetState(int32_t newState) {
  state = newState;
  // Done before the switch, so a walk that is entered again gets a fresh loop instead of a second
  // one over the first.
  StopAmbient();
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kStateWaiting:
      targetOpacity = kOpacity;
      // A walk leaves the pivot on the "move" bone, so it goes back to bone 0 before he is put at
      // his start.
      if (model != nullptr) model->SetPivotBone(0);
      CancelAllTimedMessages();
      ButlerPlay(model, idleClip, true, 0.0f);
      if (model != nullptr) {
        model->SetWorldPosition(startPosition);
        model->SetRotation(Quaternion::FromDirection(startDirection));
      }
      // Armed again on each entry. The end of the spitting clip leads back here, so he spits 4
      // seconds after every return to waiting, unless a walk begins first.
      PostTimedMessage(kSpitTimer, kSpitDelay, false);
      break;
    case kStateSpitting:
      ButlerPlay(model, loogieClip, false, 0.0f);
      break;
    case kStateWalking:
      // The clip's fade event may have lowered the target during the last lap; each lap brings him
      // back towards 0.4.
      targetOpacity = kOpacity;
      // A lap begins with no stop asked for; a stop that comes during it is kept until the clip
      // ends.
      returnToStart = false;
      // OnTimer does not look at the state, so a spit timer left pending would break into the
      // walk.
      CancelAllTimedMessages();
      if (model == nullptr) break;
      model->SetPivotBone(0);
      ButlerToOrigin(model);
      // bothSolved is taken only from the zone-loaded message, so a puzzle solved later changes
      // the clip after the next such message, not at the next lap.
      ButlerPlay(model, bothSolved ? ballroomSolvedClip : ballroomClip, false, kWalkRate);
      // His world position, which the hidden paths follow, is where the walk has taken him.
      model->SetPivotBone(ButlerMoveBone(model));
      model->Update(0);
      PlaySound("bmb_butlbeg", kCueFlags, model, false, 0.0f, 0.0f);
      ambientSound = CreateSoundNode("bmb_butlamb", kLoopFlags, model, true);
      break;
    default:
      break;
  }
}

// Linear, and clamped at the target so that it cannot overshoot and swing about it. At 0.4 per
// second a step of 0.05 s moves the opacity by 0.02, and the way from 0.4 to 0 takes one second.
void BusyButlerMain::AdvanceOpacity(float seconds) {
  if (opacity != targetOpacity) {
    const float step = kFadeRate * seconds;
    if (opacity < targetOpacity) {
      opacity = std::min(opacity + step, targetOpacity);
    } else {
      opacity = std::max(opacity - step, targetOpacity);
    }
  }
  // Opacity becomes a whole number by truncation: 0.4 * 255.5 = 102.2 gives 102, and a full 1.0
  // would give 255, still within a byte.
  if (TorvaSceneNode* node = GetNode()) node->SetParamInt(0, static_cast<int32_t>(opacity * kOpacityScale), false);
}

void BusyButlerMain::Update() { AdvanceOpacity(GatorNode::GetClock().GetStep()); }

void BusyButlerMain::OnTimer(int32_t id) {
  if (id == kSpitTimer) SetState(kStateSpitting);
}

void BusyButlerMain::OnAnimationFinished() {
  if (state == kStateSpitting) {
    SetState(kStateWaiting);
  } else if (state == kStateWalking) {
    // A stop takes effect only here, at the lap's end. Without one, walking is entered again and
    // the lap restarts from the origin with its sounds.
    if (returnToStart) {
      SetState(kStateWaiting);
      // Comes after SetState, which has by then ended the walk's loop and put him back at his
      // start.
      PlaySound("bmb_butlvan", kCueFlags, GetNode(), false, 0.0f, 0.0f);
    } else {
      SetState(kStateWalking);
    }
  }
}

void BusyButlerMain::OnAnimationEvent(const std::string& name, float a, float /*b*/, int32_t /*c*/) {
  // Only the target changes; Update does the fading. An event value of 0 gives 0.4, 0.25 gives 0.3
  // and 1 gives 0.
  if (name == "butlerfadeout") targetOpacity = (1.0f - a) * kOpacity;
}

void BusyButlerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageRespawn:
      // Cuts a walk short at once. An absent butler is left out, or the idle clip and the spit
      // timer would run on a hidden node.
      if (state != kStateAbsent) SetState(kStateWaiting);
      return;
    case kMessageZoneLoaded: {
      const bool summoned = ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskButlerSummoned);
      const bool solvedUG = ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedUG);
      const bool solvedTR = ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedTR);
      if (summoned) {
        if (const Locator* start = level_common::FindLocator("locator_butlerStart")) {
          // Stored before SetState, which places him from these fields. Without the locator they
          // keep their earlier values, at first the default position facing along +z.
          startPosition = start->location;
          startDirection = start->k;
        }
        bothSolved = solvedUG && solvedTR;
        SetState(kStateWaiting);
      } else {
        // The start message does nothing in this state, so a butler not yet summoned stays away
        // until the zone-loaded message comes again.
        SetState(kStateAbsent);
        level_common::SetHidden(GetNode(), true);
      }
      return;
    }
    case kMessageStart:
      if (state == kStateWaiting || state == kStateSpitting) {
        SetState(kStateWalking);
      } else if (state == kStateWalking) {
        // Withdraws a pending stop: a hero who leaves the region and returns before the lap ends
        // keeps him walking.
        returnToStart = false;
      }
      return;
    case kMessageStop:
      // Only a request, as the lap under way runs to its end. While he waits it has no effect,
      // because entering a walk clears it.
      if (state != kStateAbsent) returnToStart = true;
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void BusyButlerMain::Kill() {
  StopAmbient();
  CritterMain::Kill();
}

void ButlerTumblerRoomMain::OverrideSize(int32_t sceneWidth, int32_t sceneHeight, float factor, int32_t& width,
                                         int32_t& height) {
  const auto scaled = [factor](int32_t size) {
    const float value = static_cast<float>(std::max(size, 0)) * factor;
    // Converting NaN or infinity to an integer is undefined, so those give 0, as does a negative
    // size. With a factor of 0.25, 1366 becomes 341.5, then 341, and clearing the two low bits
    // leaves 340.
    const int32_t whole = std::isfinite(value) && value > 0.0f ? static_cast<int32_t>(value) : 0;
    return whole & ~3;
  };
  width = scaled(sceneWidth);
  height = scaled(sceneHeight);
}

ButlerTumblerRoomMain::ButlerTumblerRoomMain(TorvaSceneNode* node) : CritterMain(node) {
  // Kept on the critter instead of in a field; the first-floor state fetches it back through
  // GetIdleAnimation.
  if (Critter* self = GetCritter()) self->SetIdleClip(level_common::Clip("busybutler_idle"));
  downstairsClip = level_common::Clip("busyButler_downstairs");
  ghostPathClip = level_common::Clip("busyButler_ghost_path");
  thirdFloorIdleClip = level_common::Clip("busyButler_thirdFloorIdle");
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    // The renderer's blur target sets the size; a headless renderer has a fixed one.
    const TorvaRenderer* renderer = GetRenderer();
    int32_t width = 0;
    int32_t height = 0;
    // With no renderer both sizes stay 0, and the effect is still set up.
    if (renderer != nullptr) {
      OverrideSize(renderer->GetSceneWidth(), renderer->GetSceneHeight(), GetGlobals().miscButlerBlurFactor, width,
                   height);
    }
    model->SetSpookyEffect(width, height, 0, kOpacity, true);
    model->SetFlags(kUnlitFlag, true, false);
  }
  if (Critter* self = GetCritter()) self->pausable = true;
}

ButlerTumblerRoomMain::~ButlerTumblerRoomMain() = default;

void ButlerTumblerRoomMain::StopAmbient() {
  if (auto* sound = dynamic_cast<SoundNode*>(ambientSound.Get())) sound->Destroy();
  ambientSound.Clear();
}

void ButlerTumblerRoomMain::SetState(int32_t newState) {
  state = newState;
  StopAmbient();
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  // The state is recorded and the loop ended even without a model; only the visible part is
  // skipped.
  if (model == nullptr) return;
  switch (newState) {
    case kStateAbsent:
      level_common::SetHidden(model, true);
      break;
    case kStateDownstairs:
      ButlerToOrigin(model);
      level_common::SetHidden(model, false);
      ButlerPlay(model, downstairsClip, false, 0.0f);
      SwitchToCamera("camera_butlerDownstairs", 0.0f, false, 0.0f);
      // The hero is held for the whole descent. His release is in OnAnimationFinished for this
      // state, so the clip must be played once and not looped.
      if (Taddo* hero = level_common::Hero()) {
        hero->frozen = true;
        hero->SetAnimationSpeed(0.0f);
        hero->currentSpeed = 0.0f;
      }
      break;
    case kStateFirstFloor:
      level_common::PlaceAt(model, level_common::FindLocator("locator_butlerWaitFirstFloor"));
      level_common::SetHidden(model, false);
      if (const Critter* self = GetCritter()) ButlerPlay(model, self->GetIdleAnimation(), true, 0.0f);
      break;
    case kStateThirdFloor:
      ButlerToOrigin(model);
      level_common::SetHidden(model, false);
      ButlerPlay(model, thirdFloorIdleClip, true, 0.0f);
      // The node itself stays at the origin, so his real place on the third floor comes from the
      // "move" bone.
      model->SetPivotBone(ButlerMoveBone(model));
      break;
    case kStateGhostWalk:
      ButlerToOrigin(model);
      level_common::SetHidden(model, false);
      ButlerPlay(model, ghostPathClip, false, kWalkRate);
      // The ghost bridge must follow the walking figure, not the node left at the origin.
      model->SetPivotBone(ButlerMoveBone(model));
      PlaySound("bmb_butlbeg", kCueFlags, model, false, 0.0f, 0.0f);
      ambientSound = CreateSoundNode("bmb_butlamb", kLoopFlags, model, true);
      break;
    default:
      break;
  }
}

void ButlerTumblerRoomMain::OnAnimationFinished() {
  if (state == kStateDownstairs) {
    // Undoes what the downstairs state did to the camera and the hero. His currentSpeed is left at
    // the 0 it was given, so he sets off from a standstill.
    RestorePlayerCamera(0.0f);
    if (Taddo* hero = level_common::Hero()) {
      hero->frozen = false;
      hero->SetAnimationSpeed(1.0f);
    }
    SetState(kStateFirstFloor);
    CoreServices::GetHero().QueueVoiceLine("taddo_bm_ff_03", "");
  } else if (state == kStateGhostWalk) {
    // Re-entering the state plays the path again. stopAfterPath is not cleared in this class, so
    // once asked for, the path then under way is the last.
    SetState(stopAfterPath ? kStateAbsent : kStateGhostWalk);
  }
}

void ButlerTumblerRoomMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  const bool thirdFloor = ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskThirdFloorUnlocked);
  switch (number) {
    case kMessageZoneLoaded:
      if (thirdFloor) {
        if (auto* hint = dynamic_cast<RegionTrigger*>(FindNodeInNameMap("DialogueTRUpstairsHint"))) {
          hint->SetEnabled(false);
        }
        Taddo* hero = level_common::Hero();
        // With the third floor open he stands there only until the hero has the power; with no
        // hero to ask, he stands there too.
        SetState(hero != nullptr && hero->HasPower(kBoomerangPower) ? kStateAbsent : kStateThirdFloor);
      } else {
        SetState(kStateAbsent);
      }
      return;
    case kMessageSummoned:
      if (state == kStateAbsent && !thirdFloor) {
        SetState(kStateDownstairs);
      } else {
        // No descent plays in this case, so nothing would hand the camera back at a clip's end; it
        // is handed back here.
        RestorePlayerCamera(0.0f);
      }
      return;
    case kMessageWalk:
      // Accepted only while he stands on the third floor, so entering the region again during the
      // walk does not restart it.
      if (state == kStateThirdFloor) SetState(kStateGhostWalk);
      return;
    case kMessageRespawn:
    case kMessageBackToThirdFloor:
      if (state == kStateGhostWalk) SetState(kStateThirdFloor);
      return;
    case kMessageStopAfterWalk:
      stopAfterPath = true;
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void ButlerTumblerRoomMain::Kill() {
  // The loop is a node of its own and is destroyed here, ahead of the base class's work.
  StopAmbient();
  CritterMain::Kill();
}

ButlerStartRegionMain::ButlerStartRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void ButlerStartRegionMain::OnEnter(TorvaSceneNode* /*node*/) { TellButler("busybutler", this, BusyButlerMain::kMessageStart); }

void ButlerStartRegionMain::OnExit(TorvaSceneNode* /*node*/) { TellButler("busybutler", this, BusyButlerMain::kMessageStop); }

ButlerResetRegionMain::ButlerResetRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

// The same number as leaving the start region. It only sets a flag, so asking twice does no more
// than asking once.
void ButlerResetRegionMain::OnEnter(TorvaSceneNode* /*node*/) { TellButler("busybutler", this, BusyButlerMain::kMessageStop); }

ButlerStartTumblerRegionMain::ButlerStartTumblerRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void ButlerStartTumblerRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsHero(node)) TellButler("butlertumblerroom", this, ButlerTumblerRoomMain::kMessageWalk);
}

ButlerResetTumblerRegionMain::ButlerResetTumblerRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void ButlerResetTumblerRegionMain::OnEnter(TorvaSceneNode* node) {
  // Takes effect at once: the handler breaks off the ghost walk in mid-clip instead of waiting for
  // its end.
  if (IsHero(node)) TellButler("butlertumblerroom", this, ButlerTumblerRoomMain::kMessageBackToThirdFloor);
}
