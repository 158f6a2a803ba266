#pragma once

// The clock tower's face and automaton: two hands showing the square's time, a day and a
// night figure that come out at their hours, circle the clock swinging a hammer and knock
// the hero off the platform, and the two doors they come out of.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/BasicDoorMain.h"
#include "objects/Critter.h"
#include "player/NodeLink.h"
#include "scene/TorvaScript.h"

class AnimationClip;
class GatorModel;

struct ClockFigureEntry {
  const char* name;  // the critter that comes out
  float hour;
};

inline constexpr int32_t kClockFigureCount = 8;
// Day figure at 6, 9, 12 and 15; night figure at 18, 21, 0 and 3.
const ClockFigureEntry* ClockFigureTable();

// A clock hand: its "root" bone turned by handAngle about the face's axis.
class ClockHand : public Critter {
 public:
  // The clips' pose, then the hand's turn over it.
  void Update(int pass) override;
  float handAngle = 0.0f;

 private:
  // The "root" bone's index, found once for the model it was found in.
  const GatorModel* boneModel_ = nullptr;
  int32_t rootBone_ = -1;
};

class ClockHandBig : public ClockHand {};
class ClockHandLittle : public ClockHand {};

// Message 20 with a pointer to the time of day in hours.
class ClockHandBigMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageSetTime = 20;
  explicit ClockHandBigMain(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class ClockHandLittleMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageSetTime = 20;
  explicit ClockHandLittleMain(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

// The little hand turns once in 12 hours, the big one once an hour.
float LittleHandAngle(float hours);
float BigHandAngle(float hours);

class ClockFigure : public Critter {
 public:
  static constexpr int32_t kFigureKind = 16;
  static constexpr float kRadius = 0.05f;
  static constexpr float kHeight = 0.4f;
  ClockFigure();
};

class ClockFigureDay : public ClockFigure {};
class ClockFigureNight : public ClockFigure {};

class ClockFigureMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageComeOut = 20;
  static constexpr int32_t kTimerHammer = 0;
  static constexpr int32_t kTimerHome = 1;
  static constexpr int32_t kTimerBell = 2;
  static constexpr float kWhackSpeed = 0.5f;
  static constexpr float kBellDelay = 0.15f;
  // Three quarters of a turn.
  static constexpr float kOutingAngle = 4.712389f;

  ClockFigureMain(TorvaSceneNode* node, const char* whackClip);
  // A figure that dies while out takes its sound with it.
  ~ClockFigureMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  void SetActive(bool active);
  void HitHero();

  int32_t figureActive = 0;
  AssetHandle<AnimationClip> whackClip;
  Vector3 orbitOffset;
  Vector3 orbitCentre;
  float orbitAngle = 0.0f;
  bool canHit = false;
  NodeLink sound;

 private:
  void DropSound();
};

class ClockFigureDayMain : public ClockFigureMain {
 public:
  explicit ClockFigureDayMain(TorvaSceneNode* node) : ClockFigureMain(node, "clockFigureDay_rotate_whack") {}
};

class ClockFigureNightMain : public ClockFigureMain {
 public:
  explicit ClockFigureNightMain(TorvaSceneNode* node) : ClockFigureMain(node, "clockFigureNight_rotate_whack") {}
};

// The clock doors open and close slowly.
class ClockDoorMain : public BasicDoorMain {
 public:
  static constexpr float kRate = 0.1f;
  explicit ClockDoorMain(TorvaSceneNode* node);
  void SetState(int32_t newState) override;
};
