#pragma once

// A hint the hero gives the first time he walks into the region: a voice line,
// an on-screen text, or both. With a camera named the view cuts to it and the
// hero stands thinking aloud (his "TaddoThinkAloud" state, which ends itself
// when the line has been spoken) until the line is over. Whether the hint was
// given is saved with the zone, so it is given once per game.

#include <cstdint>
#include <string>

#include "scene/ScriptRef.h"
#include "scene/TorvaScript.h"

class DialogueRegionMain : public TorvaScript {
 public:
  // Marks the hint as given, so it never plays.
  static constexpr int32_t kMessageHintDone = 20;
  // Tells the think-aloud state its cue (a text) and starts the line.
  static constexpr int32_t kMessageThinkAloud = 20;
  // Releases the hero if the think-aloud state is still holding him.
  static constexpr int32_t kTimerRelease = 1;
  // The hold lasts this much longer than the line, so the line's own end
  // releases him first.
  static constexpr float kReleaseGrace = 0.5f;
  // The hold for a line whose length the hero does not know.
  static constexpr float kUnknownLineHold = 5.0f;

  explicit DialogueRegionMain(TorvaSceneNode* node);
  ~DialogueRegionMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnEnter(TorvaSceneNode* node) override;
  void OnTimer(int32_t id) override;
  // A key missing from the section resets its field to the default.
  void LoadVariables(const TextData& section) override;

  // Key of the localized text for the HUD.
  std::string onscreentext;
  // The hero's voice cue.
  std::string dialogue;
  // The game camera to cut to while the cue plays.
  std::string camera;
  bool hintdone = false;

 private:
  // Cuts to the camera and holds the hero in his think-aloud state.
  void StartThinkingAloud(TorvaSceneNode& hero);

  ScriptRef thinkAloud_;
};
