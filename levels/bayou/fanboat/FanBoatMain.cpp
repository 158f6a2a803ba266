/*
 * Carries the boat's script from message to message: pads offer themselves as docks, a loaded zone
 * puts the boat at the chosen one, and arriving, boarding or leaving moves it through its states.
 * Activate takes over the camera and the hero's collision, Seat swaps the model and starts the
 * engine sounds, and BeginDockExit sets up the glide that Step and EndDockExit finish. They share
 * state, dockName and the tilt fields. waterLevel must be known before a dock position is worked
 * out, since it supplies the height.
 */
#include "levels/bayou/fanboat/FanBoatMain.h"

#include <cfloat>
#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatWake.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(FanBoatMain);

namespace {

constexpr float kBoatFollowOnBoarding = 35.0f;
constexpr const char* kBoatRaceZone = "jimmysfanboat";
// Where a dock puts the boat, in the dock's frame.
constexpr Vector3 kDockExitOffset{-0.261f, 0.0f, 0.562f};

Taddo* BoatHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

AssetHandle<AnimationClip> BoatClip(const char* name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  return clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>();
}

// A quarter turn about +Y combined with the dock's rotation: how the boat lies at a dock.
Quaternion DockedRotation(const Quaternion& dock) {
  Quaternion q = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float> * 0.5f);
  q.Multiply(dock);
  return q;
}

bool IsRaceZone() {
  LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level == nullptr) return false;
  return ToLower(GetFileName(level->levelPath)) == kBoatRaceZone || ToLower(level->areaName) == kBoatRaceZone;
}

}  // namespace

FanBoatMain::FanBoatMain(TorvaSceneNode* node) : CritterMain(node) {
  // The largest float lets the first pad win the distance test, and below it lets the first
  // collision pass the bump interval.
  nearestDockDistance = FLT_MAX;
  bumpTime = FLT_MAX;
  auto* boat = dynamic_cast<GatorNode*>(node);
  // Moving, as the racing opponent marks itself: what runs into it takes its motion.
  if (boat != nullptr) boat->SetMovingPlatform(true);
  if (auto* critter = dynamic_cast<Critter*>(node)) {
    // Degrees become radians here, 45 giving about 0.785; the collision code takes the cosine to
    // tell floor from wall.
    critter->slopeLimit = GetGlobals().fanboatMaxRampAngle * std::numbers::pi_v<float> / 180.0f;
  }
  if (node != nullptr) boatHeading = node->GetWorldRotation();
  rudderClip = BoatClip("fanboattaddo_rudder");
  idleClip = BoatClip("fanboattaddo_idle01");
  forwardClip = BoatClip("fanboattaddo_forward01");
  // Kept before Seat swaps the model, so that EndDockExit can put it back.
  if (boat != nullptr) boatModel = boat->GetModel();
  Vector3 at;
  Vector3 facing(0.0f, 0.0f, 1.0f);
  if (node != nullptr) {
    at = node->GetWorldPosition();
    facing = node->GetForwardVector();
  }
  if (Critter* critter = GetCritter()) {
    critter->homePosition = at;
    critter->homeRotation = *critter->GetRotation();
  }
  if (FanBoat* fan = GetBoat(); fan != nullptr && fan->wakeEffect != nullptr) fan->wakeEffect->StopEmitting();
  state = kStateParked;
  RegisterBoolVariable("UseDefaultStartLoc", &UseDefaultStartLoc, false);
  RegisterVectorVariable("DefaultStartLoc", &DefaultStartLoc, at.x, at.y, at.z);
  RegisterVectorVariable("DefaultStartFacing", &DefaultStartFacing, facing.x, facing.y, facing.z);
  RegisterVectorVariable("PuzzleStartLoc", &PuzzleStartLoc, at.x, at.y, at.z);
  RegisterVectorVariable("PuzzleStartFacing", &PuzzleStartFacing, facing.x, facing.y, facing.z);
  if (node != nullptr) {
    node->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
    node->SetFlags(CollidableNode::kFlagCollidable, false, false);
  }
}

FanBoatMain::~FanBoatMain() {
  if (TaddoCam* camera = FindHeroCamera()) {
    camera->recentreAllowed = true;
    camera->SetFieldOfView(savedCamFov);
    camera->SetFieldOfView(savedCamFovSetting, 0.0f);
    camera->speedScale = savedCamFollow;
  }
  // The wake is left alone: it lives under the root, which may already have deleted it.
}

FanBoat* FanBoatMain::GetBoat() const { return dynamic_cast<FanBoat*>(GetNode()); }

TaddoCam* FanBoatMain::FindHeroCamera() const {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
}

