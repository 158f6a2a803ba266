#pragma once

// The script base of world objects: a behaviour state, a home point with patrol
// and leash circles around it, a movement mode with a heading for the steering
// step, and the two radii saved with the zone state. It answers pause and
// resume, and bounces its heading off what it runs into. Its node is normally
// a Critter; on any other node the critter parts do nothing.

#include <cstdint>
#include <string>

#include "foundation/math/Vector3.h"
#include "objects/Critter.h"
#include "scene/TorvaScript.h"

class CritterMain : public TorvaScript {
 public:
  // Messages the script acts on, and those the steering step sends the script itself.
  static constexpr int32_t kMessageArrived = 1;
  static constexpr int32_t kMessagePause = 9;
  static constexpr int32_t kMessageResume = 10;
  static constexpr int32_t kMessageTargetLost = 12;
  static constexpr int32_t kMessageLeashReached = 13;
  static constexpr int32_t kMessageLedge = 14;

  enum Mode : int32_t { kModeNone = 0, kModeWander = 1, kModeChase = 2, kModeGoTo = 3 };

  explicit CritterMain(TorvaSceneNode* node);
  ~CritterMain() override;

  // Pause (9) and resume (10), only for pausable critters and moving platforms.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Bounces the heading off a wall while wandering or chasing.
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  // "Leash" and "PatrolRadius" (a 0 keeps the radius set by code), then the variables.
  void LoadVariables(const TextData& section) override;
  // The radii only when they were loaded, then the variables.
  std::string SaveVariables() override;

  // Whether the point may be chased to: a climb of at most 35 degrees in chase mode
  // (25 otherwise) and within the leash (plus chaseLeashExtra in chase mode).
  virtual bool CanChaseTo(const Vector3& point);
  // Whether the point lies in the patrol circle and within a 35 degree climb.
  virtual bool IsInPatrolArea(const Vector3& point);
  // Subclasses run the state's entry actions.
  virtual void SetState(int32_t newState);

  // Moves the node by its velocity with collision (flags 0); its node's result.
  MoveResult MoveNode(float gravity);
  // The walking brain of one frame: chooses the heading from the mode, turns the node
  // towards it at turnRate and sets its horizontal velocity; moves nothing. Sends the
  // script itself 1, 12, 13 and 14 (CritterSteering.cpp).
  void UpdateSteering();

  // The node as a critter, or null.
  Critter* GetCritter() const;

  int32_t state = -1;
  Vector3 home;
  float patrolRadius = 0.0f;
  float leashRadius = 0.0f;
  float chaseLeashExtra = 1.0f;
  int32_t mode = kModeNone;
  // Wanted horizontal direction of travel; zero until the steering step sets it.
  Vector3 heading;
  Vector3 targetPoint;
  // The critter to chase; empty chases the hero.
  std::string chaseTargetName;
  float speed = 1.0f;
  float turnRate = 1.0f;
  // A creature's chase range when non-zero; 0 keeps the creature's own tuning.
  float chaseRangeOverride = 0.0f;
  bool ledgeCheck = true;
  // While set the heading holds until the node faces it.
  bool turning = false;
  float loadedLeash = 0.0f;
  float loadedPatrolRadius = 0.0f;
  // Game-clock seconds at which a head-on turn started in chase mode; 0 for none.
  float turnTimerStart = 0.0f;

 private:
  // The climb from the point to the node within the limit (in radians); a point on
  // the node passes.
  bool ClimbWithin(const Vector3& point, float limit) const;
};
