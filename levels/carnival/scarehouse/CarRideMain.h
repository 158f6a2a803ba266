#pragma once

// The scare-house ride car ("carride"). Its path clips carry it through the house: path
// 1, then the short path 2, or the long path 3 ending in the failure path 4 or, with
// switch B hit, the success path 5. It carries its rider at its bone "locator_taddo",
// turns the clips' events into doors, the generator and monster bursts, and tells the
// rider's ride state how the ride ended.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class SoundNode;

class CarRideMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateParked = 0,
    kStateFirstPath = 1,
    kStateShortPath = 2,
    kStateLongPath = 3,
    kStateFailurePath = 4,
    kStateSuccessPath = 5,
    kStateHalted = 6,
  };
  static constexpr int32_t kPathCount = 5;
  static constexpr const char* kPathClips[kPathCount] = {"carRide_path_short_A", "carRide_path_short_B",
                                                         "carRide_path_longA", "carRide_path_longB_failure",
                                                         "carRide_path_longB_success"};
  static constexpr const char* kRiderBone = "locator_taddo";

  explicit CarRideMain(TorvaSceneNode* node);
  ~CarRideMain() override;

  // Not for the player: the area script starts the ride.
  bool IsActivatable() override { return false; }
  // Puts the ride state on the hero and seats him (see the .cpp).
  void Activate() override;
  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float value, float oldValue, int32_t bone) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // The level main's answer to "is the scare house solved".
  static bool AskSolved();

  AssetHandle<AnimationClip> pathClips[kPathCount];
  TorvaSceneNode* rider = nullptr;
  // -1 when the car's model has no such bone: the rider is then left where he is.
  int32_t riderBone = -1;
  bool switchAHit = false;
  bool switchBHit = false;
  bool showInstructions = true;
  float speed = 0.0f;
  // Game clock of the last measurement; 0 for none yet.
  double lastTime = 0.0;
  Vector3 lastPosition;
  ChildLink<SoundNode> motorSound;

 private:
  void SendRider(int32_t number);
  void StopMotor();
};
