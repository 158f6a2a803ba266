#pragma once

// The carnival journeys' autopilot: it reads where the hero is through the kit and steers
// the pad's stick, as a player would, relative to the camera he sees through.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/math/Quaternion.h"
#include "kit/GameKit.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "scene/TorvaCamera.h"

namespace kitcarnival {

// The stick toward a point on the ground, seen from the current camera.
inline platform::GamePadState StickToward(const GameKit& kit, Critter& hero, const Vector3& point) {
  platform::GamePadState state;
  const TorvaCamera* camera = kit.CurrentCamera();
  const Vector3 d = point - hero.GetWorldPosition();
  const float length = std::hypot(d.x, d.z);
  if (camera == nullptr || length <= 0.0f) return state;
  const Vector3 ahead = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const Quaternion view = Quaternion::FromDirection(Vector3(ahead.x, 0.0f, ahead.z));
  const Vector3 right = view.Rotate(Vector3(1.0f, 0.0f, 0.0f));
  const Vector3 forward = view.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const float sx = (d.x * right.x + d.z * right.z) / length;
  const float sy = (d.x * forward.x + d.z * forward.z) / length;
  state.thumbLX = static_cast<std::int16_t>(std::clamp(sx, -1.0f, 1.0f) * 32000.0f);
  state.thumbLY = static_cast<std::int16_t>(std::clamp(sy, -1.0f, 1.0f) * 32000.0f);
  return state;
}

// Walks the hero through the points in turn, keeping to the straight line between them
// (he steers at a point half a unit ahead on it), each passed within 0.15. True once
// `done` holds (checked before each frame), or, without `done`, once the last point is
// passed; false when `limit` frames run out first. The stick is let go at the end.
inline bool WalkThrough(GameKit& kit, Critter& hero, const std::vector<Vector3>& points, int limit,
                        const std::function<bool()>& done = {}) {
  Vector3 from = hero.GetWorldPosition();
  int left = limit;
  bool passedAll = true;
  for (const Vector3& point : points) {
    const Vector3 leg(point.x - from.x, 0.0f, point.z - from.z);
    const float legLength = std::max(std::hypot(leg.x, leg.z), 1e-6f);
    const Vector3 along = leg * (1.0f / legLength);
    bool passed = false;
    while (left > 0) {
      if (done && done()) {
        kit.Pad(0, platform::GamePadState{});
        return true;
      }
      const Vector3 at = hero.GetWorldPosition();
      if (std::hypot(point.x - at.x, point.z - at.z) < 0.15f) {
        passed = true;
        break;
      }
      const float covered = (at.x - from.x) * along.x + (at.z - from.z) * along.z;
      const float ahead = std::clamp(covered + 0.5f, 0.0f, legLength);
      kit.Pad(0, StickToward(kit, hero, from + along * ahead));
      --left;
      if (!kit.Step()) return false;
    }
    if (!passed) {
      passedAll = false;
      break;
    }
    from = point;
  }
  kit.Pad(0, platform::GamePadState{});
  if (!done) return passedAll;
  return kit.StepUntil(done, std::max(left, 1));
}

}  // namespace kitcarnival
