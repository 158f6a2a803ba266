#include "render/assets/TextureCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "platform/FileTestFolder.h"
#include "platform/GpuDevice.h"
#include "render/device/RenderContext.h"
#include "render/TextureTestSupport.h"
#include "world/AnimationCache.h"
#include "world/AnimationTestHelpers.h"
#include "world/ArtSettings.h"

namespace {

using namespace texture_test;
using platform::GpuFormat;

std::span<std::uint8_t> Texels(const TextureHandle& texture) {
  return platform::HeadlessGpuBytes(texture->staticPart->texture.get());
}

const platform::GpuTexture2DDesc& Desc(const TextureHandle& texture) {
  return static_cast<platform::GpuTexture2D&>(*texture->staticPart->texture).GetDesc();
}

using TextureCacheDefaults = TextureFixture;

TEST_F(TextureCacheDefaults, MadeWithTheirTexelsUnderCustomEntries) {
  TextureHandle white = cache->GetDefaultTexture();
  TextureHandle circle = cache->GetCircleTexture();
  TextureHandle black = cache->GetDefaultBlackTexture();
  ASSERT_TRUE(white && circle && black);
  EXPECT_EQ(white->name, "Default Texture");
  EXPECT_EQ(circle->name, "Circle Texture");
  EXPECT_EQ(black->name, "Default Black Texture");
  EXPECT_EQ(GetTextureCache(), cache.get());

  EXPECT_EQ(Desc(white).format, GpuFormat::B8G8R8X8_Unorm);
  EXPECT_EQ(Desc(black).format, GpuFormat::B8G8R8X8_Unorm);
  EXPECT_EQ(Desc(circle).format, GpuFormat::R8G8B8A8_Unorm);
  EXPECT_FALSE(white->staticPart->hasAlpha);
  EXPECT_TRUE(circle->staticPart->hasAlpha);
  EXPECT_EQ(std::vector<std::uint8_t>(Texels(white).begin(), Texels(white).end()),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<std::uint8_t>(Texels(black).begin(), Texels(black).end()),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));

