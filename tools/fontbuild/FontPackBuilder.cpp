/*
 * Serialises a FontPackDesc into a pack's bytes, low byte first. BuildFontPack makes the glyph
 * block on its own first, because the header in front of the texels holds the block's length, then
 * writes header, texels and block in that order. The header's offset comes from
 * FontPackBlockStart, so the texel loop must emit exactly the size that function assumes.
 */
#include "tools/fontbuild/FontPackBuilder.h"

#include <bit>
#include <cstdio>

namespace {

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutF32(std::vector<std::uint8_t>& out, float value) { PutU32(out, std::bit_cast<std::uint32_t>(value)); }

// A negative offset goes out as two's complement, -1 as FF FF. The closing zero fills the record
// up to kGlyphSize: 16 + 8 = 24 bytes.
void PutGlyph(std::vector<std::uint8_t>& out, const FontPackGlyph& glyph) {
  PutF32(out, glyph.leftU);
  PutF32(out, glyph.topV);
  PutF32(out, glyph.rightU);
  PutF32(out, glyph.bottomV);
  PutU16(out, static_cast<std::uint16_t>(glyph.offset));
  PutU16(out, static_cast<std::uint16_t>(glyph.width));
  PutU16(out, static_cast<std::uint16_t>(glyph.advance));
  PutU16(out, 0);
}

std::vector<std::uint8_t> BuildBlock(const FontPackDesc& desc) {
  std::vector<std::uint8_t> block;
  PutU32(block, desc.version);
  if (desc.version == 4) {
    PutU32(block, desc.pixelHeight);
    PutU32(block, desc.blockTextureWidth);
    PutU32(block, desc.blockTextureHeight);
    PutU32(block, 0);
    PutU16(block, desc.firstCode);
    PutU16(block, desc.lastCode);
    PutU32(block, 0);
  } else {
    PutF32(block, desc.height);
    PutF32(block, desc.topPadding);
    PutF32(block, desc.bottomPadding);
    PutF32(block, desc.lineAdvance);
    // The field holds the highest code, so an empty index becomes one entry of 0 instead of
    // wrapping to 65535. With 3 entries it holds 2, and the glyph count lands at 22 + 6 = 28,
    // which is V5GlyphCountField(2).
    const std::size_t entries = desc.glyphIndex.empty() ? 1 : desc.glyphIndex.size();
    PutU16(block, static_cast<std::uint32_t>(entries - 1));
    for (std::size_t i = 0; i < entries; ++i) PutU16(block, i < desc.glyphIndex.size() ? desc.glyphIndex[i] : 0);
    PutU32(block, static_cast<std::uint32_t>(desc.glyphs.size()));
  }
  for (const FontPackGlyph& glyph : desc.glyphs) PutGlyph(block, glyph);
  return block;
}

}  // namespace

std::uint32_t FontPackBlockStart(const FontPackDesc& desc) {
  return FontPackImage::kPixels + 4u * desc.textureWidth * desc.textureHeight;
}

std::vector<std::uint8_t> BuildFontPack(const FontPackDesc& desc) {
  const std::vector<std::uint8_t> block = BuildBlock(desc);
  const std::uint32_t blockStart = FontPackBlockStart(desc);
  std::vector<std::uint8_t> out;
  out.reserve(blockStart + block.size());
  // A 1 x 1 texture puts the block at 26 + 4 = 30, stored as 22.
  PutU32(out, blockStart - FontPackImage::kBlockBase);
  PutU32(out, static_cast<std::uint32_t>(block.size()));
  out.resize(FontPackImage::kTextureWidth, 0);  // the twelve bytes nothing reads
  PutU16(out, desc.textureWidth);
  PutU16(out, desc.textureHeight);
  out.resize(FontPackImage::kPixels, 0);  // two more unread bytes before the texels
  const std::size_t texels = std::size_t{desc.textureWidth} * desc.textureHeight;
  // Surplus pixels are dropped, so the block still starts at blockStart.
  for (std::size_t i = 0; i < texels; ++i) PutU32(out, i < desc.pixels.size() ? desc.pixels[i] : 0);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

bool WriteFontPackFile(const std::string& path, const FontPackDesc& desc) {
  const std::vector<std::uint8_t> bytes = BuildFontPack(desc);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed after a short write too; it also reports
  // buffered bytes that failed to reach the disk.
  return std::fclose(file) == 0 && written;
}
