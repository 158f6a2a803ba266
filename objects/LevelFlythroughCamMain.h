#pragma once

// The script of a level's introductory fly-through camera. While the camera flies
// its path the hero waits frozen and hidden; when the path ends the view goes
// back to the hero camera and the arrival cutscene starts, or, without one, the
// arrival music plays and the critters wake. The arrival locator sends the
// cutscene's class name (message 20) and a hint the hero says 2 s later (21).

#include <cstdint>
#include <string>

#include "scene/TorvaScript.h"

class LevelFlythroughCamMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageCutsceneName = 20;
  static constexpr int32_t kMessageHint = 21;
  static constexpr int32_t kHintTimer = 0;
  static constexpr float kHintDelay = 2.0f;

  // What a flight with no registered cutscene ends with (the arrival
  // locators' pending music and the critters' wake-up); the sender is the
  // fly-through's script. None is installed by default.
  using ArrivalFallback = void (*)(TorvaScript* sender);
  static void SetArrivalFallback(ArrivalFallback fallback);

  explicit LevelFlythroughCamMain(TorvaSceneNode* node);
  ~LevelFlythroughCamMain() override;

  // The flight has just started: the hero waits.
  void Activate() override;
  void OnTimer(int32_t id) override;
  // The flight is over.
  void OnAnimationFinished() override;
  // The argument is text.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  std::string cutsceneName;
  std::string hint;
};
