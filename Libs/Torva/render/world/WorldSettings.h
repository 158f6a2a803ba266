#pragma once

// The process-wide settings of the loaded world, read from the world's configuration
// file ("config/<name>.tdf", else "game:\<name>.tdf") on every world load. Missing
// keys and sections take the defaults, never the previous world's values.
//
// The configuration's extra lights have one owner: this block. Each read deletes the
// previous world's lights (after taking them out of the light lists), so no world's
// teardown has to know about them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

class LightNode;

struct WorldSettings {
  Vector4 waterColour;
  float waterReflectivity = 0.0f;
  int32_t gridSizeX = 0;
  int32_t gridSizeY = 0;
  float waveStrength = 0.0f;
  float waveElevation = 0.0f;
  float waveScale = 0.0f;
  float waveFalloff = 0.0f;
  float waveAnimSpeed = 0.0f;
  float waveTimeMultiplier = 0.0f;
  float waveNoiseNumOctaves = 0.0f;  // read as an integer
  Vector4 sunColour;                 // w is 0 once read from a file
  Vector3 sunDirection;              // radians once a "Water" section was read
  Vector3 sunLightDirection;
  float sunShininess = 0.0f;
  float sunStrength = 0.0f;
  bool maskWater = false;
  bool fogOverride = false;
  float fogNear = 0.0f;
  float fogFar = 0.0f;
  Vector3 fogColour;
  float fogZoneDensity = 0.0f;
  bool renderAlphaNodesFirst = false;
  int32_t alphaRef = 0;
  int32_t billboardAlphaRef = 0;
  Vector3 globalAmbient;
  bool renderWaterLast = false;
  // The configuration's lights: enabled, not in the scene, owned by the settings
  // (see ReadWorldConfig). Readers only look.
  std::vector<LightNode*> lights;

  // The values every read starts from.
  static WorldSettings Defaults();
};

// What the last ReadWorldConfig found of the configuration file. A file that does not
// read, or lacks version 1, leaves the defaults; a number no float holds is taken as
// absent (a light holding one is left out).
struct WorldConfigReport {
  enum class State { kRead, kMissing, kDamaged, kOutOfRange };
  State state = State::kRead;
  // The file read, or where it was looked for under the data folder.
  std::string file;
  // kOutOfRange: the first such value, as "Section/Key = text".
  std::string value;
};
const WorldConfigReport& GetWorldConfigReport();

// Re-reads the configuration: a non-empty name becomes the remembered world name, an
// empty one re-reads the last. Deletes the previous configuration lights and hands the
// new list to the light lists (SetWorldLights).
void ReadWorldConfig(std::string_view name);
// The block (all zero, no lights, before the first read).
const WorldSettings& GetWorldSettings();
// A script's choice of translucent pass order; the next world read takes the file's again.
void SetRenderAlphaNodesFirst(bool first);
// The remembered world name.
const std::string& GetWorldConfigName();
// Deletes the configuration lights and empties the list (shutdown, tests).
void ReleaseWorldConfigLights();
