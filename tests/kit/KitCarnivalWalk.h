#pragma once

// The carnival journeys' autopilot: it reads where the hero is through the kit and steers
// the pad's stick, as a player would, relative to the camera he sees through; and the pause
// menu's quit to the title with its continue.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "scene/InputDevice.h"
#include "ui/FrontEndMenu.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"
#include "ui/ZumboShopLevelMain.h"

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

// Start, the pause menu's quit (Y, then A), which saves, and on the title a press, then, once
// its ring has turned to "continue", A again, until the game is back in `zone`. Empty when it
// got there; otherwise what failed.
inline std::string QuitToTheTitleAndContinue(GameKit& kit, const std::string& zone) {
  const auto pause = [] {
    return dynamic_cast<PauseUI*>(HUDUI::Get() != nullptr ? HUDUI::Get()->FindWidget("pause") : nullptr);
  };
  if (!Press(kit, 1u << PadButtonNumber::Start)) return "the run ended";
  if (HUDUI::Get() == nullptr || !HUDUI::Get()->pauseOpen || pause() == nullptr) return "no pause menu";
  if (!Press(kit, 1u << PadButtonNumber::Y)) return "the run ended";
  if (pause()->page != PauseUI::kPageQuit) return "no quit page";
  if (!Press(kit, 1u << PadButtonNumber::A)) return "the run ended";
  if (!kit.StepUntil([&] { return ToLower(kit.CurrentZone()) == "zumboshop"; }, 120) || !kit.StepUntilLoaded()) {
    return "not back at the title";
  }
  const auto atContinue = [] { return CurrentMenuState() == ZumboShopLevelMain::kContinue && !MenuCameraMoving(); };
  // The title waits for a press before its ring turns to "continue", a save being there.
  if (!kit.StepUntil([&] { return atContinue() || CurrentMenuState() == ZumboShopLevelMain::kWaitForStart; }, 900)) {
    return "no title";
  }
  if (!atContinue() && !Press(kit, 1u << PadButtonNumber::A)) return "the run ended";
  if (!kit.StepUntil(atContinue, 900)) return "the title's ring not at continue";
  if (!Press(kit, 1u << PadButtonNumber::A)) return "the run ended";
  if (!kit.StepUntil([&] { return kit.CurrentZone() == zone; }, 300)) return "not back in " + zone;
  return {};
}

}  // namespace kitcarnival
