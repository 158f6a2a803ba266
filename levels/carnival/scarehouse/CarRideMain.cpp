/*
 * Drives a ride car along a chain of clips, where the end of each clip picks the next from the
 * switches hit so far, and seats the rider on a bone of the car in each update. Activate puts the
 * ride script on the hero, while the start message names the rider, clears both switch hits and
 * begins the first path. Events inside the clips open doors, turn the rider's firing on and off
 * and start monster bursts. When a route ends the car parks first and then tells the hero's top
 * script whether the ride succeeded.
 */
#include "levels/carnival/scarehouse/CarRideMain.h"

#include <cmath>

#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/Strings.h"
#include "levels/carnival/CarnivalLevelMain.h"
#include "levels/carnival/scarehouse/MonsterSpawnLocatorMain.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/TaddoCarRide.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "ui/HUDUI.h"

TORVA_REGISTER_SCRIPT(CarRideMain);

namespace {

constexpr const char* kCarRideDoorPrefix = "trigger_door";
constexpr size_t kCarRideDoorPrefixLength = 12;
constexpr const char* kCarRideDoorNames[] = {"doorA", "doorB", "doorC", "doorD", "doorE"};
constexpr float kCarRideBumpPulse = 0.05f;

TorvaScript* CarRideTopScriptOf(const char* name) {
  const Critter* critter = GetCritterManagerInterface().FindCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

}  // namespace

CarRideMain::CarRideMain(TorvaSceneNode* node) : CritterMain(node), motorSound(node) {
  for (int32_t i = 0; i < kPathCount; ++i) pathClips[i] = FindHeroClip(kPathClips[i]);
  if (auto* car = dynamic_cast<GatorNode*>(node)) {
    const ModelHandle& model = car->GetModel();
    // Stays -1 without a model, and Update then leaves the rider alone.
    riderBone = model ? model->FindBone(kRiderBone) : -1;
    car->ClearAnimation();
  }
  if (Critter* critter = GetCritter()) critter->ResetToHome();
  state = kStateParked;
}

CarRideMain::~CarRideMain() = default;

bool CarRideMain::AskSolved() {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  bool solved = false;
  if (level != nullptr && level->levelScript != nullptr) {
    // The level script answers by writing through the pointer during delivery. With no level, or
    // no answer, the result stays false.
    TorvaScript::Deliver(*level->levelScript, nullptr, CarnivalLevelMain::kAskScareHouseSolved, &solved);
  }
  return solved;
}

void CarRideMain::SendRider(int32_t number) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (TorvaScript* top = hero != nullptr ? hero->GetScript() : nullptr) TorvaScript::Deliver(*top, this, number, 0);
}

void CarRideMain::StopMotor() {
  if (SoundNode* motor = motorSound.Get()) motor->Destroy();
  motorSound = nullptr;
}

void CarRideMain::Activate() {
  auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero());
  if (hero == nullptr) return;
  // One ride at a time: a second ride state would seat him again and restart the car.
  for (const TorvaScript* script : hero->GetScriptStack()) {
    if (dynamic_cast<const TaddoCarRide*>(script) != nullptr && script->IsAlive()) return;
  }
  hero->PushStateScript("TaddoCarRide");
  hero->clipFinished = false;
  // Collision, animation and walking speed are switched off because the car places him during the
  // ride.
  hero->SetFlags(CollidableNode::kFlagCollidable, false, false);
  hero->holdFlag = true;
  hero->SetAnimationSpeed(0.0f);
  hero->currentSpeed = 0.0f;
  scarehouse::RideShared& ride = scarehouse::GetRideShared();
  ride.voiceCountdown = 0;
  // What is left of the comments carries over to the next ride.
  if (ride.voiceLines.empty()) {
    for (int n = 2; n <= 6; ++n) ride.voiceLines.push_back(FormatString(scarehouse::kVoiceLineFormat, n));
    ShuffleLines(ride.voiceLines);
  }
}

void CarRideMain::Update() {
  if (state == kStateParked || state == kStateHalted) return;
  auto* car = dynamic_cast<GatorNode*>(GetNode());
  if (car == nullptr) return;
  const double now = GatorNode::GetClock().GetGameTime();
  // A second update at the same game time would divide by zero in the speed below. A lastTime of
  // zero marks that no sample has been taken yet.
  if (lastTime != 0.0 && now == lastTime) return;
  Quaternion boneTurn;
  Vector3 bonePoint;
  // A model without the rider's bone leaves him where he is.
  if (riderBone < 0 || !car->GetBoneTransform(riderBone, boneTurn, bonePoint)) return;
  Quaternion turn = car->GetWorldRotation();
  // The bone point is local to the car, so it is turned by the car's rotation before the position
  // is added. An unturned car at (10, 0, 0) with the bone at (0, 1, 2) puts the seat at (10, 1,
  // 2).
  const Vector3 seat = car->GetWorldPosition() + turn.Rotate(bonePoint);
  // Has to follow the seat calculation, which needs the car's rotation alone; from here the value
  // is the rider's own rotation.
  turn.Multiply(boneTurn);
  if (rider != nullptr) {
    rider->SetWorldPosition(seat);
    rider->InvalidateWorldTransform();
    rider->SetRotation(turn);
  }
  if (lastTime != 0.0) {
    const Vector3 d = seat - lastPosition;
    // Measured from the seat, not the car's origin: 0.5 units in 0.05 seconds gives 10. The first
    // sample only stores position and time.
    speed = static_cast<float>(std::sqrt(d.LengthSquared()) / (now - lastTime));
  }
  lastPosition = seat;
  lastTime = now;
}

