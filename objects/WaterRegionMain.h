#pragma once

// Deep water: the region draws its water model and becomes a flat rectangle just
// under the surface. Something that sinks through that rectangle where the water
// mesh is above it drowns: the hero dies with a splash, anything else with a
// script is told (message 16) and does its own dying.

#include <cstdint>
#include <string>

#include "foundation/math/Quaternion.h"
#include "scene/TorvaScript.h"

class CollisionBsp;
class TorvaWaterNode;

class WaterRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageWater = 16;

  explicit WaterRegionMain(TorvaSceneNode* node);
  ~WaterRegionMain() override;

  // Makes the water node on the first call and reuses it while the model and the
  // material stay the same.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void OnExit(TorvaSceneNode* node) override;
  // A region that takes the script over takes the water and the shape with it.
  void SetNode(TorvaSceneNode* node) override;

  // Null before LoadVariables, or once the water node has left the region.
  TorvaWaterNode* GetWater() const;

  int32_t materialId = 0;
  float safeDepth = 0.05f;
  float density = 1.0f;
  int32_t fieldSize = 32;
  std::string model;

 private:
  // The water model's first collision tree; null without a loaded model or trees.
  const CollisionBsp* FindWaterTree() const;
  // Fits the region and the water node to the model, or switches the region off
  // when there is none.
  void FitToModel();

  TorvaWaterNode* water_ = nullptr;
  // The region's rotation when it was first fitted: the plane keeps this turn.
  Quaternion planeRotation_;
  bool fitted_ = false;
};
