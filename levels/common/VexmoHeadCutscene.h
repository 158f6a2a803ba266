#pragma once

// The base of the cutscenes in which Vexmo's floating head speaks to the hero and
// then fades away. The derived cutscene makes the head (a billboard puppet) and
// posts the fade's timer at the moment its head should start to go; the fade
// itself is the same everywhere: by default from 0.8 of full opacity down at 0.4 a
// second (a cutscene may start it at its own rate), the head hidden once it
// reaches nothing.

#include <cstdint>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class VexmoHeadCutscene : public CutsceneDriver {
 public:
  // The timed message that starts the fade.
  static constexpr int32_t kFadeTimer = 0;
  static constexpr float kFadeStart = 0.8f;
  static constexpr float kFadeRate = 0.4f;
  // Opacity parameter per unit of fade.
  static constexpr float kOpacityScale = 255.5f;

  explicit VexmoHeadCutscene(TorvaSceneNode* node);

  // The skip, then one frame of the fade.
  void Update() override;
  void OnTimer(int32_t id) override;

  // The fade from the opacity given, losing the rate each second.
  void StartFade(float start, float rate);
  // One step of the fade by the seconds given: the head's opacity, or the head
  // hidden and the fade over once nothing is left.
  void AdvanceFade(float seconds);
  // A new head puppet with the model, hidden, made a billboard; null without a model cache.
  GatorNode* CreateHead(int32_t actor, const char* model);

  // Held weakly: a zone unload may take it first.
  NodeLink headNode;
  float headFade = 0.0f;
  float headFadeRate = 0.0f;
  bool headFading = false;
};
