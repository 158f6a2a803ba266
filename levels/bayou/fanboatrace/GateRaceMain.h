#pragma once

// The shortcut's gate ("gaterace"): a door that opens with its sign ("signGate")
// turning, and is shut again at each race start.

#include <cstdint>

#include "objects/BasicDoorMain.h"

class GateRaceMain : public BasicDoorMain {
 public:
  static constexpr const char* kSignName = "signGate";

  explicit GateRaceMain(TorvaSceneNode* node);
  ~GateRaceMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
