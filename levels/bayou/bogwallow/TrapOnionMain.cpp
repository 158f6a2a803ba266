/*
 * Catches onions in a cycle of open, slamming, shut and opening, and counts those still free. An
 * onion in reach is pulled in and starts the slam; on shutting, each onion that says it is trapped
 * is destroyed. Once open again the trap gives back the camera, sends a surviving trigger onion
 * home and, with none left free, asks the hero to celebrate. The end of that celebration hands the
 * onions in and changes the level. The arrival message has to come before any capture, since it
 * takes the count.
 */
#include "levels/bayou/bogwallow/TrapOnionMain.h"

#include <vector>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/bogwallow/OnionHud.h"
#include "levels/bayou/bogwallow/OnionMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "shared/PickupSupport.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(TrapOnionMain);

namespace {

Taddo* OnionTrapHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

std::vector<Critter*> CollectOnionCritters() {
  std::vector<Critter*> onions;
  if (const CritterManager* critters = GetCritterManager()) {
    critters->CollectCrittersByPrefix(onions, TrapOnionMain::kOnionPrefix, 0);
  }
  return onions;
}

// A placement the regions see as a move, so the trap region hears the onion come in
// (or go out).
void PlaceOnionSeenByRegions(Critter& onion, const Vector3& to) {
  // Read before the move, because the region test needs both ends of it.
  const Vector3 from = onion.GetWorldPosition();
  onion.SetWorldPosition(to);
  // Any speed left over would carry the onion off the spot it was just put on.
  onion.velocity = Vector3();
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->TestObject(&onion, from, to, false);
  }
}

bool AskOnionTrapped(Critter& onion) {
  TorvaScript* script = onion.GetScript();
  // An onion without a script stays false here, so it is never captured.
  bool trapped = false;
  if (script != nullptr) script->HandleMessage(nullptr, OnionMain::kMessageAskTrapped, &trapped);
  return trapped;
}

}  // namespace

TrapOnionMain::TrapOnionMain(TorvaSceneNode* node) : CritterMain(node) {
  idleClip = FindPickupClip("traponion_idle");
  upClip = FindPickupClip("traponion_up");
  downClip = FindPickupClip("traponion_down");
  SetState(kStateOpen);
  EnableUpdate();
}

TrapOnionMain::~TrapOnionMain() = default;

// Height is left out, so an onion straight above the trap is in reach. Squares are compared to
// spare the root: with a range of 2, an offset of 1 and 1 gives 2 < 4 and is in, while 2 and 0
// gives 4 and is out.
bool TrapOnionMain::InReach(const Vector3& trap, const Vector3& onion) {
  const float dx = onion.x - trap.x;
  const float dz = onion.z - trap.z;
  const float range = GetGlobals().onionTrapRange;
  return dx * dx + dz * dz < range * range;
}

void TrapOnionMain::Update() {
  if (state != kStateOpen) return;
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  const Vector3 at = node->GetWorldPosition();
  bool triggerStillNear = false;
  onionsInView_.clear();
  if (const CritterManager* critters = GetCritterManager()) {
    critters->CollectCrittersByPrefix(onionsInView_, kOnionPrefix, 0);
  }
  Critter* caught = nullptr;
  for (Critter* onion : onionsInView_) {
    if (!InReach(at, onion->GetWorldPosition())) continue;
    // The onion the trap let go must leave its reach before it may set it off again.
    if (!triggerOnion.empty() && onion->GetName() == triggerOnion) {
      triggerStillNear = true;
      continue;
    }
    // The first onion in list order is taken, not the nearest; others in reach wait for a later
    // cycle unless this slam captures them too.
    caught = onion;
    break;
  }
  onionsInView_.clear();
  if (caught != nullptr) {
    Critter* onion = caught;
    // Moving the onion through the region test is what sets its trapped flag, and Capture destroys
    // only onions with that flag, so this must come before the slam.
    PlaceOnionSeenByRegions(*onion, at);
    if (Taddo* hero = OnionTrapHero()) hero->controlEnabled = false;
    SwitchToCamera(kTrapCamera, 0.0f, false, 0.0f);
    if (TorvaScript* script = onion->GetScript()) script->HandleMessage(this, OnionMain::kMessageGoIdle, 0);
    // Kept as a name, not a pointer, because Capture may destroy the onion before SendTriggerHome
    // looks for it.
    triggerOnion = onion->GetName();
    SetState(kStateSlamming);
    return;
  }
  if (!triggerStillNear) triggerOnion.clear();
}

void TrapOnionMain::OnTimer(int32_t /*id*/) {
  if (state == kStateShut) SetState(kStateOpening);
}

