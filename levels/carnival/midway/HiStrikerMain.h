#pragma once

// The bowling ball, the striker weight, the well bucket and the high striker. The hero
// carries the ball and the weight on his back; the bucket takes the ball and hoists it
// up the well; the striker takes either: the ball only rings halfway and comes back to
// him, the weight rings the bell, smashes the glass shop and tells the linked critter.

#include <cstdint>
#include <string>

#include "foundation/math/Vector3.h"
#include "objects/BasicDoorMain.h"
#include "objects/HeavyObject.h"
#include "objects/HeavyObjectMain.h"
#include "player/NodeLink.h"

class Taddo;

// Names the games compare exactly: the data gives the props these node names.
inline constexpr const char* kBowlingBallName = "bowlingball";
inline constexpr const char* kStrikerWeightName = "histrkerweight";

// The name of what the hero carries; empty for nothing.
std::string MidwayCarriedName(const Taddo* hero);

class BowlingBall : public HeavyObject {};
class HiStrkerWeight : public HeavyObject {};

class BowlingBallMain : public HeavyObjectMain {
 public:
  // Ten degrees.
  static constexpr float kSlopeLimit = 0.1745329f;
  explicit BowlingBallMain(TorvaSceneNode* node);
};

class HiStrkerWeightMain : public HeavyObjectMain {
 public:
  explicit HiStrkerWeightMain(TorvaSceneNode* node);
};

class DoorPulleyBucketMain : public BasicDoorMain {
 public:
  static constexpr const char* kBallBone = "ball_locator";
  static constexpr const char* kActivatorName = "activator_doorPulleyBucket";

  explicit DoorPulleyBucketMain(TorvaSceneNode* node);

  bool IsActivatable() override;
  void Activate() override;
  // The ball rides the bucket's bone.
  void Update() override;
  void SetState(int32_t newState) override;
};

class HiStrikerMain : public CritterMain {
 public:
  static constexpr int32_t kMessageLink = 7;
  // To the hero's top script: takes the object in hand.
  static constexpr int32_t kMessageTakeInHand = 22;
  static constexpr int32_t kMessageOpen = 20;

  explicit HiStrikerMain(TorvaSceneNode* node);

  bool IsActivatable() override;
  void Activate() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // The voice line after that many tries with the ball: 03 after an odd count, 02 after an even one.
  static std::string BallTryLine(int32_t attempts);

  NodeLink objectNode;
  Vector3 heroPosition;
  std::string linkedName;
  int32_t bowlingAttempts = 0;
  // Which object the swing is with, kept beside the node for a node that is gone.
  bool swingWithBall = false;
  bool swinging = false;
};

class GlassShopBrokenMain : public BasicDoorMain {
 public:
  explicit GlassShopBrokenMain(TorvaSceneNode* node);
};

class BreakableWindowMain : public BasicDoorMain {
 public:
  explicit BreakableWindowMain(TorvaSceneNode* node);
  // Shattered once: the window goes.
  void OnAnimationFinished() override;
};
