#include "levels/frenchquarter/docks/DocksShared.h"

#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "scene/RegionManager.h"
#include "scene/TorvaEngine.h"

namespace docks {

void ShakeCurrentCamera(float magnitude) {
  CameraManager* cameras = GetCameraManager();
  if (GameCam* current = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr) {
    current->StartShake(magnitude, -1.0f);
  }
}

void TestRegions(TorvaSceneNode* node, const Vector3& from, const Vector3& to, bool placed) {
  TorvaEngine* engine = TorvaEngine::Instance();
  RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
  if (regions != nullptr && node != nullptr) regions->TestObject(node, from, to, placed);
}

bool HeroOnMainScript() {
  Taddo* hero = Hero();
  const TorvaScript* top = hero != nullptr ? hero->GetScript() : nullptr;
  return top != nullptr && top->GetClassName() == kHeroMainClass;
}

}  // namespace docks
