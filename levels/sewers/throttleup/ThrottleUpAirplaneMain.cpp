/*
 * Runs the ride's plane by messages and one crash timer. A zone load clears the shared ride state,
 * takes the plane home and sends it the take off message; a crash raises the shared planeCrashed
 * flag, and the timer then either requests the hero's respawn or opens a menu, whose answer comes
 * back as a try again or give up message. The tunnel's tools and the city set their sound range on
 * message 6, and one exit reports the ride solved before the base handles the exit.
 */
#include "levels/sewers/throttleup/ThrottleUpAirplaneMain.h"

#include <algorithm>
#include <string>

#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/throttleup/ThrottleUpRide.h"
#include "levels/sewers/throttleup/ThrottleUpTryAgainMenu.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(ThrottleUpAirplaneMain);
TORVA_REGISTER_SCRIPT(ThrottleUpObstacleMain);
TORVA_REGISTER_SCRIPT(IrisCityMain);
TORVA_REGISTER_SCRIPT(ThrottleUpAirplaneExitArea);
TORVA_REGISTER_SCRIPT(AreaLoad_RocketLabTURegionMain);
TORVA_REGISTER_SCRIPT(AreaLoad_WrathOfJaniceTURegionMain);

namespace {

constexpr const char* kThrottleUpCamera = "airplanecam";
// Drawn or not, the tunnel's things animate.
constexpr uint32_t kThrottleUpAlwaysAnimate = 0x20000;
constexpr float kObstacleSoundRange = 10000.0f;
constexpr float kIrisCitySoundRange = 100.0f;

Taddo* ThrottleUpHero() { return level_common::Hero(); }

// Changes the range alone: volume and flags are read from the model and passed back as they were.
// A node that is no GatorNode is left as it is.
void SetSoundRange(TorvaSceneNode* node, float range) {
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetSoundSettings(range, model->GetSoundVolume(), model->GetSoundFlags());
}

}  // namespace

// --- ThrottleUpAirplaneMain ---

ThrottleUpAirplaneMain::ThrottleUpAirplaneMain(TorvaSceneNode* node) : AirplaneMain(node) {
  // The flag is process-wide and outlives the script, so without this a crash from an earlier
  // plane would still count for the new one.
  throttleup::GetRideShared().planeCrashed = false;
}

ThrottleUpAirplaneMain::~ThrottleUpAirplaneMain() = default;

void ThrottleUpAirplaneMain::AimPlaneCamera() {
  TorvaSceneNode* node = GetNode();
  CameraManager* cameras = GetCameraManager();
  if (node == nullptr || cameras == nullptr) return;
  // The view changes only if the camera exists under this name and is an AirplaneCam; otherwise
  // the current camera stays.
  if (auto* camera = dynamic_cast<AirplaneCam*>(cameras->FindCamera(kThrottleUpCamera))) {
    camera->SetTargetPlane(node->GetName());
    cameras->SetCurrentCamera(kThrottleUpCamera, 0.0f);
  }
}

void ThrottleUpAirplaneMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  TorvaSceneNode* node = GetNode();
  switch (number) {
    case kMessageHeroRespawned: {
      AirplaneMain::HandleMessage(sender, number, argument);
      Taddo* hero = ThrottleUpHero();
      // Other planes' scripts may get the same message, so only the plane named as the hero's
      // vehicle goes on. Both names are lowered first, so a difference in case does not matter.
      if (hero != nullptr && node != nullptr && ToLower(hero->fields.vehicle) == ToLower(node->GetName())) {
        AimPlaneCamera();
        hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      }
      return;
    }
    case kMessageZoneLoaded:
      // A new visit: no crash and no page line left from the last.
      throttleup::GetRideShared() = throttleup::RideShared();
      // The plane goes home before the base sees the message and before take off, which the script
      // sends to itself by a direct call, so the flight begins from home.
      if (Critter* plane = GetCritter()) plane->ResetToHome();
      AirplaneMain::HandleMessage(sender, number, argument);
      HandleMessage(this, kMessageTakeOff, 0);
      if (showInstructions) {
        // Cleared at the first showing, so another zone load met by the same script does not
        // repeat the instructions.
        showInstructions = false;
        CoreServices::GetGameUi().AddOnScreenText("tuinstructions", 0);
      }
      return;
    case throttleup::kPlaneRestart:
      // A restart from the pause page needs no respawn: the plane goes home, the flight is reset
      // and the camera aimed again. The crash flag is not touched, because the page is offered
      // only while it is down.
      if (Critter* plane = GetCritter()) plane->ResetToHome();
      ResetFlight();
      AimPlaneCamera();
      return;
    case throttleup::kPlaneTryAgain: {
      // Lowering the flag lets the pause page apply again. The camera is not aimed here; that
      // happens when the hero's respawn message arrives.
      throttleup::GetRideShared().planeCrashed = false;
      if (Taddo* hero = ThrottleUpHero()) {
        hero->RequestRespawn(true, false);
        hero->fields.respawnAllowed = true;
      }
      StartJetEffects();
      if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      EnableUpdate();
      return;
    }
    case throttleup::kPlaneGiveUp: {
      if (Taddo* hero = ThrottleUpHero()) {
        hero->ResetOnDeath();
        // A hero with 3 lives leaves with 2. The upper bound matters only if the count less one is
        // still above kMaxLives.
        hero->fields.lives = std::min(hero->fields.lives - 1, Taddo::kMaxLives);
        hero->health = hero->maxHealth;
        hero->SetNextEntryLocator(throttleup::kLeaveLocator, false);
      }
      if (LevelManager* levels = LevelManager::Get()) {
        levels->RequestLevelChange(throttleup::kSewersLevel, throttleup::kRocketLabArea, true,
                                   ScriptManager::GetGameTime(), false);
      }
      return;
    }
    default:
      AirplaneMain::HandleMessage(sender, number, argument);
      return;
  }
}

