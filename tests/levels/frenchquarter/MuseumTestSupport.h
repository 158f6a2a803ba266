#pragma once

// The museum without its zone files: main street's fixture (clocked engine, critter
// manager, the hero, cameras, locators, recorded achievements and messages) with the
// museum's clips, cameras and locators.

#include <string>
#include <vector>

#include "MainstreetTestSupport.h"
#include "levels/frenchquarter/museum/MuseumRegionMain.h"

namespace museum_test {

inline const char* const kMuseumCameras[] = {"camera_teslaUpper", "camera_domeOpen", "camera_teslaLower",
                                              "camera_15", "camera_taddoLightning"};

class MuseumFixture : public mainstreet_test::MainstreetFixture {
 protected:
  void SetUp() override {
    MainstreetFixture::SetUp();
    AddClips({{"switchMuseum_down", 0.5f},
              {"doorDome_open", 0.5f},
              {"doorEntrance_close", 0.5f},
              {"TeslaCoilLower_turnOn", 0.5f},
              {"TeslaCoilUpper_extend", 0.5f},
              {"zapHat_walk", 0.5f},
              {"taddo_attack_zaphat", 0.5f},
              {"flight", 2.0f}});
    for (const char* name : kMuseumCameras) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    ReadLocators(
        "[Locators] { [locator_center] { Location = 0 0 0; } [locator_lighteningStrikeA] { Location = 0 5 0; }"
        " [locator_taddoA] { Location = 1 0 1; K = 0 0 1; } }");
  }


  // The museum's zone script on a node of its own.
  MuseumRegionMain* MakeZone() {
    zoneNode_ = new TorvaSceneNode(0);
    zoneNode_->SetName("museum");
    Scene().AddNode(zoneNode_, 0);
    auto* zone = new MuseumRegionMain(zoneNode_);
    zoneNode_->AttachScript(zone);
    return zone;
  }

 private:
  TorvaSceneNode* zoneNode_ = nullptr;
};

}  // namespace museum_test
