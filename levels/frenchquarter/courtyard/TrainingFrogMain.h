#pragma once

// The courtyard's training frogs: small pit frogs in two groups, each guarding a
// door that opens when the last frog of its group dies. Group B also teaches the
// whammy: its third kill by plain hits shows the hint while the hero could cast
// one, and the hero speaks up at the first hit or death of the group.
//
// The counts are rebuilt at each zone load: the courtyard's zone script zeroes them
// and the load's broadcast (message 6) counts each frog once. A frog counts down
// at its death only if that broadcast counted it, so a frog made later changes
// nothing.

#include <cstdint>

#include "shared/PitFrogMain.h"

class TrainingFrogMain : public PitFrogMain {
 public:
  static constexpr const char* kTypeName = "TrainingFrog";
  // Frogs named so keep the type and size their data gives them.
  static constexpr const char* kAltPrefix = "TrainingFrogBAlt";
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageWhammyPause = 9;
  static constexpr int32_t kMessageOpen = 20;

  explicit TrainingFrogMain(TorvaSceneNode* node);

  // Zeroes both counts and the first-hit mark; the countdown is message 6's.
  static void ResetCounts();

  static int32_t groupACount;
  static int32_t groupBCount;
  static bool firstHitSaid;
  static int32_t whammyHintCountdown;

 protected:
  // Counts this frog once per load; true when it was counted now.
  bool CountIn(int32_t& count);
  // Counts it out again; true when its group is now empty.
  bool CountOut(int32_t& count);
  // Message 20 to the top script of the critter of that name, when there is one.
  void OpenDoor(const char* name);

  bool counted = false;
};

class TrainingFrogAMain : public TrainingFrogMain {
 public:
  static constexpr const char* kDoor = "DoorsHallway";

  explicit TrainingFrogAMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class TrainingFrogBMain : public TrainingFrogMain {
 public:
  static constexpr const char* kDoor = "DoorsCourtyard";
  static constexpr const char* kFirstHitLine = "zumbo_q_cy_03";
  static constexpr const char* kWhammyHint = "whammyhint";
  static constexpr int32_t kHintKills = 3;

  explicit TrainingFrogBMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

 private:
  void SayFirstHit();
  void CountKillTowardHint();
};

class TrainingFrogBAltMain : public TrainingFrogBMain {
 public:
  explicit TrainingFrogBAltMain(TorvaSceneNode* node);
};
