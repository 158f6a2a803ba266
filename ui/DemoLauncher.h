#pragma once

// A script that fades the screen to black and every sound to silence over three
// seconds, holding the input, then stops all sounds and streamers. Made from level
// data by its class name.

#include "scene/TorvaScript.h"

class FadeToBlack;

class DemoLauncher : public TorvaScript {
 public:
  static constexpr float kFadeSeconds = 3.0f;

  explicit DemoLauncher(TorvaSceneNode* node);
  ~DemoLauncher() override;

  void Update() override;
  void OnTimer(int32_t id) override;

  FadeToBlack* fade = nullptr;
  float soundLevel = 0.0f;
  float musicLevel = 0.0f;
  float cinematicLevel = 0.0f;
  float soundRate = 0.0f;
  float musicRate = 0.0f;
  float cinematicRate = 0.0f;
};
