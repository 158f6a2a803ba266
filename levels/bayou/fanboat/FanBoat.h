#pragma once

// The fan boat's node: a flat boat pushed by a big fan. The fan blades ride the
// model's "fanHousing" bone, the spray blows out behind the fan, and the drips fall
// from the hull while the boat is out of the water. FanBoatMain drives it.

#include <cstdint>

#include "objects/Critter.h"

class FireFlyNode;

class FanBoat : public Critter {
 public:
  FanBoat();
  ~FanBoat() override;

  // Blades, spray and drips follow the boat after its move.
  void LateUpdate() override;
  // The fan housing bone is looked up again in the new model.
  void SetModel(const ModelHandle& model) override;
  void OnChildDestroyed(TorvaSceneNode* child) override;
  void Destroy() override;

  GatorNode* fanBlades = nullptr;
  int32_t fanHousingBone = -1;
  // The spray behind the fan (a child) and the drips under the hull (under the root).
  FireFlyNode* wakeEffect = nullptr;
  FireFlyNode* dripsEffect = nullptr;
};
