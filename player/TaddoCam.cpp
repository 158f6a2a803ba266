#include "player/TaddoCam.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const Vector3 kForward(0.0f, 0.0f, 1.0f);

// The camera's own queries skip the triangles marked for it.
constexpr uint32_t kCameraQuery = kCollideSkipMarkedTriangles;
// Surfaces the camera never stays behind.
constexpr uint32_t kPullInSurface = 0x8000;
constexpr int kPadLook = 8;
constexpr int kPadRecentre = 19;
// Mouse x movement to yaw input.
constexpr float kMouseYawScale = 0.025f;
constexpr float kMinTurnTime = 0.5f;

// Whether a camera's name is `lower` in any case, with no folded copy made: the names of
// the level's cameras are longer than a string keeps in place, and this runs every frame.
bool IsCameraNamed(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != lower[i]) return false;
  }
  return true;
}

// What the camera reads of the hero.
struct HeroView {
  Critter* critter = nullptr;
  Taddo* taddo = nullptr;
  Vector3 position;
  Vector3 forward;
  float height = 0.0f;
  float radius = 0.0f;
  bool idleReady = false;
  bool controlEnabled = true;
  bool fallingToDoom = false;
};

HeroView ReadHero() {
  HeroView view;
  view.critter = GetCritterManagerInterface().GetHero();
  if (view.critter == nullptr) return view;
  view.taddo = dynamic_cast<Taddo*>(view.critter);
  view.position = view.critter->GetWorldPosition();
  view.forward = view.critter->GetWorldRotation().Rotate(kForward);
  view.height = view.critter->GetHeight();
  view.radius = view.critter->GetRadius();
  if (view.taddo != nullptr) {
    view.idleReady = view.taddo->idleReady;
    view.controlEnabled = view.taddo->controlEnabled;
    view.fallingToDoom = view.taddo->fallingToDoom;
  }
  return view;
}

float Length(const Vector3& v) { return std::sqrt(v.LengthSquared()); }

float HorizontalLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The horizontal unit part of v; zero when v has none.
Vector3 HorizontalUnit(const Vector3& v) {
  const float length = HorizontalLength(v);
  if (!(length > 0.0f)) return {};
  return {v.x / length, 0.0f, v.z / length};
}

// Turned about +Y the way Euler angles (0, angle, 0) turn: +Z toward +X.
Vector3 TurnAboutY(const Vector3& v, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}

// Rodrigues' turn about a unit axis.
Vector3 TurnAboutAxis(const Vector3& v, const Vector3& axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1.0f - c));
}

float Clamp1(float value) { return std::clamp(value, -1.0f, 1.0f); }

// Moves value toward target by at most step, never past it.
float Approach(float value, float target, float step) {
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

bool Sweep(RefHandle<CollisionHit>& hit, const Vector3& from, const Vector3& to, float radius) {
  Collide(hit, from, to, radius, nullptr, kCameraQuery);
  return hit && hit->IsHit();
}

// The aim from a camera at q toward the look point: past it along the ground
// by the look-ahead, flatter the flatter the camera sits. Zero when the camera
// stands on the look point.
Vector3 AimDirection(const Vector3& q, const Vector3& lookPoint, float lookAhead) {
  Vector3 v = lookPoint - q;
  const float hl = HorizontalLength(v);
  // Straight above or below the look point the look-ahead has no direction.
  if (hl > 0.0f) {
    const float k = (lookAhead / 20.0f * 0.75f * hl) / std::max(std::fabs(v.y), 0.001f);
    v += Vector3(v.x / hl, 0.0f, v.z / hl) * k;
  }
  const float length = Length(v);
  if (!(length > 0.0f) || !std::isfinite(length)) return {};
  return v * (1.0f / length);
}

}  // namespace

TaddoCam::TaddoCam() {
  ResetToTuningDefaults();
  ResetBehindTaddo(true);
}

TaddoCam::~TaddoCam() = default;

TorvaSceneNode* TaddoCam::GetHelperRegion() const {
  const TorvaScript* script = helperRegion_.Get();
  return script != nullptr ? script->GetNode() : nullptr;
}

