#pragma once

// Font packs (".xpr") from a pixel font we draw as text.
//
// ".font.tdf":
//   Source = pixelfont.txt;      the pixel font, beside the description (below)
//   Version = 5;                 the glyph block's version, 5 (an index table) or 4 (a range)
//   Scale = 2;                   texels per font pixel, 1..8
//   Colour = 255 255 255 255;    the ink, r g b a
//   Shadow = 0 0 0 160;          when given, a copy of the ink one font pixel right and down
//   Spacing = 1;  LineGap = 1;   font pixels between glyphs and between lines
//   TextureWidth = 256;          the glyph texture's width; its height is what the glyphs
//                                need, rounded up to a power of two
// Version 5's glyph 0 is empty with no advance: characters without a glyph, and the line
// feed, take no room. Version 4 gives every code of its range a record (empty where the font
// has none; codes outside the range take the first code's) and stores widths one short and
// texture coordinates over W - 1 and H - 1 texels, as its reader expects.
//
// The pixel font (".txt"): lines of directives, each followed by rows of '.' (blank) and
// '#' (ink), all rows of a bitmap one width; '%' starts a comment line.
//   cell 12                 rows in a glyph cell (the first directive)
//   glyph 41 3              a glyph: the code in hex and the cell row of its first row
//   shape acute 0           a named bitmap for compositions; "shape cedilla below" goes
//                           under its base instead of over it
//   compose C1 41 acute     code, base (a code or a shape) and a shape: the shape is centred
//                           on the base, one blank row above its ink (below for "below")

#include <cstdint>
#include <string>
#include <vector>

#include "tools/databuild/DataBuilder.h"
#include "tools/fontbuild/FontPackBuilder.h"

// One glyph of a pixel font: its rows over the whole cell, '#' for ink.
struct PixelGlyph {
  std::uint16_t code = 0;
  std::vector<std::string> rows;
  std::uint32_t Width() const { return rows.empty() ? 0 : static_cast<std::uint32_t>(rows.front().size()); }
};

struct PixelFont {
  std::uint32_t cell = 0;
  std::vector<PixelGlyph> glyphs;  // by code
};

// Reads the text form; false with "line: reason".
bool ReadPixelFont(const std::string& text, PixelFont& font, std::string& error);

struct FontStyle {
  std::uint32_t version = 5;
  std::uint32_t scale = 1;
  std::uint32_t colour = 0xFFFFFFFF;  // 0xAARRGGBB
  bool shadow = false;
  std::uint32_t shadowColour = 0xA0000000;
  std::uint32_t spacing = 1;
  std::uint32_t lineGap = 1;
  std::uint32_t textureWidth = 256;
};

// Lays the glyphs out in a texture and fills the pack; false with a reason when they do
// not fit.
bool MakeFontPack(const PixelFont& font, const FontStyle& style, FontPackDesc& pack, std::string& error);

bool BuildFontPackDescription(const TextData& description, const DataBuildSource& source,
                              std::vector<std::uint8_t>& out, DataBuildError& error);

// ".font.tdf" -> ".xpr".
void RegisterFontBuilders(DataBuilderRegistry& registry);
