#pragma once

// The camera of the scare-house ride. The ride state places it on the car every frame
// and registers it as "RideCarCamera"; while it is current it shows the crosshair and
// the heat meter and the hero takes no input. The player moves the crosshair over the
// 1920 x 1080 layout with the left stick or the movement keys, and the camera turns the
// crosshair's position into the direction the needles fly.

#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/GameCam.h"

class OverheatUI;
class ShootingUI;
struct UiLayout;

class ShootingCam : public GameCam {
 public:
  static constexpr const char* kName = "RideCarCamera";

  ShootingCam();
  ~ShootingCam() override;

  // The widgets go first, then the camera.
  void Destroy() override;
  // The crosshair from the input, then the aim.
  void LateUpdate() override;
  // Becoming current: the widgets, the crosshair centred, the hero's control taken.
  void Activate() override;
  // No longer current: the widgets go and the hero has control again.
  void Deactivate() override;

  // The crosshair at the middle of the layout (and its widget with it).
  void CenterCrosshair();
  // The meter's fill, 0..1, and its overheated look; nothing without the meter.
  void SetHeatLevel(float fraction);
  void SetOverheated(bool overheated);

  // One frame of crosshair motion from a stick (x right, y up, -1..1), with the tuned
  // speed, held within the layout's safe area. reverseVertical keeps a stick pushed up
  // moving the crosshair down.
  void MoveCrosshair(float stickX, float stickY, float dt, bool reverseVertical, const UiLayout& layout);
  // The unit world direction through the layout point (x, y) for a camera with that
  // projection, turned by its world rotation.
  static Vector3 AimThrough(const Matrix4& projection, const Quaternion& rotation, float x, float y,
                            const UiLayout& layout);

  ShootingUI* GetCrosshairWidget() const;
  OverheatUI* GetHeatWidget() const;

  float crosshairX = 0.0f;
  float crosshairY = 0.0f;
  Vector3 aimDirection{0.0f, 0.0f, 1.0f};

 private:
  void DestroyWidgets();

  // Nodes under the scene root while the camera is current; compared, never followed,
  // once the scene may have taken them down.
  ShootingUI* crosshair_ = nullptr;
  OverheatUI* heat_ = nullptr;
};
