#pragma once

// The hero's climb into and out of a vehicle he drives hidden (the fan boat, the shrimp
// sub): the state scripts pushed on him for the climb's clip. Climbing in he stands where
// the vehicle is, the camera holds still and the clip plays on his "move" bone; when it
// ends the vehicle's top script is told to seat him (message 18). Climbing out he is
// shown, plays the clip, then stands where it left him with his control back and that
// spot as his respawn point. Nothing else is pushed on him meanwhile.

#include <cstdint>
#include <string>

#include "scene/TorvaScript.h"

class Critter;

class TaddoEnterVehicle : public TorvaScript {
 public:
  static constexpr int32_t kMessageSeat = 18;

  ~TaddoEnterVehicle() override;

  void OnAnimationFinished() override;
  bool AcceptScript(const std::string& className) override;
  bool IsActivatable() override { return false; }

  int32_t savedPivotBone = -1;
  int32_t savedShadowBone = -1;

 protected:
  // vehicle: the critter's name; clip: the hero's climb-in clip.
  TaddoEnterVehicle(TorvaSceneNode* node, const char* vehicle, const char* clip);
  // After the seat message, before the regions are touched.
  virtual void OnSeated(Critter* /*vehicle*/) {}

 private:
  std::string vehicle_;
};

class TaddoExitVehicle : public TorvaScript {
 public:
  ~TaddoExitVehicle() override;

  void OnAnimationFinished() override;
  bool AcceptScript(const std::string& className) override;
  bool IsActivatable() override { return false; }

  int32_t savedPivotBone = -1;
  int32_t savedShadowBone = -1;

 protected:
  // vehicle: the critter's name; clip: the hero's climb-out clip. With cameraRegion the
  // respawn point also records the hero camera's region and the camera may recentre.
  TaddoExitVehicle(TorvaSceneNode* node, const char* vehicle, const char* clip, bool cameraRegion);

 private:
  bool cameraRegion_ = false;
};
