// A camera helper region's keys: bytes as the region's text read by one region, saved,
// read by another and saved again; the two saves must be the same lines, every value
// read must be a number, and the hero's entry and exit must leave his camera's values
// numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "player/CameraHelperRegionMain.h"
#include "player/TaddoCam.h"
#include "scene/TorvaSceneNode.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string LoadAndSave(CameraHelperRegionMain& region, const TextData& section) {
  region.LoadVariables(section);
  Check(std::isfinite(region.regionElevation) && std::isfinite(region.regionOrbitRadius) &&
        std::isfinite(region.regionLookAhead) && std::isfinite(region.cameraSpeed) &&
        std::isfinite(region.cameraDelay));
  if ((region.settingFlags & CameraHelperRegionMain::kDirection) != 0) {
    Check(region.fixDirection.IsFinite() && region.fixDirection.LengthSquared() > 0.0f);
  }
  return region.SaveVariables();
}

// The hero camera and a node standing for the hero, made once for the process.
struct Scene {
  Scene() {
    CreateCameraManager();
    camera = new TaddoCam();
    GetCameraManager()->AddCamera("TADDOCAM", camera);
    hero = new TorvaSceneNode(0);
    hero->SetName("taddo");
  }
  TaddoCam* camera = nullptr;
  // Lives as long as the process, as the camera does.
  TorvaSceneNode* hero = nullptr;
};

bool CameraValuesAreNumbers(const TaddoCam& camera) {
  return camera.fixedDirection.IsFinite() && std::isfinite(camera.turnAngleLeft) &&
         std::isfinite(camera.turnDuration) && std::isfinite(camera.orbitRadius) && std::isfinite(camera.elevation) &&
         std::isfinite(camera.lookAhead) && std::isfinite(camera.speedScale) && std::isfinite(camera.blendDuration);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static Scene scene;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::unique_ptr<TextData> section = TextData::CreateFromText(text, "camregion");
  if (section == nullptr) return 0;
  CameraHelperRegionMain first(nullptr);
  const std::string saved = LoadAndSave(first, *section);
  const std::unique_ptr<TextData> again = TextData::CreateFromText(saved, "camregion");
  CameraHelperRegionMain second(nullptr);
  Check(again != nullptr && LoadAndSave(second, *again) == saved);

  TaddoCam& camera = *scene.camera;
  camera.fixedDirectionActive = false;
  first.OnEnter(scene.hero);
  Check(CameraValuesAreNumbers(camera));
  first.OnExit(scene.hero);
  Check(CameraValuesAreNumbers(camera));
  camera.RestoreDefaultOrbit(0.0f);
  camera.speedScale = 1.0f;
  return 0;
}
