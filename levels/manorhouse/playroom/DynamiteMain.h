#pragma once

// The playroom's dynamite and the TNT lever that drops it. The hero carries the stick as
// a light object; when the burning hero touches it, or burns while he carries it, it
// explodes: the Vexmo eggs in reach are destroyed, the critters round it die and the
// hero is blown over. One stick at a time; the lever's pad goes with the last egg.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "shared/SwitchMain.h"

class Dynamite : public CarriedObject {
 public:
  Dynamite();
  ~Dynamite() override;
};

class DynamiteMain : public CarriedObjectMain {
 public:
  static constexpr int32_t kStateFallingIn = 3;

  explicit DynamiteMain(TorvaSceneNode* node);
  ~DynamiteMain() override;

  void Update() override;
  void OnAnimationFinished() override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  void Explode();
};

class LeverTNTMain : public BasicWallSwitchMain {
 public:
  static constexpr int32_t kTimerStickWatch = 1;
  static constexpr float kStickWatchSeconds = 0.5f;
  static constexpr const char* kStickName = "dynamite";
  static constexpr const char* kPadName = "activator_levertnt";

  explicit LeverTNTMain(TorvaSceneNode* node);
  ~LeverTNTMain() override;

  // While no stick exists.
  bool IsActivatable() override;
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
  void OnTimer(int32_t id) override;

  // Where the stick falls in.
  Vector3 dynamiteSpawnPoint;

 private:
  void SpawnStick();
};
