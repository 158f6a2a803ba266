#pragma once

// Writes ".xpr" font packs: the header (bytes 8-19 and 24-25 zero), the glyph texture (0xAARRGGBB texels stored B, G,
// R, A) and a version 5 or version 4 glyph block. Build writes exactly what it was given,
// valid or not; tests patch the image afterwards to make broken ones (FontPackImage has
// the field offsets).

#include <cstdint>
#include <string>
#include <vector>

namespace FontPackImage {
// Header.
constexpr std::uint32_t kBlockOffset = 0;  // counted from kBlockBase
constexpr std::uint32_t kBlockLength = 4;
constexpr std::uint32_t kBlockBase = 8;
constexpr std::uint32_t kTextureWidth = 20;
constexpr std::uint32_t kTextureHeight = 22;
constexpr std::uint32_t kPixels = 26;
// Glyph block, both versions.
constexpr std::uint32_t kVersion = 0;
// Version 5.
constexpr std::uint32_t kV5Height = 4;
constexpr std::uint32_t kV5TopPadding = 8;
constexpr std::uint32_t kV5BottomPadding = 12;
constexpr std::uint32_t kV5LineAdvance = 16;
constexpr std::uint32_t kV5HighestCode = 20;
constexpr std::uint32_t kV5Indices = 22;
inline std::uint32_t V5GlyphCountField(std::uint32_t highestCode) { return 24 + 2 * highestCode; }
inline std::uint32_t V5Glyphs(std::uint32_t highestCode) { return 28 + 2 * highestCode; }
// Version 4.
constexpr std::uint32_t kV4Height = 4;
constexpr std::uint32_t kV4TextureWidth = 8;
constexpr std::uint32_t kV4TextureHeight = 12;
constexpr std::uint32_t kV4FirstCode = 20;
constexpr std::uint32_t kV4LastCode = 22;
constexpr std::uint32_t kV4Glyphs = 28;
// Glyph record.
constexpr std::uint32_t kGlyphSize = 24;
}  // namespace FontPackImage

struct FontPackGlyph {
  float leftU = 0.0f;
  float topV = 0.0f;
  float rightU = 0.0f;
  float bottomV = 0.0f;
  std::int16_t offset = 0;
  std::int16_t width = 0;
  std::int16_t advance = 0;
};

struct FontPackDesc {
  std::uint32_t version = 5;
  // Texture, row by row; missing texels are written as 0.
  std::uint16_t textureWidth = 1;
  std::uint16_t textureHeight = 1;
  std::vector<std::uint32_t> pixels;
  // Version 5: the highest character code is glyphIndex.size() - 1.
  float height = 16.0f;
  float topPadding = 0.0f;
  float bottomPadding = 0.0f;
  float lineAdvance = 16.0f;
  std::vector<std::uint16_t> glyphIndex;
  // Version 4: one glyph per code from firstCode to lastCode.
  std::uint32_t pixelHeight = 16;
  std::uint32_t blockTextureWidth = 1;
  std::uint32_t blockTextureHeight = 1;
  std::uint16_t firstCode = 32;
  std::uint16_t lastCode = 32;
  // Both versions.
  std::vector<FontPackGlyph> glyphs;
};

// The pack's bytes; the glyph block follows the texture.
std::vector<std::uint8_t> BuildFontPack(const FontPackDesc& desc);
// False when the file could not be written.
bool WriteFontPackFile(const std::string& path, const FontPackDesc& desc);
// Byte offset of the glyph block in a pack built from desc.
std::uint32_t FontPackBlockStart(const FontPackDesc& desc);
