#pragma once

// The two cutscenes of the dinosaur battle: the boss's arrival, which ends by starting
// the battle, and the victory the lower tesla coil sets off, which leaves the boss, his
// floor, the hat and the pterodactyls gone for good and the way on open.

#include <array>
#include <cstdint>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class TaddoMeetsDinoCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorHero = 1, kActorBoss = 2, kActorVexmoHead = 3 };
  static constexpr int32_t kStepCount = 10;
  static constexpr int32_t kStrikeCount = 4;

  explicit TaddoMeetsDinoCutscene(TorvaSceneNode* node);

  void OnTimer(int32_t id) override;
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  NodeLink boss;
  NodeLink door;
  NodeLink vexmoHead;
  std::array<NodeLink, kStrikeCount> lightning;
  bool savedWhammyReady = false;
};

class TaddoBeatsDinoCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorHero = 1, kActorBoss = 2 };
  static constexpr int32_t kStepCount = 4;
  static constexpr int32_t kStrikeTimer = 0;
  static constexpr int32_t kZapTimer = 1;
  static constexpr int32_t kZapOverTimer = 2;
  // The hero's node flag the zap clears while it runs.
  static constexpr uint32_t kZapFlag = 16;

  explicit TaddoBeatsDinoCutscene(TorvaSceneNode* node);

  void OnTimer(int32_t id) override;
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  NodeLink boss;
  NodeLink zapHat;
  NodeLink floorChunk;
  NodeLink strike;
  NodeLink zap;
  bool savedWhammyReady = false;
};
