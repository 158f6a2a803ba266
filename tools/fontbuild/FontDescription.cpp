/*
 * Builds a font pack from a pixel font drawn in text and a description of its style.
 * BuildFontPackDescription loads the font that Source names, has ReadPixelFont turn it into glyph
 * bitmaps, checks the style values and passes both to MakeFontPack, which places the bitmaps in
 * one texture and makes the glyph records and the code lookup. BuildFontPack then gives the bytes.
 * ReadPixelFont delivers at least one glyph, in ascending code order, and MakeFontPack depends on
 * both.
 */
#include "tools/fontbuild/FontDescription.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"

namespace {

constexpr std::uint32_t kMaxCell = 64;
constexpr std::uint32_t kMaxTextureSide = 4096;

// Decides by content alone: a line of nothing but dots and hashes is a bitmap row, so it is never
// taken as a directive.
bool IsRow(const std::string& line) {
  return !line.empty() && line.find_first_not_of(".#") == std::string::npos;
}

struct Shape {
  std::vector<std::string> rows;
  // Set for a mark that compose hangs under the base instead of over it.
  bool below = false;
};

// The first and last rows holding ink; first > last for a blank bitmap.
void InkRows(const std::vector<std::string>& rows, int& first, int& last) {
  // These starting values are also the result for a blank bitmap: rows.size() and -1. Compose
  // relies on them when its base has no ink.
  first = static_cast<int>(rows.size());
  last = -1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    if (rows[r].find('#') == std::string::npos) continue;
    first = std::min(first, r);
    last = r;
  }
}

// Draws `rows` into the cell bitmap at column x and row y, ink only.
void Stamp(std::vector<std::string>& cell, const std::vector<std::string>& rows, int x, int y) {
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const int row = y + r;
    if (row < 0 || row >= static_cast<int>(cell.size())) continue;
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
      // Dots are skipped, so a mark does not erase the base below it, and ink that falls outside
      // the cell is clipped.
      if (rows[r][c] == '#' && x + c >= 0 && x + c < static_cast<int>(cell[row].size())) cell[row][x + c] = '#';
    }
  }
}

std::uint32_t Pack(const std::vector<double>& c) {
  // Clamping comes before the cast, so 300 becomes 255 and -5 becomes 0; fractions are cut off.
  const auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
  // Input order is r g b a, and the word holds alpha on top: 255 0 0 128 packs to 0x80FF0000. The
  // caller must supply four values.
  return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

bool Fail(DataBuildError& error, int line, const std::string& message) {
  error.line = line;
  error.message = message;
  return false;
}

}  // namespace