  ASSERT_EQ(circle->staticPart->width, 32u);
  const std::span<std::uint8_t> texels = Texels(circle);
  ASSERT_EQ(texels.size(), 32u * 32u * 4u);
  const auto alpha = [&](int x, int y) { return texels[(y * 32 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(15, 15), 255);
  EXPECT_EQ(alpha(16, 16), 255);
  // Half way to the edge: cos(pi / 4) of 256, near 181.
  EXPECT_NEAR(alpha(23, 15), 256.0 * std::cos(3.14159265358979 * std::hypot(23 / 31.0 - 0.5, 15 / 31.0 - 0.5)), 1.0);
  for (std::size_t i = 0; i < texels.size(); i += 4) {
    ASSERT_EQ(texels[i] & texels[i + 1] & texels[i + 2], 0xFF) << "texel " << i / 4;
  }

  // The noise volume for the light cones.
  TextureHandle noise = cache->GetNoiseVolumeTexture();
  ASSERT_TRUE(noise);
  ASSERT_EQ(noise->staticPart->texture->GetKind(), platform::GpuResourceKind::Texture3D);
  const auto& volume = static_cast<platform::GpuTexture3D&>(*noise->staticPart->texture).GetDesc();
  EXPECT_EQ(volume.width, 64u);
  EXPECT_EQ(volume.depth, 64u);
  EXPECT_EQ(volume.format, GpuFormat::R8_Unorm);
  const std::span<std::uint8_t> noiseBytes = platform::HeadlessGpuBytes(noise->staticPart->texture.get());
  ASSERT_EQ(noiseBytes.size(), 64u * 64u * 64u);
  EXPECT_NE(noiseBytes[0], noiseBytes[1]);

  // Custom entries are never found by name.
  EXPECT_EQ(cache->GetAssetCount(), 4u);
  EXPECT_EQ(cache->GetAssets().count("Custom Texture"), 4u);
  EXPECT_FALSE(cache->Get("Default Texture"));
}

TEST_F(TextureCacheDefaults, ReleaseDefaultTexturesEmptiesTheCache) {
  TextureHandle custom = cache->CreateCustomTexture(nullptr, 2, 2, GpuFormat::R8G8B8A8_Unorm);
  custom.Reset();
  cache->ReleaseDefaultTextures();
  EXPECT_FALSE(cache->GetDefaultTexture());
  EXPECT_FALSE(cache->GetCircleTexture());
  EXPECT_EQ(cache->GetAssetCount(), 0u);
}

TEST_F(TextureCacheDefaults, CustomTexturesFollowTheFormatTable) {
  struct Case {
    GpuFormat format;
    bool withPixels;
    bool made;
    bool alpha;
  };
  const Case cases[] = {
      {GpuFormat::R8G8B8A8_Unorm, false, true, true},  {GpuFormat::B8G8R8A8_Unorm, false, true, true},
      {GpuFormat::R8_Unorm, false, false, false},      {GpuFormat::B8G8R8X8_Unorm, false, false, false},
      {GpuFormat::R8G8B8A8_Unorm, true, true, true},   {GpuFormat::R8G8B8A8_Snorm, true, true, false},
      {GpuFormat::R8_Unorm, true, true, false},        {GpuFormat::A8_Unorm, true, true, true},
      {GpuFormat::B8G8R8A8_Unorm, true, true, true},   {GpuFormat::B8G8R8X8_Unorm, true, true, false},
      {GpuFormat::B4G4R4A4_Unorm, true, true, true},
  };
  // Distinct bytes, so a wrong row pitch shows in the uploaded texels.
  std::vector<std::uint8_t> pixels(3 * 2 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    const std::size_t before = cache->GetAssetCount();
    TextureHandle texture = cache->CreateCustomTexture(c.withPixels ? pixels.data() : nullptr, 3, 2, c.format);
    ASSERT_EQ(static_cast<bool>(texture), c.made);
    if (!c.made) {
      EXPECT_EQ(cache->GetAssetCount(), before);
      continue;
    }
    EXPECT_EQ(texture->name, "Custom Texture");
    EXPECT_EQ(texture->refCount.load(), 1);
    EXPECT_EQ(texture->staticPart->hasAlpha, c.alpha);
    EXPECT_TRUE(texture->IsTranslucent() == c.alpha);
    EXPECT_EQ(Desc(texture).mipLevels, 1u);
    const std::span<std::uint8_t> texels = Texels(texture);
    if (!c.withPixels) {
      for (std::size_t i = 0; i < texels.size(); i += 4) {
        ASSERT_EQ(std::vector<std::uint8_t>(texels.begin() + i, texels.begin() + i + 4),
                  (std::vector<std::uint8_t>{0xFF, 0x00, 0xFF, 0xFF}));
      }
    } else {
      ASSERT_LE(texels.size(), pixels.size());
      EXPECT_TRUE(std::equal(texels.begin(), texels.end(), pixels.begin()));
    }
  }
}

// A texture the caller copies a whole image into is not filled first: the device's own
// blank (zeros here) shows, never magenta; pixels given still win, and the format rule holds.
TEST_F(TextureCacheDefaults, AnUnfilledTextureSkipsTheMagentaButNotThePixels) {
  const TextureData::EmptyFill none = TextureData::EmptyFill::None;
  TextureHandle blank = cache->CreateCustomTexture(nullptr, 3, 2, GpuFormat::B8G8R8A8_Unorm, none);
  ASSERT_TRUE(blank);
  const std::span<std::uint8_t> blankTexels = Texels(blank);
  ASSERT_EQ(blankTexels.size(), 3u * 2u * 4u);
  EXPECT_TRUE(std::all_of(blankTexels.begin(), blankTexels.end(), [](std::uint8_t b) { return b == 0; }));

  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  TextureHandle given = cache->CreateCustomTexture(pixels.data(), 2, 1, GpuFormat::R8G8B8A8_Unorm, none);
  ASSERT_TRUE(given);
  EXPECT_TRUE(std::equal(Texels(given).begin(), Texels(given).end(), pixels.begin()));

  EXPECT_FALSE(cache->CreateCustomTexture(nullptr, 3, 2, GpuFormat::R8_Unorm, none));
}

TEST_F(TextureCacheDefaults, CustomCubemapHasItsRenderTargets) {
  TextureHandle cube = cache->CreateCustomCubemap(16);
  ASSERT_TRUE(cube);
  EXPECT_EQ(cube->name, "Custom Cubemap");
  const TextureData& data = *cube->staticPart;
  EXPECT_TRUE(data.isCube);
  EXPECT_EQ(Desc(cube).arraySize, 6u);
  EXPECT_EQ(Desc(cube).format, GpuFormat::R8G8B8A8_Unorm);
  EXPECT_NE(Desc(cube).miscFlags & platform::GpuResourceMisc::TextureCube, 0u);
  EXPECT_NE(Desc(cube).miscFlags & platform::GpuResourceMisc::GenerateMips, 0u);
  ASSERT_TRUE(data.view);
  EXPECT_EQ(data.view->GetDesc().dimension, platform::GpuViewDimension::TextureCube);
  ASSERT_TRUE(data.renderTargets);
  EXPECT_TRUE(data.renderTargets->colourView && data.renderTargets->depthView && data.renderTargets->depthFaceView);
  for (int face = 0; face < 6; ++face) {
    ASSERT_TRUE(data.renderTargets->faceViews[face]);
    EXPECT_EQ(data.renderTargets->faceViews[face]->GetDesc().firstArraySlice, static_cast<std::uint32_t>(face));
  }
  const auto& depth = static_cast<platform::GpuTexture2D&>(*data.renderTargets->depthTexture).GetDesc();
  EXPECT_EQ(depth.format, GpuFormat::D32_Float);
  EXPECT_EQ(depth.arraySize, 6u);
  EXPECT_EQ(data.renderTargets->depthFaceView->GetDesc().arraySize, 1u);
}

using TextureLoading = TextureFixture;

TEST_F(TextureLoading, BundleImagesGiveSizeAlphaAndRenderLast) {
  std::vector<std::uint8_t> shortImage = MakeDds(4, 4);
  shortImage.resize(100);
  HotBuilder hot;
  hot.AddStored("Glass.dds", MakeDds(8, 4, 8));
  hot.AddStored("stone.dds", MakeDds(4, 2, 1));
  hot.AddCompressed("packed.dds", MakeDds(2, 2, 8));
  hot.AddStored("short.dds", shortImage);
  hot.AddStored("mud.dds", MakeDds(2, 2, 1));
  Lend(hot);
  GetRenderLastMap().Set("stone", true);
  GetRenderLastMap().Set("mud", false);  // an entry's presence decides, not its value

  struct Case {
    const char* name;
    std::uint32_t width, height;
    bool alpha, renderLast;
  };
  const Case cases[] = {
      {"game:\\textures\\GLASS", 8, 4, true, false},
      {"stone.dds", 4, 2, false, true},
      {"packed", 2, 2, true, false},
      {"mud", 2, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureHandle texture = cache->Get(c.name);
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->loaded);
    EXPECT_EQ(texture->staticPart->width, c.width);
    EXPECT_EQ(texture->staticPart->height, c.height);
    EXPECT_EQ(texture->staticPart->hasAlpha, c.alpha);
    EXPECT_EQ((texture->staticPart->flags & TextureData::kFlagRenderLast) != 0, c.renderLast);
    EXPECT_EQ(cache->Get(c.name), texture);
  }
  GetRenderLastMap().Clear();

  EXPECT_FALSE(cache->Get("short"));
  EXPECT_FALSE(cache->Get("absent"));
  EXPECT_EQ(cache->GetAssetCount(), 4u + 4u);
}

TEST_F(TextureLoading, DiskImagesLoadButDiskDescriptorsDoNot) {
  FileTestFolder folder;
  folder.Write("rock.dds", std::string(reinterpret_cast<const char*>(MakeDds(2, 2, 8).data()), 128 + 16));
  folder.Write("flip.atf", "formatString = rock%d.dds;\nstartFrame = 0;\nendFrame = 0;\n");
  folder.Write("rock0.dds", std::string(reinterpret_cast<const char*>(MakeDds(2, 2).data()), 128 + 16));

  TextureHandle rock = cache->Get(folder / "rock.dds");
  ASSERT_TRUE(rock);
  EXPECT_TRUE(rock->staticPart->hasAlpha);
  EXPECT_FALSE(cache->Get(folder / "flip.atf"));
  EXPECT_FALSE(cache->Get(folder / "missing.dds"));
}

TEST_F(TextureLoading, MoviesNeverLoad) {
  EXPECT_FALSE(cache->Get("intro.xmv"));
  EXPECT_TRUE(cache->GetMovies().empty());

  // A placeholder links itself while it lives and resolves to the default texture.
  auto asset = std::make_unique<TextureAsset>("movie");
  asset->moviePart = std::make_unique<MovieTexture>(*cache, asset.get());
  ASSERT_EQ(cache->GetMovies().size(), 1u);
  EXPECT_EQ(GetTextureView(asset.get()), nullptr);
  EXPECT_EQ(GetTextureResource(asset.get()), cache->GetDefaultTexture()->staticPart->texture.get());
  asset.reset();
  EXPECT_TRUE(cache->GetMovies().empty());
}

TEST(TextureFrameFormat, OnlyOneIntegerConversion) {
  const std::pair<const char*, bool> cases[] = {
      {"frame%d.dds", true},   {"frame%02d.dds", true}, {"f%-3i", true},      {"100%%_%d", true},
      {"frame.dds", false},    {"%s", false},           {"%n%d", false},      {"%d%d", false},
      {"%ld", false},          {"%999d", false},        {"%x", false},        {"frame%", false},
      {"%%d", false},          {"%.5d", false},         {"%*d", false},
  };
  for (const auto& [format, ok] : cases) EXPECT_EQ(IsFrameFormatString(format), ok) << format;
}

// An animated texture's frames and its clip, lent in one bundle.
class AnimatedTextures : public TextureFixture {
 protected:
  void SetUp() override {
    cache->SetAnimationCache(&clips_);
    HotBuilder hot;
    hot.AddStored("flip.atf",
                  Bytes("formatString = pic%d.dds;\nanimationFile = flip;\nstartFrame = 3;\nendFrame = 5;\n"));
    for (int i = 3; i <= 5; ++i) hot.AddStored("pic" + std::to_string(i) + ".dds", MakeDds(2, 2, i == 4 ? 8 : 0));
    hot.AddStored("flip.anim", anim_test::OneChannel(anim_test::Channel::Constant(7.9f)).Build());
    Lend(hot);
    clips_.AddBundle(bundle_, false);
  }
  // Animated textures hold clips: the texture cache goes first.
  void TearDown() override { cache.reset(); }

  AnimationCache clips_;
};

// Stands in for a model's texture-animation instance.
class FixedSample : public TextureAnimationSource {
 public:
  explicit FixedSample(float value) : value_(value) {}
  bool AdvanceAndSample(float step, TrackSample& out) override {
    steps.push_back(step);
    out.translation.x = value_;
    return true;
  }
  std::vector<float> steps;

 private:
  float value_;
};

TEST_F(AnimatedTextures, ClipOrOverridePicksTheClampedFrame) {
  TextureHandle flip = cache->Get("flip.atf");
  ASSERT_TRUE(flip);
  ASSERT_TRUE(flip->animatedPart);
  const AnimatedTexture& animated = *flip->animatedPart;
  ASSERT_EQ(animated.frames.size(), 3u);
  EXPECT_TRUE(animated.anyFrameHasAlpha);
  EXPECT_TRUE(flip->IsTranslucent());
  EXPECT_EQ(animated.frames[0], cache->Get("pic3"));

  // The clip samples 7.9 at any time: past the end, so the last frame.
  EXPECT_EQ(animated.GetCurrentFrameIndex(*cache), 2);
  EXPECT_EQ(GetTextureView(flip.Get()), animated.frames[2]->staticPart->view.get());
  EXPECT_EQ(GetTextureResource(flip.Get()), animated.frames[2]->staticPart->texture.get());

  // A model's override wins while it is set.
  FixedSample early(1.2f);
  cache->SetAnimationOverride(&early, 0.0f);
  EXPECT_EQ(GetTextureView(flip.Get()), animated.frames[0]->staticPart->view.get());
  EXPECT_EQ(early.steps, std::vector<float>{0.0f});
  FixedSample middle(4.99f);
  cache->SetAnimationOverride(&middle, 0.5f);
  EXPECT_EQ(animated.GetCurrentFrameIndex(*cache), 1);
  cache->ClearAnimationOverride();
  EXPECT_EQ(animated.GetCurrentFrameIndex(*cache), 2);

  const std::pair<float, int> values[] = {{-1e30f, 0}, {3.0f, 0}, {4.5f, 1}, {5.0f, 2}, {1e30f, 2}, {NAN, 0}};
  for (const auto& [value, index] : values) EXPECT_EQ(animated.FrameIndexForValue(value), index) << value;
}

TEST_F(AnimatedTextures, BadDescriptorsDoNotLoad) {
  const std::pair<const char*, const char*> descriptors[] = {
      {"missing.atf", "formatString = pic%d.dds; startFrame = 3; endFrame = 6;"},
      {"string.atf", "formatString = %s; startFrame = 3; endFrame = 3;"},
      {"write.atf", "formatString = pic%d%n.dds; startFrame = 3; endFrame = 3;"},
      {"two.atf", "formatString = pic%d%d.dds; startFrame = 3; endFrame = 3;"},
      {"reversed.atf", "formatString = pic%d.dds; startFrame = 5; endFrame = 3;"},
      {"huge.atf", "formatString = pic%d.dds; startFrame = -2147483647; endFrame = 2147483647;"},
      {"self0.atf", "formatString = self%d.atf; startFrame = 0; endFrame = 0;"},
      {"ping0.atf", "formatString = pong%d.atf; startFrame = 0; endFrame = 0;"},
      {"pong0.atf", "formatString = ping%d.atf; startFrame = 0; endFrame = 0;"},
      {"none.atf", ""},
  };
  HotBuilder hot;
  for (const auto& [name, text] : descriptors) hot.AddStored(name, Bytes(text));
  for (int i = 3; i <= 5; ++i) hot.AddStored("pic" + std::to_string(i) + ".dds", MakeDds(2, 2));
  cache->AddBundle(MakeBundle(hot), false);
  for (const auto& [name, text] : descriptors) EXPECT_FALSE(cache->Get(name)) << name;
  // Only the frames that loaded on the way stay.
  EXPECT_EQ(cache->GetAssetCount(), 4u + 3u);
}

}  // namespace
