#pragma once

// A fog volume of the world: one child section of the "Fog" section of a world's
// "Index.tdf", placed under its zone node by the world loader. It carries the
// section's name; drawing fog volumes is not part of this node.

#include <cstdint>

#include "scene/TorvaSceneNode.h"

class TextData;

class FogZone : public TorvaSceneNode {
 public:
  static constexpr uint32_t kFogZoneFlags = 0x20010;

  explicit FogZone(const TextData& section);
  ~FogZone() override = default;
};
