#pragma once

// Chicory, the guard of the front porch: she lies across the way in, growls when the hero
// comes near and chews him and throws him back when he comes within reach of her mouth.
// While the phonograph plays she attacks the rag doll, and once he has gone past her into
// the house she sleeps for good. "vemmsBananaWall" closes the way while she is awake,
// "chicorySnoozeColl" lies round her asleep. Also the hero's side of a bite and the
// porch's exit, which puts her to sleep as he leaves.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/AreaExitRegion.h"
#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"
#include "player/NodeLink.h"

class ChicoryMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateAwake = 0,
    kStateAmbient = 1,
    kStateSettling = 2,
    kStateAttackDoll = 3,
    kStateChewing = 4,
    kStateAsleep = 5,
  };
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageMusic = 20;
  static constexpr int32_t kMessageGotPast = 21;
  static constexpr int32_t kMessageAskAsleep = 22;
  static constexpr int32_t kMessageAskBiteCount = 23;
  static constexpr int32_t kIdleTimer = 0;
  static constexpr int32_t kGrowlTimer = 1;
  static constexpr float kSettleSeconds = 0.2f;
  static constexpr float kGrowlReach = 1.5f;
  static constexpr float kPushOut = 1.2f;
  static constexpr float kGrowlRearmMin = 3.0f;
  static constexpr float kGrowlRearmMax = 5.0f;
  // The mouth's height over the hero's must lie strictly between these for a catch or a growl.
  static constexpr float kCatchBelow = -1.0f;
  static constexpr float kCatchAbove = 3.0f;
  // The hero does not collide with her.
  static constexpr int32_t kKind = kCritterVehicle;
  static constexpr uint32_t kLoopFlags = 13;
  static constexpr uint32_t kCueFlags = 0x20;
  static constexpr uint32_t kGrowlFlags = 0x28;

  explicit ChicoryMain(TorvaSceneNode* node);
  ~ChicoryMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;
  void Kill() override;

  // The mouth: the "move" bone's place in the world; the node's place without it.
  Vector3 MouthPoint();
  // One frame's watch of the hero at `hero` from the mouth at `mouth` with reach `reach`:
  // true when he is caught (the state is then 4).
  bool WatchHero(const Vector3& mouth, const Vector3& hero, float reach);
  // Where an album lying at `album` goes, the mouth at `mouth`: pushed out to 1.2 reaches
  // at the mouth's height when it lies within the reach; false when it may stay.
  static bool PushOutPoint(const Vector3& mouth, const Vector3& album, float reach, Vector3& out);

  ClipList idleClips;
  ClipList ambientClips;
  ClipList attackDollClips;
  ClipList attackTaddoClips;
  ClipList snoozeClips;
  int32_t biteCount = 0;
  // Held weakly: the zone may take the sound first.
  NodeLink loopSound;
  bool growlArmed = true;

 private:
  void StopLoopSound();
  void StartLoopSound(const char* name);
  // The album lying on the ground is pushed out of reach.
  void PushAlbumOut(const Vector3& mouth, float reach);
  void SetWallSolid(const char* name, bool solid);
  void SetAlbumHidden(bool hidden);
};

// The hero in Chicory's mouth, then thrown onto the porch; on landing he says how it went.
class TaddoGettingChewed : public TorvaScript {
 public:
  enum ChewState : int32_t { kInMouth = 0, kThrown = 1 };

  explicit TaddoGettingChewed(TorvaSceneNode* node);

  void OnAnimationFinished() override;
  void SetState(int32_t newState);

  // The line for a bite count: "taddo_bm_pp_03" for none yet, "_04" for one, "_05" after.
  static const char* ClosingLine(int32_t biteCount);

  int32_t chewState = kInMouth;
};

// The porch's way into the tumbler room: the hero leaving it past Chicory puts her to sleep
// for good and takes the phonograph's pad away.
class AreaLoad_TumblerRoomRegionMain : public AreaLoadRegionMain {
 public:
  explicit AreaLoad_TumblerRoomRegionMain(TorvaSceneNode* node);

  void OnExit(TorvaSceneNode* node) override;
};
