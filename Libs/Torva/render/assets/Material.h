#pragma once

// How a surface is drawn: up to seven texture maps, a blend mode, reflectivity, specular
// power, five colours and two texture-coordinate scroll rates. Read from a material
// section of the world's text data or from a 64-byte material record of a model file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/AssetCache.h"
#include "render/assets/TextureAsset.h"

class TextData;
class MaterialCache;

// A model's texture swaps (the model layer fills it in): the texture to draw in place of one.
class TextureSwapResolver {
 public:
  virtual ~TextureSwapResolver() = default;
  virtual TextureHandle Resolve(const TextureHandle& texture) const = 0;
};

class Material : public CachedAsset {
 public:
  static constexpr std::size_t kRecordSize = 64;
  static constexpr std::uint16_t kNoString = 0xFFFF;
  static constexpr int kMapCount = 7;

  // Bits of renderFlags.
  enum RenderFlag : std::uint32_t {
    kFlagBase = 0x01,
    kFlagBumpmap = 0x02,
    kFlagReflectmap = 0x04,
    kFlagEmissivemap = 0x08,
    kFlagDetail = 0x10,
    kFlagLightmap = 0x20,
    kFlagEnvmap = 0x40,
  };
  // Bits BindTextures answers.
  enum BindBit : std::uint32_t {
    kBindBase = 0x01,
    kBindDetail = 0x02,
    kBindBumpmap = 0x04,
    kBindEnvmap = 0x08,
    kBindReflectmap = 0x10,
    kBindLightmap = 0x20,
    kBindEmissivemap = 0x40,
  };
  static constexpr std::int32_t kBlendReflective = 15;
  static constexpr std::int32_t kBlendLightmapped = 16;

  // Empty: no maps, zeros, not loaded.
  explicit Material(std::string name);
  // From material record `slot` of a model image; an image too short for it, or string
  // indices outside its string table, leave those parts empty.
  Material(std::string key, std::span<const std::uint8_t> modelImage, std::uint32_t slot);
  ~Material() override;

  // Fills the material from a description section; without one it stays unloaded.
  void ReadMaterial(const TextData* section);

  // Binds the maps the render context enables; answers the bits of those bound.
  std::uint32_t BindTextures(const TextureSwapResolver* swaps);
  // The map bound to texture slot 0..6; an empty handle for other slots.
  const TextureHandle& GetTextureSlot(int slot) const;
  void UpdateRenderFlags();
  // Drops the maps and the name.
  void Destroy();

  bool loaded = false;
  bool uvAnimated = false;
  bool namedEnvMap = false;
  TextureHandle base;
  TextureHandle detail;
  TextureHandle envmap;
  TextureHandle reflectmap;
  TextureHandle bumpmap;
  TextureHandle lightmap;
  TextureHandle emissivemap;
  std::int32_t blendMode = 0;
  float reflectivity = 0.0f;
  float specularPower = 0.0f;
  float diffuse[4] = {};
  float ambient[4] = {};
  float specular[4] = {};
  float emissive[4] = {};
  float reflective[4] = {};
  float uvRate1[2] = {};
  float uvRate2[2] = {};
  std::uint32_t renderFlags = 0;
  std::uint32_t packedSpecular = 0;
  std::uint32_t packedEmissive = 0;
  float shaderParams[4] = {};
  bool renderLast = false;
};

// Whether the material's base map has see-through texels; false without one.
bool BaseMapTranslucent(const Material* material);
// A colour 0xAARRGGBB as red, green, blue, alpha in 0..1.
void UnpackMaterialColour(std::uint32_t argb, float out[4]);
// The string of a model image's string table; false when the index or the text lies
// outside the image.
bool GetModelImageString(std::span<const std::uint8_t> image, std::uint32_t index, std::string_view& out);
