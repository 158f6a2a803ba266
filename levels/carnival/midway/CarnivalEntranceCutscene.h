#pragma once

// The hero's arrival in the carnival: Vexmo's head, Jeb, Fingers and the carnival arrow
// appear over twelve shots. The midway's armadillos are away meanwhile; the end, played
// or skipped, hands the hero back at "locator_taddoend".

#include <array>
#include <cstdint>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class CarnivalEntranceCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t {
    kActorCamera = 0,
    kActorHero = 1,
    kActorJeb = 2,
    kActorFingers = 3,
    kActorHead = 4,
    kActorArrow = 5,
  };
  static constexpr int32_t kStepCount = 12;
  static constexpr int32_t kFirstMadeActor = kActorJeb;
  static constexpr int32_t kMadeActorCount = 4;
  // Set on the arrow before its model.
  static constexpr uint32_t kArrowNodeFlag = 0x20000;
  static constexpr const char* kArmadilloPrefix = "killerdillo";

  explicit CarnivalEntranceCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // Every "killerdillo" critter, in any zone, hidden and paused, or shown and running.
  static void SetArmadillosAway(bool away);

  NodeLink heroNode;
  std::array<NodeLink, kMadeActorCount> madeNodes;
  bool savedWhammyReady = false;

 private:
  TorvaSceneNode* ActorNode(int32_t actor) const;
  void PlayActorClip(int32_t actor, const char* clip, bool loop);
  void ShowActor(int32_t actor, bool shown);
};
