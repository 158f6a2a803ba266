#include "render/assets/Material.h"

#include <bit>
#include <cstring>

#include "foundation/LittleEndian.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RenderContext.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"

namespace {

// Model image header fields the material records need.
constexpr std::size_t kSlotCountOffset = 28;
constexpr std::size_t kRecordsOffset = 60;
constexpr std::size_t kStringTableOffset = 76;
constexpr std::size_t kStringPoolOffset = 80;
constexpr std::size_t kMaterialHeaderSize = 84;


TextureHandle LoadTexture(std::string_view name) {
  TextureCache* cache = GetTextureCache();
  if (cache == nullptr || name.empty()) return TextureHandle();
  return cache->Get(name);
}

TextureHandle DefaultTexture() {
  TextureCache* cache = GetTextureCache();
  return cache != nullptr ? cache->GetDefaultTexture() : TextureHandle();
}

void RegisterEnvironmentMapUser(std::string_view name, Material* material) {
  if (MaterialCache* cache = GetMaterialCache()) cache->AddEnvironmentMapUser(name, material);
}

// An environment map by file name, or one named for the scene to supply; with either the
// material reflects unless it already has a blend. True when it has one.
bool TakeEnvironmentMap(Material& material, std::string_view name) {
  if (!name.empty()) {
    if (name.find('.') != std::string_view::npos) {
      material.envmap = LoadTexture(name);
    } else {
      material.namedEnvMap = true;
      RegisterEnvironmentMapUser(name, &material);
    }
  }
  if (!material.namedEnvMap && !material.envmap) return false;
  if (material.blendMode == 0) material.blendMode = Material::kBlendReflective;
  return true;
}

// The blend filters of the two sources differ on purpose: 13 for descriptions, 14 for
// model records.
std::int32_t FilterBlend(std::int32_t blend, std::int32_t highest, std::int32_t dropped) {
  if (blend < 0 || blend > highest) return 0;
  switch (blend) {
    case 2:
    case 3:
    case 7:
    case 8:
    case 9:
      return 0;
    default:
      return blend == dropped ? 0 : blend;
  }
}

std::uint32_t PackByte(float component) {
  const float scaled = component * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

std::uint32_t PackColour(const float colour[4]) {
  return PackByte(colour[3]) << 24 | PackByte(colour[0]) << 16 | PackByte(colour[1]) << 8 | PackByte(colour[2]);
}

}  // namespace

bool BaseMapTranslucent(const Material* material) {
  const TextureAsset* base = material != nullptr ? material->base.Get() : nullptr;
  return base != nullptr && base->IsTranslucent();
}

void UnpackMaterialColour(std::uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

bool GetModelImageString(std::span<const std::uint8_t> image, std::uint32_t index, std::string_view& out) {
  out = {};
  if (image.size() < kMaterialHeaderSize) return false;
  const std::uint64_t table = ReadU32(&image[kStringTableOffset]);
  const std::uint64_t pool = ReadU32(&image[kStringPoolOffset]);
  const std::uint64_t entry = table + 4ull * index;
  if (entry + 4 > image.size()) return false;
  const std::uint64_t start = pool + ReadU32(&image[entry]);
  if (start >= image.size()) return false;
  const auto* text = reinterpret_cast<const char*>(&image[start]);
  const std::size_t room = image.size() - start;
  const void* end = std::memchr(text, 0, room);
  if (end == nullptr) return false;
  out = std::string_view(text, static_cast<std::size_t>(static_cast<const char*>(end) - text));
  return true;
}

Material::Material(std::string materialName) : CachedAsset(std::move(materialName)) {}

Material::Material(std::string key, std::span<const std::uint8_t> modelImage, std::uint32_t slot)
    : CachedAsset(std::move(key)) {
  if (modelImage.size() < kMaterialHeaderSize) return;
  if (slot >= ReadU32(&modelImage[kSlotCountOffset])) return;
  const std::uint64_t offset = ReadU32(&modelImage[kRecordsOffset]) + static_cast<std::uint64_t>(slot) * kRecordSize;
  if (offset + kRecordSize > modelImage.size()) return;
  const std::uint8_t* record = &modelImage[offset];

  // A name of a string index; empty for none or an index outside the table.
  const auto nameAt = [&](std::size_t field) {
    std::string_view text;
    const std::uint16_t index = ReadU16(record + field);
    if (index != kNoString) GetModelImageString(modelImage, index, text);
    return text;
  };

  uvRate1[0] = ReadF32(record + 48);
  uvRate1[1] = ReadF32(record + 52);
  uvRate2[0] = ReadF32(record + 56);
  uvRate2[1] = ReadF32(record + 60);

  base = LoadTexture(nameAt(0));
  if (!base) base = DefaultTexture();

  detail = LoadTexture(nameAt(2));
  if (detail) blendMode = FilterBlend(ReadU16(record + 14), 16, 14);

  bumpmap = LoadTexture(nameAt(4));

  if (TakeEnvironmentMap(*this, nameAt(6))) reflectmap = LoadTexture(nameAt(8));

  lightmap = LoadTexture(nameAt(10));
  if (lightmap) blendMode = kBlendLightmapped;

  emissivemap = LoadTexture(nameAt(12));

  reflectivity = ReadF32(record + 20);
  specularPower = ReadF32(record + 24);
  UnpackMaterialColour(ReadU32(record + 28), diffuse);
  UnpackMaterialColour(ReadU32(record + 32), ambient);
  UnpackMaterialColour(ReadU32(record + 36), specular);
  UnpackMaterialColour(ReadU32(record + 40), emissive);
  UnpackMaterialColour(ReadU32(record + 44), reflective);
  UpdateRenderFlags();
  loaded = true;
}

Material::~Material() { Destroy(); }

void Material::ReadMaterial(const TextData* section) {
  if (section == nullptr) return;

  base = LoadTexture(section->GetString("base", ""));
  if (!base) base = DefaultTexture();

  detail = LoadTexture(section->GetString("detail", ""));
  if (detail) blendMode = FilterBlend(section->GetInt("blend", 0), 15, 13);

  lightmap = LoadTexture(section->GetString("lightmap", ""));
  bumpmap = LoadTexture(section->GetString("bumpmap", ""));
  emissivemap = LoadTexture(section->GetString("emissivemap", ""));

  if (TakeEnvironmentMap(*this, section->GetString("envmap", ""))) {
    const std::string reflectName = section->GetString("reflectmap", "");
    if (!reflectName.empty()) {
      reflectmap = LoadTexture(reflectName);
      reflectivity = reflectmap ? 1.0f : 0.5f;
    } else {
      reflectivity = static_cast<float>(section->GetFloat("reflectivity", 0.0));
    }
  }

  if (const TextDataValue* rate = section->FindValue("UVRate1", true)) {
    TextDataParse::ScanFloats(rate->GetText(), ' ', uvRate1, 2);
  }
  if (const TextDataValue* rate = section->FindValue("UVRate2", true)) {
    TextDataParse::ScanFloats(rate->GetText(), ' ', uvRate2, 2);
  }
  uvAnimated = uvRate1[0] * uvRate1[0] + uvRate1[1] * uvRate1[1] != 0.0f ||
               uvRate2[0] * uvRate2[0] + uvRate2[1] * uvRate2[1] != 0.0f;

  specularPower = static_cast<float>(section->GetFloat("specularPower", 0.0));
  UnpackMaterialColour(static_cast<std::uint32_t>(section->GetInt("diffuseColor", 0)), diffuse);
  UnpackMaterialColour(static_cast<std::uint32_t>(section->GetInt("ambientColor", 0)), ambient);
  UnpackMaterialColour(static_cast<std::uint32_t>(section->GetInt("specularColor", 0)), specular);
  UnpackMaterialColour(static_cast<std::uint32_t>(section->GetInt("emissiveColor", 0)), emissive);
  UnpackMaterialColour(static_cast<std::uint32_t>(section->GetInt("reflectiveColor", 0)), reflective);
  UpdateRenderFlags();
  loaded = true;
}

void Material::UpdateRenderFlags() {
  renderFlags = 0;
  if (base) renderFlags |= kFlagBase;
  if (bumpmap) renderFlags |= kFlagBumpmap;
  if (reflectmap) renderFlags |= kFlagReflectmap;
  if (emissivemap) renderFlags |= kFlagEmissivemap;
  if (detail) renderFlags |= kFlagDetail;
  if (lightmap) renderFlags |= kFlagLightmap;
  if (envmap || namedEnvMap) renderFlags |= kFlagEnvmap;
  renderLast = base && base->staticPart && (base->staticPart->flags & TextureData::kFlagRenderLast) != 0;
  packedSpecular = PackColour(specular);
  packedEmissive = PackColour(emissive);
  shaderParams[0] = reflectivity;
  shaderParams[1] = std::bit_cast<float>(blendMode);
  shaderParams[2] = 0.0f;
  shaderParams[3] = specularPower;
}

const TextureHandle& Material::GetTextureSlot(int slot) const {
  static const TextureHandle kEmpty;
  switch (slot) {
    case 0: return base;
    case 1: return detail;
    case 2: return bumpmap;
    case 3: return envmap;
    case 4: return reflectmap;
    case 5: return emissivemap;
    case 6: return lightmap;
    default: return kEmpty;
  }
}

std::uint32_t Material::BindTextures(const TextureSwapResolver* swaps) {
  struct MapBinding {
    const TextureHandle Material::*map;
    int enabledIndex;
    int slot;
    std::uint32_t bit;
  };
  static constexpr MapBinding kOrder[kMapCount] = {
      {&Material::base, 0, 0, kBindBase},
      {&Material::detail, 4, 1, kBindDetail},
      {&Material::bumpmap, 1, 2, kBindBumpmap},
      {&Material::envmap, 6, 3, kBindEnvmap},
      {&Material::reflectmap, 2, 4, kBindReflectmap},
      {&Material::emissivemap, 3, 5, kBindEmissivemap},
      {&Material::lightmap, 5, 6, kBindLightmap},
  };
  RenderContext* context = GetRenderContext();
  TorvaRenderer* renderer = GetRenderer();
  if (context == nullptr) return 0;
  std::uint32_t bound = 0;
  for (const MapBinding& binding : kOrder) {
    TextureHandle texture;
    if (context->mapEnabled[binding.enabledIndex]) {
      texture = this->*binding.map;
      if (swaps != nullptr && texture) texture = swaps->Resolve(texture);
    }
    if (texture) {
      context->SetTexture(binding.slot, texture);
      bound |= binding.bit;
      if (binding.slot == 6) {
        context->SetSamplerState(6, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Border);
        context->SetSamplerState(6, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Border);
        context->SetSamplerState(6, RenderContext::kSamplerBorderColor, 0);
      }
    } else if (renderer != nullptr) {
      renderer->ResetTextureSlot(binding.slot);
    }
  }
  return bound;
}

void Material::Destroy() {
  emissivemap.Reset();
  lightmap.Reset();
  bumpmap.Reset();
  reflectmap.Reset();
  envmap.Reset();
  detail.Reset();
  base.Reset();
  name.clear();
}