void ThrottleUpAirplaneMain::Crash() {
  // Raised before the base runs, so whatever the base's crash handling calls already finds the
  // flag up.
  throttleup::GetRideShared().planeCrashed = true;
  AirplaneMain::Crash();
}

void ThrottleUpAirplaneMain::OnTimer(int32_t id) {
  if (id != kCrashTimer) {
    AirplaneMain::OnTimer(id);
    return;
  }
  Taddo* hero = ThrottleUpHero();
  if (hero == nullptr) return;
  // With 1 life no menu opens. With 2 it does, and giving up then leaves 1.
  if (hero->fields.lives < 2) {
    // The game update meets this as the death on the last life.
    hero->RequestRespawn(true, false);
    hero->fields.respawnAllowed = true;
    return;
  }
  throttleup::GetRideShared().planeCrashed = true;
  auto* menu = new ThrottleUpTryAgainMenu(this);
  if (SceneManager* scene = SceneServices::GetSceneManager()) {
    scene->AddNode(menu, 0);
  } else {
    // Without a scene manager nothing takes the menu over, so it has to be deleted here.
    delete menu;
  }
}

// --- ThrottleUpObstacleMain ---

ThrottleUpObstacleMain::ThrottleUpObstacleMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterFloatVariable("idleoffset", &idleOffset, 0.0f);
  // A tool stands in the plane's way: met nose first it ends the flight, glanced it bumps.
  if (auto* critter = dynamic_cast<Critter*>(node)) critter->kind = kCritterProp;
  if (node != nullptr) {
    node->SetFlags(TorvaSceneNode::kFlagUpdateWhenDrawn, false, true);
    node->SetFlags(kThrottleUpAlwaysAnimate, true, true);
  }
}

// Matches the start of the name, case included, so "rotatingtrap03" gives "rtu_rotatingblades" and
// a name with neither prefix gets the crane's cue. A name shorter than the prefix cannot match, as
// compare stops at its end.
const char* ThrottleUpObstacleMain::LoopCue(const std::string& name) {
  if (name.compare(0, 15, "tunneltooltorch") == 0 && name.size() >= 15) return "rtu_blowtorchcrane";
  if (name.compare(0, 12, "rotatingtrap") == 0 && name.size() >= 12) return "rtu_rotatingblades";
  return "rtu_snippycrane";
}

void ThrottleUpObstacleMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number != 6) return;
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    const AnimationInstanceRef playing = model->GetAnimation();
    const AnimationClip* clip = playing != nullptr ? playing->GetClip().Get() : nullptr;
    // An offset of 0.25 on a clip of duration 4 starts it at time 1. Without a playing clip the
    // offset has no effect, but the sound below still starts.
    if (clip != nullptr) playing->SetTime(idleOffset * clip->GetDuration());
  }
  SetSoundRange(node, kObstacleSoundRange);
  PlaySound(LoopCue(node->GetName()), SoundFlags::kLoop | SoundFlags::kPositional, node, true, 0.0f, 0.0f);
}

// --- IrisCityMain ---

IrisCityMain::IrisCityMain(TorvaSceneNode* node) : CritterMain(node) {
  if (node != nullptr) node->SetFlags(kThrottleUpAlwaysAnimate, true, true);
}

void IrisCityMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == 6) SetSoundRange(GetNode(), kIrisCitySoundRange);
  // The base gets each message too, 6 included, after the range is set.
  CritterMain::HandleMessage(sender, number, argument);
}

// --- the ride's exits ---

void AreaLoad_WrathOfJaniceTURegionMain::OnExit(TorvaSceneNode* node) {
  // Only the hero or his plane solves the ride; the base sends anything else home.
  if (SendsOn(node)) SewersLevelMain::Tell(this, SewersLevelMain::kSolveThrottleUp);
  // Called for each node that leaves, and after the solve message, so the ride is already reported
  // when the base acts.
  AreaLoadRegionMain::OnExit(node);
}