bool ReadPixelFont(const std::string& text, PixelFont& font, std::string& error) {
  font = PixelFont{};
  // In a std::map the elements stay put when others are added, so target can point into a shape or
  // glyph. The glyph map also sorts by code, which gives font.glyphs its order.
  std::map<std::string, Shape> shapes;
  std::map<std::uint16_t, PixelGlyph> glyphs;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // The bitmap being read: its rows land in `target` from cell row `nextRow` on.
  std::vector<std::string>* target = nullptr;
  std::uint32_t nextRow = 0;
  size_t width = 0;
  const auto fail = [&](int at, const std::string& reason) {
    error = std::to_string(at) + ": " + reason;
    return false;
  };
  // Blank rows above and below the drawn ones take the bitmap's width.
  const auto close = [&] {
    // A bitmap with no rows has width 0, so its rows stay empty here and the final pass reports
    // the glyph.
    if (target != nullptr) {
      for (std::string& row : *target)
        if (row.empty()) row.assign(width, '.');
    }
    target = nullptr;
  };
  const auto code = [](const std::string& word, std::uint16_t& out) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str(), &end, 16);
    // The whole word must be hexadecimal, so "41" is 65 and "4g" is refused. The highest code
    // accepted is 0xFFFE.
    if (word.empty() || *end != '\0' || value > 0xFFFE) return false;
    out = static_cast<std::uint16_t>(value);
    return true;
  };
  const auto open = [&](std::vector<std::string>& rows, std::uint32_t top) {
    // An empty string marks a cell row that has not been drawn; close() later tells by this which
    // rows to fill.
    rows.assign(font.cell, "");
    target = &rows;
    nextRow = top;
    width = 0;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) close();
    // A comment line is passed over without closing the bitmap, so it may stand between two rows.
    // An empty line ends the bitmap.
    if (line.empty() || line[0] == '%') continue;
    if (IsRow(line)) {
      if (target == nullptr) return fail(number, "a row outside a glyph or shape");
      if (width != 0 && line.size() != width) return fail(number, "rows of one bitmap differ in width");
      // With a cell of 8 and a start row of 6, rows 6 and 7 fit and a third is refused.
      if (nextRow >= target->size()) return fail(number, "more rows than the cell holds");
      width = line.size();
      (*target)[nextRow++] = line;
      continue;
    }
    // Any directive ends the bitmap before it. Compose needs this, because it reads widths from
    // rows that must already be padded.
    close();
    std::istringstream words(line);
    std::string directive;
    words >> directive;
    if (directive == "cell") {
      if (!(words >> font.cell) || font.cell == 0 || font.cell > kMaxCell) return fail(number, "cell takes 1..64 rows");
      continue;
    }
    if (font.cell == 0) return fail(number, "the cell height comes first");
    if (directive == "glyph") {
      std::string word;
      std::uint32_t top = 0;
      std::uint16_t at = 0;
      if (!(words >> word >> top) || !code(word, at) || top >= font.cell) return fail(number, "glyph takes a code and a row");
      if (glyphs.count(at) != 0) return fail(number, "a second glyph " + word);
      PixelGlyph& glyph = glyphs[at];
      glyph.code = at;
      open(glyph.rows, top);
    } else if (directive == "shape") {
      std::string name, where;
      std::uint32_t top = 0;
      if (!(words >> name)) return fail(number, "shape takes a name");
      // The optional word is either "below" or a start row. Text that is no number gives row 0,
      // and a row past the cell is pulled back to the last one.
      if (words >> where && where != "below") {
        top = static_cast<std::uint32_t>(std::atoi(where.c_str()));
      }
      // Unlike a glyph, a shape may be defined again: the new drawing replaces the old. Glyphs
      // composed earlier keep the old one, since they hold copies.
      Shape& shape = shapes[name];
      shape.below = where == "below";
      open(shape.rows, std::min(top, font.cell - 1));
    } else if (directive == "compose") {
      std::string word, base, mark;
      std::uint16_t at = 0;
      if (!(words >> word >> base >> mark) || !code(word, at)) return fail(number, "compose takes a code, a base and a shape");
      if (glyphs.count(at) != 0) return fail(number, "a second glyph " + word);
      std::vector<std::string> baseRows;
      std::uint16_t baseCode = 0;
      // Shape names win over codes, so a shape called "a" hides glyph 0x0A as a base. Both must
      // appear earlier in the text, and a composed glyph can itself be a base.
      if (shapes.count(base) != 0) {
        baseRows = shapes[base].rows;
      } else if (code(base, baseCode) && glyphs.count(baseCode) != 0) {
        baseRows = glyphs[baseCode].rows;
      } else {
        return fail(number, "no glyph or shape " + base);
      }
      if (shapes.count(mark) == 0) return fail(number, "no shape " + mark);
      const Shape& shape = shapes[mark];
      int baseFirst = 0, baseLast = 0, markFirst = 0, markLast = 0;
      InkRows(baseRows, baseFirst, baseLast);
      InkRows(shape.rows, markFirst, markLast);
      if (markFirst > markLast) return fail(number, "the shape " + mark + " is blank");
      // Cuts the mark down to its inked rows, so where it was drawn in its own cell has no effect
      // on its final place.
      std::vector<std::string> markRows(shape.rows.begin() + markFirst, shape.rows.begin() + markLast + 1);
      const int baseWidth = baseRows.empty() ? 0 : static_cast<int>(baseRows[0].size());
      const int markWidth = static_cast<int>(markRows[0].size());
      // The wider bitmap sets the width and the other is centred, rounding left: a mark 2 wide
      // over a base 5 wide starts at column 1.
      const int width = std::max(baseWidth, markWidth);
      PixelGlyph& glyph = glyphs[at];
      glyph.code = at;
      glyph.rows.assign(font.cell, std::string(static_cast<size_t>(width), '.'));
      Stamp(glyph.rows, baseRows, (width - baseWidth) / 2, 0);
      const int height = static_cast<int>(markRows.size());
      // A mark above leaves one blank row: with base ink from row 4 and a mark 2 high, y is 1, the
      // mark fills rows 1 and 2, and row 3 stays clear. If there is too little room it starts at
      // row 0. A mark below touches the base's last inked row.
      const int y = shape.below ? baseLast + 1 : std::max(0, baseFirst - 1 - height);
      Stamp(glyph.rows, markRows, (width - markWidth) / 2, y);
    } else {
      return fail(number, "unknown directive " + directive);
    }
  }
  close();
  for (auto& [at, glyph] : glyphs) {
    std::uint32_t width = 0;
    for (const std::string& row : glyph.rows)
      if (!row.empty()) {
        width = static_cast<std::uint32_t>(row.size());
        break;
      }
    if (width == 0) return fail(0, "glyph " + std::to_string(at) + " has no rows");
    for (std::string& row : glyph.rows) {
      if (row.empty()) row.assign(width, '.');
      if (row.size() != width) return fail(0, "glyph " + std::to_string(at) + ": rows differ in width");
    }
    font.glyphs.push_back(glyph);
  }
  if (font.glyphs.empty()) return fail(0, "no glyphs");
  return true;
}

