// Font packs built from a pixel font drawn as text, loaded by the bitmap font, both
// glyph-block versions.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "DescriptionBuildSupport.h"
#include "SourceRoot.h"
#include "platform/FileTestFolder.h"
#include "render/assets/BitmapFont.h"
#include "tools/fontbuild/FontDescription.h"

namespace {

// Cell of 7 rows: a 3-wide "A" from row 3, a 1-wide "i", an acute accent and "Á" made of them.
constexpr const char* kPixelFont =
    "% a tiny font\n"
    "cell 7\n"
    "glyph 41 3\n"
    ".#.\n"
    "#.#\n"
    "###\n"
    "#.#\n"
    "\n"
    "glyph 69 4\n"
    "#\n"
    "#\n"
    "#\n"
    "shape acute 0\n"
    ".#\n"
    "#.\n"
    "compose C1 41 acute\n"
    "glyph 10C 1\n"
    "##\n";

class FontDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Write("tiny.txt", kPixelFont); }
  DescriptionBuild Build(const std::string& text) {
    return BuildDescriptionText(&BuildFontPackDescription, "Source = tiny.txt;\n" + text, folder_.Path());
  }
  FileTestFolder folder_;
};

TEST_F(FontDescriptionTest, BothVersionsLoadWithTheGlyphsAsDrawn) {
  const struct {
    const char* description;
    float height, lineAdvance;
    int beyondAdvance;  // of a code above the highest
  } cases[] = {
      // Version 5's glyph 0 is empty.
      {"Version = 5; Scale = 2; Spacing = 1; LineGap = 2; TextureWidth = 64;", 14.0f, 18.0f, 0},
      // Version 4 reads its height plus one and advances by the height; its glyph 0 is the
      // range's first, the A.
      {"Version = 4; Scale = 2; Spacing = 1; TextureWidth = 64;", 15.0f, 14.0f, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const DescriptionBuild built = Build(c.description);
    ASSERT_TRUE(built.built) << built.error.line << ": " << built.error.message;
    BitmapFont font;
    ASSERT_EQ(font.LoadFromMemory(built.bytes.data(), built.bytes.size()), BitmapFont::kOk);
    EXPECT_EQ(font.GetFontHeight(), c.height);
    EXPECT_EQ(font.GetLineAdvance(), c.lineAdvance);
    EXPECT_EQ(font.GetHighestCode(), 0x10C);

    const BitmapFont::Glyph* a = font.GetGlyph(u'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 6);    // three pixels at scale 2
    EXPECT_EQ(a->advance, 8);  // and one of spacing
    EXPECT_EQ(a->offset, 0);
    // The quad covers exactly the glyph's texels, whatever the version stores.
    EXPECT_FLOAT_EQ((a->rightU - a->leftU) * 64.0f, 6.0f);
    EXPECT_EQ(font.GetGlyph(u'i')->advance, 4);
    EXPECT_EQ(font.GetGlyph(u'\u00C1')->advance, 8);
    EXPECT_EQ(font.GetGlyph(u'\u010C')->advance, 6);
    // A code without a glyph takes no room.
    EXPECT_EQ(font.GetGlyph(u'B')->advance, 0);
    EXPECT_EQ(font.GetGlyph(u'\u2000')->advance, c.beyondAdvance);
    float width = 0.0f, height = 0.0f;
    EXPECT_EQ(font.MeasureText(u"AiA", &width, &height, false), BitmapFont::kOk);
    EXPECT_EQ(width, 20.0f);
  }
}

TEST_F(FontDescriptionTest, TheTextureHoldsTheInkWhereTheGlyphSays) {
  FontPackDesc pack;
  PixelFont pixels;
  std::string problem;
  ASSERT_TRUE(ReadPixelFont(kPixelFont, pixels, problem)) << problem;
  // The accent sits one blank row above the letter's ink.
  const PixelGlyph* accented = nullptr;
  for (const PixelGlyph& glyph : pixels.glyphs)
    if (glyph.code == 0xC1) accented = &glyph;
  ASSERT_NE(accented, nullptr);
  EXPECT_EQ(accented->rows, (std::vector<std::string>{".#.", "#..", "...", ".#.", "#.#", "###", "#.#"}));

  FontStyle style;
  style.colour = 0xFF102030;
  ASSERT_TRUE(MakeFontPack(pixels, style, pack, problem)) << problem;
  const std::vector<std::uint8_t> image = BuildFontPack(pack);
  BitmapFont font;
  ASSERT_EQ(font.LoadFromMemory(image.data(), image.size()), BitmapFont::kOk);
  const BitmapFont::Glyph* a = font.GetGlyph(u'A');
  const auto texel = [&](float u, float v, int dx, int dy) {
    const std::size_t x = static_cast<std::size_t>(u * pack.textureWidth) + dx;
    const std::size_t y = static_cast<std::size_t>(v * pack.textureHeight) + dy;
    return pack.pixels[y * pack.textureWidth + x];
  };
  EXPECT_EQ(texel(a->leftU, a->topV, 1, 3), 0xFF102030u);  // the apex of the A
  EXPECT_EQ(texel(a->leftU, a->topV, 0, 3) >> 24, 0u);     // blank beside it
  EXPECT_EQ(texel(a->leftU, a->topV, 0, 6), 0xFF102030u);
}

TEST_F(FontDescriptionTest, BadFontsAndDescriptionsNameTheirLine) {
  const std::vector<BadDescription> cases = {
      {"Version = 3;\n", 2},
      {"Scale = 0;\n", 2},
      {"Colour = 1 2 3;\n", 2},
      {"TextureWidth = 8;\n", 2},
  };
  ExpectBadDescriptionsFail([this](const std::string& text) { return Build(text); }, cases);
  EXPECT_FAILS_AT_LINE(BuildDescriptionText(&BuildFontPackDescription, "Version = 5;\n", folder_.Path()), 0);
  EXPECT_FAILS_AT_LINE(BuildDescriptionText(&BuildFontPackDescription, "Version = 5;\nSource = none.txt;\n", folder_.Path()), 2);

  // The pixel font's own faults give its line in the message.
  const struct {
    const char* font;
    const char* where;
  } fonts[] = {
      {"glyph 41 0\n#\n", "1:"},
      {"cell 4\nglyph 41 0\n##\n#\n", "4:"},
      {"cell 2\nglyph 41 1\n#\n#\n", "4:"},
      {"cell 4\ncompose C1 41 acute\n", "2:"},
      {"cell 4\nglyph 41 0\n#\nglyph 41 0\n#\n", "4:"},
      {"cell 4\n#\n", "2:"},
  };
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.font);
    folder_.Write("bad.txt", f.font);
    const DescriptionBuild bad = BuildDescriptionText(&BuildFontPackDescription, "Source = bad.txt;\n", folder_.Path());
    EXPECT_FAILS_AT_LINE(bad, 1);
    EXPECT_NE(bad.error.message.find(std::string("bad.txt:") + f.where), std::string::npos) << bad.error.message;
  }
}

// The game's own pixel font: every Latin-1 character, and the pad and mouse glyphs the
// strings name, each with ink.
TEST(GamePixelFont, CoversLatin1AndThePadAndMouseGlyphs) {
  std::ifstream in(SourceRoot() / "data-src/media/pixelfont.txt", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PixelFont font;
  std::string problem;
  ASSERT_TRUE(ReadPixelFont(text, font, problem)) << problem;
  std::vector<bool> inked(0x111, false);
  for (const PixelGlyph& glyph : font.glyphs) {
    ASSERT_LT(glyph.code, inked.size());
    for (const std::string& row : glyph.rows) inked[glyph.code] = inked[glyph.code] || row.find('#') != std::string::npos;
  }
  const auto blank = [](std::uint16_t code) { return code == 0x20 || code == 0xA0; };
  for (std::uint16_t code = 0x20; code <= 0x110; ++code) {
    if (code >= 0x7F && code < 0xA0) continue;
    EXPECT_TRUE(inked[code] != blank(code)) << std::hex << code;
  }
}

}  // namespace
