#pragma once

// The carnival journeys' autopilot: it reads where the hero is through the kit and steers
// the pad's stick, as a player would, relative to the camera he sees through.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"

namespace kitcarnival {

// The stick, just short of full, toward a point on the ground, seen from the current camera.
inline platform::GamePadState StickToward(const GameKit& kit, Critter& hero, const Vector3& point) {
  const Vector3 d = point - hero.GetWorldPosition();
  return kit_autopilot::StickToward(kit, d.x, d.z, 32000.0f);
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

// One press of the buttons: held for a frame, let go for a frame. False when the run ended.
inline bool Press(GameKit& kit, std::uint16_t buttons) {
  platform::GamePadState state;
  state.buttons = buttons;
  kit.Pad(0, state);
  if (!kit.Step()) return false;
  kit.Pad(0, platform::GamePadState{});
  return kit.Step();
}

// Steers at the point, slowing as he nears it, until `done` holds (checked before each
// frame); `each` runs after every frame. The stick is let go at the end; false when `limit`
// frames run out first or the run ended.
inline bool Creep(GameKit& kit, Critter& hero, const Vector3& point, const std::function<bool()>& done, int limit,
                  const std::function<void()>& each = {}) {
  for (int frame = 0; frame < limit; ++frame) {
    if (done()) {
      kit.Pad(0, platform::GamePadState{});
      return true;
    }
    const Vector3 d = point - hero.GetWorldPosition();
    const float scale = std::clamp(std::hypot(d.x, d.z) / 0.3f, 0.25f, 1.0f);
    platform::GamePadState state = StickToward(kit, hero, point);
    state.thumbLX = static_cast<std::int16_t>(state.thumbLX * scale);
    state.thumbLY = static_cast<std::int16_t>(state.thumbLY * scale);
    kit.Pad(0, state);
    if (!kit.Step()) return false;
    if (each) each();
  }
  kit.Pad(0, platform::GamePadState{});
  return done();
}

}  // namespace kitcarnival
