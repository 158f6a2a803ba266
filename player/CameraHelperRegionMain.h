#pragma once

// A region that gives the hero camera its own settings while the hero is
// inside: a fixed view direction, another orbit, no player control, a fixed
// position at a locator, a speed scale. Leaving gives back the camera's values
// of the moment of entry.

#include <cstdint>
#include <string>

#include "foundation/math/Vector3.h"
#include "scene/TorvaScript.h"

class CameraHelperRegionMain : public TorvaScript {
 public:
  // Which settings the region carries.
  enum Setting : uint32_t {
    kDirection = 0x1,
    kElevation = 0x2,
    kOrbitRadius = 0x4,
    kLookAhead = 0x8,
    kControlOff = 0x10,
    kFixedPosition = 0x20,
    kSpeed = 0x40,
    kDelay = 0x80,
  };

  explicit CameraHelperRegionMain(TorvaSceneNode* node);
  ~CameraHelperRegionMain() override;

  // Only the hero ("taddo") counts, and only while the camera "taddocam" exists.
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
  // Starts from no settings. Values that are not numbers, directions with no
  // length and angles below 0 are left out.
  void LoadVariables(const TextData& section) override;
  // The direction always as three numbers, whatever form it was read in.
  std::string SaveVariables() override;

  // A hero camera made after the hero touched his regions (a zone's arrival), or the hero
  // set down by hand, takes the settings of the regions he stands in, as if he had entered
  // them now.
  static void ApplyToNewHeroCamera(TorvaSceneNode* hero);

  // Reads an axis name ("x_axis", "neg_local_z_axis"...) or three numbers;
  // false for anything else or a direction of no length. Local axes are turned
  // by the region node's rotation.
  bool ParseDirection(const std::string& text, Vector3& out) const;

  uint32_t settingFlags = 0;
  // From the hero toward the camera.
  Vector3 fixDirection;
  std::string fixedPositionLocator;
  float regionElevation = 0.0f;
  float regionOrbitRadius = 0.0f;
  float regionLookAhead = 0.0f;
  // The camera's speed scale and its turn speed onto the direction.
  float cameraSpeed = 1.0f;
  // Blend time of the orbit change and of the move to the fixed position.
  float cameraDelay = 1.0f;
  float savedElevation = 0.0f;
  float savedOrbitRadius = 0.0f;
  float savedLookAhead = 0.0f;
  float savedSpeedScale = 0.0f;

 private:
  // Whether the saved values are a camera's: an exit without them has nothing to give back.
  bool entered_ = false;
};
