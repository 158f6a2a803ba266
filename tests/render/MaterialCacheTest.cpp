#include "render/assets/MaterialCache.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "render/device/RenderContext.h"
#include "render/TextureTestSupport.h"
#include "render/TorvaRendererTestFixture.h"

namespace {

using namespace texture_test;

// A model image with the header fields material records use, a string table and records.
class ModelImage {
 public:
  struct Record {
    std::uint16_t names[7] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::uint16_t blend = 0;
    float reflectivity = 0.0f;
    float specularPower = 0.0f;
    std::uint32_t colours[5] = {};
    float uvRates[4] = {};
  };

  std::uint16_t AddString(const std::string& text) {
    strings_.push_back(text);
    return static_cast<std::uint16_t>(strings_.size() - 1);
  }
  void AddRecord(const Record& record) { records_.push_back(record); }

  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> image(84, 0);
    PatchU32(image, 28, static_cast<std::uint32_t>(records_.size()));
    PatchU32(image, 60, static_cast<std::uint32_t>(image.size()));
    for (const Record& r : records_) {
      std::vector<std::uint8_t> bytes(64, 0);
      for (int i = 0; i < 7; ++i) {
        bytes[i * 2] = static_cast<std::uint8_t>(r.names[i]);
        bytes[i * 2 + 1] = static_cast<std::uint8_t>(r.names[i] >> 8);
      }
      bytes[14] = static_cast<std::uint8_t>(r.blend);
      bytes[15] = static_cast<std::uint8_t>(r.blend >> 8);
      PatchU32(bytes, 20, std::bit_cast<std::uint32_t>(r.reflectivity));
      PatchU32(bytes, 24, std::bit_cast<std::uint32_t>(r.specularPower));
      for (int i = 0; i < 5; ++i) PatchU32(bytes, 28 + 4 * i, r.colours[i]);
      for (int i = 0; i < 4; ++i) PatchU32(bytes, 48 + 4 * i, std::bit_cast<std::uint32_t>(r.uvRates[i]));
      image.insert(image.end(), bytes.begin(), bytes.end());
    }
    PatchU32(image, 76, static_cast<std::uint32_t>(image.size()));
    image.resize(image.size() + 4 * strings_.size());
    PatchU32(image, 80, static_cast<std::uint32_t>(image.size()));
    std::uint32_t offset = 0;
    const std::uint32_t table = static_cast<std::uint32_t>(image.size() - 4 * strings_.size());
    for (std::size_t i = 0; i < strings_.size(); ++i) {
      PatchU32(image, table + 4 * i, offset);
      image.insert(image.end(), strings_[i].begin(), strings_[i].end());
      image.push_back(0);
      offset += static_cast<std::uint32_t>(strings_[i].size() + 1);
    }
    return image;
  }

 private:
  std::vector<std::string> strings_;
  std::vector<Record> records_;
};

enum NameField { kBase, kDetail, kBump, kEnv, kReflect, kLight, kEmissive };

// The texture cache lends every texture name a material here uses.
class MaterialFixture : public TextureFixture {
 protected:
  void SetUp() override {
    HotBuilder hot;
    for (const char* name : {"wood.dds", "grain.dds", "chrome.dds", "shine.dds", "bumps.dds", "baked.dds",
                             "glow.dds", "alt.dds"}) {
      hot.AddStored(name, MakeDds(2, 2));
    }
    Lend(hot);
  }

  // The material of a description; the text is the body of section `name`.
  MaterialHandle Describe(const std::string& name, const std::string& body) {
    std::unique_ptr<TextData> data = TextData::CreateFromText("[" + name + "]{" + body + "}", "test");
    const TextData* section = data->FindSection(name, true);
    EXPECT_NE(section, nullptr);
    return section != nullptr ? materials->GetMaterial(*section) : MaterialHandle();
  }

  std::unique_ptr<MaterialCache> materials = std::make_unique<MaterialCache>();
};

