#pragma once

// The hero stands still and thinks aloud: the dialogue region that cut to its
// camera sends the line's cue, he speaks it, and when the line has finished the
// state ends and the view cuts back to him.

#include <cstdint>
#include <string>

#include "player/TaddoCutScene.h"

class TaddoThinkAloud : public TaddoCutScene {
 public:
  // With the cue (a text): starts the line.
  static constexpr int32_t kMessageSpeak = 20;

  explicit TaddoThinkAloud(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnSoundFinished(const std::string& name) override;

  std::string dialogueCue;
};