// Entering a state can have side effects, and setting the current one again repeats them. Parked
// stores the present pose as home, which LinkFromPad may reset to, so the boat must already stand
// in its final place.
void FanBoatMain::SetState(int32_t newState) {
  if (newState == kStateParked) {
    if (Critter* critter = GetCritter()) {
      critter->homePosition = critter->GetWorldPosition();
      critter->homeRotation = *critter->GetRotation();
    }
    if (FanBoat* fan = GetBoat(); fan != nullptr && fan->wakeEffect != nullptr) fan->wakeEffect->StopEmitting();
  } else if (newState == kStateThrottle) {
    if (TaddoCam* camera = FindHeroCamera()) camera->SetFieldOfView(GetGlobals().fanboatNormalFov);
  }
  state = newState;
}

// Turns the offset into the dock's frame and takes the height from the water: an unrotated dock at
// (10, 2, 5) with waterLevel 1 gives (9.739, 1, 5.562). An empty or unknown name falls back to the
// boat's own place, again at water height.
Vector3 FanBoatMain::GetDockExitPosition(const std::string& dock) {
  Vector3 at;
  if (Critter* critter = dock.empty() ? nullptr : GetCritterManagerInterface().FindCritter(dock)) {
    at = critter->GetWorldPosition() + critter->GetRotation()->Rotate(kDockExitOffset);
  } else if (GetNode() != nullptr) {
    at = GetNode()->GetWorldPosition();
  }
  at.y = waterLevel;
  return at;
}

void FanBoatMain::PlaceFacing(const Vector3& position, const Vector3& facing) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  node->SetWorldPosition(position);
  if (facing.LengthSquared() > 0.0f) node->SetRotation(Quaternion::FromDirection(facing));
}

// Prepares hero, camera and boat for a ride. With a dock name set, a hero not yet aboard gets the
// climb-in script and seating is left to kMessageSeat; without one he is seated at the end of this
// call.
void FanBoatMain::Activate() {
  TorvaSceneNode* node = GetNode();
  Taddo* hero = BoatHero();
  if (node == nullptr) return;
  // Must be worked out before SetVehicleName below, which would make the hero look aboard already.
  const bool aboard = hero != nullptr && !hero->fields.vehicle.empty() &&
                      GetCritterManagerInterface().FindCritter(hero->fields.vehicle) == node;
  bool seatNow = false;
  if (hero != nullptr && !aboard) {
    if (!dockName.empty()) {
      hero->AttachScriptByName("TaddoEnterBoat");
    } else {
      // No pad brought him here, so no climb-in runs to seat him: seat him at once.
      seatNow = state != kStateGlideIn;
    }
  }
  if (hero != nullptr) hero->SetFlags(CollidableNode::kFlagCollidable, false, false);
  node->SetFlags(CollidableNode::kFlagCollidable, false, false);
  EnableUpdate();
  if (TaddoCam* camera = FindHeroCamera()) {
    // The camera's values are saved before they are overwritten; EndDockExit and the destructor
    // restore from them.
    savedCamFollow = camera->speedScale;
    savedCamFov = camera->fieldOfView;
    savedCamFovSetting = camera->fieldOfViewTarget;
    camera->SetFieldOfView(GetGlobals().fanboatNormalFov, 0.0f);
    camera->speedScale = kBoatFollowOnBoarding;
    camera->recentreAllowed = false;
  }
  if (hero != nullptr) hero->SetVehicleName(node->GetName());
  boatHeading = node->GetWorldRotation();
  if (state != kStateGlideIn) SetState(kStateBoarding);
  throttle = 0.0f;
  if (Critter* critter = GetCritter()) critter->velocity = Vector3();
  // Comes last because Seat turns boarding into idle; any earlier, SetState(kStateBoarding) would
  // overwrite that and Step would not call Drive.
  if (seatNow) Seat();
}

