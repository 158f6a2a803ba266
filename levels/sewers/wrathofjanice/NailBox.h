#pragma once

// The nail box ("nailbox"), the door-like box the hero opens with its switch and that shuts
// again after a few seconds, and the throw off Janice's head that lands him in it. A hero on
// its nails is stopped and Janice takes a hit.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/BasicDoorMain.h"
#include "player/NodeLink.h"
#include "scene/ScriptRef.h"
#include "scene/TorvaScript.h"

class NailBoxMain : public BasicDoorMain {
 public:
  static constexpr int32_t kTimerClose = 0;
  static constexpr int32_t kTimerTick = 1;
  static constexpr uint32_t kTickFlags = 5;
  static constexpr uint32_t kCueFlags = 0x20;
  static constexpr float kEarliestTick = 0.1f;
  static constexpr float kTickBeforeClose = 5.0f;

  explicit NailBoxMain(TorvaSceneNode* node);

  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  // When the ticking starts after the switch, for an open time.
  static float TickDelay(float openTime);

  NodeLink giblets;
  bool heroCaught = false;
  NodeLink tickSound;
  // The "noscript" pushed on the caught hero.
  ScriptRef heldHero;

 private:
  void StopTicking();
  void FallApart();
  void ReleaseHero();
};

// The hero thrown off Janice's head: over the fly time he rises the fly height, slowing to
// a stop, and covers the horizontal distance towards her; then he keeps that speed
// across and falls under his own physics.
class TaddoJaniceTrampoline : public TorvaScript {
 public:
  static constexpr uint32_t kCueFlags = 0x20;

  explicit TaddoJaniceTrampoline(TorvaSceneNode* node);

  void Update() override;

  // The level way from the hero to Janice; straight ahead (+Z) when he is right above her.
  static Vector3 ThrowDirection(const Vector3& hero, const Vector3& janice);
  // The velocity at the fraction t of the throw (before its end).
  static Vector3 ThrowVelocity(const Vector3& direction, float t, float flyTime, float height, float across);

  float elapsed = 0.0f;
  Vector3 direction;
  Vector3 launchPoint;
};
