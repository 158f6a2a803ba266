#pragma once

// The roach's bomb: tumbles out, grows to full size, bounces off walls, lands on
// a floor and counts down with a tick that speeds up, then explodes into a
// growing blast that hurts the hero once. Touching the hero or any creature
// sets it off at once; a kill surface takes it silently. While the hero has no
// control a ticking bomb holds its countdown.

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class FireFlyNode;
class SoundNode;

class RoachBombMain : public CritterMain {
 public:
  static constexpr int32_t kStateTossed = 0;
  static constexpr int32_t kStateTicking = 1;
  static constexpr int32_t kStateHeld = 2;
  static constexpr int32_t kStateExploding = 3;
  static constexpr int32_t kStateSpent = 4;

  explicit RoachBombMain(TorvaSceneNode* node);
  ~RoachBombMain() override;

  void Update() override;
  // The tick clip ran out: it starts again at the rate of the moment.
  void OnAnimationFinished() override;
  // 9 (a whammy's pause) sets it off; every other message is ignored.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  void Explode();
  // The running blast, or null once it is gone.
  FireFlyNode* GetBlast() const;

  // The blast effect's name in the particle manager; empty for none.
  std::string blastName;
  float blastSize = 0.0f;
  float elapsed = 0.0f;
  float tickRate = 1.0f;
  // The looping tick, a child of the node.
  ChildLink<SoundNode> tickSound{GetNode()};
  bool airborne = false;

 private:
  void DestroyTickSound();
  // The blast's growth; false once it has stopped growing or is gone.
  bool BlastGrowing(float& size);
};
