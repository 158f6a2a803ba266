#pragma once

// The monsters of the scare house. A spawn locator makes each one and it plays one attack
// clip: a monster that reaches the ride car bumps it and vanishes, one that is shot dies
// (frozen, dimmed, one flicker), and one that does neither ends with its clip. Every so
// many kills the hero comments, from the ride's shuffled list of lines (RideState.h: the
// car starts each ride's countdown at 0 and refills the list).

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "scene/ScriptRef.h"

class Critter;
class MonsterSpawnLocatorMain;

// Upright cylinders given by their centres, radii and half heights: they overlap when the
// centres are at most the half heights apart vertically and the radii apart across.
bool TestCylinderOverlap(const Vector3& centreA, float radiusA, float halfHeightA, const Vector3& centreB,
                         float radiusB, float halfHeightB);

class ScareHouseMonsterMain : public CritterMain {
 public:
  static constexpr int32_t kStateAlive = 0;
  static constexpr int32_t kStateDying = 1;
  static constexpr int32_t kKind = 2;
  static constexpr uint32_t kNodeFlags = 16 | 512;
  static constexpr float kOpacity = 0.8f;
  // Parameter 0 while dying.
  static constexpr int32_t kDyingOpacity = 102;
  static constexpr int32_t kTimerGone = 0;
  static constexpr int32_t kTimerFlicker = 1;
  static constexpr float kFlickerDelay = 0.1f;
  static constexpr float kGoneDelay = 0.25f;
  static constexpr const char* kRootBone = "root";
  static constexpr const char* kHitEffect = "bulletHit";
  static constexpr const char* kDeathSound = "css_hitmonster";

  explicit ScareHouseMonsterMain(TorvaSceneNode* node);
  ~ScareHouseMonsterMain() override;

  // Reaching the car: the car hears 23 and the monster goes.
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  // Needles only; see the file comment.
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  // The locator that made it; null once that is gone.
  void SetSpawner(MonsterSpawnLocatorMain* locator);
  MonsterSpawnLocatorMain* GetSpawner() const;
  // The ride car its spawner knows; null until the spawner has seen the zone load.
  Critter* GetCar() const;

  // The model's "root" bone; -1 when it has none, and the node's own position serves.
  int32_t rootBone = -1;

 private:
  ScriptRef spawner_;
};