void TaddoCam::ResetToTuningDefaults() {
  const Globals& g = GetGlobals();
  orbitRadius = g.camOrbitradius;
  elevation = g.camElevation;
  lookAhead = g.camLookahead;
  fieldOfViewTarget = g.camFov;
  TorvaCamera::SetFieldOfView(fieldOfViewTarget);
  horizontalStiffness = 32.0f;
  verticalStiffness = 6.0f;
  turnStiffness = 128.0f;
  horizontalMaxSpeed = 2.0f;
  verticalMaxSpeed = 4.0f;
  turnMaxSpeed = 2.0f;
  pullInWeight = 0.0f;
}

void TaddoCam::StartOrbitBlend(float blendTime) {
  if (blendTime == 0.0f || !std::isfinite(blendTime)) return;
  blendFromRadius = orbitRadius;
  blendFromElevation = elevation;
  blendFromLookAhead = lookAhead;
  blendDuration = blendTime;
  blendTimeLeft = blendTime;
}

void TaddoCam::RestoreDefaultOrbit(float blendTime) {
  StartOrbitBlend(blendTime);
  const Globals& g = GetGlobals();
  orbitRadius = g.camOrbitradius;
  elevation = g.camElevation;
  lookAhead = g.camLookahead;
  horizontalStiffness = 32.0f;
  verticalStiffness = 8.0f;
  turnStiffness = 128.0f;
  horizontalMaxSpeed = 2.0f;
  verticalMaxSpeed = 4.0f;
  turnMaxSpeed = 2.0f;
  pullInWeight = 0.0f;
}

void TaddoCam::SetOrbit(float radius, float newElevation, float newLookAhead, float blendTime) {
  StartOrbitBlend(blendTime);
  orbitRadius = radius;
  elevation = newElevation;
  lookAhead = newLookAhead;
  pullInWeight = 0.0f;
}

void TaddoCam::SetFieldOfView(float fov, float blendTime) {
  fieldOfViewTarget = fov;
  if (blendTime > 0.0f && std::isfinite(blendTime)) {
    fovBlendFrom = fieldOfView;
    fovBlendDuration = blendTime;
    fovBlendTimeLeft = blendTime;
    return;
  }
  TorvaCamera::SetFieldOfView(fov);
  fovBlendDuration = 0.0f;
  fovBlendTimeLeft = 0.0f;
}

void TaddoCam::FixViewDirection(const Vector3& direction, float turnSpeed) {
  const Vector3 horizontal = HorizontalUnit(direction);
  // A vertical, zero or broken direction names no horizontal direction to keep.
  if (!horizontal.IsFinite() || horizontal.LengthSquared() == 0.0f) return;
  fixedDirection = horizontal;
  if (fixedDirectionActive) return;

  const HeroView hero = ReadHero();
  const Vector3 toCamera = hero.critter != nullptr ? HorizontalUnit(GetWorldPosition() - hero.position) : Vector3();
  // A camera straight above the hero is taken as already on the direction.
  float angle = 0.0f;
  if (toCamera.LengthSquared() > 0.0f) {
    angle = std::acos(Clamp1(fixedDirection.Dot(toCamera)));
    if (fixedDirection.z * toCamera.x - fixedDirection.x * toCamera.z < 0.0f) angle = -angle;
  }
  const float duration = turnSpeed > 0.0f ? std::fabs(angle) / turnSpeed : 0.0f;
  turnAngleLeft = angle;
  turnDuration = std::max(kMinTurnTime, std::isfinite(duration) ? duration : 0.0f);
  turnTimeLeft = turnDuration;
  fixedDirectionActive = true;
  pullInWeight = 0.0f;
}

