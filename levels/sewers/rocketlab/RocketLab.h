#pragma once

// The rocket lab: flame pipes and flame walls lit by their animations' events, the gas
// canister the hero carries past them to the airplane, lifts that carry him up, the
// shortcut hatch, and the zone script.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"
#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "objects/HeavyObject.h"
#include "objects/HeavyObjectMain.h"
#include "objects/MonsterMain.h"
#include "player/NodeLink.h"
#include "shared/AirplaneMain.h"

class SoundNode;
class Taddo;

namespace rocketlab {

inline constexpr const char* kCanisterName = "gascanister";
// The message that sets a canister off.
inline constexpr int32_t kMessageIgnite = 25;

// A jet from origin along unit direction d, of length L and radius R: the point's distance
// t along it must satisfy 0 < t <= L and its distance from the axis be below R.
bool InsideJet(const Vector3& origin, const Vector3& direction, float length, float radius, const Vector3& point);
// The hero's test against a pipe's jet: only within his cylinder's height above or below
// the nozzle, and then measured level with it.
bool HeroInsidePipeJet(const Vector3& origin, const Vector3& direction, float length, float radius,
                       const Vector3& hero, float heroHeight);
// A wall's upward jet; the hero is measured at the middle of his cylinder by the caller.
bool InsideUpwardJet(const Vector3& origin, float length, float radius, const Vector3& point);

// The cue of a lift: numbers 1, 5, 6 and 9 take "rrl_lift02", every other "rrl_lift%02d"
// with the number's remainder by 2.
std::string LiftCue(int32_t number);
// The number in a lift's name from its fifth character on; 0 without digits there, and
// never negative.
int32_t LiftNumber(const std::string& nodeName);
// A lift model's open clip: its name up to the last '_' and "_activate"; empty for a name
// without '_'.
std::string LiftOpenClipName(const std::string& modelName);

}  // namespace rocketlab

class FlamePipesMain : public CritterMain {
 public:
  static constexpr int32_t kPipes = 3;

  explicit FlamePipesMain(TorvaSceneNode* node);
  ~FlamePipesMain() override;
  void LoadVariables(const TextData& section) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void Update() override;

  // The point the named bone sits at in the world; the node's place without the bone.
  Vector3 BoneOrigin(const char* bone) const;
  SoundNode* GetFlameSound() const { return flameSound.Get(); }

  int32_t flameMask = 0;
  ChildLink<SoundNode> flameSound{GetNode()};
  int32_t cueCounter = 0;
  std::string animname;
  ClipList clips;
};

class FlameWallMain : public TorvaScript {
 public:
  explicit FlameWallMain(TorvaSceneNode* node);
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void Update() override;

  bool off = true;
};

class GasCanister : public HeavyObject {};

class GasCanisterMain : public HeavyObjectMain {
 public:
  static constexpr int32_t kMessageDelivered = 26;
  static constexpr int32_t kTimerBlast = 0;
  static constexpr int32_t kTimerBackHome = 1;
  static constexpr int32_t kTimerSetDownRemark = 2;
  static constexpr int32_t kTimerFireRemark = 3;
  static constexpr float kRockBlockReach = 2.0f;
  static constexpr float kShakeMagnitude = 0.45f;
  static constexpr float kShakeSeconds = 0.5f;

  explicit GasCanisterMain(TorvaSceneNode* node);
  ~GasCanisterMain() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  void Explode();
  // Whether the hero has this canister in his hands.
  bool CarriedByHero(const Taddo* hero) const;

  bool armed = false;
  bool delivered = false;
  int32_t setDownRemarks = 0;
  int32_t fireRemarks = 0;
};

class QuickCanisterMain : public GasCanisterMain {
 public:
  explicit QuickCanisterMain(TorvaSceneNode* node) : GasCanisterMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class LiftMain : public BasicDoorMain {
 public:
  static constexpr int32_t kTimerRise = 0;
  static constexpr int32_t kTimerAtTop = 1;
  static constexpr float kRiseDelay = 0.2f;
  static constexpr float kTopWait = 1.0f;
  static constexpr float kRadius = 0.4f;

  explicit LiftMain(TorvaSceneNode* node);
  ~LiftMain() override;
  void SetState(int32_t newState) override;
  void Update() override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void OnTimer(int32_t id) override;

  bool HeroOnLift() const;

  std::string cue;
};

class ShortcutHatchMain : public BasicDoorMain {
 public:
  explicit ShortcutHatchMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Activate() override;
  void OnAnimationFinished() override;
};

class Airplane_RocketLabMain : public AirplaneMain {
 public:
  explicit Airplane_RocketLabMain(TorvaSceneNode* node) : AirplaneMain(node) {}
  bool IsActivatable() override;
  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
};

class RocketLabRegionMain : public LevelScript {
 public:
  explicit RocketLabRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}
  void OnEnter(TorvaSceneNode* node) override;
};
