#pragma once

// The region inside the onion trap: it tells each onion that comes in that it is
// trapped, and each that leaves that it is free again.

#include "scene/TorvaScript.h"

class OnionTrapRegionMain : public TorvaScript {
 public:
  explicit OnionTrapRegionMain(TorvaSceneNode* node);
  ~OnionTrapRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;

  // Whether the node's name begins with "onion", in any case.
  static bool IsOnion(const TorvaSceneNode* node);

 private:
  void TellOnion(TorvaSceneNode* node, bool inside);
};
