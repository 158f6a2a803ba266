#pragma once

// What the doll boss hurts the hero with and what her shots break: her bullets, her homing
// poodle grenades, the arena's poodle targets and her skirt, which bounces him off her.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"

class BulletMain : public CritterMain {
 public:
  static constexpr float kRadius = 0.02f;
  static constexpr float kHeight = 0.04f;
  static constexpr int32_t kKind = 32;

  explicit BulletMain(TorvaSceneNode* node);
  ~BulletMain() override;

  void Update() override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
};

class PoodleGrenadeMain : public CritterMain {
 public:
  static constexpr float kRollRate = 2.0f;

  explicit PoodleGrenadeMain(TorvaSceneNode* node);
  ~PoodleGrenadeMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void Explode(bool hitHero);

  // One frame's homing turn from the facing towards the unit direction to the hero, after
  // `homing` seconds of homing: 0 when it already faces him or faces exactly away (no
  // axis); the axis is filled otherwise.
  static float HomingTurn(const Vector3& forward, const Vector3& toHero, float homing, float dt, Vector3& axis);
  // One frame of flight without the move: the rotation after homing and the upright roll.
  void Steer(float dt);

  float age = 0.0f;
  float seekDone = 0.0f;
};

class PoodleTargetMain : public CritterMain {
 public:
  explicit PoodleTargetMain(TorvaSceneNode* node);
  ~PoodleTargetMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  bool gone = false;

 private:
  void BlowUp();
};

class DollySkirtMain : public TorvaScript {
 public:
  static constexpr float kPush = 2.0f;
  explicit DollySkirtMain(TorvaSceneNode* node);
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
};

// Whether a node's name starts with the prefix, in any case.
bool NameStartsWith(std::string_view name, std::string_view prefix);
