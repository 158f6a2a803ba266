#pragma once

// Shallow water: the region gets a bare puddle node and the water material is
// loaded into the cache; nothing happens to what walks through.

#include <cstdint>

#include "scene/TorvaScript.h"
#include "scene/TorvaSceneNode.h"

// A marker node with no drawing or update of its own.
class TorvaPuddle : public TorvaSceneNode {
 public:
  TorvaPuddle() : TorvaSceneNode(kKindPlain) {}
};

class PuddleRegionMain : public TorvaScript {
 public:
  explicit PuddleRegionMain(TorvaSceneNode* node);
  ~PuddleRegionMain() override;

  // Makes the puddle on the first call and reuses it after.
  void LoadVariables(const TextData& section) override;

  // Null before LoadVariables, or once the puddle has left the region.
  TorvaPuddle* GetPuddle() const;

  int32_t materialId = 0;
  float density = 1.0f;
  int32_t fieldSize = 64;

 private:
  TorvaPuddle* puddle_ = nullptr;
};
