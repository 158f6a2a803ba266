#include "render/assets/MaterialCache.h"

#include <algorithm>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "render/assets/TextureCache.h"

namespace {

MaterialCache* gMaterialCache = nullptr;
EnvironmentMapCapture gCapture = nullptr;

}  // namespace

MaterialCache* GetMaterialCache() { return gMaterialCache; }

void MaterialCache::SetEnvironmentMapCapture(EnvironmentMapCapture capture) { gCapture = capture; }
EnvironmentMapCapture MaterialCache::GetEnvironmentMapCapture() { return gCapture; }

MaterialCache::MaterialCache() {
  gMaterialCache = this;
  auto material = std::make_unique<Material>(kDefaultMaterialName);
  if (TextureCache* textures = GetTextureCache()) material->base = textures->GetDefaultTexture();
  material->UpdateRenderFlags();
  material->loaded = true;
  defaultMaterial_ = MaterialHandle(static_cast<Material*>(Insert(std::move(material))));
}

MaterialCache::~MaterialCache() {
  StopMaterialManager();
  if (gMaterialCache == this) gMaterialCache = nullptr;
}

MaterialHandle MaterialCache::GetMaterial(const TextData& section) {
  const std::string key = ToLower(section.GetName());
  if (Material* found = Find(key)) return MaterialHandle(found);
  auto material = std::make_unique<Material>(key);
  material->ReadMaterial(&section);
  return MaterialHandle(static_cast<Material*>(Insert(std::move(material))));
}

MaterialHandle MaterialCache::GetModelMaterial(std::string_view modelName, std::span<const std::uint8_t> modelImage,
                                               std::uint32_t slot) {
  const std::string key = "gator:" + ToLower(modelName) + "_" + std::to_string(static_cast<std::int32_t>(slot));
  if (Material* found = Find(key)) return MaterialHandle(found);
  auto material = std::make_unique<Material>(key, modelImage, slot);
  return MaterialHandle(static_cast<Material*>(Insert(std::move(material))));
}

std::unique_ptr<CachedAsset> MaterialCache::LoadAsset(const std::string& /*normalisedName*/) {
  // A material without a description never loads.
  return nullptr;
}

void MaterialCache::AddEnvironmentMapUser(std::string_view name, Material* material) {
  if (material == nullptr) return;
  // A multimap places an equal key after the ones it already holds.
  envMapUsers_.emplace(ToLower(name), MaterialHandle(material));
}

void MaterialCache::ReadEnvironmentMaps(const TextData& level) {
  if (const TextData* maps = level.FindSection("EnvMaps", true)) {
    for (const std::unique_ptr<TextData>& map : maps->GetChildren()) {
      const Vector3 position = map->GetVector3("Location", Vector3(0.0f, 0.0f, 0.0f));
      const std::int32_t size = map->GetInt("Size", kDefaultEnvMapSize);
      // A huge "Size" would ask for huge cubes.
      const std::uint32_t faceSize =
          std::min<std::uint32_t>(4u * static_cast<std::uint32_t>(std::max(size, kDefaultEnvMapSize)),
                                  kMaxEnvMapFaceSize);
      const std::string key = ToLower(map->GetName());
      const TextureHandle cube = gCapture != nullptr ? gCapture(faceSize, position) : TextureHandle();
      auto users = envMapUsers_.equal_range(key);
      for (auto it = users.first; it != users.second;) {
        it->second->envmap = cube;
        it = envMapUsers_.erase(it);
      }
    }
  }
  // Users whose map the level does not capture are drawn without reflection.
  for (auto& [name, material] : envMapUsers_) {
    if (!material->envmap) {
      material->blendMode = 0;
      material->UpdateRenderFlags();
    }
  }
  envMapUsers_.clear();
}

void MaterialCache::StopMaterialManager() {
  // Handles first: Clear deletes whatever they count.
  envMapUsers_.clear();
  defaultEnvironmentMap_.Reset();
  defaultMaterial_.Reset();
  Clear();
}

void ReadEnvironmentMaps(const TextData& level) {
  if (MaterialCache* cache = GetMaterialCache()) cache->ReadEnvironmentMaps(level);
}

void ClearEnvironmentMaps() {
  if (MaterialCache* cache = GetMaterialCache()) cache->ClearEnvironmentMaps();
}

void StopMaterialManager() {
  if (MaterialCache* cache = GetMaterialCache()) cache->StopMaterialManager();
}
