#pragma once

// A barrier tried by the pad as a player would try it: the hero runs at it and jumps twice,
// the second jump as the first one tops out, from several angles and from whatever he can
// stand on; and a zone's rim tried the same way outwards. A barrier is a vertical plane: its
// middle `at` and the way across it `out` (flat, unit length); how far he got is his depth
// past `at` along `out`.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace kitbarriers {

struct Plane {
  Vector3 at;
  Vector3 out;
};

inline float Depth(const Plane& plane, const Vector3& p) {
  return (p.x - plane.at.x) * plane.out.x + (p.z - plane.at.z) * plane.out.z;
}

// What one try reached: his deepest point past the plane, his highest point, and whether he
// left the zone or fell out of the world.
struct Reach {
  float depth = -1e9f;
  float height = -1e9f;
  bool leftZone = false;
  float lowest = 1e9f;
};

// The stick toward `target` while he runs, the jump pressed once he is `takeoff` from the
// plane, and (when `twice`) again as the first jump tops out; the stick held until he has landed and stood
// still a moment. `zone` is the zone he must stay in.
inline Reach RunAndDoubleJump(GameKit& kit, Taddo& hero, const Plane& plane, const Vector3& target, float takeoff,
                              const std::string& zone, bool twice = true, int limit = 60 * 4) {
  Reach reach;
  constexpr std::uint16_t kJump = 1u << TaddoMain::kPadJump;
  enum { kRunning, kFirst, kRising, kSecond, kLanding } phase = kRunning;
  int since = 0;
  for (int frame = 0; frame < limit; ++frame, ++since) {
    const Vector3 at = hero.GetWorldPosition();
    reach.depth = std::max(reach.depth, Depth(plane, at));
    reach.height = std::max(reach.height, at.y);
    reach.lowest = std::min(reach.lowest, at.y);
    if (kit.CurrentZone() != zone) {
      reach.leftZone = true;
      break;
    }
    platform::GamePadState state = kitcarnival::StickToward(kit, hero, target);
    if (phase == kRunning && -Depth(plane, at) < takeoff && hero.onGround) {
      phase = kFirst;
      since = 0;
    }
    if (phase == kFirst && since >= 3) {
      phase = twice ? kRising : kLanding;
      since = 0;
    }
    if (phase == kRising && !hero.onGround && hero.velocity.y > 0.0f && hero.velocity.y < 0.6f) {
      phase = kSecond;
      since = 0;
    }
    if (phase == kRising && hero.onGround && since > 30) phase = kLanding;  // never left the ground
    if (phase == kSecond && since >= 3) {
      phase = kLanding;
      since = 0;
    }
    if (phase == kFirst || phase == kSecond) state.buttons = kJump;
    if (phase == kLanding && since > 10 && hero.onGround) break;
    kit.Pad(0, state);
    if (!kit.Step()) break;
  }
  kit.Pad(0, platform::GamePadState{});
  return reach;
}

// Walks him to `start` (false when he cannot get there), then runs and jumps across the plane
// toward the point `run` past it.
inline bool TryFrom(GameKit& kit, Taddo& hero, const Plane& plane, const Vector3& start, const Vector3& run,
                    float takeoff, const std::string& zone, Reach& reach, bool twice = true) {
  if (!kitcarnival::WalkThrough(kit, hero, {start}, 60 * 30)) return false;
  if (!kit.StepUntil([&] { return hero.onGround && hero.controlEnabled; }, 120)) return false;
  reach = RunAndDoubleJump(kit, hero, plane, run, takeoff, zone, twice);
  return true;
}

inline std::string Describe(const Reach& reach) {
  return FormatString("depth %.2f height %.2f lowest %.2f%s", reach.depth, reach.height, reach.lowest,
                      reach.leftZone ? " left the zone" : "");
}

}  // namespace kitbarriers
