#pragma once

// Heat haze over a region: a shimmer node sized to the region, shown or hidden,
// with its two passes of tuning values kept in the region's saved block.

#include <array>
#include <string>

#include "scene/TorvaScript.h"

class HeatShimmer;

class ShimmerRegionMain : public TorvaScript {
 public:
  // One pass's six values: x and y of V1, then V2, then V3 for pass 1; z and w for pass 2.
  using PassValues = std::array<float, 6>;
  static constexpr PassValues kPass1Defaults{1.0f, 1.0f, 0.0f, -0.87f, 1.0f, 1.0f};
  static constexpr PassValues kPass2Defaults{10.0f, 10.0f, 0.0f, 0.87f, 2.0f, 2.0f};

  explicit ShimmerRegionMain(TorvaSceneNode* node);
  ~ShimmerRegionMain() override;

  // Makes the shimmer on the first call and reuses it after.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  // A region that takes the script over takes the shimmer with it.
  void SetNode(TorvaSceneNode* node) override;

  // Null before LoadVariables, or once the shimmer has left the region.
  HeatShimmer* GetShimmer() const;
  // pass 0 or 1.
  PassValues GetPass(int pass) const;
  void SetPass(int pass, const PassValues& values);

 private:
  HeatShimmer* shimmer_ = nullptr;
};