using MaterialDescriptions = MaterialFixture;

TEST_F(MaterialDescriptions, BlendIsFilteredAndNeedsADetailTexture) {
  struct Case {
    const char* body;
    std::int32_t blend;
  };
  const Case cases[] = {
      {"detail = grain; blend = 13;", 0}, {"detail = grain; blend = 14;", 14}, {"blend = 5;", 0},
      {"detail = grain; blend = 5;", 5},  {"detail = grain; blend = 16;", 0},  {"detail = grain; blend = 8;", 0},
      {"detail = missing; blend = 5;", 0}, {"detail = grain; blend = -3;", 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    MaterialHandle material = Describe("m" + std::to_string(index++), c.body);
    ASSERT_TRUE(material);
    EXPECT_EQ(material->blendMode, c.blend);
    EXPECT_TRUE(material->loaded);
    // No base given: the default texture.
    EXPECT_EQ(material->base, cache->GetDefaultTexture());
    EXPECT_EQ(std::bit_cast<std::int32_t>(material->shaderParams[1]), c.blend);
  }
}

TEST_F(MaterialDescriptions, FieldsFlagsAndColours) {
  MaterialHandle material =
      Describe("Bark", "base = wood; detail = grain; blend = 4; bumpmap = bumps; lightmap = baked; emissivemap = glow;"
                       "UVRate1 = 0.5 -1; UVRate2 = junk; specularPower = 12.5; diffuseColor = 0xFF804020;"
                       "specularColor = 0x80FFFFFF; emissiveColor = 0xFF00FF00; reflectivity = 0.7;");
  ASSERT_TRUE(material);
  EXPECT_EQ(material->name, "bark");
  EXPECT_EQ(material->base, cache->Get("wood"));
  EXPECT_EQ(material->blendMode, 4);
  EXPECT_EQ(material->renderFlags, 0x01u | 0x02u | 0x08u | 0x10u | 0x20u);
  EXPECT_TRUE(material->uvAnimated);
  EXPECT_FLOAT_EQ(material->uvRate1[0], 0.5f);
  EXPECT_FLOAT_EQ(material->uvRate1[1], -1.0f);
  EXPECT_FLOAT_EQ(material->uvRate2[0], 0.0f);
  // Without an environment map "reflectivity" is not read.
  EXPECT_FLOAT_EQ(material->reflectivity, 0.0f);
  EXPECT_FLOAT_EQ(material->specularPower, 12.5f);
  EXPECT_FLOAT_EQ(material->diffuse[0], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(material->diffuse[1], 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(material->diffuse[2], 32.0f / 255.0f);
  EXPECT_FLOAT_EQ(material->diffuse[3], 1.0f);
  EXPECT_EQ(material->packedEmissive, 0xFF00FF00u);
  EXPECT_EQ(material->packedSpecular >> 24, 0x80u);
  EXPECT_EQ(material->packedSpecular & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(material->shaderParams[3], 12.5f);
  EXPECT_FALSE(material->renderLast);

  // An existing material wins; the section is not read again.
  EXPECT_EQ(Describe("BARK", "base = alt;"), material);
}

TEST_F(MaterialDescriptions, EnvironmentMapsSetReflectivity) {
  struct Case {
    const char* body;
    std::int32_t blend;
    float reflectivity;
    bool reflectmap;
  };
  const Case cases[] = {
      {"envmap = chrome.dds; reflectmap = shine; reflectivity = 0.2;", 15, 1.0f, true},
      {"envmap = chrome.dds; reflectmap = gone;", 15, 0.5f, false},
      {"envmap = chrome.dds; reflectivity = 0.25;", 15, 0.25f, false},
      {"envmap = chrome.dds; detail = grain; blend = 6;", 6, 0.0f, false},
      {"envmap = gone.dds; reflectmap = shine;", 0, 0.0f, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    MaterialHandle material = Describe("e" + std::to_string(index++), c.body);
    ASSERT_TRUE(material);
    EXPECT_EQ(material->blendMode, c.blend);
    EXPECT_FLOAT_EQ(material->reflectivity, c.reflectivity);
    EXPECT_EQ(static_cast<bool>(material->reflectmap), c.reflectmap);
    EXPECT_FALSE(material->namedEnvMap);
  }
  EXPECT_TRUE(materials->GetEnvironmentMapUsers().empty());
}

TEST_F(MaterialDescriptions, DefaultMaterialAndLookUps) {
  MaterialHandle fallback = materials->GetDefaultMaterial();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->name, "1");
  EXPECT_EQ(fallback->base, cache->GetDefaultTexture());
  EXPECT_EQ(fallback->renderFlags, 0x01u);
  EXPECT_TRUE(fallback->loaded);
  EXPECT_EQ(GetMaterialCache(), materials.get());

  EXPECT_EQ(Describe("1", "base = wood;"), fallback);
  EXPECT_EQ(fallback->base, cache->GetDefaultTexture());
  EXPECT_EQ(materials->Get("1"), fallback);
  MaterialHandle water = Describe("17", "base = wood;");
  EXPECT_EQ(materials->Get("17"), water);
  EXPECT_FALSE(materials->Get("18"));
  EXPECT_EQ(materials->GetAssetCount(), 2u);

  // A material without a section stays unloaded.
  Material bare("bare");
  bare.ReadMaterial(nullptr);
  EXPECT_FALSE(bare.loaded);
  EXPECT_FALSE(bare.base);
}

// A capture that records what it was asked and hands out one cube per call.
struct CaptureLog {
  static inline std::vector<std::pair<std::uint32_t, Vector3>> calls;
  static inline TextureCache* cache = nullptr;
  static TextureHandle Capture(std::uint32_t faceSize, const Vector3& position) {
    calls.emplace_back(faceSize, position);
    return cache->CreateCustomCubemap(faceSize);
  }
};

class EnvironmentMaps : public MaterialFixture {
 protected:
  void SetUp() override {
    MaterialFixture::SetUp();
    CaptureLog::calls.clear();
    CaptureLog::cache = cache.get();
    MaterialCache::SetEnvironmentMapCapture(&CaptureLog::Capture);
  }
  void TearDown() override { MaterialCache::SetEnvironmentMapCapture(nullptr); }
};

TEST_F(EnvironmentMaps, UsersReceiveTheirCapturedCube) {
  MaterialHandle first = Describe("first", "envmap = Chrome;");
  MaterialHandle second = Describe("second", "envmap = chrome; detail = grain; blend = 4;");
  MaterialHandle lost = Describe("lost", "envmap = nowhere;");
  MaterialHandle small = Describe("small", "envmap = tiny;");
  ASSERT_TRUE(first && second && lost && small);
  EXPECT_TRUE(first->namedEnvMap);
  EXPECT_EQ(first->blendMode, 15);
  EXPECT_EQ(second->blendMode, 4);
  EXPECT_NE(first->renderFlags & Material::kFlagEnvmap, 0u);
  EXPECT_FALSE(first->envmap);
  EXPECT_EQ(materials->GetEnvironmentMapUsers().count("chrome"), 2u);

  // Users are held, so a purge during the world load keeps them.
  const MaterialHandle firstCopy = first;
  first.Reset();
  materials->PurgeUnused();
  first = firstCopy;

  std::unique_ptr<TextData> level = TextData::CreateFromText(
      "[EnvMaps]{ [chrome]{ Location = 1 2 3; Size = 16; } [tiny]{} [huge]{ Size = 100000; } }", "level");
  materials->ReadEnvironmentMaps(*level);
  ASSERT_EQ(CaptureLog::calls.size(), 3u);
  EXPECT_EQ(CaptureLog::calls[0].first, 128u);
  EXPECT_EQ(CaptureLog::calls[0].second, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(CaptureLog::calls[1].first, 128u);
  EXPECT_EQ(CaptureLog::calls[2].first, MaterialCache::kMaxEnvMapFaceSize);

  ASSERT_TRUE(first->envmap);
  EXPECT_EQ(first->envmap, second->envmap);
  EXPECT_TRUE(first->envmap->staticPart->isCube);
  EXPECT_TRUE(small->envmap);
  EXPECT_NE(small->envmap, first->envmap);
  // Its name matched no section: no reflection.
  EXPECT_FALSE(lost->envmap);
  EXPECT_EQ(lost->blendMode, 0);
  EXPECT_EQ(lost->shaderParams[1], std::bit_cast<float>(0));
  EXPECT_TRUE(materials->GetEnvironmentMapUsers().empty());
}

TEST_F(EnvironmentMaps, WithoutACaptureOrSectionUsersKeepNone) {
  MaterialCache::SetEnvironmentMapCapture(nullptr);
  MaterialHandle shiny = Describe("shiny", "envmap = chrome;");
  std::unique_ptr<TextData> level = TextData::CreateFromText("[EnvMaps]{ [chrome]{} }", "level");
  materials->ReadEnvironmentMaps(*level);
  EXPECT_FALSE(shiny->envmap);
  EXPECT_EQ(shiny->blendMode, 15);

  MaterialHandle dull = Describe("dull", "envmap = chrome;");
  std::unique_ptr<TextData> bare = TextData::CreateFromText("[Other]{}", "level");
  materials->ReadEnvironmentMaps(*bare);
  EXPECT_EQ(dull->blendMode, 0);

  Describe("left", "envmap = chrome;");
  ClearEnvironmentMaps();
  EXPECT_TRUE(materials->GetEnvironmentMapUsers().empty());
}

using ModelMaterials = MaterialFixture;

TEST_F(ModelMaterials, RecordsUseTheirOwnBlendFilter) {
  ModelImage model;
  const std::uint16_t wood = model.AddString("wood.dds");
  const std::uint16_t grain = model.AddString("grain.dds");
  const std::uint16_t baked = model.AddString("baked.dds");
  const std::uint16_t chrome = model.AddString("Chrome");
  const std::uint16_t shine = model.AddString("shine.dds");
  struct Case {
    bool detail;
    std::uint16_t blend;
    std::int32_t expected;
  };
  const Case cases[] = {{true, 13, 13}, {true, 14, 0}, {true, 16, 16}, {true, 17, 0}, {true, 7, 0}, {false, 5, 0}};
  for (const Case& c : cases) {
    ModelImage::Record record;
    record.names[kBase] = wood;
    if (c.detail) record.names[kDetail] = grain;
    record.blend = c.blend;
    model.AddRecord(record);
  }
  ModelImage::Record lit;
  lit.names[kLight] = baked;
  lit.names[kBase] = 999;  // outside the string table
  lit.reflectivity = 0.75f;
  lit.specularPower = 3.0f;
  lit.colours[2] = 0xFF0000FF;
  lit.uvRates[0] = 1.0f;
  model.AddRecord(lit);
  ModelImage::Record reflective;
  reflective.names[kEnv] = chrome;
  reflective.names[kReflect] = shine;
  model.AddRecord(reflective);
  const std::vector<std::uint8_t> image = model.Build();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    MaterialHandle material = materials->GetModelMaterial("Crab", image, static_cast<std::uint32_t>(i));
    ASSERT_TRUE(material);
    EXPECT_EQ(material->blendMode, cases[i].expected);
    EXPECT_EQ(material->base, cache->Get("wood"));
  }
  MaterialHandle second = materials->GetModelMaterial("Crab", image, 2);
  EXPECT_EQ(second->name, "gator:crab_2");
  EXPECT_EQ(materials->Get("gator:crab_2"), second);

  MaterialHandle lightmapped = materials->GetModelMaterial("Crab", image, 6);
  EXPECT_EQ(lightmapped->blendMode, 16);
  EXPECT_EQ(lightmapped->base, cache->GetDefaultTexture());
  EXPECT_EQ(lightmapped->renderFlags, 0x21u);
  EXPECT_FLOAT_EQ(lightmapped->reflectivity, 0.75f);
  EXPECT_FLOAT_EQ(lightmapped->specularPower, 3.0f);
  EXPECT_EQ(lightmapped->packedSpecular, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(lightmapped->uvRate1[0], 1.0f);
  EXPECT_FALSE(lightmapped->uvAnimated);

  MaterialHandle shiny = materials->GetModelMaterial("Crab", image, 7);
  EXPECT_TRUE(shiny->namedEnvMap);
  EXPECT_EQ(shiny->blendMode, 15);
  EXPECT_EQ(shiny->reflectmap, cache->Get("shine"));
  EXPECT_EQ(materials->GetEnvironmentMapUsers().count("chrome"), 1u);

  // Slots past the records and cut images give empty, unloaded materials.
  EXPECT_FALSE(materials->GetModelMaterial("Crab", image, 8)->loaded);
  const std::vector<std::uint8_t> cut(image.begin(), image.begin() + 84 + 64 + 10);
  EXPECT_FALSE(materials->GetModelMaterial("Cut", cut, 1)->loaded);
  EXPECT_FALSE(materials->GetModelMaterial("Empty", {}, 0)->loaded);
}

class MaterialBinding : public HeadlessRendererTest {};

TEST_F(MaterialBinding, DisabledMapsResetTheirSlots) {
  ScopedBundleArena arena(4);
  MakeRenderer();
  TextureCache textures;
  MaterialCache materials;
  RenderContext& context = *GetRenderContext();

  const std::uint8_t texel[4] = {};
  Material material("all");
  TextureHandle* maps[] = {&material.base,       &material.detail,   &material.bumpmap,    &material.envmap,
                           &material.reflectmap, &material.lightmap, &material.emissivemap};
  for (TextureHandle* map : maps) *map = textures.CreateCustomTexture(texel, 1, 1, platform::GpuFormat::R8_Unorm);
  for (bool& enabled : context.mapEnabled) enabled = true;
  context.mapEnabled[4] = false;

  EXPECT_EQ(material.BindTextures(nullptr), 0x7Du);
  platform::GpuShaderResourceView* white = textures.GetDefaultTexture()->staticPart->view.get();
  EXPECT_EQ(context.GetPendingView(1), white);
  for (int slot : {0, 2, 3, 4, 5, 6}) {
    EXPECT_EQ(context.GetPendingView(slot), material.GetTextureSlot(slot)->staticPart->view.get()) << slot;
  }
  EXPECT_EQ(material.GetTextureSlot(1), material.detail);
  EXPECT_FALSE(material.GetTextureSlot(7));
  EXPECT_EQ(context.GetSamplerSlot(6).desc.addressU, platform::GpuTextureAddress::Border);
  EXPECT_EQ(context.GetSamplerSlot(6).desc.addressV, platform::GpuTextureAddress::Border);
  EXPECT_EQ(context.GetSamplerSlot(6).desc.borderColor[3], 0.0f);

  // A swap list replaces what it names; a missing map resets its slot (slot 3 is emptied).
  struct SwapBase : TextureSwapResolver {
    TextureHandle from, to;
    TextureHandle Resolve(const TextureHandle& texture) const override { return texture == from ? to : texture; }
  } swaps;
  swaps.from = material.base;
  swaps.to = textures.GetCircleTexture();
  material.envmap.Reset();
  context.mapEnabled[4] = true;
  EXPECT_EQ(material.BindTextures(&swaps), 0x77u);
  EXPECT_EQ(context.GetPendingView(0), textures.GetCircleTexture()->staticPart->view.get());
  EXPECT_EQ(context.GetPendingView(3), nullptr);
  material.Destroy();
}

}  // namespace
