#include "render/world/WorldSettings.h"

#include <memory>
#include <numbers>

#include "foundation/File.h"
#include "foundation/TextData.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"

namespace {

WorldSettings& Block() {
  static WorldSettings block;
  return block;
}

std::string& RememberedName() {
  static std::string name;
  return name;
}

// The configuration lights; Block().lights mirrors this list.
std::vector<std::unique_ptr<LightNode>>& OwnedLights() {
  static std::vector<std::unique_ptr<LightNode>> lights;
  return lights;
}

float Float(const TextData& section, std::string_view key, float defaultValue) {
  return static_cast<float>(section.GetFloat(key, defaultValue));
}

void ReadFog(const TextData& fog, WorldSettings& block) {
  if (const TextData* distance = fog.FindSection("Distance", true)) {
    block.fogOverride = distance->GetBool("FogOverride", block.fogOverride);
    block.fogNear = Float(*distance, "FogNear", block.fogNear);
    block.fogFar = Float(*distance, "FogFar", block.fogFar);
    block.fogColour = distance->GetVector3("FogColor", block.fogColour);
  }
  block.fogZoneDensity = Float(fog, "FogZoneDensity", block.fogZoneDensity);
}

void ReadLights(const TextData& lights, WorldSettings& block) {
  for (const std::unique_ptr<TextData>& child : lights.GetChildren()) {
    if (child->GetName() == "GlobalAmbient") {
      block.globalAmbient = child->GetVector3("Color", block.globalAmbient);
      continue;
    }
    if (LightNode* light = CreateLightFromData(*child)) {
      OwnedLights().emplace_back(light);
      block.lights.push_back(light);
    }
  }
}

void ReadWater(const TextData& water, WorldSettings& block) {
  block.waterColour = water.GetVector4("WaterColor", block.waterColour);
  block.waterReflectivity = Float(water, "WaterReflectivity", block.waterReflectivity);
  block.gridSizeX = water.GetInt("GridSizeX", block.gridSizeX);
  block.gridSizeY = water.GetInt("GridSizeY", block.gridSizeY);
  block.waveStrength = Float(water, "WaveStrength", block.waveStrength);
  block.waveElevation = Float(water, "WaveElevation", block.waveElevation);
  block.waveScale = Float(water, "WaveScale", block.waveScale);
  block.waveFalloff = Float(water, "WaveFalloff", block.waveFalloff);
  block.waveAnimSpeed = Float(water, "WaveAnimSpeed", block.waveAnimSpeed);
  block.waveTimeMultiplier = Float(water, "WaveTimeMultiplier", block.waveTimeMultiplier);
  block.waveNoiseNumOctaves =
      static_cast<float>(water.GetInt("WaveNoiseNumOctaves", static_cast<int32_t>(block.waveNoiseNumOctaves)));
  const Vector3 sun = water.GetVector3(
      "SunColor", Vector3{block.sunColour.x, block.sunColour.y, block.sunColour.z});
  block.sunColour = Vector4{sun.x, sun.y, sun.z, 0.0f};
  block.sunDirection = water.GetVector3("SunDir", block.sunDirection);
  block.sunLightDirection = water.GetVector3("SunLightDir", block.sunLightDirection);
  block.sunShininess = Float(water, "SunShininess", block.sunShininess);
  block.sunStrength = Float(water, "SunStrength", block.sunStrength);
  block.maskWater = water.GetBool("MaskWater", block.maskWater);

  constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;
  block.sunDirection = Vector3{block.sunDirection.x * kRadiansPerDegree, block.sunDirection.y * kRadiansPerDegree,
                               block.sunDirection.z * kRadiansPerDegree};
}

// The configuration file, or null when neither place holds a readable one.
std::unique_ptr<TextData> LoadConfigFile(const std::string& name) {
  auto data = std::make_unique<TextData>();
  const std::string configPath = "config/" + name + ".tdf";
  File file;
  if (file.OpenRead(configPath) && data->LoadFromStream(file, configPath)) return data;
  data = std::make_unique<TextData>();
  if (data->LoadFile("game:\\" + name + ".tdf")) return data;
  return nullptr;
}

}  // namespace

WorldSettings WorldSettings::Defaults() {
  WorldSettings d;
  d.waterColour = Vector4{0.035294f, 0.219608f, 0.180392f, 0.89256f};
  d.waterReflectivity = 1.0f;
  d.gridSizeX = 128;
  d.gridSizeY = 128;
  d.waveStrength = 0.25f;
  d.waveElevation = 0.0f;
  d.waveScale = 1.0f;
  d.waveFalloff = 0.25f;
  d.waveAnimSpeed = 1.0f;
  d.waveTimeMultiplier = 1.27f;
  d.waveNoiseNumOctaves = 8.0f;
  d.sunColour = Vector4{1.2f, 0.4f, 0.1f, 1.0f};
  d.sunDirection = Vector3{0.0f, -90.0f, 0.0f};
  d.sunLightDirection = Vector3{0.577f, 0.577f, 0.577f};
  d.sunShininess = 80.0f;
  d.sunStrength = 12.0f;
  d.fogZoneDensity = 1.0f;
  d.alphaRef = 1;
  d.billboardAlphaRef = 1;
  return d;
}

void ReleaseWorldConfigLights() {
  // Out of the light lists before the lights go, so no choice sees a freed light.
  SetWorldLights({});
  Block().lights.clear();
  OwnedLights().clear();
}

void ReadWorldConfig(std::string_view name) {
  if (!name.empty()) RememberedName() = std::string(name);
  ReleaseWorldConfigLights();
  WorldSettings& block = Block();
  block = WorldSettings::Defaults();

  std::unique_ptr<TextData> config = LoadConfigFile(RememberedName());
  if (config == nullptr || config->GetInt("Version", -1) != 1) return;

  if (const TextData* fog = config->FindSection("Fog", true)) ReadFog(*fog, block);
  if (const TextData* render = config->FindSection("Render", true)) {
    block.renderAlphaNodesFirst = render->GetBool("RenderAlphaNodesFirst", block.renderAlphaNodesFirst);
    block.renderWaterLast = render->GetBool("RenderWaterLast", block.renderWaterLast);
  }
  if (const TextData* lights = config->FindSection("Lights", true)) ReadLights(*lights, block);
  if (const TextData* bog = config->FindSection("Bog", true)) {
    block.alphaRef = bog->GetInt("AlphaRef", block.alphaRef);
    block.billboardAlphaRef = bog->GetInt("BillboardAlphaRef", block.billboardAlphaRef);
  }
  if (const TextData* water = config->FindSection("Water", true)) ReadWater(*water, block);
  SetWorldLights(block.lights);
}

const WorldSettings& GetWorldSettings() { return Block(); }

void SetRenderAlphaNodesFirst(bool first) { Block().renderAlphaNodesFirst = first; }

const std::string& GetWorldConfigName() { return RememberedName(); }
