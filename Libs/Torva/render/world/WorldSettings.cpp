#include "render/world/WorldSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>

#include "foundation/File.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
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

bool FitsFloat(double value) { return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max(); }

// A number no float holds takes the default: its conversion would be undefined.
float Float(const TextData& section, std::string_view key, float defaultValue) {
  const double value = section.GetFloat(key, defaultValue);
  return FitsFloat(value) ? static_cast<float>(value) : defaultValue;
}

// A vector with a part that is no number takes the default; an infinite part is held to
// its range where the value is used.
Vector3 Vector(const TextData& section, std::string_view key, const Vector3& defaultValue) {
  const Vector3 value = section.GetVector3(key, defaultValue);
  return std::isnan(value.x) || std::isnan(value.y) || std::isnan(value.z) ? defaultValue : value;
}
Vector4 Vector(const TextData& section, std::string_view key, const Vector4& defaultValue) {
  const Vector4 value = section.GetVector4(key, defaultValue);
  return std::isnan(value.x) || std::isnan(value.y) || std::isnan(value.z) || std::isnan(value.w) ? defaultValue
                                                                                                     : value;
}

std::string FindNumberOutOfRange(const TextData& data, const std::string& path);

void ReadFog(const TextData& fog, WorldSettings& block) {
  if (const TextData* distance = fog.FindSection("Distance", true)) {
    block.fogOverride = distance->GetBool("FogOverride", block.fogOverride);
    block.fogNear = Float(*distance, "FogNear", block.fogNear);
    block.fogFar = Float(*distance, "FogFar", block.fogFar);
    block.fogColour = Vector(*distance, "FogColor", block.fogColour);
  }
  block.fogZoneDensity = Float(fog, "FogZoneDensity", block.fogZoneDensity);
}

void ReadLights(const TextData& lights, WorldSettings& block) {
  for (const std::unique_ptr<TextData>& child : lights.GetChildren()) {
    if (child->GetName() == "GlobalAmbient") {
      block.globalAmbient = Vector(*child, "Color", block.globalAmbient);
      continue;
    }
    // A light holding a number no float holds is left out whole.
    if (!FindNumberOutOfRange(*child, "").empty()) continue;
    if (LightNode* light = CreateLightFromData(*child)) {
      OwnedLights().emplace_back(light);
      block.lights.push_back(light);
    }
  }
}

void ReadWater(const TextData& water, WorldSettings& block) {
  block.waterColour = Vector(water, "WaterColor", block.waterColour);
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
  const Vector3 sun = Vector(water, "SunColor", Vector3{block.sunColour.x, block.sunColour.y, block.sunColour.z});
  block.sunColour = Vector4{sun.x, sun.y, sun.z, 0.0f};
  block.sunDirection = Vector(water, "SunDir", block.sunDirection);
  block.sunLightDirection = Vector(water, "SunLightDir", block.sunLightDirection);
  block.sunShininess = Float(water, "SunShininess", block.sunShininess);
  block.sunStrength = Float(water, "SunStrength", block.sunStrength);
  block.maskWater = water.GetBool("MaskWater", block.maskWater);

  constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;
  block.sunDirection = Vector3{block.sunDirection.x * kRadiansPerDegree, block.sunDirection.y * kRadiansPerDegree,
                               block.sunDirection.z * kRadiansPerDegree};
}

WorldConfigReport& Report() {
  static WorldConfigReport report;
  return report;
}

// The configuration file, or null when neither place holds a readable one; `report`
// says which was found, or that none was.
std::unique_ptr<TextData> LoadConfigFile(const std::string& name, WorldConfigReport& report) {
  auto data = std::make_unique<TextData>();
  const std::string configPath = "config/" + name + ".tdf";
  File file;
  if (file.OpenRead(configPath) && data->LoadFromStream(file, configPath)) {
    report.file = configPath;
    return data;
  }
  const std::string gamePath = "game:\\" + name + ".tdf";
  data = std::make_unique<TextData>();
  if (data->LoadFile(gamePath)) {
    report.file = GetFileSystem().ResolvePath(gamePath);
    return data;
  }
  report.file = GetFileSystem().ResolvePath(gamePath);
  if (report.file.empty()) report.file = GetFileSystem().GetDataRoot() + name + ".tdf";
  std::error_code error;
  report.state = std::filesystem::is_regular_file(report.file, error) ? WorldConfigReport::State::kDamaged
                                                                      : WorldConfigReport::State::kMissing;
  return nullptr;
}

// The first number of the data that a float cannot hold (infinite, not a number, or
// beyond its range), as "Section/Key = text"; empty when there is none.
std::string FindNumberOutOfRange(const TextData& data, const std::string& path) {
  for (const TextDataValue* value : data.GetValues()) {
    const std::string& text = value->GetText();
    // Each word read whole as a number; a name that merely holds "inf" is none.
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = std::min(text.find_first_of(" \t,", start), text.size());
      if (end > start) {
        const std::string word = text.substr(start, end - start);
        char* last = nullptr;
        const double number = TextDataParse::ParseReal(word.c_str(), &last);
        if (last == word.c_str() + word.size() &&
            (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())) {
          return path + value->GetName() + " = " + text;
        }
      }
      start = end + 1;
    }
  }
  for (const std::unique_ptr<TextData>& child : data.GetChildren()) {
    std::string found = FindNumberOutOfRange(*child, path + child->GetName() + "/");
    if (!found.empty()) return found;
  }
  return {};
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

  WorldConfigReport& report = Report();
  report = WorldConfigReport();
  std::unique_ptr<TextData> config = LoadConfigFile(RememberedName(), report);
  if (config == nullptr) return;
  if (config->GetInt("Version", -1) != 1) {
    report.state = WorldConfigReport::State::kDamaged;
    return;
  }
  // Said; the readers below take such a number as absent.
  report.value = FindNumberOutOfRange(*config, "");
  if (!report.value.empty()) report.state = WorldConfigReport::State::kOutOfRange;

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

const WorldConfigReport& GetWorldConfigReport() { return Report(); }

void SetRenderAlphaNodesFirst(bool first) { Block().renderAlphaNodesFirst = first; }

const std::string& GetWorldConfigName() { return RememberedName(); }