void TaddoCam::SetFixedPosition(const Vector3& point, float moveTime) {
  if (!point.IsFinite()) return;
  fixedPosition = point;
  fixedPositionActive = true;
  pullInWeight = 0.0f;
  if (moveTime > 0.0f && std::isfinite(moveTime)) {
    blendDuration = moveTime;
    blendTimeLeft = moveTime;
    fixedPositionStart = GetWorldPosition();
    return;
  }
  // A jump leaves no eased move (nor an orbit blend's time) for the update to finish.
  blendDuration = 0.0f;
  blendTimeLeft = 0.0f;
  SetWorldPosition(point);
}

void TaddoCam::LookAtPoint(const Vector3& point, float blendTime) {
  if (!point.IsFinite()) return;
  StartOrbitBlend(std::max(blendTime, 0.0f));
  fixedTarget = point;
  fixedTargetActive = true;
}

void TaddoCam::SnapToNode(TorvaCamera* node) {
  if (node == nullptr) return;
  SetWorldPosition(node->GetWorldPosition());
  const Vector3 ahead = node->GetWorldRotation().Rotate(kForward);
  if (ahead.LengthSquared() > 0.0f && ahead.IsFinite()) SetRotation(Quaternion::FromDirection(ahead));
  TorvaCamera::SetFieldOfView(node->fieldOfView);
  pullInWeight = 0.0f;
}

void TaddoCam::ResetBehindTaddo(bool behind) {
  turnTimeLeft = 0.0f;
  blendTimeLeft = 0.0f;
  recentreTimeLeft = 0.0f;
  fixedPositionActive = false;
  pullInWeight = 0.0f;
  autoYawHeld = false;
  obstructedTime = 0.0f;
  ceilingEaseActive = false;
  fallViewBlend = 0.0f;
  TorvaCamera::SetFieldOfView(fieldOfViewTarget);

  const HeroView hero = ReadHero();
  if (!fixedTargetActive && hero.critter == nullptr) return;
  const Vector3 target = fixedTargetActive ? fixedTarget : hero.position;
  Vector3 direction;
  if (fixedDirectionActive) {
    direction = fixedDirection;
  } else {
    direction = behind ? -hero.forward : hero.forward;
  }
  const Vector3 position = target + direction * orbitRadius + Vector3(0.0f, elevation, 0.0f);
  if (!position.IsFinite()) return;
  SetWorldPosition(position);
  const Vector3 aim = AimDirection(position, target, lookAhead);
  if (aim.LengthSquared() > 0.0f) SetRotation(Quaternion::FromDirection(aim));
}

