#pragma once

// The hero's short states as he comes out of a store or plays a horn to the jazz
// musician: each plays its clips on him and then gives him back.

#include <cstdint>
#include <deque>
#include <string>

#include "scene/TorvaScript.h"

class Taddo;

class TaddoKickedOut : public TorvaScript {
 public:
  // From the costume ball: its own line the first time he is thrown out of it.
  static constexpr int32_t kMessageCostumeBall = 20;

  explicit TaddoKickedOut(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationFinished() override;

  bool useCostumeBallLine = false;
  int32_t phase = 0;
  std::deque<std::string> dialogueLines;
};

class TaddoLeaveTheater : public TorvaScript {
 public:
  explicit TaddoLeaveTheater(TorvaSceneNode* node);
  void OnAnimationFinished() override;
  int32_t step = 0;
};

class TaddoLeaveBurlesque : public TorvaScript {
 public:
  explicit TaddoLeaveBurlesque(TorvaSceneNode* node);
  void OnAnimationFinished() override;
  bool phase = false;
};

class TaddoLeaveStore1 : public TorvaScript {
 public:
  explicit TaddoLeaveStore1(TorvaSceneNode* node);
  void OnAnimationFinished() override;
};

class TaddoPlayHorn : public TorvaScript {
 public:
  // From the musician: play the end of the tune.
  static constexpr int32_t kMessageEnd = 20;

  explicit TaddoPlayHorn(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationFinished() override;
};

// The current level's main script, or null.
TorvaScript* CurrentLevelScript();
