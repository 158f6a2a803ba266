#pragma once

// Clocks a test drives by hand: one for model nodes, one for animation instances (its real
// time follows its game time).

#include <cstdint>

#include "render/models/GatorNode.h"
#include "world/AnimationInstance.h"

namespace model_clock_test {

class TestNodeClock final : public GatorNodeClock {
 public:
  float GetStep() const override { return step; }
  float GetGameTime() const override { return time; }
  uint32_t GetFrameNumber() const override { return frame; }
  float step = 0.0f;
  float time = 0.0f;
  uint32_t frame = 0;
};

class TestAnimClock final : public AnimationClock {
 public:
  double GetGameTime() const override { return game; }
  double GetRealTime() const override { return game; }
  double game = 0.0;
};

}  // namespace model_clock_test
