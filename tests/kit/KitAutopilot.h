#pragma once

// The autopilot's stick: it reads where the hero is through the kit and steers the pad's
// left stick, as a player would, relative to the camera he sees through.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "levels/bayou/hurricane/HannahMain.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/TorvaCamera.h"

namespace kit_autopilot {

inline constexpr float kFullStick = 32767.0f;

// The stick, pushed `full` far, toward the world direction (x, z) as the kit's current
// camera turns it; at rest without a camera or a direction.
inline platform::GamePadState StickToward(const GameKit& kit, float x, float z, float full = kFullStick) {
  platform::GamePadState state;
  const TorvaCamera* camera = kit.CurrentCamera();
  const float length = std::hypot(x, z);
  if (camera == nullptr || length <= 0.0f) return state;
  const Vector3 ahead = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const Quaternion view = Quaternion::FromDirection(Vector3(ahead.x, 0.0f, ahead.z));
  const Vector3 right = view.Rotate(Vector3(1.0f, 0.0f, 0.0f));
  const Vector3 forward = view.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const float sx = (x * right.x + z * right.z) / length;
  const float sy = (x * forward.x + z * forward.z) / length;
  state.thumbLX = static_cast<std::int16_t>(std::clamp(sx, -1.0f, 1.0f) * full);
  state.thumbLY = static_cast<std::int16_t>(std::clamp(sy, -1.0f, 1.0f) * full);
  return state;
}

// The movement keys, as the player's options name them, held as the stick would point from
// `from` toward `point`, seen from the kit's current camera.
inline void KeysToward(GameKit& kit, const Vector3& from, const Vector3& point) {
  const Vector3 d = point - from;
  const platform::GamePadState stick = StickToward(kit, d.x, d.z);
  constexpr int kLean = 12000;
  const TaddoGameOptions& keys = GetGameOptions();
  kit.Key(keys.keyForward, stick.thumbLY > kLean);
  kit.Key(keys.keyBackward, stick.thumbLY < -kLean);
  kit.Key(keys.keyRight, stick.thumbLX > kLean);
  kit.Key(keys.keyLeft, stick.thumbLX < -kLean);
}

inline void LetGoOfTheKeys(GameKit& kit) {
  const TaddoGameOptions& keys = GetGameOptions();
  for (const int key : {keys.keyForward, keys.keyBackward, keys.keyLeft, keys.keyRight}) kit.Key(key, false);
}

// One press of the pad's button, after a frame let go, held until `done` (at most a second),
// then let go; `each` runs every frame it is held. False when the second runs out first.
inline bool PressUntil(GameKit& kit, int button, const std::function<bool()>& done,
                       const std::function<void()>& each = {}) {
  kit.Pad(0, platform::GamePadState{});
  if (!kit.Step(1)) return false;
  platform::GamePadState press;
  press.buttons = static_cast<std::uint16_t>(1u << button);
  const bool pressed = kit.StepUntil(
      [&] {
        if (each) each();
        kit.Pad(0, press);
        return done();
      },
      60);
  kit.Pad(0, platform::GamePadState{});
  return pressed;
}

// Walks the hero through the points in turn (each reached within 0.1), then on toward the
// last until `done` holds, the stick at rest while he is not under control; false when
// `limit` frames run out first. The stick is let go at the end.
inline bool Walk(GameKit& kit, const std::vector<Vector3>& points, const std::function<bool()>& done, int limit) {
  std::size_t next = 0;
  const bool reached = kit.StepUntil(
      [&] {
        if (done()) return true;
        Taddo* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
        if (hero == nullptr || !hero->controlEnabled) {
          kit.Pad(0, platform::GamePadState{});
          return false;
        }
        const Vector3 at = hero->GetWorldPosition();
        while (next + 1 < points.size() && std::hypot(points[next].x - at.x, points[next].z - at.z) < 0.1f) ++next;
        const Vector3 d = points[next] - at;
        kit.Pad(0, StickToward(kit, d.x, d.z));
        return false;
      },
      limit);
  kit.Pad(0, platform::GamePadState{});
  return reached;
}

// Drives the fan boat through the points in turn (each passed within 0.35), then on toward
// the last until `done` holds: the stick by how far the point lies to the side of the boat's
// heading, hard over when it lies behind, the throttle full when it lies nearly ahead; the
// pad at rest while there is no boat. False when `limit` frames run out first.
inline bool DriveFanBoat(GameKit& kit, const std::vector<Vector3>& points, const std::function<bool()>& done,
                         int limit) {
  std::size_t next = 0;
  const bool reached = kit.StepUntil(
      [&] {
        if (done()) return true;
        Critter* boat = kit.FindCritter("fanboat");
        auto* main = FirstScriptOf<FanBoatMain>(boat);
        if (main == nullptr) {
          kit.Pad(0, platform::GamePadState{});
          return false;
        }
        const Vector3 at = boat->GetWorldPosition();
        while (next + 1 < points.size() && std::hypot(points[next].x - at.x, points[next].z - at.z) < 0.35f) ++next;
        const Vector3 f = main->boatHeading.Rotate(Vector3(0.0f, 0.0f, 1.0f));
        const float dx = points[next].x - at.x;
        const float dz = points[next].z - at.z;
        const float length = std::max(std::hypot(dx, dz), 1e-6f);
        const float side = (f.z * dx - f.x * dz) / length;
        const float ahead = (f.x * dx + f.z * dz) / length;
        platform::GamePadState state;
        float steer = std::clamp(side * 3.0f, -1.0f, 1.0f);
        if (ahead < 0.0f) steer = side < 0.0f ? -1.0f : 1.0f;
        state.thumbLX = static_cast<std::int16_t>(steer * kFullStick);
        state.rightTrigger = ahead > 0.8f ? 255 : 110;
        kit.Pad(0, state);
        return false;
      },
      limit);
  kit.Pad(0, platform::GamePadState{});
  return reached;
}

// Onto the pad until it offers `target`, a few frames still, then one press of the use button.
inline bool UsePad(GameKit& kit, const std::string& pad, const std::string& target) {
  Critter* padNode = kit.FindCritter(pad);
  if (padNode == nullptr) return false;
  const auto onPad = [&] {
    const Taddo* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    return hero != nullptr && hero->onGround && hero->fields.activatorTarget == target;
  };
  if (!Walk(kit, {padNode->GetWorldPosition()}, onPad, 1200)) return false;
  kit.Step(5);
  platform::GamePadState press;
  press.buttons = static_cast<std::uint16_t>(1u << TaddoMain::kPadAttack);
  kit.Pad(0, press);
  kit.Step();
  kit.Pad(0, platform::GamePadState{});
  kit.Step();
  return true;
}

// The hurricane fought by the pad from its prelude on: the fans pulled in turn until Hannah
// is stunned, then into the windmill, until she is beaten, he is down to his last point of
// health or eight minutes have passed. `phase` follows her phase. True once she is beaten and
// gone and he stands in control.
inline bool BeatHannah(GameKit& kit, int& phase) {
  const auto hero = [&] { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); };
  const auto hannah = [&]() -> HannahMain* {
    Critter* node = kit.FindCritter("hannah");
    return node != nullptr ? dynamic_cast<HannahMain*>(node->GetScript()) : nullptr;
  };
  const auto spent = [&] { return hero() == nullptr || hero()->health <= 1; };
  const auto ready = [&] { return kit.StepUntil([&] { return hero() != nullptr && hero()->controlEnabled; }, 60 * 60); };
  kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") != nullptr; }, 600);
  kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") == nullptr; }, 60 * 60);
  ready();
  const long until = kit.Frames() + 60 * 480;
  int fan = 0;
  while (kit.Frames() < until && hannah() != nullptr && hannah()->state != HannahMain::kDefeated && !spent() &&
         ToLower(kit.CurrentZone()) == "hurricanehannah") {
    HannahMain* h = hannah();
    phase = h->phase;
    if (h->state == HannahMain::kStunned) {
      kit.StepUntil([&] { return hannah() == nullptr || hannah()->backOffTime <= 0.0f; }, 600);
      UsePad(kit, "activator_lighthouse", "lighthouse");
      kit.StepUntil([&] { return hannah() == nullptr || hannah()->state != HannahMain::kStunned; }, 60 * 20);
      fan = 0;
    } else {
      const std::string number = "0" + std::to_string(fan % 3 + 1);
      if (UsePad(kit, "activatorFan" + number, "switchFan" + number)) ++fan;
      else kit.Step(30);
    }
    ready();
  }
  if (hannah() != nullptr && hannah()->state != HannahMain::kDefeated) return false;
  kit.StepUntil([&] { return hannah() == nullptr; }, 60 * 60);
  return ready();
}

}  // namespace kit_autopilot
