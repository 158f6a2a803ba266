#pragma once

// The camera that follows the hero during play, registered as "TADDOCAM". It
// orbits a target (the hero, or a fixed point) at a radius and an elevation,
// aims a little past it, trails it with speed-limited springs, turns with the
// player's input, recentres behind him on request, keeps him in view past walls
// and ceilings and hands over to the all-seeing-eye camera while the look input
// is held. Helper regions, state scripts and level scripts fix its direction,
// position, target, orbit and field of view through the operations below or by
// setting the public fields, which take effect on the next update.
//
// Lengths are world units, angles radians, times seconds.

#include "foundation/math/Vector3.h"
#include "objects/GameCam.h"
#include "scene/ScriptRef.h"

class TorvaScript;
class TorvaSceneNode;

class TaddoCam : public GameCam {
 public:
  // Takes the tuning defaults and stands behind the hero.
  TaddoCam();
  ~TaddoCam() override;

  // The per-frame follow, whether or not this camera is current.
  void LateUpdate() override;

  // Orbit and lens from the tuning values (CAM_ORBITRADIUS, CAM_ELEVATION,
  // CAM_LOOKAHEAD, CAM_FOV, the last at once), the default spring constants
  // with the softer vertical stiffness 6, and no pull-in memory.
  void ResetToTuningDefaults();
  // Back to the tuning orbit (eased over blendTime when it is not 0) and the
  // default spring constants.
  void RestoreDefaultOrbit(float blendTime);
  // A new orbit, eased over blendTime when it is not 0; springs unchanged.
  void SetOrbit(float radius, float elevation, float lookAhead, float blendTime);
  // Eased over blendTime when it is above 0, else at once.
  using GameCam::SetFieldOfView;
  void SetFieldOfView(float fov, float blendTime);
  // Holds the horizontal direction from the target toward the camera. Taking
  // it turns the camera over at least 0.5 s at turnSpeed radians a second (a
  // speed of 0 or less takes the 0.5 s); while one is held the new direction
  // replaces it at once. A direction with no horizontal part is ignored.
  void FixViewDirection(const Vector3& direction, float turnSpeed);
  // Puts the camera at the point: at once for a moveTime of 0 or less, else
  // eased from where it stands over moveTime.
  void SetFixedPosition(const Vector3& point, float moveTime);
  // Orbits the point instead of the hero; the orbit's values ease over
  // blendTime when it is above 0.
  void LookAtPoint(const Vector3& point, float blendTime);
  // Takes the other camera's position, facing and field of view at once.
  void SnapToNode(TorvaCamera* node);
  // Stands afresh behind the hero (behind true) or in front of him looking
  // back, along the fixed direction instead while one is held.
  void ResetBehindTaddo(bool behind);

  // The helper region the hero is in: its script while it lives, and its node.
  // Its enter and exit set it.
  void SetHelperRegion(TorvaScript* regionScript) { helperRegion_ = ScriptRef(regionScript); }
  TorvaScript* GetHelperRegionScript() const { return helperRegion_.Get(); }
  TorvaSceneNode* GetHelperRegion() const;

  // Scales the spring and turn speed limits.
  float speedScale = 1.0f;
  // The player may yaw, tilt and recentre.
  bool playerControl = true;
  // The recentre button may start a recentre.
  bool recentreAllowed = true;

  bool fixedDirectionActive = false;
  // Unit, horizontal, from the target toward the camera.
  Vector3 fixedDirection;
  bool fixedPositionActive = false;
  Vector3 fixedPosition;
  // Where the eased move to the fixed position started.
  Vector3 fixedPositionStart;
  // The camera rides along with the ground that carries the hero.
  bool followGroundCarry = true;
  // The turn onto the fixed direction: signed angle, time left and duration.
  float turnAngleLeft = 0.0f;
  float turnTimeLeft = 0.0f;
  float turnDuration = 0.0f;

  float orbitRadius = 2.0f;
  float elevation = 0.2f;
  // The player's vertical tilt, -1..1.
  float tilt = 0.0f;
  float blendFromRadius = 0.0f;
  float blendFromElevation = 0.0f;
  float blendFromLookAhead = 0.0f;
  // One timer serves the orbit blend and the move to a fixed position.
  float blendDuration = 0.0f;
  float blendTimeLeft = 0.0f;

  // How strongly the orbit that collision forced replaces the normal one, 0..1.
  float pullInWeight = 0.0f;
  float pullInRadius = 0.0f;
  float pullInElevation = 0.0f;
  // Horizontal unit direction from the camera toward the target at the pull-in.
  Vector3 pullInDirection;
  Vector3 pullInTarget;

  float horizontalStiffness = 32.0f;
  float verticalStiffness = 8.0f;
  float turnStiffness = 128.0f;
  float horizontalMaxSpeed = 2.0f;
  float verticalMaxSpeed = 4.0f;
  float turnMaxSpeed = 2.0f;

  float recentreSpeed = 9.6f;
  // 1 when a recentre starts; 0 for none.
  float recentreTimeLeft = 0.0f;
  Vector3 recentreDirection;

  float lookAhead = 0.0f;
  float fieldOfViewTarget = 0.0f;
  float fovBlendFrom = 0.0f;
  float fovBlendDuration = 0.0f;
  float fovBlendTimeLeft = 0.0f;

  // The automatic yaw that swings the camera round obstacles; held means it
  // was pushed this frame and does not decay.
  bool autoYawHeld = false;
  float autoYawSpeed = 0.0f;
  float autoYawMaxSpeed = 2.0f;

  bool ceilingEaseActive = false;
  Vector3 ceilingLeavePoint;
  // How long the view of the hero has been blocked without the player turning.
  float obstructedTime = 0.0f;
  // Forces the falling view in full (the hero's float state holds it).
  bool fallViewLatched = false;
  // 0..0.5; the falling view's weight is twice this.
  float fallViewBlend = 0.0f;

  bool fixedTargetActive = false;
  Vector3 fixedTarget;

  // Time since the hero's fall of doom began (0: none) and where the camera was.
  float doomTime = 0.0f;
  Vector3 doomStart;
  // The frame step the camera uses, eased by at most 1 ms a frame.
  float smoothedStep = 0.0167f;

 private:
  // Orbit blend from the present values over blendTime, when it is not 0.
  void StartOrbitBlend(float blendTime);

  ScriptRef helperRegion_;
};
