#pragma once

// The region on top of the robot: the hero stepping onto it sets the midriff swinging
// (message 20), stepping off it tells the midriff he left (21), which readies the head.

#include <cstdint>

#include "scene/TorvaScript.h"

class OnBotRegionMain : public TorvaScript {
 public:
  static constexpr const char* kMidriffName = "vexmobotmidriff";
  static constexpr int32_t kMessageHeroOn = 20;
  static constexpr int32_t kMessageHeroOff = 21;

  explicit OnBotRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
};
