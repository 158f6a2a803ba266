/*
 * Wraps the engine lookups that the bakery scripts repeat. The camera and region helpers look
 * their object up by name on each call and do nothing if a link in the chain is missing, so
 * callers need no checks of their own.
 */
#include "levels/frenchquarter/bakery/BakeryShared.h"

#include <string>

#include "objects/CameraManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"

namespace bakery {

void PlayCue(std::string_view name, TorvaSceneNode* at, uint32_t flags) {
  // Without a node the sound is played unattached.
  PlaySound(name, flags, at, at != nullptr, 0.0f, 0.0f);
}

void CutToCamera(std::string_view name) {
  if (CameraManager* cameras = GetCameraManager()) cameras->SetCurrentCamera(name, 0.0f);
}

void CutToHeroCamera() { CutToCamera(kHeroCamera); }

// Does not switch to the hero's camera; CutToHeroCamera does that.
void ResetHeroCameraBehind() {
  CameraManager* cameras = GetCameraManager();
  if (auto* camera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera(kHeroCamera)) : nullptr) {
    camera->ResetBehindTaddo(true);
  }
}

bool SetRegionEnabled(std::string_view name, bool enabled) {
  TorvaEngine* engine = TorvaEngine::Instance();
  RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
  RegionTrigger* region = regions != nullptr ? regions->FindRegion(name) : nullptr;
  if (region == nullptr) return false;
  region->SetEnabled(enabled);
  return true;
}

Vector3 ForwardOf(const TorvaSceneNode* node) {
  return node != nullptr ? node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)) : Vector3(0.0f, 0.0f, 1.0f);
}

void FaceHeroAlong(const Vector3& direction) {
  Taddo* hero = Hero();
  const Vector3 flat(direction.x, 0.0f, direction.z);
  // Height is dropped first: (3, 5, 4) faces along (3, 0, 4), while (0, 1, 0) leaves no length to
  // turn by. The negated test also turns away a NaN.
  if (hero == nullptr || !(flat.LengthSquared() > 0.0f)) return;
  hero->SetRotation(Quaternion::FromDirection(flat));
  hero->InvalidateWorldTransform();
}

}  // namespace bakery
