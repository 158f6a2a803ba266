#pragma once

// A heavy carried object: the hero carries it on his back with both arms. The levels'
// heavy props (bowling balls, weights, gas canisters) derive their nodes from it.

#include <string_view>

#include "objects/CarriedObject.h"

class HeavyObject : public CarriedObject {
 public:
  HeavyObject();
  ~HeavyObject() override;

  std::string_view GetAttachBone() const override;
};