bool MakeFontPack(const PixelFont& font, const FontStyle& style, FontPackDesc& pack, std::string& error) {
  const std::uint32_t s = style.scale;
  // The shadow falls one font pixel right and down, so each glyph's box grows by one pixel both
  // ways before scaling.
  const std::uint32_t extra = style.shadow ? 1 : 0;
  const std::uint32_t glyphHeight = (font.cell + extra) * s;
  const std::uint32_t textureWidth = style.textureWidth;
  // Texel (0, 0) stays blank: version 4's empty glyphs sample it.
  std::uint32_t x = 1, y = 1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
  for (const PixelGlyph& glyph : font.glyphs) {
    const std::uint32_t width = (glyph.Width() + extra) * s;
    // Room for a blank texel on either side of the glyph. Checking it first means that a glyph
    // moved to a fresh row is sure to fit.
    if (width + 2 > textureWidth) return error = "a glyph is wider than the texture", false;
    // Rows fill from left to right with one blank texel between boxes. In a texture 32 wide, boxes
    // of 12 go to x = 1 and 14; the third would need 27 + 12 + 1 = 40, so it starts a new row.
    if (x + width + 1 > textureWidth) {
      x = 1;
      y += glyphHeight + 1;
    }
    places.emplace_back(x, y);
    x += width + 1;
  }
  // The height is the smallest power of two that holds the last row and a blank line under it: y =
  // 1 and a glyph height of 18 need 20, giving 32.
  std::uint32_t textureHeight = 1;
  while (textureHeight < y + glyphHeight + 1) textureHeight *= 2;
  if (textureHeight > kMaxTextureSide) return error = "the glyphs need a texture over 4096 high", false;

  pack = FontPackDesc{};
  pack.version = style.version;
  pack.textureWidth = static_cast<std::uint16_t>(textureWidth);
  pack.textureHeight = static_cast<std::uint16_t>(textureHeight);
  // Blank texels keep the ink's colour, so filtering at a glyph's edge does not darken it.
  pack.pixels.assign(static_cast<size_t>(textureWidth) * textureHeight, style.colour & 0x00FFFFFF);
  const auto put = [&](std::uint32_t px, std::uint32_t py, std::uint32_t colour) {
    for (std::uint32_t dy = 0; dy < s; ++dy)
      for (std::uint32_t dx = 0; dx < s; ++dx) pack.pixels[static_cast<size_t>(py + dy) * textureWidth + px + dx] = colour;
  };
  const bool v4 = style.version == 4;
  // Version 4 coordinates are divided by the size less one, so in a texture 256 wide texel 255
  // maps to 1.0. Version 5 divides by the full size.
  const float uSpan = static_cast<float>(v4 ? textureWidth - 1 : textureWidth);
  const float vSpan = static_cast<float>(v4 ? textureHeight - 1 : textureHeight);
  std::vector<FontPackGlyph> records;
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    const PixelGlyph& glyph = font.glyphs[i];
    const auto [gx, gy] = places[i];
    // Pass 0 draws the shadow, shifted by one scaled pixel, and pass 1 draws the ink over it. The
    // other order would let the shadow cover ink. Without a shadow only pass 1 runs.
    for (int pass = style.shadow ? 0 : 1; pass < 2; ++pass) {
      const std::uint32_t shift = pass == 0 ? s : 0;
      for (std::uint32_t r = 0; r < font.cell; ++r)
        for (std::uint32_t c = 0; c < glyph.Width(); ++c)
          if (glyph.rows[r][c] == '#') put(gx + c * s + shift, gy + r * s + shift, pass == 0 ? style.shadowColour : style.colour);
    }
    const std::uint32_t width = (glyph.Width() + extra) * s;
    FontPackGlyph record;
    record.leftU = static_cast<float>(gx) / uSpan;
    record.topV = static_cast<float>(gy) / vSpan;
    record.rightU = static_cast<float>(gx + width) / uSpan;
    record.bottomV = static_cast<float>(gy + glyphHeight) / vSpan;
    record.offset = 0;
    record.width = static_cast<std::int16_t>(v4 ? width - 1 : width);
    // The shadow does not count towards the advance: a glyph 5 wide with spacing 1 at scale 2
    // moves on by 12 texels, with or without one.
    record.advance = static_cast<std::int16_t>((glyph.Width() + style.spacing) * s);
    records.push_back(record);
  }
  const std::uint16_t highest = font.glyphs.back().code;
  if (v4) {
    const std::uint16_t first = font.glyphs.front().code;
    pack.pixelHeight = glyphHeight;
    pack.blockTextureWidth = textureWidth;
    pack.blockTextureHeight = textureHeight;
    pack.firstCode = first;
    pack.lastCode = highest;
    // Version 4 has one record for each code from first to last, so gaps cost a default record
    // each. Codes 0x41 and 0x43 make three, with the middle one left empty.
    pack.glyphs.assign(static_cast<size_t>(highest - first) + 1, FontPackGlyph{});
    for (size_t i = 0; i < font.glyphs.size(); ++i) pack.glyphs[font.glyphs[i].code - first] = records[i];
  } else {
    pack.height = static_cast<float>(glyphHeight);
    pack.lineAdvance = static_cast<float>((font.cell + style.lineGap) * s);
    // Version 5 goes through an index by code, where 0 means no glyph. Codes 0x41 and 0x43 give 68
    // entries: 65 holds 1, 67 holds 2 and the rest hold 0.
    pack.glyphIndex.assign(static_cast<size_t>(highest) + 1, 0);
    // Has to be pushed before the real records, so that index 0 stays free for absent codes and
    // records[i] lands at i + 1.
    pack.glyphs.push_back(FontPackGlyph{});  // glyph 0: nothing
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
      pack.glyphIndex[font.glyphs[i].code] = static_cast<std::uint16_t>(pack.glyphs.size());
      pack.glyphs.push_back(records[i]);
    }
  }
  return true;
}