void CarRideMain::OnAnimationFinished() {
  switch (state) {
    case kStateFirstPath:
      // Switch A has to be hit before the first clip ends; a later hit no longer changes the
      // route.
      SetState(switchAHit ? kStateLongPath : kStateShortPath);
      return;
    case kStateLongPath:
      if (!switchBHit) {
        SetState(kStateFailurePath);
        return;
      }
      SetState(kStateSuccessPath);
      // Sent as the success path begins, and only if the level does not already count the house as
      // solved.
      if (!AskSolved()) SendRider(scarehouse::kRideSolved);
      return;
    case kStateShortPath:
    case kStateFailurePath:
    case kStateSuccessPath: {
      SetState(kStateParked);
      const bool solved = AskSolved();
      // A house already solved counts as a success even on a short path with neither switch hit.
      SendRider(switchBHit || solved ? scarehouse::kRideSucceeded : scarehouse::kRideFailed);
      return;
    }
    default:
      return;
  }
}

void CarRideMain::OnAnimationEvent(const std::string& name, float value, float /*oldValue*/, int32_t /*bone*/) {
  // Events with a zero, negative or NaN value are ignored.
  if (!(value > 0.0f)) return;
  if (name.compare(0, kCarRideDoorPrefixLength, kCarRideDoorPrefix) == 0) {
    // The door's letter follows the prefix; a name with none, or any other letter, opens nothing.
    if (name.size() <= kCarRideDoorPrefixLength) return;
    const char letter = name[kCarRideDoorPrefixLength];
    if (letter < 'a' || letter > 'e') return;
    // Firing is switched before the door is looked up, so it works even when the door critter is
    // absent.
    if (letter == 'a') SendRider(scarehouse::kRideFiringOn);
    if (letter == 'e') SendRider(scarehouse::kRideFiringOff);
    // The letter is the index: "trigger_doorc" gives 'c' - 'a' = 2, which is doorC. The range
    // check above keeps it inside the five names.
    if (Critter* door = GetCritterManagerInterface().FindCritter(kCarRideDoorNames[letter - 'a'])) {
      PlaySound("css_dooropen", SoundFlags::kNotify, door, false, 0.0f, 0.0f);
      if (TorvaScript* script = door->GetScript()) TorvaScript::Deliver(*script, this, 20, 0);
    }
    return;
  }
  if (name == "trigger_generator") {
    if (TorvaScript* generator = CarRideTopScriptOf("generator")) TorvaScript::Deliver(*generator, this, 20, 0);
    return;
  }
  // Other event names are taken as locator names, so a clip can start a burst by naming its
  // locator; an unknown name does nothing.
  LocatorManager* locators = GetLocatorManager();
  const Locator* locator = locators != nullptr ? locators->FindLocator(name) : nullptr;
  if (TorvaScript* script = locator != nullptr ? locator->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, MonsterSpawnLocatorMain::kMessageStartBurst, 0);
  }
}

void CarRideMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case scarehouse::kCarStart: {
      // An argument that is not a scene node leaves no rider, and the car runs its route empty.
      rider = argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr;
      // Both hits are cleared before the first path begins, so a restart does not inherit the last
      // ride's route.
      switchAHit = false;
      switchBHit = false;
      SetState(kStateFirstPath);
      EnableUpdate();
      if (showInstructions) {
        // Once a visit: a restart does not show it again.
        showInstructions = false;
        CoreServices::GetGameUi().AddOnScreenText("shinstructions", 0);
      }
      // The motor sound loops, so a restart has to end the old one before its handle is
      // overwritten.
      StopMotor();
      motorSound = CreateSoundNode("css_trackmotor", SoundFlags::kLoop | SoundFlags::kStart, GetNode(), true);
      return;
    }
    case scarehouse::kCarSwitchA:
      switchAHit = true;
      return;
    case scarehouse::kCarSwitchB:
      switchBHit = true;
      return;
    case scarehouse::kCarBump: {
      if (HUDUI* hud = HUDUI::Get()) hud->StartPulse(kCarRideBumpPulse);
      Critter* hero = GetCritterManagerInterface().GetHero();
      HitInfo hit;
      hit.source = scarehouse::kAreaName;
      hit.attackKind = "bump";
      // The hit lives on this stack frame, so the receiver must not keep the pointer after
      // delivery.
      if (TorvaScript* top = hero != nullptr ? hero->GetScript() : nullptr) TorvaScript::Deliver(*top, this, 0, &hit);
      if (hero != nullptr) PlaySound("css_taddohit", SoundFlags::kNotify, hero, false, 0.0f, 0.0f);
      return;
    }
    case scarehouse::kCarHalt:
      StopMotor();
      // Halting stops the clip where it is, and Update then returns early, so the rider stays at
      // his last seat.
      SetState(kStateHalted);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void CarRideMain::Kill() {
  // The rider is only pointed to, not owned, so he is dropped without being destroyed, while the
  // motor sound is ended here.
  rider = nullptr;
  StopMotor();
  TorvaScript::Kill();
}

void CarRideMain::SetState(int32_t newState) {
  auto* car = dynamic_cast<GatorNode*>(GetNode());
  if (newState == kStateParked) {
    if (car != nullptr) car->ClearAnimation();
    // Puts the car back at its home placement, undoing the zero position that the path states set.
    if (Critter* critter = GetCritter()) critter->ResetToHome();
  } else if (newState >= kStateFirstPath && newState <= kStateSuccessPath) {
    if (car != nullptr) {
      // The clips are stored in the order of the path states, so the first path is index 0. A
      // state added or moved among them needs the clip list changed to match.
      car->SetAnimation(pathClips[newState - kStateFirstPath], false, false);
      // The clips carry the car's placement in the world.
      car->SetWorldPosition(Vector3());
    }
  } else if (newState == kStateHalted) {
    if (car != nullptr) car->SetAnimationSpeed(0.0f);
  }
  state = newState;
}
