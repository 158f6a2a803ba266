#pragma once

// The roach bomber: flies a looping path carried in its flight clip (the clip
// moves the bone "move", which the node follows as its pivot), buzzing as it
// goes. A hero passing below it within its alert cylinder makes it play its
// bombing clip over the flight; each rising event value of that clip drops a
// bomb. One hit kills it. When the hero dies it freezes in place and gloats;
// when he respawns it takes up its flight where it was left.

#include <cstdint>
#include <string>

#include "objects/MonsterMain.h"
#include "player/NodeLink.h"

class SoundNode;

class RoachMain : public MonsterMain {
 public:
  static constexpr int32_t kStateWatching = 0;
  static constexpr int32_t kStateCruising = 1;
  static constexpr int32_t kStateBombing = 2;
  static constexpr int32_t kStateGloating = 3;
  static constexpr int32_t kStateDying = 4;

  static constexpr int32_t kMessageHeroRespawned = 2;
  static constexpr int32_t kMessageHeroDied = 4;
  static constexpr int32_t kMessageLevelLoaded = 6;

  static constexpr const char* kDefaultPathAnim = "roach_flypath001";

  explicit RoachMain(TorvaSceneNode* node);
  ~RoachMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnSecondaryAnimationFinished() override;
  // Any event value that rises during the bombing clip drops a bomb.
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // "PathAnim" only: the roach keeps no patrol or leash radius of the level's.
  void LoadVariables(const TextData& section) override;
  // The CritterMain lines, then "PathAnim".
  std::string SaveVariables() override;
  void Kill() override;
  void SetState(int32_t newState) override;

  ClipHandle flightClip;
  ClipList attackClips;
  std::string pathAnim;
  // The flight clip's time while the roach is held or gloating.
  float savedFlightTime = 0.0f;
  // The looping buzz, a child of the node.
  ChildLink<SoundNode> buzzSound{GetNode()};

 private:
  // Leaves the flight path where it was seen: the node keeps its world position
  // without the pivot.
  void TakeOffPath();
  // Back at home on the flight path.
  void ReturnToPath();
  void SaveFlightTime();
  void RestoreFlightTime();
  void DestroyBuzz();
  void RenewBuzz();
  void DropBomb();
};
