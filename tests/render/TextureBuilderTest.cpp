// Texture descriptions built into DDS images and animated-texture descriptors, read back
// through the DDS loader's own header and level readers and the texture cache's text data.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DescriptionBuildSupport.h"
#include "foundation/TextData.h"
#include "platform/FileTestFolder.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/DDSTextureLoader.h"
#include "render/assets/TextureAsset.h"
#include "tools/texbuild/TextureBuilder.h"

namespace {

using BuilderRgba = std::array<int, 4>;

struct ReadBack {
  DDSHeader header;
  DDSInitData levels;
  platform::GpuFormat format = platform::GpuFormat::Unknown;
  bool translucent = false;
  bool cube = false;

  // A texel of face `face`, level `level`, as r g b a.
  BuilderRgba Texel(std::uint32_t face, std::uint32_t level, std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t mips = std::max<std::uint32_t>(1, header.mipMapCount);
    const platform::GpuSubresourceData& sub = levels.subresources[face * mips + level];
    const auto* p = static_cast<const std::uint8_t*>(sub.data) + y * sub.rowPitch + x * 4;
    return {p[2], p[1], p[0], p[3]};
  }
};

::testing::AssertionResult Read(const std::vector<std::uint8_t>& image, ReadBack& out) {
  if (!DDSReadHeader(image.data(), image.size(), out.header)) return ::testing::AssertionFailure() << "no DDS header";
  out.format = DDSGetDXGIFormat(out.header.ddspf);
  out.cube = (out.header.caps2 & 0x200) != 0;
  const std::uint32_t faces = out.cube ? 6 : 1;
  const DDSResult::Code code =
      DDSFillInitData(out.header.width, out.header.height, 1, std::max<std::uint32_t>(1, out.header.mipMapCount), faces,
                      out.format, 0, image.data() + kDDSHeaderEnd, image.size() - kDDSHeaderEnd, out.levels);
  if (DDSResult::Failed(code)) return ::testing::AssertionFailure() << "levels do not fit: " << code;
  // The texture's own load decides translucency, the loader the kind of view.
  platform::HeadlessGpuDevice device;
  TextureData data;
  if (!data.CreateFromImage(&device, image.data(), image.size(), "built")) {
    return ::testing::AssertionFailure() << "the texture does not load";
  }
  out.translucent = data.hasAlpha;
  const bool cubeView = data.view->GetDesc().dimension == platform::GpuViewDimension::TextureCube;
  if (cubeView != out.cube) return ::testing::AssertionFailure() << "the view and the header disagree on the cube";
  return ::testing::AssertionSuccess();
}

struct TextureCase {
  const char* name;
  std::string description;
  std::uint32_t width, height, mips;
  bool cube, translucent;
  // face, level, x, y and the colour there
  std::vector<std::pair<std::array<std::uint32_t, 4>, BuilderRgba>> texels;
};

TEST(TextureBuilder, DescriptionsReadBackWithTheirSizeLevelsAndColours) {
  FileTestFolder folder;
  folder.Write("stripes.ppm", "P3\n# two by two\n2 2\n255\n255 0 0  0 255 0\n0 0 255  255 255 255\n");
  folder.Write("mask.pgm", "P5 2 2 255\n");
  {
    std::ofstream mask(folder / "mask.pgm", std::ios::app | std::ios::binary);
    mask << static_cast<char>(0) << static_cast<char>(255) << static_cast<char>(128) << static_cast<char>(255);
  }
  const std::vector<TextureCase> cases = {
      {"fill and full chain", "Width = 4; Height = 2; Fill = 10 20 30;", 4, 2, 3, false, false,
       {{{0, 0, 3, 1}, {10, 20, 30, 255}}, {{0, 2, 0, 0}, {10, 20, 30, 255}}}},
      {"checker, top level only", "Width = 4; Height = 4; Mips = 1; Checker = 2  255 0 0 255  0 0 255 255;", 4, 4, 1,
       false, false, {{{0, 0, 0, 0}, {255, 0, 0, 255}}, {{0, 0, 2, 0}, {0, 0, 255, 255}}, {{0, 0, 2, 2}, {255, 0, 0, 255}}}},
      {"gradient halves into the mean", "Width = 2; Height = 1; GradientX = 0 0 0 255  200 100 50 255;", 2, 1, 2, false,
       false, {{{0, 0, 1, 0}, {200, 100, 50, 255}}, {{0, 1, 0, 0}, {100, 50, 25, 255}}}},
      {"steps paint in order", "Width = 4; Height = 4; Mips = 1; Fill = 0 0 0; Rect = 1 1 2 2  255 255 255 255;", 4, 4,
       1, false, false, {{{0, 0, 0, 0}, {0, 0, 0, 255}}, {{0, 0, 1, 1}, {255, 255, 255, 255}}, {{0, 0, 3, 2}, {0, 0, 0, 255}}}},
      {"image sizes the texture", "Image = stripes.ppm; Mips = 1;", 2, 2, 1, false, false,
       {{{0, 0, 1, 0}, {0, 255, 0, 255}}, {{0, 0, 0, 1}, {0, 0, 255, 255}}}},
      {"alpha image makes it translucent", "Image = stripes.ppm; AlphaImage = mask.pgm; Mips = 1;", 2, 2, 1, false, true,
       {{{0, 0, 0, 0}, {255, 0, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 255, 128}}}},
      {"cube faces", "Width = 2; Height = 2; Cube = 1; Fill = 9 9 9;"
                     "[Face] { Fill = 1 0 0; } [Face] { } [Face] { } [Face] { } [Face] { } [Face] { Fill = 0 0 6 128; }",
       2, 2, 2, true, true, {{{0, 1, 0, 0}, {1, 0, 0, 255}}, {{1, 0, 1, 1}, {9, 9, 9, 255}}, {{5, 0, 0, 0}, {0, 0, 6, 128}}}},
  };
  for (const TextureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DescriptionBuild built = BuildDescriptionText(&BuildDdsTexture, c.description, folder.Path());
    ASSERT_TRUE(built.built) << built.error.line << ": " << built.error.message;
    ReadBack back;
    ASSERT_TRUE(Read(built.bytes, back));
    EXPECT_EQ(back.format, platform::GpuFormat::B8G8R8A8_Unorm);
    EXPECT_EQ(back.header.width, c.width);
    EXPECT_EQ(back.header.height, c.height);
    EXPECT_EQ(std::max<std::uint32_t>(1, back.header.mipMapCount), c.mips);
    EXPECT_EQ(back.cube, c.cube);
    EXPECT_EQ(back.translucent, c.translucent);
    for (const auto& [where, colour] : c.texels) {
      EXPECT_EQ(back.Texel(where[0], where[1], where[2], where[3]), colour)
          << "face " << where[0] << " level " << where[1] << " at " << where[2] << "," << where[3];
    }
  }
}

TEST(TextureBuilder, BadDescriptionsNameTheirLine) {
  const std::vector<BadDescription> cases = {
      {"Width = 4;\nHeight = 4;\nFill = 1 2;\n", 3},
      {"Width = 4;\nHeight = 4;\nFill = 1 2 3;\nFil = 1 2 3;\n", 4},
      {"Width = 4;\nHeight = 4;\nFill = 1 2 3;\nChecker = 0  1 1 1 1  2 2 2 2;\n", 4},
      {"Width = 5000;\nHeight = 4;\n", 1},
      {"Width = 4;\nHeight = 4;\nMips = 4;\n", 3},
      {"Width = 4;\nHeight = 2;\nCube = 1;\n", 3},
      {"Width = 4;\nHeight = 4;\nCube = 1;\n[Face] { }\n", 3},
      {"Width = 4;\nHeight = 4;\n\nImage = missing.ppm;\n", 4},
      {"Width = 2;\nHeight = 2;\nCube = 1;\n[Face] { }\n[Face] { }\n[Face]\n{\n Noise = 1;\n}\n[Face] { }\n[Face] { }\n"
       "[Face] { }\n", 8},
  };
  ExpectBadDescriptionsFail(&BuildDdsTexture, cases);
}

TEST(TextureBuilder, TwoBuildsGiveTheSameBytes) {
  const std::string text = "Width = 16; Height = 8; GradientY = 0 0 0 255 255 255 255 0; Noise = 7 30; Disc = 8 4 3  255 0 0 200;";
  ExpectSameBytesTwice(&BuildDdsTexture, text);
}

TEST(AnimatedTextureBuilder, DescriptorsReadBackAndBadOnesNameTheirLine) {
  const DescriptionBuild built = BuildDescriptionText(
      &BuildAnimatedTextureDescriptor, "formatString = water%02d.dds;\nanimationFile = flow;\nstartFrame = 2;\nendFrame = 9;\n");
  ASSERT_TRUE(built.built) << built.error.message;
  const std::unique_ptr<TextData> atf = TextData::CreateFromText(built.Text(), "water.atf");
  EXPECT_EQ(atf->GetString("formatString", ""), "water%02d.dds");
  EXPECT_TRUE(IsFrameFormatString(atf->GetString("formatString", "")));
  EXPECT_EQ(atf->GetString("animationFile", ""), "flow");
  EXPECT_EQ(atf->GetInt("startFrame", 0), 2);
  EXPECT_EQ(atf->GetInt("endFrame", 0), 9);

  const std::vector<BadDescription> bad = {
      {"animationFile = a;\nformatString = f%d%d.dds;\nendFrame = 1;\n", 2},
      {"animationFile = a;\nformatString = f%s.dds;\n", 2},
      {"animationFile = a;\nformatString = f%d.dds;\nstartFrame = 5;\nendFrame = 4;\n", 4},
      {"animationFile = a;\nformatString = f%d.dds;\nendFrame = 1024;\n", 3},
      {"formatString = f%d.dds;\n", 0},
  };
  ExpectBadDescriptionsFail(&BuildAnimatedTextureDescriptor, bad);
}

}  // namespace