void TaddoCam::LateUpdate() {
  // 1. The step eases toward the frame's by at most 1 ms a frame. A frame in which no game
  // time passes (the pause, a stopped clock) is not eased toward: the camera would drift on
  // behind the pause and crawl once time runs again.
  const float frameStep = GatorNode::GetClock().GetStep();
  const bool timeRuns = std::isfinite(frameStep) && frameStep > 0.0f;
  if (timeRuns) smoothedStep += std::clamp(frameStep - smoothedStep, -0.001f, 0.001f);
  const float dt = smoothedStep;

  GameCam::LateUpdate();

  const HeroView hero = ReadHero();
  if (hero.critter == nullptr) return;
  const float h = hero.height;
  const float r = hero.radius;
  const Globals& g = GetGlobals();
  const TaddoGameOptions& options = GetGameOptions();
  InputManager* input = GetEngineInput();
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  CameraManager* cameras = GetCameraManager();
  // As the frame found them: the camera may change below.
  const bool onEyeCamera = cameras != nullptr && IsCameraNamed(cameras->GetCurrentName(), "eyecam");
  const bool onHeroCamera = cameras != nullptr && IsCameraNamed(cameras->GetCurrentName(), "taddocam");

  // 4. The all-seeing eye takes the view while the look input is held.
  if (input != nullptr && !input->IsPaused() && cameras != nullptr) {
    const bool fixed = fixedDirectionActive || fixedPositionActive;
    const bool lookHeld = (device != nullptr && device->IsDown(kPadLook)) || input->KeyIsHeld(options.keyLook);
    // Only a held look asks after the vehicle and the eye, not every frame.
    const auto noVehicle = [&hero] {
      return hero.taddo == nullptr || hero.taddo->fields.vehicle.empty() ||
             GetCritterManagerInterface().FindCritter(hero.taddo->fields.vehicle) == nullptr;
    };
    GameCam* eye = lookHeld ? cameras->FindCamera("eyecam") : nullptr;
    if (lookHeld && hero.idleReady && noVehicle() && eye != nullptr &&
        (onEyeCamera || (hero.controlEnabled && onHeroCamera))) {
      if (!onEyeCamera) cameras->SetCurrentCamera("eyecam", 0.0f);
      const Vector3 eyeForward = eye->GetWorldRotation().Rotate(kForward);
      if (eyeForward.y > -0.99f && eyeForward.y < 0.99f) {
        if (!fixed) {
          SetWorldPosition(hero.position + Vector3(0.0f, 0.75f * h, 0.0f) - eyeForward * r);
          SetRotation(Quaternion::FromDirection(eyeForward));
        }
        const Vector3 facing = HorizontalUnit(eyeForward);
        if (facing.LengthSquared() > 0.0f) hero.critter->SetRotation(Quaternion::FromDirection(facing));
      }
    } else if (onEyeCamera) {
      cameras->SetCurrentCamera("taddocam", fixed ? 0.0f : 0.5f);
    }
  }
  // With no game time the hero stands still, and so does his camera.
  if (!timeRuns) return;

  // 5. Yaw input: the right stick, or the mouse while it drives the game.
  float stickX = 0.0f;
  float stickY = 0.0f;
  if (device != nullptr) device->GetRightStick(stickX, stickY);
  const bool mouseActive = input != nullptr && input->IsKeyboardMouseActive() && !input->focusLost;
  float yawInput = -stickX;
  if (mouseActive) yawInput = -kMouseYawScale * input->mouseDelta[0];
  if (options.hReverseCam != 0) yawInput = -yawInput;

  // 6. Target and start pose.
  const Vector3 target = fixedTargetActive ? fixedTarget : hero.position;
  const Vector3 q0 = GetWorldPosition();
  const Vector3 f0 = GetWorldRotation().Rotate(kForward);
  Vector3 q = q0;
  Vector3 f = f0;

  // 7. Working orbit, with the squared ease of an orbit blend.
  float radius = orbitRadius;
  float height = elevation;
  float ahead = lookAhead;
  if (!fixedPositionActive && blendTimeLeft > 0.0f) {
    blendTimeLeft -= dt;
    if (blendTimeLeft <= 0.0f || !(blendDuration > 0.0f)) {
      blendTimeLeft = 0.0f;
    } else {
      const float k = blendTimeLeft / blendDuration;
      const float w = k * k;
      radius = blendFromRadius * w + radius * (1.0f - w);
      height = blendFromElevation * w + height * (1.0f - w);
      ahead = blendFromLookAhead * w + ahead * (1.0f - w);
    }
  }

  // 8. The falling view: wider, higher and shorter-sighted while he falls fast.
  if (!fixedDirectionActive) {
    const float vy = hero.critter->velocity.y;
    float weight = 0.0f;
    if (fallViewLatched) {
      fallViewBlend = std::min(0.5f, fallViewBlend + dt);
      weight = 2.0f * fallViewBlend;
    } else if (vy < -4.0f) {
      fallViewBlend = std::min(0.5f, fallViewBlend + dt);
      const float w = std::min(1.0f, (-vy - 4.0f) / 4.0f);
      weight = std::min(w * w, 2.0f * fallViewBlend);
      fallViewBlend = weight * 0.5f;
    } else if (fallViewBlend > 0.0f) {
      fallViewBlend = std::max(0.0f, fallViewBlend - dt);
      weight = 2.0f * fallViewBlend;
    }
    if (weight > 0.0f) {
      radius = weight * 0.7f * g.camOrbitradius + (1.0f - weight) * radius;
      height = weight * 1.5f * g.camElevation + (1.0f - weight) * height;
      ahead = weight * 0.25f * g.camLookahead + (1.0f - weight) * ahead;
    }
  }

  float baseElevation = elevation;
  bool snapped = false;
  bool recentreRan = false;
  bool lowCeiling = false;

  if (fixedPositionActive) {
    // 9. A fixed position eases in with a cosine and holds.
    if (blendTimeLeft > 0.0f) {
      blendTimeLeft -= dt;
      if (blendTimeLeft <= 0.0f || !(blendDuration > 0.0f)) {
        q = fixedPosition;
        blendTimeLeft = 0.0f;
      } else {
        const float w = (std::cos(kPi * blendTimeLeft / blendDuration) + 1.0f) * 0.5f;
        q = fixedPositionStart * (1.0f - w) + fixedPosition * w;
      }
    }
  } else if (cameras != nullptr && cameras->FindCamera(cameras->GetCurrentName()) == this) {
    // 10. Only the current camera follows; the eye's handover above may have changed it.
    // 11.
    const bool control = !fixedDirectionActive && playerControl && !hero.fallingToDoom && hero.critter->health > 0;

    // 12. Under a low ceiling the camera comes down to the hero.
    if (!fixedDirectionActive && (IsNodeUnderCeiling(hero.critter) || IsNodeUnderCeiling(this))) {
      height = 0.5f * h;
      radius = std::max(r / 4.0f, 0.5f * g.camOrbitradius);
      lowCeiling = true;
    } else if (ceilingEaseActive) {
      const float k = Length(q0 - ceilingLeavePoint);
      if (k < 1.0f) {
        height = k * height + (1.0f - k) * 0.5f * h;
        radius = std::max(r / 4.0f, (1.0f - k) * 0.5f * radius + k * radius);
      } else {
        ceilingEaseActive = false;
      }
    }
    baseElevation = height;

    // 13. Tilt.
    float tiltInput = 0.0f;
    if (control && !lowCeiling) {
      tiltInput = -stickY;
      if (mouseActive) {
        if (input->KeyIsHeld(options.keyCameraForward)) {
          tiltInput = 1.0f;
        } else if (input->KeyIsHeld(options.keyCameraBack)) {
          tiltInput = -1.0f;
        }
      }
      if (options.vReverseCam != 0) tiltInput = -tiltInput;
    }
    if (tiltInput > 0.5f) {
      tilt = std::min(1.0f, tilt + 1.8f * dt);
    } else if (tiltInput < -0.5f) {
      tilt = std::max(-1.0f, tilt - 1.8f * dt);
    } else {
      tilt = Approach(tilt, 0.0f, 1.8f * dt);
    }

    // 14. Tilt shortens the orbit; the pull-in memory takes its share.
    radius = std::max(r / 4.0f, radius - 0.75f * radius * tilt);
    if (pullInWeight > 0.0f) {
      const float w = pullInWeight;
      radius = pullInRadius * w + (1.0f - w) * radius;
      height = pullInElevation * w + (1.0f - w) * height;
    }

    // 15. Yaw: the player's and the automatic one.
    if (!autoYawHeld) autoYawSpeed = Approach(autoYawSpeed, 0.0f, 4.0f * dt);
    autoYawHeld = false;
    const float yawRate = autoYawSpeed + yawInput;
    if (control && yawRate != 0.0f) {
      const float angle = -2.0f * yawRate * dt;
      q = target + TurnAboutY(q - target, angle);
      f = TurnAboutY(f, angle);
    }

    // 16. Recentre behind the hero.
    if (control) {
      if (recentreAllowed && device != nullptr && device->WasPressed(kPadRecentre)) {
        recentreDirection = -hero.forward;
        recentreTimeLeft = 1.0f;
      }
      if (recentreTimeLeft != 0.0f) {
        recentreRan = true;
        const Vector3 n = HorizontalUnit(q - target);
        const Vector3& t = recentreDirection;
        const float c = n.Dot(t);
        if (std::fabs(1.0f - c) < 0.0001f) {
          recentreTimeLeft = 0.0f;
        } else {
          snapped = true;
        }
        const float a = std::acos(Clamp1(c));
        float step = recentreSpeed * dt;
        if (step > a) {
          step = a;
          recentreTimeLeft = 0.0f;
        }
        if (n.x * -t.z + n.z * t.x < 0.0f) step = -step;
        q = target + TurnAboutY(q - target, step);
        if (recentreTimeLeft != 0.0f) {
          recentreTimeLeft -= dt;
          if (recentreTimeLeft <= 0.0f) {
            recentreTimeLeft = 0.0f;
            q = target + recentreDirection * radius + Vector3(0.0f, height, 0.0f);
          }
        }
      }
    }

    // 17. The horizontal direction; straight above the target it is nudged along +x.
    Vector3 direction;
    float horizontalDistance = 0.0f;
    if (std::fabs(q.x - target.x) < 1e-9f && std::fabs(q.z - target.z) < 1e-9f) {
      q.x += 0.001f;
      direction = Vector3(1.0f, 0.0f, 0.0f);
      horizontalDistance = 0.001f;
    } else {
      horizontalDistance = HorizontalLength(q - target);
      direction = HorizontalUnit(q - target);
    }

    // 18. Where it wants to be; a fixed direction turns onto its direction.
    Vector3 desired = target + direction * radius + Vector3(0.0f, height, 0.0f);
    bool collisionOff = false;
    if (fixedDirectionActive) {
      float left = 0.0f;
      if (turnTimeLeft > 0.0f) {
        turnTimeLeft = std::max(0.0f, turnTimeLeft - dt);
        left = turnDuration > 0.0f ? turnTimeLeft / turnDuration : 0.0f;
      } else {
        collisionOff = true;
      }
      // Eased: the whole angle remains at the start, none at the end.
      const float angle = (1.0f - std::cos(kPi * left)) * turnAngleLeft * 0.5f;
      const Vector3 turned = TurnAboutY(fixedDirection, angle);
      desired = target + turned * radius + Vector3(0.0f, height, 0.0f);
      q = target + turned * horizontalDistance + Vector3(0.0f, q.y - target.y, 0.0f);
    }

    // 19. Springs, the vertical one faster while the hero falls or rises.
    const float scale = std::max(0.0f, speedScale);
    const Vector3 m = desired - q;
    const float ml = Length(m);
    if (std::fabs(m.y) >= 1e-9f) {
      float speed = verticalStiffness * (ml * ml + std::fabs(m.y) * 0.5f);
      speed = std::min(speed, verticalMaxSpeed + std::fabs(hero.critter->velocity.y));
      const float step = std::min(speed * dt * scale, std::fabs(m.y));
      q.y += m.y > 0.0f ? step : -step;
    }
    const float hm = HorizontalLength(m);
    if (hm >= 1e-9f) {
      const float speed = std::min(horizontalMaxSpeed, horizontalStiffness * (ml * ml + hm * 0.5f));
      const float step = std::min(speed * dt * scale, hm);
      q.x += m.x / hm * step;
      q.z += m.z / hm * step;
    }

    // 20. Ground carry.
    if (followGroundCarry) {
      q += hero.critter->platformDisplacement;
      hero.critter->platformDisplacement = Vector3();
    }

    // 21. Keep the hero in view.
    if (!collisionOff) {
      const Vector3 q1 = q;
      const Vector3 chest = target + Vector3(0.0f, 0.75f * h, 0.0f);
      const Vector3 anchorTop = target + Vector3(0.0f, 0.45f * baseElevation, 0.0f);
      RefHandle<CollisionHit> hit;
      const bool blocked = Sweep(hit, chest, q, 0.01f);
      if (!blocked) obstructedTime = 0.0f;
      Vector3 anchor = anchorTop;
      if (Sweep(hit, chest, anchorTop, 0.01f)) {
        const float t = hit->fraction;
        anchor = anchorTop * t + chest * (1.0f - t) - Vector3(0.0f, 0.05f, 0.0f);
      }
      RefHandle<CollisionHit> wallHit;
      bool pulledIn = false;
      if (Sweep(wallHit, anchor, q, 0.02f) && !hero.fallingToDoom) {
        const bool noTurn = std::fabs(stickX) < 1e-9f;
        if (!noTurn) obstructedTime = 0.0f;
        Vector3 wallNormal = wallHit->Normal();
        bool pullIn = false;
        bool tooCloseCheck = false;
        if ((wallHit->flags & kPullInSurface) != 0) {
          pullIn = true;
        } else {
          obstructedTime += dt;
          if (obstructedTime > 2.0f) {
            obstructedTime = 0.0f;
            pullIn = true;
          } else if (!Sweep(hit, q, anchor, 0.05f)) {
            pullIn = true;
          } else {
            const Vector3 side(-(anchor.z - q.z), 0.0f, anchor.x - q.x);
            if (noTurn && blocked && HorizontalLength(side) > 0.0f) {
              const Vector3 u = HorizontalUnit(side);
              autoYawSpeed += wallNormal.Dot(u) > 0.0f ? -2.0f * dt : 2.0f * dt;
              autoYawSpeed = std::clamp(autoYawSpeed, -autoYawMaxSpeed, autoYawMaxSpeed);
              autoYawHeld = true;
            }
            if (Sweep(hit, q0, q1, 0.01f)) {
              pullIn = true;
            } else {
              tooCloseCheck = true;
            }
          }
        }
        if (pullIn) {
          // 21.6 In front of the obstacle; squeezed against the hero, round to his far side.
          const float t = wallHit->fraction;
          q = q * t + anchor * (1.0f - t);
          pulledIn = !fixedDirectionActive;
          if (!recentreRan && noTurn && (r > Length(chest - q) || r / 4.0f > HorizontalLength(anchor - q))) {
            const Vector3 w = HorizontalUnit(q0 - anchor);
            q = target - w * radius + Vector3(0.0f, baseElevation, 0.0f);
            snapped = true;
            RefHandle<CollisionHit> farHit;
            if (Sweep(farHit, anchor, q, 0.05f)) {
              const float tf = farHit->fraction;
              q = anchor * (1.0f - tf) + q * tf;
              wallNormal = farHit->Normal();
              pulledIn = true;
            } else {
              pullInWeight = 0.0f;
              pulledIn = false;
            }
          }
          // 21.7 Sliding along the wall keeps the camera swinging round it.
          autoYawHeld = false;
          if (!recentreRan && noTurn) {
            const float s = (q1 - q0).Dot(wallNormal);
            const Vector3 n = HorizontalUnit(wallNormal);
            if (n.LengthSquared() > 0.0f && s < 0.0f) {
              float delta = 10.0f * 2.0f * s;
              if (direction.x * n.z - direction.z * n.x > 0.0f) delta = -delta;
              if (autoYawSpeed * delta >= 0.0f) {
                autoYawSpeed = std::clamp(autoYawSpeed + delta, -autoYawMaxSpeed, autoYawMaxSpeed);
                autoYawHeld = true;
              }
            }
          }
          // 21.8
          if (!autoYawHeld) autoYawSpeed = 0.0f;
          obstructedTime = 0.0f;
          tooCloseCheck = true;
        }
        // 21.9 Too close to the hero: the frame's move is undone.
        if (tooCloseCheck && (r / 4.0f > HorizontalLength(anchor - q) || r > Length(chest - q))) {
          q = q0;
          f = f0;
          autoYawSpeed = 0.0f;
          autoYawHeld = false;
          pulledIn = false;
          snapped = false;
          recentreRan = false;
          recentreTimeLeft = 0.0f;
        }
      }
      // 21.10 Off the floor.
      const float floorDrop = 0.45f * h;
      if (Sweep(hit, q, q - Vector3(0.0f, floorDrop, 0.0f), 0.01f)) q.y += (1.0f - hit->fraction) * floorDrop;

      // 21.11 The pulled-in orbit is remembered while the hero stays and the camera keeps its side.
      if (pulledIn) {
        pullInDirection = HorizontalUnit(target - q);
        pullInElevation = std::min(std::max(q.y - target.y, 0.5f * h), std::max(g.camElevation, elevation));
        pullInRadius = std::min(std::max(HorizontalLength(q - target), r / 4.0f), orbitRadius);
        pullInTarget = target;
        pullInWeight = 1.0f;
      } else if (pullInWeight > 0.0f) {
        const Vector3 drift(target.x - pullInTarget.x, 0.2f * (target.y - pullInTarget.y), target.z - pullInTarget.z);
        const float gone = Length(drift);
        if (gone > 0.0f && orbitRadius > 0.0f) pullInWeight = std::min(pullInWeight, 1.0f - 0.85f * gone / orbitRadius);
        const Vector3 u = HorizontalUnit(target - q);
        pullInWeight = std::min(pullInWeight, 2.0f * std::min(1.0f, u.Dot(pullInDirection)) - 1.0f);
        if (!(pullInWeight > 0.0f)) pullInWeight = 0.0f;
      }
    }
  }

  // 22. The fall of doom: the camera holds its height and slides over the fall.
  if (hero.fallingToDoom) {
    if (doomTime == 0.0f) doomStart = q0;
    doomTime += dt;
    const float k = std::min(1.0f, 0.5f * doomTime);
    const float w = (1.0f - std::cos(kPi * k)) * 0.5f;
    q.x = doomStart.x + (target.x - doomStart.x) * 0.75f * w;
    q.z = doomStart.z + (target.z - doomStart.z) * 0.75f * w;
    q.y = doomStart.y;
  } else {
    doomTime = 0.0f;
  }

  // 23. Aim past the target, turning with a speed-limited angular spring.
  Vector3 lookPoint(target.x, target.y - 0.65f * (baseElevation - (q.y - target.y)), target.z);
  if (tilt < 0.0f) lookPoint.y -= 0.65f * tilt * radius;
  const Vector3 view = AimDirection(q, lookPoint, ahead);
  if (view.LengthSquared() > 0.0f) {
    if (recentreRan || snapped) {
      f = view;
    } else {
      const float a = std::acos(Clamp1(f.Dot(view)));
      if (a < 1e-9f) {
        f = view;
      } else {
        Vector3 axis = f.Cross(view);
        if (std::fabs(axis.x) < 1e-9f && std::fabs(axis.y) < 1e-9f && std::fabs(axis.z) < 1e-9f) axis = upVector;
        const float axisLength = Length(axis);
        if (axisLength > 0.0f) {
          axis = axis * (1.0f / axisLength);
          const float d = Length(q0 - lookPoint);
          float speed = turnStiffness * (a * a + 0.01f * a);
          if (d > 0.0f) speed *= 1.0f + 0.1f / (d * d);
          speed = std::min(speed, turnMaxSpeed);
          const float step = std::min(speed * dt * std::max(0.0f, speedScale), a);
          f = TurnAboutAxis(f, axis, step);
        }
      }
    }
  }

  // 24. Field of view: a squared-ease blend, else a slow approach.
  float fov = fieldOfView;
  if (fovBlendTimeLeft > 0.0f) {
    fovBlendTimeLeft -= dt;
    if (fovBlendTimeLeft <= 0.0f || !(fovBlendDuration > 0.0f)) {
      fov = fieldOfViewTarget;
      fovBlendTimeLeft = 0.0f;
      fovBlendDuration = 0.0f;
    } else {
      const float k = fovBlendTimeLeft / fovBlendDuration;
      fov = fovBlendFrom * k * k + fieldOfViewTarget * (1.0f - k * k);
    }
  } else {
    fov = Approach(fov, fieldOfViewTarget, 0.8f * dt);
  }

  // 25.
  if (lowCeiling) {
    ceilingLeavePoint = q;
    ceilingEaseActive = true;
  }

  // 26. A pose that came out broken (level values out of reason) is not taken.
  if (q.IsFinite()) SetWorldPosition(q);
  const float fl = Length(f);
  if (fl > 0.0f && std::isfinite(fl)) SetRotation(Quaternion::FromDirection(f * (1.0f / fl)));
  if (std::isfinite(fov)) TorvaCamera::SetFieldOfView(fov);
}
