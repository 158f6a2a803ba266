#pragma once

// Fire on main street: the rocket's exhaust sets the hero burning; a burning hero lights
// the gas pipes he passes, and a lit pipe keeps him burning; the burning hero in the gas
// puddle sets off the pumps' death cutscene.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"

class FireFlyNode;
class HeatShimmer;
class SoundNode;

// A jet from origin along the unit direction: whether the hero at `position` (his feet)
// with his collision radius stands in it.
bool FlameJetHolds(const Vector3& origin, const Vector3& direction, const Vector3& position, float radius);
// The heat shimmer the rocket and lit pipes show; the caller places and parents it.
HeatShimmer* CreateFlameShimmer();

class RocketMain : public CritterMain {
 public:
  static constexpr const char* kBone = "locator_flame";

  explicit RocketMain(TorvaSceneNode* node);
  ~RocketMain() override;

  void Activate() override;
  void Update() override;

  FireFlyNode* exhaust = nullptr;
  int32_t flameBone = -1;
  bool started = false;
};

class PipeGasMain : public CritterMain {
 public:
  static constexpr int32_t kMessageQueryLit = 20;
  static constexpr const char* kBone = "locator_gas";
  static constexpr uint32_t kJetSoundFlags = 13;
  // The jet's origin sits this far back along its axis.
  static constexpr float kOriginSetBack = 0.04f;

  explicit PipeGasMain(TorvaSceneNode* node);
  ~PipeGasMain() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;

  // The effect, sound and model light of the current state, in place of any before.
  void RefreshJet();
  // The jet's world origin and axis from the bone; false without the bone.
  bool GetJet(Vector3& origin, Vector3& direction);

  // The current effect and sound; children of the pipe's node.
  FireFlyNode* jet = nullptr;
  SoundNode* jetSound = nullptr;
  int32_t gasBone = -1;
  bool lit = false;
};

class GasPuddleRegionMain : public TorvaScript {
 public:
  static constexpr const char* kCutscene = "ReggiePrimoDieCutscene";

  explicit GasPuddleRegionMain(TorvaSceneNode* node);
  ~GasPuddleRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
};
