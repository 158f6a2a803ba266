#pragma once

// The mausoleum's mirror urns. Each carries a light beam that shines while the lantern is
// lit; once the lantern has first been lit the hero may use an urn to look through it and
// turn it. An urn tells the bell when its beam comes to point at it and when it leaves.
//
// States: 0 idle (not yet usable), 1 usable, 2 being aimed.

#include <cstdint>
#include <string>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class MirrorUrnMain : public CritterMain {
 public:
  enum State : int32_t { kIdle = 0, kUsable = 1, kAiming = 2 };
  static constexpr const char* kCentreBone = "locator_center";
  static constexpr const char* kAimCamera = "MIRRORCAM";
  static constexpr float kPitchLimit = 0.45f;
  static constexpr float kAimedDot = 0.99f;
  static constexpr int kAttackButton = 14;

  explicit MirrorUrnMain(TorvaSceneNode* node);
  ~MirrorUrnMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  bool IsActivatable() override;
  void Activate() override;
  void Update() override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // One frame's turn by the stick: yaw is free, a pitch that would tip the axis to a
  // vertical part of kPitchLimit or more is dropped. The new rotation.
  static Quaternion Turn(const Quaternion& current, float x, float y, float seconds);
  void LeaveAiming();
  // Tells the bell when the axis comes to point at it or leaves it.
  void CheckAim();

  NodeLink beam;
  NodeLink bell;
  Vector3 centrePosition;
  Quaternion centreRotation;
  bool attackLatch = false;
  bool wasMoved = false;
  bool aimed = false;
};