bool BuildFontPackDescription(const TextData& description, const DataBuildSource& source,
                              std::vector<std::uint8_t>& out, DataBuildError& error) {
  const std::string& text = source.text;
  const std::string name = description.GetString("Source", "");
  if (name.empty()) return Fail(error, 0, "Source (the pixel font) is missing");
  std::ifstream in(source.folder + "/" + name, std::ios::binary);
  if (!in) return Fail(error, FindKeyLine(text, "Source"), "cannot read " + name);
  const std::string fontText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PixelFont font;
  std::string problem;
  // A parse reason already starts with the line in the font file, so the message reads name:line:
  // reason, while error.line points at Source in the description.
  if (!ReadPixelFont(fontText, font, problem)) return Fail(error, FindKeyLine(text, "Source"), name + ":" + problem);

  FontStyle style;
  const std::int32_t version = description.GetInt("Version", 5);
  const std::int32_t scale = description.GetInt("Scale", 1);
  const std::int32_t width = description.GetInt("TextureWidth", 256);
  // The ranges are checked while the numbers are still signed; after the casts below, a negative
  // value would be a huge one.
  if (version != 4 && version != 5) return Fail(error, FindKeyLine(text, "Version"), "Version must be 4 or 5");
  if (scale < 1 || scale > 8) return Fail(error, FindKeyLine(text, "Scale"), "Scale must be 1..8");
  if (width < 16 || width > static_cast<std::int32_t>(kMaxTextureSide)) {
    return Fail(error, FindKeyLine(text, "TextureWidth"), "TextureWidth must be 16..4096");
  }
  style.version = static_cast<std::uint32_t>(version);
  style.scale = static_cast<std::uint32_t>(scale);
  style.textureWidth = static_cast<std::uint32_t>(width);
  // Spacing and LineGap are pulled into range without an error, unlike the three values above.
  style.spacing = static_cast<std::uint32_t>(std::clamp(description.GetInt("Spacing", 1), 0, 16));
  style.lineGap = static_cast<std::uint32_t>(std::clamp(description.GetInt("LineGap", 1), 0, 64));
  for (const char* key : {"Colour", "Shadow"}) {
    const TextDataValue* value = description.FindValue(key, true);
    // Without a Colour key the style keeps its own default, and without a Shadow key no shadow is
    // drawn.
    if (value == nullptr) continue;
    std::istringstream numbers(value->GetText());
    std::vector<double> c;
    double n = 0.0;
    while (numbers >> n) c.push_back(n);
    if (c.size() != 4) return Fail(error, FindKeyLine(text, key), std::string(key) + " takes r g b a");
    // The first letter is enough to tell the two keys of this loop apart; a third key would need a
    // fuller test.
    if (key[0] == 'C') {
      style.colour = Pack(c);
    } else {
      style.shadow = true;
      style.shadowColour = Pack(c);
    }
  }
  FontPackDesc pack;
  // Layout failures have no line of their own, so they are reported at Source even when a wider
  // TextureWidth would cure them.
  if (!MakeFontPack(font, style, pack, problem)) return Fail(error, FindKeyLine(text, "Source"), problem);
  out = BuildFontPack(pack);
  return true;
}

void RegisterFontBuilders(DataBuilderRegistry& registry) {
  registry.Add({".font.tdf", ".xpr", &BuildFontPackDescription});
}
