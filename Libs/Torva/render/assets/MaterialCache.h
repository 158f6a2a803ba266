#pragma once

// The engine's cache of materials: the default material "1", materials read from the
// world's material sections and from model records, and the materials waiting for a
// captured environment map of the level. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "render/assets/Material.h"
#include "scene/EngineServices.h"

class TextData;

using MaterialHandle = AssetHandle<Material>;

// Captures the level's environment at a position into a cube of faceSize texels; the
// environment-map capture installs it. Without one, users get no environment map.
using EnvironmentMapCapture = TextureHandle (*)(std::uint32_t faceSize, const Vector3& position);

class MaterialCache : public TypedAssetCache<Material>, public EngineService {
 public:
  static constexpr const char* kDefaultMaterialName = "1";
  static constexpr std::int32_t kDefaultEnvMapSize = 32;
  // Largest capture face; "Size" above a quarter of it is clamped.
  static constexpr std::uint32_t kMaxEnvMapFaceSize = 1024;

  // Makes the default material and becomes the process-wide cache.
  MaterialCache();
  ~MaterialCache() override;

  MaterialHandle GetDefaultMaterial() const { return defaultMaterial_; }
  // The material of a description section (name lower-cased); an existing one wins.
  MaterialHandle GetMaterial(const TextData& section);
  // Material `slot` of a model ("gator:<model>_<slot>").
  MaterialHandle GetModelMaterial(std::string_view modelName, std::span<const std::uint8_t> modelImage,
                                  std::uint32_t slot);

  void AddEnvironmentMapUser(std::string_view name, Material* material);
  // Captures each map of the level's "EnvMaps" section and hands it to its users; users
  // of a name the section lacks lose their reflective blend.
  void ReadEnvironmentMaps(const TextData& level);
  void ClearEnvironmentMaps() { envMapUsers_.clear(); }
  const std::multimap<std::string, MaterialHandle>& GetEnvironmentMapUsers() const { return envMapUsers_; }

  // The cube map the level loader captured while loading the level: what reflective
  // surfaces without a map of their own show. Null until stored; cleared at level unload.
  const TextureHandle& GetDefaultEnvironmentMap() const { return defaultEnvironmentMap_; }
  void SetDefaultEnvironmentMap(TextureHandle map) { defaultEnvironmentMap_ = std::move(map); }

  static void SetEnvironmentMapCapture(EnvironmentMapCapture capture);
  static EnvironmentMapCapture GetEnvironmentMapCapture();

  // Engine shutdown: drops the default material and clears the cache.
  void StopMaterialManager();

 protected:
  // Names not in the cache make no material.
  std::unique_ptr<CachedAsset> LoadAsset(const std::string& normalisedName) override;

 private:
  MaterialHandle defaultMaterial_;
  // Held by handle, so a purge during the world load cannot free a waiting material.
  std::multimap<std::string, MaterialHandle> envMapUsers_;
  TextureHandle defaultEnvironmentMap_;
};

// The process-wide material cache, or null.
MaterialCache* GetMaterialCache();

// The same on the process-wide cache (nothing happens without one).
void ReadEnvironmentMaps(const TextData& level);
void ClearEnvironmentMaps();
void StopMaterialManager();