// Hands control to the boat: the hero's node is hidden, his scripts are replaced, and the boat
// takes another model with a rudder clip. The engine sounds are made only if missing, so a second
// call does not double them.
void FanBoatMain::Seat() {
  TorvaSceneNode* node = GetNode();
  FanBoat* boat = GetBoat();
  if (node == nullptr) return;
  if (Taddo* hero = BoatHero()) {
    hero->PopScriptsToBase();
    hero->AttachScriptByName("noscript");
    hero->EnableControl();
    hero->frozen = false;
    hero->SetAnimationSpeed(1.0f);
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  }
  if (boat != nullptr) {
    ModelCache* models = GetModelCache();
    if (models != nullptr) boat->SetModel(models->Get("fanboattaddo_base"));
    boat->BlendToAnimation(idleClip, 0.5f, true, false);
    boat->SetSecondAnimation(rudderClip, true, false);
    rudderLength = rudderClip ? rudderClip->GetDuration() : 0.0f;
    if (AnimationInstanceRef second = boat->GetSecondAnimation()) {
      // The clip does not advance by itself: Drive sets its time from the rudder, and the middle
      // of the clip is rudder 0.
      second->SetSpeed(0.0f);
      second->SetTime(rudderLength * 0.5f);
    }
  }
  rudder = 0.0f;
  // During a glide the state is left alone, because Step itself goes to idle when the glide ends.
  if (state != kStateGlideIn) {
    SetState(kStateIdle);
  } else {
    glideTarget = *node->GetPosition();
  }
  if (idleSound == nullptr) {
    idleSound = CreateSoundNode("fanbtidle", SoundFlags::kStart | SoundFlags::kPositional | SoundFlags::kLoop, node, true);
  }
  if (moveSound == nullptr) {
    moveSound = CreateSoundNode("fanbtmove", SoundFlags::kStart | SoundFlags::kPositional | SoundFlags::kLoop, node, true);
    if (moveSound != nullptr) moveSound->SetVolume(0.0f);
  }
  boatHeading = *node->GetRotation();
}

void FanBoatMain::ReleaseWake() {
  if (wake == nullptr) return;
  // The wake was handed to the scene, so it is only marked finished and let go here, not deleted.
  wake->finished = true;
  wake = nullptr;
}

void FanBoatMain::DestroyEngineSounds() {
  for (SoundNode** sound : {&idleSound, &moveSound}) {
    if (*sound != nullptr) (*sound)->Destroy();
    *sound = nullptr;
  }
}

// Sets up the slide to the dock and leaves the motion to Step: tiltFrom and tiltTo, used for
// re-levelling while driving, become the ends of the turn, and exitFrom and exitTo those of the
// path. Without a dock name nothing happens and the state stays as it was.
void FanBoatMain::BeginDockExit() {
  TorvaSceneNode* node = GetNode();
  if (dockName.empty() || node == nullptr) return;
  ReleaseWake();
  SetState(kStateDockExit);
  // Drive no longer runs to count this down, and Step fades the boost view only once it is 0.
  boostTime = 0.0f;
  exitBlend = 0.0f;
  DestroyEngineSounds();
  if (FanBoat* boat = GetBoat()) boat->BlendToAnimation(forwardClip, 1.0f, true, false);
  tiltFrom = *node->GetRotation();
  // A dock that names no critter leaves the boat turned as it is.
  const Critter* dock = GetCritterManagerInterface().FindCritter(dockName);
  tiltTo = dock != nullptr ? DockedRotation(*dock->GetRotation()) : tiltFrom;
  exitFrom = node->GetWorldPosition();
  exitTo = GetDockExitPosition(dockName);
  PlaySound("fanbtstop", SoundFlags::kNotify, node, false, 0.0f, 0.0f);
}

// The first case that fits places the boat: the puzzle start, fanBoatDockB, the default start,
// then home. The pad then competes for dockName by its distance from that place: pads at 12, 7 and
// 7 leave the second one named.
void FanBoatMain::LinkFromPad(TorvaScript* sender) {
  TorvaSceneNode* node = GetNode();
  Critter* critter = GetCritter();
  Taddo* hero = BoatHero();
  if (node == nullptr) return;
  const std::string target = hero != nullptr ? ToLower(hero->fields.targetLocation) : std::string();
  if ((hero != nullptr && hero->fields.ridingTrolley) || target == "loadinfrontofjimmy") {
    PlaceFacing(PuzzleStartLoc, PuzzleStartFacing);
    if (hero != nullptr) hero->SetVehicleName("");
  } else if (target == "loadfromhurricanehannah") {
    if (const Critter* dock = GetCritterManagerInterface().FindCritter("fanBoatDockB")) {
      node->SetRotation(DockedRotation(*dock->GetRotation()));
    }
    node->SetWorldPosition(GetDockExitPosition("fanBoatDockB"));
  } else if (UseDefaultStartLoc) {
    PlaceFacing(DefaultStartLoc, DefaultStartFacing);
  } else if (critter != nullptr) {
    const bool hidden = critter->TestFlags(TorvaSceneNode::kFlagHidden);
    critter->ResetToHome();
    critter->SetFlags(TorvaSceneNode::kFlagHidden, hidden, true);
  }
  TorvaSceneNode* pad = sender != nullptr ? sender->GetNode() : nullptr;
  if (pad == nullptr) return;
  const Vector3 d = pad->GetWorldPosition() - node->GetWorldPosition();
  const float distance = std::sqrt(d.LengthSquared());
  // A pad at the same distance as the nearest so far does not replace it.
  if (distance < nearestDockDistance) {
    nearestDockDistance = distance;
    dockName = pad->GetName();
  }
}

