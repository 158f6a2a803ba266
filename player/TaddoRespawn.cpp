// The hero's respawn at his last respawn pose.

#include <vector>

#include "core/FrameworkInterface.h"
#include "core/GameUiInterface.h"
#include "core/HudInterface.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoHero.h"
#include "scene/RegionManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr int32_t kRespawnMessageSetCount = 25;
constexpr int32_t kMessageRespawned = 3;
constexpr int32_t kMessageStandsOnRespawn = 20;
// How far below the respawn point the ground is looked for.
constexpr float kGroundSearch = 10.0f;

}  // namespace

void Taddo::Respawn(bool full) {
  const bool fadeIn = respawnWithFadeIn;
  footstepSurfaceName.clear();
  CoreServices::GetHud().SetFadeTime(0.0f);
  PutOutFire();
  DestroyAttackEffect();
  if (fadeIn) PopScriptsToBase();
  DropCarriedObject(true);
  ResetMotionState();

  const Vector3 point = fields.respawnPosition;
  Critter* vehicle = GetVehicle();
  // What he stood on is left behind: until his first move his ground is what lies under the
  // point, so ground broken where he died does not knock him out of his fade-in.
  groundNode.Clear();
  if (vehicle != nullptr) {
    vehicle->SetWorldPosition(point);
    vehicle->SetRotation(fields.respawnRotation);
  } else {
    // Feet on the ground under the point, or hanging where he was when there is none.
    const float r = GetRadius();
    const Vector3 start = point + Vector3(0.0f, 0.5f * GetHeight(), 0.0f);
    const Vector3 end = point - Vector3(0.0f, kGroundSearch, 0.0f);
    RefHandle<CollisionHit> hit;
    Collide(hit, start, end, r, this, 0);
    const float centre = hit->IsHit() ? start.y + (end.y - start.y) * hit->fraction : start.y;
    SetWorldPosition(Vector3(point.x, centre - r, point.z));
    SetRotation(fields.respawnRotation);
    if (hit->IsHit() && hit->node != nullptr) groundNode = hit->node;
  }

  if (CameraManager* cameras = GetCameraManager(); cameras != nullptr && cameras->FindCamera("TADDOCAM") != nullptr) {
    // Behind him, out of the region the camera was in and into the one he respawns in.
    if (TaddoCam* camera = FindHeroCamera()) {
      camera->ResetBehindTaddo(true);
      if (TorvaScript* region = camera->GetHelperRegionScript()) region->OnExit(this);
    }
    if (TorvaSceneNode* region = respawnCameraRegion.Get(); region != nullptr && region->GetKind() == TorvaSceneNode::kKindZone) {
      if (TorvaScript* script = region->GetScript()) script->OnEnter(this);
    }
    cameras->SetCurrentCamera("TADDOCAM", 0.0f);
    cameras->SetDefaultCamera("TADDOCAM");
  }

  if (full) {
    SendHudWidgetMessage("health", kRespawnMessageSetCount, health);
    GameUiInterface& ui = CoreServices::GetGameUi();
    ui.FlyOnWidget("health");
    ui.FlyOnWidget("lives");
    MaybeSayQuip(kQuipResurrect);
    if (CritterManager* critters = GetCritterManager()) {
      std::vector<Critter*> near;
      critters->CollectCrittersNear(GetWorldPosition(), GetRadius(), near);
      for (Critter* critter : near) {
        if (critter == this || (critter->kind & kCritterCreature) == 0) continue;
        if (TorvaScript* script = critter->GetScript()) script->HandleMessage(GetScript(), kMessageStandsOnRespawn, 0);
        critter->Kill(false);
      }
    }
  }

  knockback = Vector3();
  knockbackTime = 0.0f;
  externalVelocity = Vector3();
  CreateShadow();

  CoreServices::GetFramework().BroadcastCritterMessage(nullptr, kMessageRespawned, 0);
  CoreServices::GetLocators().BroadcastLocatorMessage(nullptr, kMessageRespawned, 0);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->BroadcastMessage(nullptr, kMessageRespawned, 0);
  }

  if (vehicle == nullptr && fadeIn) PushStateScript("TaddoFadeIn");
  TouchRegions();
  velocity = Vector3();
  if (boomerang != nullptr) boomerang->SetFlags(kFlagHidden, true, true);
}
