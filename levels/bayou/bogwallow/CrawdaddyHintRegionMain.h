#pragma once

// A region of the bog wallow where Zumbo tells the hero, driving his vehicle in,
// what to do about the crawdad trap: once while it is still up, once after it has
// been lowered. The hero on foot hears nothing. The hints are given again in a
// later visit of the zone.

#include <cstdint>

#include "scene/TorvaScript.h"

class CrawdaddyHintRegionMain : public TorvaScript {
 public:
  static constexpr const char* kTrapUpLine = "zumbo_b_bw_04";
  static constexpr const char* kTrapDownLine = "zumbo_b_bw_03";

  explicit CrawdaddyHintRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;

  bool trapUpHintGiven = false;
  bool trapDownHintGiven = false;
};
