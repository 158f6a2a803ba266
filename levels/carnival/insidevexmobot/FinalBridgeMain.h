#pragma once

// The bridge to the brain: a door that opens under its own camera once the brain has
// been struck three times, and that every zone load returns to closed.

#include "objects/BasicDoorMain.h"

class FinalBridgeMain : public BasicDoorMain {
 public:
  static constexpr const char* kOpenClip = "finalBridge_open";
  static constexpr const char* kOpenCamera = "camera_finalbridge";
  static constexpr uint32_t kNodeFlag = 0x20000;

  explicit FinalBridgeMain(TorvaSceneNode* node);
  ~FinalBridgeMain() override;

  // The door's handling; the reset (6) then closes it.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
