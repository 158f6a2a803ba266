#pragma once

// Captain Brusque, the critter "captainbrusque": he brings Dolly into the room at
// "locator_dolly" and passes his use pad's activation on to her. Told 20 he lets her go and
// holds the last pose of the thank-you scene.

#include <cstdint>

#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class CaptainBrusqueMain : public CritterMain {
 public:
  enum State : int32_t { kStateHoldingDolly = 0, kStateFinalPose = 1 };

  explicit CaptainBrusqueMain(TorvaSceneNode* node);
  ~CaptainBrusqueMain() override;

  // While Dolly is there, the pad may pass its use on to her.
  bool IsActivatable() override;
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // Dolly's node; gone once he let her go.
  NodeLink dolly;

 private:
  void ReleaseDolly();
};
