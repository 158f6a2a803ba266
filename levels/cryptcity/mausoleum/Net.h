#pragma once

// The mausoleum's net and the hero's swing of it. The hero carries the net like any prop;
// from a pad he swings it: near a wild swarm the swing catches a swarm of its own into the
// net, where it glows; at the lantern's pad it shakes the netted swarm into the lantern.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/AssetCache.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class FireFlies;

class Net : public CarriedObject {
 public:
  static constexpr const char* kHeadBone = "net1";

  Net();
  ~Net() override;

  // The carried object's update, then where the hoop is.
  void Update(int pass) override;

  FireFlies* GetHeldSwarm() const;
  // The net's look follows: glowing with a swarm, plain without.
  void SetHeldSwarm(FireFlies* swarm);

  NodeLink heldSwarm;
  int32_t headBone = -1;
  Vector3 headPosition;
};

class NetMain : public CarriedObjectMain {
 public:
  static constexpr int32_t kStateSwinging = 3;
  static constexpr int32_t kCatchTimer = 0;
  static constexpr float kCatchDelay = 0.5f;
  static constexpr float kCatchReach = 0.8f;
  static constexpr float kNetSwarmScale = 0.15f;
  static constexpr int32_t kMessageSwung = 20;

  explicit NetMain(TorvaSceneNode* node);
  ~NetMain() override;

  bool IsActivatable() override;
  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnAnimationReplaced() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  Net* GetNet() const;
  // The first wild swarm in reach of the hoop that is not burning down, or null.
  FireFlies* FindSwarmInReach();
  // A new swarm of the net's own, held at the hoop.
  void Catch();

  AssetHandle<AnimationClip> swingClip;
  bool caughtFlies = false;
  std::vector<NodeLink> wildSwarms;
};

class TaddoSwipe : public TorvaScript {
 public:
  explicit TaddoSwipe(TorvaSceneNode* node);

  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationReplaced() override;
  bool AcceptScript(const std::string& className) override;
};