void TrapOnionMain::OnAnimationFinished() {
  if (state == kStateSlamming) {
    SetState(kStateShut);
  } else if (state == kStateOpening) {
    SetState(kStateOpen);
    RestorePlayerCamera(0.0f);
    SendTriggerHome();
    // Checked only after the trap has reopened, so the last capture still plays the full cycle
    // before the celebration.
    if (freeCount <= 0) {
      if (TorvaSceneNode* counter = hud.Get()) counter->Destroy();
      hud.Clear();
      if (Taddo* hero = OnionTrapHero()) {
        hero->RequestCelebrate();
        celebrationRequested = true;
      }
    }
  }
}

void TrapOnionMain::SendTriggerHome() {
  if (triggerOnion.empty()) return;
  const CritterManager* critters = GetCritterManager();
  Critter* onion = critters != nullptr ? critters->FindCritter(triggerOnion) : nullptr;
  if (onion == nullptr || !onion->IsAlive()) {
    // Caught, or gone some other way.
    triggerOnion.clear();
    return;
  }
  const auto* script = dynamic_cast<const CritterMain*>(onion->GetScript());
  // The script's home is preferred because herding moves it. The trigger name stays set until
  // Update finds the onion out of reach, so a home close to the trap does not set it off again.
  PlaceOnionSeenByRegions(*onion, script != nullptr ? script->home : onion->homePosition);
}

void TrapOnionMain::Capture() {
  // Every trapped onion goes, not just the one that set off the slam: with three free and two
  // inside, one is left. The loop walks its own list, which destroying an onion does not alter.
  for (Critter* onion : CollectOnionCritters()) {
    if (!AskOnionTrapped(*onion)) continue;
    SpawnPickupEffect(kCaptureEffect, onion->GetWorldPosition(), onion->GetZoneId());
    onion->Destroy();
    --freeCount;
  }
}

void TrapOnionMain::HandIn() {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level != nullptr && level->levelScript != nullptr) {
    level->levelScript->HandleMessage(this, BayouLevelMain::kOnionFound, 0);
  }
  if (Taddo* hero = OnionTrapHero()) {
    // The arrival place and the empty vehicle name are set before the level change is requested,
    // so they are in place when it happens.
    hero->SetNextEntryLocator(kArrivalLocator, false);
    hero->SetVehicleName("");
  }
  if (LevelManager* manager = LevelManager::Get()) {
    manager->RequestLevelChange("game:\\levels\\bayou", "crawdadjimmys", true, ScriptManager::GetGameTime(), true);
  }
}

void TrapOnionMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageArrived: {
      freeCount = static_cast<int32_t>(CollectOnionCritters().size());
      // A repeated arrival takes the count afresh but adds no second counter.
      if (freeCount <= 0 || hud.Get() != nullptr) return;
      TorvaEngine* engine = TorvaEngine::Instance();
      SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
      if (scene == nullptr) return;
      auto* counter = new OnionHud();
      scene->AddNode(counter, 0);
      hud = counter;
      return;
    }
    case kMessageCelebrationOver:
      // Only the celebration this trap asked for hands the onions in: the hero
      // celebrates other things in the zone too.
      if (!celebrationRequested || freeCount > 0) return;
      // Cleared first, so a second message cannot hand the onions in again.
      celebrationRequested = false;
      HandIn();
      return;
    case kMessageAskFree:
      if (argument.PointsTo<int32_t>()) argument.WriteInt(freeCount);
      return;
    default:
      return;
  }
}

void TrapOnionMain::SetState(int32_t newState) {
  // The base call comes first because a missing clip below calls OnAnimationFinished at once, and
  // that picks its next step from the state.
  CritterMain::SetState(newState);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kStateOpen:
      if (model != nullptr) model->SetAnimation(idleClip, true, false);
      break;
    case kStateSlamming:
      if (model != nullptr) model->SetAnimation(downClip, false, false);
      // Without its clip the slam ends at once.
      if (model == nullptr || !downClip) OnAnimationFinished();
      break;
    case kStateShut:
      PostTimedMessage(kTimerOpen, GetGlobals().onionTrapDownTime, false);
      if (model != nullptr && downClip) {
        model->SetAnimation(downClip, false, false);
        // Holds the trap down: the clip is set to its end and its rate to 0, so the last pose
        // stays until the timer opens the trap.
        if (const AnimationInstanceRef instance = model->GetAnimation()) {
          instance->SetTime(downClip->GetDuration());
          instance->SetRate(0.0f);
        }
      }
      Capture();
      break;
    case kStateOpening:
      if (model != nullptr) model->SetAnimation(upClip, false, false);
      // Without a model or clip the opening ends at once, or the camera would never be given back.
      if (model == nullptr || !upClip) OnAnimationFinished();
      break;
    default:
      break;
  }
}
