#pragma once

// The museum's dinosaur skeleton come to life. It stands in the middle of the hall turning
// in place: while the hero is on the floor it hops and sweeps its tail where he will be;
// once he is on the upper deck and its camera is in use it roars and chomps the walkway
// away. Only the zap hat hurts it: a hit makes it reel, a "death" hit kills it. The
// museum zone creates it from its data and starts it (Activate). Nothing of it is saved.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class Critter;

class DinoBossMain : public CritterMain {
 public:
  enum State : int32_t {
    kNotStarted = 0,
    kWaiting = 1,
    kHop = 2,
    kRoar = 3,
    kChomp = 4,
    kTailSweep = 5,
    kReeling = 6,
    kDying = 7,
  };
  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageLevelLoaded = 6;
  static constexpr int32_t kMessageResetDelay = 20;
  // Asked of the upper tesla coil: an int, non-zero while it is up.
  static constexpr int32_t kMessageCoilUp = 24;
  // Sent to a walkway piece: it breaks.
  static constexpr int32_t kMessageBreakPiece = 20;
  static constexpr int32_t kTimerDecide = 0;
  static constexpr int32_t kTimerHopLanded = 1;
  static constexpr int32_t kTimerRoarShake = 2;
  // The hero counts as up on the deck after this long above the boss's level.
  static constexpr float kUpTime = 2.0f;
  static constexpr float kTurnRate = 3.926991f;  // 1.25 pi radians a second
  static constexpr float kDeadZone = 0.031415927f;  // pi / 100
  static constexpr float kTailLeadWindow = 0.63f;
  static constexpr float kJawReach = 1.0f;

  explicit DinoBossMain(TorvaSceneNode* node);
  ~DinoBossMain() override;

  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  // The boss's own state step; the same state does nothing unless forced.
  void GoToState(int32_t newState, bool force = false);
  // The tail sweep's aim angle for the lead angle and the hero's lead offset d (about the
  // vertical): the lead shrinks so the sweep never starts inside the window ahead of him.
  static float TailLead(float lead, const Vector3& d);
  // The piece the chomp bites at the angle: null without a museum, a piece or its script.
  static Critter* WalkwayPieceAt(float angle);

  bool spin = false;
  Vector3 target;
  int32_t chompCount = 0;
  float attackDelay = 0.0f;
  int32_t deckState = 0;
  float timeAbove = 0.0f;
  std::deque<std::string> biteCues;
  std::vector<Vector3> blockedDirections;

  AssetHandle<AnimationClip> hopClip;
  AssetHandle<AnimationClip> chompClips[2];
  AssetHandle<AnimationClip> tailClip;
  AssetHandle<AnimationClip> damageClip;
  AssetHandle<AnimationClip> deathClip;
  AssetHandle<AnimationClip> missClip;
  AssetHandle<AnimationClip> roarClip;
  std::deque<AssetHandle<AnimationClip>> roarList;

 private:
  void Decide();
  void Bite();
  void HitHero(TorvaSceneNode* other);
  void Shake() const;
  void SetSolid(bool on);
  void Blend(const AssetHandle<AnimationClip>& clip, float seconds, float speed = 1.0f);
  AssetHandle<AnimationClip> NextRoar();
  AssetHandle<AnimationClip> ChooseRoar();
  bool FacingBlockedDirection(const Vector3& direction) const;
  Vector3 HeroLead() const;
};