void FanBoatMain::Arrive() {
  TorvaSceneNode* node = GetNode();
  Taddo* hero = BoatHero();
  if (node == nullptr || hero == nullptr || hero->GetVehicle() != node) return;
  node->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  // Activate sets the boarding state, so the idle or glide state has to be chosen after it.
  Activate();
  hero->pendingCutscene.clear();
  if (IsRaceZone()) {
    SetState(kStateIdle);
  } else {
    SetState(kStateGlideIn);
    // The boat already stands at the end of its glide; Step sets it back from here by the square
    // of the time left.
    glideTarget = *node->GetPosition();
    glideTime = kGlideSeconds;
  }
}

void FanBoatMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  TorvaSceneNode* node = GetNode();
  Taddo* hero = BoatHero();
  switch (number) {
    case kMessageHeroRespawning:
      // With one life left, later links use the default start until the next zone load clears the
      // flag.
      if (hero != nullptr && hero->fields.lives == 1) UseDefaultStartLoc = true;
      return;
    case kMessageZoneLoaded: {
      if (node == nullptr) return;
      const bool ridden = hero != nullptr && hero->GetVehicle() == node;
      // An unridden boat's place is stored as the default start before it is moved to a dock
      // further down. A ridden one is left where it is, for Arrive to handle.
      if (!ridden) {
        node->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
        DefaultStartFacing = node->GetForwardVector();
        DefaultStartLoc = node->GetWorldPosition();
      }
      UseDefaultStartLoc = false;
      if (TorvaSceneNode* water = FindNodeInNameMap("water")) waterLevel = water->GetWorldPosition().y;
      if (ridden) return;
      node->SetWorldPosition(GetDockExitPosition(dockName));
      if (const Critter* dock = dockName.empty() ? nullptr : GetCritterManagerInterface().FindCritter(dockName)) {
        node->SetRotation(DockedRotation(*dock->GetRotation()));
      }
      return;
    }
    case kMessageLink:
      // A pad linking while the boat is driven would move it from under the hero.
      if (state == kStateIdle) return;
      LinkFromPad(sender);
      return;
    case kMessageArrived:
      Arrive();
      return;
    case kMessageSeat:
      Seat();
      return;
    case kMessageBoost: {
      if (node == nullptr) return;
      const Globals& globals = GetGlobals();
      PlaySound("glowringpup", SoundFlags::kNotify, node, false, 0.0f, 0.0f);
      boostTime = globals.fanboatBoostTime;
      // Drive raises this to 1 over a second, so a new boost blends its view in from the start
      // again.
      boostFovBlend = 0.0f;
      if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
        if (FireFlyNode* boost = particles->SpawnEffectAt("fanboatboost", Vector3())) {
          boost->SetParticleSizeScale(0.2f);
          boost->Detach();
          node->AddChild(boost);
        }
      }
      if (TaddoCam* camera = FindHeroCamera()) camera->speedScale = globals.fanboatBoostFactor * 5.0f;
      return;
    }
    case kMessageLeaveAtDock:
      // A name in the message replaces the dock chosen by the pads; without one that choice
      // stands.
      if (argument.PointsTo<char>() && argument.AsString() != nullptr) dockName = argument.AsString();
      BeginDockExit();
      return;
    case kMessageReseat: {
      // Only a seated boat has its engine.
      if (node == nullptr || idleSound == nullptr) return;
      idleSound->SetVolume(1.0f);
      const Quaternion rotation = node->GetWorldRotation();
      // With both ends equal, a re-levelling still under way cannot turn the boat off this
      // heading.
      tiltFrom = rotation;
      tiltTo = rotation;
      boatHeading = rotation;
      throttle = 0.0f;
      if (hero != nullptr) {
        hero->SetWorldPosition(node->GetWorldPosition());
        hero->SetRotation(rotation);
      }
      if (CameraManager* cameras = GetCameraManager()) {
        if (auto* camera = dynamic_cast<TaddoCam*>(cameras->FindCamera("TADDOCAM"))) camera->ResetBehindTaddo(true);
      }
      return;
    }
    case kMessageSilence:
      if (moveSound == nullptr || idleSound == nullptr) return;
      // Lasts only until Drive next sets both volumes from the throttle.
      moveSound->SetVolume(0.0f);
      idleSound->SetVolume(0.0f);
      return;
    case kMessageHoldEngine:
      // Input is read and the fan responds, but there is no thrust; kMessageRaceEnd cuts the input
      // as well.
      engineHeld = true;
      inputEnabled = true;
      return;
    case kMessageRaceStart:
      engineHeld = false;
      inputEnabled = true;
      return;
    case kMessageRaceEnd:
      engineHeld = true;
      inputEnabled = false;
      return;
    default:
      break;
  }
  CritterMain::HandleMessage(sender, number, argument);
}
