#pragma once

// The gatekeeper jam played by the pad, for the crypt city's journeys: the welcome watched,
// then every phrase of the melody answered on the harp until the gates-open cutscene has
// given the hero back. The harp's cues end on the audio device's own clock.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperMelody.h"
#include "levels/cryptcity/gatekeeperjam/TaddoGatekeeperJam.h"
#include "objects/CameraManager.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "scene/InputDevice.h"

namespace kitcrypt {

inline std::string CameraName() {
  const CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
}

inline TaddoGatekeeperJam* JamScript(const GameKit& kit) {
  auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  return hero != nullptr ? dynamic_cast<TaddoGatekeeperJam*>(hero->GetScript()) : nullptr;
}

// Pad buttons down for a frame, then up for a frame.
inline bool Tap(GameKit& kit, std::uint16_t buttons) {
  platform::GamePadState press;
  press.buttons = buttons;
  kit.Pad(0, press);
  if (!kit.Step()) return false;
  kit.Pad(0, platform::GamePadState{});
  return kit.Step();
}

// The welcome watched through, until the jam has the hero.
inline bool WatchTheWelcome(GameKit& kit) {
  return kit.StepUntil([&] { return JamScript(kit) != nullptr; }, 2400);
}

inline bool AwaitTurn(GameKit& kit, int limit = 900) {
  return kit.StepUntil(
      [&] { return JamScript(kit) != nullptr && JamScript(kit)->state == TaddoGatekeeperJam::kPlaying; }, limit);
}

// To the bar by the d-pad, held until he stands there, then a strike with A.
inline bool StrikeBar(GameKit& kit, int32_t bar) {
  constexpr std::uint16_t kLeft = 1u << PadButtonNumber::DPadLeft;
  constexpr std::uint16_t kRight = 1u << PadButtonNumber::DPadRight;
  TaddoGatekeeperJam* jam = JamScript(kit);
  if (jam == nullptr) return false;
  for (int frames = 0; frames < 240 && (jam->position != bar || jam->state != TaddoGatekeeperJam::kPlaying); ++frames) {
    platform::GamePadState hold;
    if (jam->state == TaddoGatekeeperJam::kPlaying && jam->position != bar) {
      hold.buttons = jam->position > bar ? kLeft : kRight;
    }
    kit.Pad(0, hold);
    if (!kit.Step()) return false;
    jam = JamScript(kit);
    if (jam == nullptr) return false;
  }
  kit.Pad(0, platform::GamePadState{});
  if (!kit.Step()) return false;
  jam = JamScript(kit);
  if (jam == nullptr || jam->position != bar || jam->state != TaddoGatekeeperJam::kPlaying) return false;
  return Tap(kit, 1u << PadButtonNumber::A);
}

// Every phrase answered in turn, then the gates-open cutscene watched to its end.
inline bool PlayTheMelody(GameKit& kit) {
  const GatekeeperMelody& melody = GetGatekeeperMelody();
  for (size_t phrase = 0; phrase < melody.phraseEnds.size(); ++phrase) {
    for (size_t note = 0; note < melody.phraseEnds[phrase]; ++note) {
      if (!AwaitTurn(kit) || !StrikeBar(kit, melody.notes[note])) return false;
    }
  }
  return kit.StepUntil([&] { return CameraName() == "camera_tgo01"; }, 600) &&
         kit.StepUntil(
             [&] {
               auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
               return CameraName() == "taddocam" && hero != nullptr && hero->controlEnabled;
             },
             1200);
}

}  // namespace kitcrypt
