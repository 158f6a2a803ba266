/*
 * Paints textures from text descriptions and writes them as uncompressed DDS files.
 * BuildDdsTexture settles size and mip count, paints a base picture by running the description's
 * keys through Painter::Step, copies it for each face, lets a cube's [Face] sections paint over
 * their copies, and halves each face into its mip chain. WriteTextureDds then packs the faces.
 * ReadNetpbm supplies image files, both for drawing and for a size the description leaves out.
 * Apart from this, BuildAnimatedTextureDescriptor checks a frame sequence's settings and writes
 * them out again as text.
 */
#include "tools/texbuild/TextureBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "tools/texbuild/DdsImage.h"

namespace {

// Limits source images as well as textures, which also bounds the buffers allocated from a file's
// header.
constexpr std::uint32_t kMaxSide = 4096;
constexpr int kCubeFaces = 6;

bool Fail(DataBuildError& error, int line, const std::string& message) {
  error.line = line;
  error.message = message;
  return false;
}

// The line of the occurrence-th (0-based) "key" at or after fromLine.
int KeyLine(const std::string& text, const std::string& key, int occurrence, int fromLine) {
  int line = FindKeyLine(text, key, fromLine);
  // A result of 0 or less means not found and ends the walk, so it is passed on to the caller.
  for (int i = 0; i < occurrence && line > 0; ++i) line = FindKeyLine(text, key, line + 1);
  return line;
}

// The classic locale keeps the dot as decimal point. Reading must stop at the end of the text: "1
// 2 x" stops at the x and fails. An empty text succeeds with no numbers, so callers check the
// count.
bool Numbers(const std::string& text, std::vector<double>& out) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  out.clear();
  double value = 0.0;
  while (in >> value) out.push_back(value);
  return in.eof();
}

std::uint8_t Clamp8(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// A pseudo-random value from a seed and a texel, the same on every machine.
std::uint32_t Hash(std::uint32_t seed, std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = seed * 0x9E3779B1u ^ x * 0x85EBCA77u ^ y * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Source-over blending on 0..255 values, with coverage scaling the colour's alpha. An opaque red
// at coverage 0.5 over opaque black gives a = 0.5, red 127.5 rounded to 128, and alpha 255.
void BlendOver(std::uint8_t* texel, const double colour[4], double coverage) {
  const double a = colour[3] / 255.0 * coverage;
  for (int c = 0; c < 3; ++c) texel[c] = Clamp8(colour[c] * a + texel[c] * (1.0 - a));
  texel[3] = Clamp8(255.0 * a + texel[3] * (1.0 - a));
}

// Runs the drawing steps on a picture in place, so their order matters: each one works on what the
// earlier ones left. It only borrows the source and the error, which must outlive it.
struct Painter {
  const DataBuildSource& source;
  DataBuildError& error;

  // Applies one drawing step; false (with error) for a bad value or a key it does not know.
  bool Step(const TextDataValue& value, int line, TexturePicture& p) {
    // These two take a file name, so they leave before the text is read as numbers.
    const std::string& key = value.GetName();
    if (key == "Image" || key == "AlphaImage") return StepImage(key == "AlphaImage", value.GetText(), line, p);
    std::vector<double> n;
    if (!Numbers(value.GetText(), n)) return Fail(error, line, key + " takes numbers");
    const auto texel = [&p](std::uint32_t x, std::uint32_t y) { return &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4]; };
    if (key == "Fill") {
      if (n.size() != 3 && n.size() != 4) return Fail(error, line, "Fill takes r g b [a]");
      if (n.size() == 3) n.push_back(255.0);
      for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x)
          for (int c = 0; c < 4; ++c) texel(x, y)[c] = Clamp8(n[c]);
    } else if (key == "Checker") {
      if (n.size() != 9 || n[0] < 1.0) return Fail(error, line, "Checker takes cell r g b a r g b a, cell at least 1");
      // The fraction is dropped, and the test for at least 1 keeps the divisions below from
      // dividing by zero. With a cell of 8, texel (9, 3) gives 1 + 0, which is odd, and takes the
      // second colour, numbers 5 to 8.
      const std::uint32_t cell = static_cast<std::uint32_t>(n[0]);
      for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x) {
          const size_t first = ((x / cell + y / cell) % 2 == 0) ? 1 : 5;
          for (int c = 0; c < 4; ++c) texel(x, y)[c] = Clamp8(n[first + c]);
        }
    } else if (key == "GradientX" || key == "GradientY") {
      if (n.size() != 8) return Fail(error, line, key + " takes r g b a r g b a");
      const bool across = key == "GradientX";
      const std::uint32_t span = across ? p.width : p.height;
      for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x) {
          // Dividing by span - 1 gives the last texel exactly the second colour. In a width of 5,
          // x = 2 is t = 0.5, so 0 to 200 gives 100. A span of 1 keeps the first colour.
          const double t = span > 1 ? static_cast<double>(across ? x : y) / (span - 1) : 0.0;
          for (int c = 0; c < 4; ++c) texel(x, y)[c] = Clamp8(n[c] + (n[4 + c] - n[c]) * t);
        }
    } else if (key == "Rect") {
      if (n.size() != 8) return Fail(error, line, "Rect takes x y w h r g b a");
      // Clipping cuts the rectangle and does not shift it: x = -2 with w = 5 covers columns 0 to
      // 2. It also keeps the texel index inside the picture.
      const double x0 = std::max(0.0, n[0]), y0 = std::max(0.0, n[1]);
      const double x1 = std::min<double>(p.width, n[0] + n[2]), y1 = std::min<double>(p.height, n[1] + n[3]);
      for (double y = y0; y < y1; ++y)
        for (double x = x0; x < x1; ++x) BlendOver(texel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)), &n[4], 1.0);
    } else if (key == "Disc") {
      if (n.size() != 7 || n[2] <= 0.0) return Fail(error, line, "Disc takes cx cy radius r g b a, radius above 0");
      for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x) {
          const double d = std::hypot(x + 0.5 - n[0], y + 0.5 - n[1]);
          // Measured from the texel's centre, the edge fades over one texel. With radius 4, a
          // distance of 3.5 is fully covered, 4 is half covered and 4.5 is left alone.
          const double coverage = std::clamp(n[2] - d + 0.5, 0.0, 1.0);
          if (coverage > 0.0) BlendOver(texel(x, y), &n[3], coverage);
        }
    } else if (key == "Noise") {
      if (n.size() != 2 || n[1] < 0.0) return Fail(error, line, "Noise takes seed amount");
      const std::uint32_t seed = static_cast<std::uint32_t>(n[0]);
      for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x) {
          // The remainder 0..2000 becomes -1..1 in steps of 0.001, times the amount. All three
          // colours get the same shift, so the noise changes brightness, and alpha is untouched.
          const double shift = (Hash(seed, x, y) % 2001 / 1000.0 - 1.0) * n[1];
          for (int c = 0; c < 3; ++c) texel(x, y)[c] = Clamp8(texel(x, y)[c] + shift);
        }
    } else {
      return Fail(error, line, "unknown key " + key);
    }
    return true;
  }

  // Replaces the colours from a PPM or PGM, or only the alpha from a PGM. The sizes must match
  // because one index walks both pictures. The file name is relative to the description's folder.
  bool StepImage(bool alpha, const std::string& name, int line, TexturePicture& p) {
    TexturePicture image;
    bool grey = false;
    std::string problem;
    if (!ReadNetpbm(source.folder + "/" + name, image, grey, problem)) return Fail(error, line, name + ": " + problem);
    if (image.width != p.width || image.height != p.height) {
      return Fail(error, line, name + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                                   ", the texture " + std::to_string(p.width) + "x" + std::to_string(p.height));
    }
    if (alpha && !grey) return Fail(error, line, "AlphaImage takes a PGM");
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
      if (alpha) {
        // ReadNetpbm repeats a grey sample in all three colours, so the first one is enough.
        p.rgba[i + 3] = image.rgba[i];
      } else {
        std::copy_n(&image.rgba[i], 3, &p.rgba[i]);
        // A colour image makes the picture opaque again, so AlphaImage has to come after Image.
        p.rgba[i + 3] = 255;
      }
    }
    return true;
  }
};

// Settings are told apart from drawing steps by exclusion, so a misspelt key counts as a step and
// Painter::Step reports it. A new setting must be added here.
bool IsStepKey(const std::string& key) {
  return key != "Width" && key != "Height" && key != "Mips" && key != "Cube";
}

// Reads one whole token of a PNM header, skipping blanks and comments.
bool HeaderNumber(const std::string& bytes, size_t& at, std::uint32_t& out) {
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
      ++at;
    } else {
      break;
    }
  }
  // Nine digits at most keep the value below 2^32. The position is left on the character after the
  // digits, where ReadNetpbm expects the blank before binary samples.
  std::uint64_t value = 0;
  const size_t start = at;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - start < 9) value = value * 10 + (bytes[at++] - '0');
  if (at == start) return false;
  out = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

bool ReadNetpbm(const std::string& path, TexturePicture& picture, bool& grey, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = "cannot read", false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 2 || bytes[0] != 'P' || std::string("2356").find(bytes[1]) == std::string::npos) {
    return error = "not a PPM or PGM", false;
  }
  const char kind = bytes[1];
  // P2 and P5 are grey, P3 and P6 colour; the higher digit of each pair holds binary samples.
  grey = kind == '2' || kind == '5';
  const bool binary = kind == '5' || kind == '6';
  size_t at = 2;
  std::uint32_t width = 0, height = 0, maxValue = 0;
  if (!HeaderNumber(bytes, at, width) || !HeaderNumber(bytes, at, height) || !HeaderNumber(bytes, at, maxValue)) {
    return error = "bad header", false;
  }
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return error = "bad size", false;
  if (maxValue == 0 || maxValue > 255) return error = "only 8-bit samples", false;
  const size_t channels = grey ? 1 : 3;
  const size_t count = static_cast<size_t>(width) * height * channels;
  std::vector<std::uint32_t> samples(count);
  if (binary) {
    // Exactly one byte is skipped, as a first sample may itself have the value of a blank. The
    // position is compared with the size first, since the unsigned subtraction would wrap.
    ++at;  // the single blank after the header
    if (at > bytes.size() || bytes.size() - at < count) return error = "too few samples", false;
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<std::uint8_t>(bytes[at + i]);
  } else {
    for (size_t i = 0; i < count; ++i) {
      if (!HeaderNumber(bytes, at, samples[i])) return error = "too few samples", false;
    }
  }
  picture.width = width;
  picture.height = height;
  picture.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
  for (size_t t = 0; t < static_cast<size_t>(width) * height; ++t) {
    for (size_t c = 0; c < 3; ++c) {
      // The cap keeps a sample above the maximum from exceeding 255 after scaling. Adding half the
      // maximum rounds to nearest: 50 of 100 gives (12750 + 50) / 100 = 128.
      const std::uint32_t sample = std::min(samples[t * channels + (grey ? 0 : c)], maxValue);
      picture.rgba[t * 4 + c] = static_cast<std::uint8_t>((sample * 255 + maxValue / 2) / maxValue);
    }
  }
  return true;
}

// Makes the next mip level by averaging blocks of 2 x 2 texels, each channel on its own. A side of
// 1 stays 1, so a 4 x 1 picture becomes 2 x 1.
TexturePicture HalveTexturePicture(const TexturePicture& picture) {
  TexturePicture half;
  half.width = std::max<std::uint32_t>(1, picture.width / 2);
  half.height = std::max<std::uint32_t>(1, picture.height / 2);
  half.rgba.resize(static_cast<size_t>(half.width) * half.height * 4);
  for (std::uint32_t y = 0; y < half.height; ++y) {
    for (std::uint32_t x = 0; x < half.width; ++x) {
      // The caps matter when a side is 1: both samples then come from the same row or column, and
      // the sum still holds four texels. Adding 2 before dividing rounds to nearest.
      const std::uint32_t xs[2] = {std::min(2 * x, picture.width - 1), std::min(2 * x + 1, picture.width - 1)};
      const std::uint32_t ys[2] = {std::min(2 * y, picture.height - 1), std::min(2 * y + 1, picture.height - 1)};
      for (int c = 0; c < 4; ++c) {
        std::uint32_t sum = 0;
        for (std::uint32_t sy : ys)
          for (std::uint32_t sx : xs) sum += picture.rgba[(static_cast<size_t>(sy) * picture.width + sx) * 4 + c];
        half.rgba[(static_cast<size_t>(y) * half.width + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return half;
}

// Needs at least one face with one level, and faces alike in size and level count, because the
// header is filled from the first face alone. Pixels go out face by face, each with its whole mip
// chain, as DDS stores a cube.
std::vector<std::uint8_t> WriteTextureDds(const TextureImage& image) {
  dds_image::DdsLayout layout;
  const TexturePicture& top = image.faces.front().front();
  const std::uint32_t levels = static_cast<std::uint32_t>(image.faces.front().size());
  layout.width = top.width;
  layout.height = top.height;
  layout.pitch = top.width * 4;
  layout.mips = levels;
  layout.flags = dds_image::kFlagsTexture | dds_image::kFlagPitch | (levels > 1 ? dds_image::kFlagMipCount : 0);
  // A mip chain or a cube makes the surface complex; the mipmap bit is set only when there is more
  // than the top level.
  layout.caps = dds_image::kCapsTexture | (levels > 1 || image.cube ? dds_image::kCapsComplex : 0) |
                (levels > 1 ? dds_image::kCapsMipmap : 0);
  layout.caps2 = image.cube ? dds_image::kCubeAllFaces : 0;
  bool translucent = false;
  for (const auto& face : image.faces) {
    for (const TexturePicture& level : face) {
      for (size_t i = 0; i < level.rgba.size(); i += 4) {
        // Stored B, G, R, A under the A8R8G8B8 masks.
        layout.pixels.insert(layout.pixels.end(), {level.rgba[i + 2], level.rgba[i + 1], level.rgba[i], level.rgba[i + 3]});
        // One texel below full alpha, in any face or level, marks the whole texture as
        // translucent.
        translucent = translucent || level.rgba[i + 3] != 255;
      }
    }
  }
  layout.caps4 = translucent ? dds_image::kCaps4Translucent : 0;
  return dds_image::MakeDds(layout);
}

bool BuildDdsTexture(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                     DataBuildError& error) {
  const std::string& text = source.text;
  const bool cube = description.GetInt("Cube", 0) != 0;
  std::int64_t width = description.GetInt("Width", 0);
  std::int64_t height = description.GetInt("Height", 0);
  // Only when both are absent or 0; with just one given, the range check below reports the missing
  // side. Images inside [Face] sections are not looked at here.
  if (width == 0 && height == 0) {
    // The size of the first image named, when the description gives none.
    for (const TextDataValue* value : description.GetValues()) {
      if (value->GetName() != "Image") continue;
      TexturePicture image;
      bool grey = false;
      std::string problem;
      if (!ReadNetpbm(source.folder + "/" + value->GetText(), image, grey, problem)) {
        return Fail(error, FindKeyLine(text, "Image"), value->GetText() + ": " + problem);
      }
      width = image.width;
      height = image.height;
      break;
    }
  }
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    return Fail(error, FindKeyLine(text, "Width"), "Width and Height must be 1.." + std::to_string(kMaxSide));
  }
  if (cube && width != height) return Fail(error, FindKeyLine(text, "Cube"), "a cube's faces are square");
  std::uint32_t chain = 1;
  // One level for the full size and one per halving of the longer side: 256 x 64 gives 9, ending
  // at 1 x 1. Mips = 0 asks for the whole chain.
  for (std::int64_t side = std::max(width, height); side > 1; side /= 2) ++chain;
  const std::int64_t mips = description.GetInt("Mips", 0);
  if (mips < 0 || mips > chain) {
    return Fail(error, FindKeyLine(text, "Mips"), "Mips must be 0..." + std::to_string(chain));
  }
  const std::uint32_t levels = mips == 0 ? chain : static_cast<std::uint32_t>(mips);

  TexturePicture base;
  base.width = static_cast<std::uint32_t>(width);
  base.height = static_cast<std::uint32_t>(height);
  base.rgba.assign(static_cast<size_t>(width * height * 4), 0);
  for (size_t i = 3; i < base.rgba.size(); i += 4) base.rgba[i] = 255;  // opaque black until painted

  Painter painter{source, error};
  const auto paint = [&](const TextData& section, int fromLine, TexturePicture& picture) {
    std::vector<std::string> seen;
    for (const TextDataValue* value : section.GetValues()) {
      const std::string& key = value->GetName();
      // Counts earlier uses of the key in this section, so an error in the third Rect points at
      // the third Rect's line. A failed step has already filled in the error.
      const int occurrence = static_cast<int>(std::count(seen.begin(), seen.end(), key));
      seen.push_back(key);
      if (!IsStepKey(key)) continue;
      if (!painter.Step(*value, KeyLine(text, key, occurrence, fromLine), picture)) return false;
    }
    return true;
  };
  if (!paint(description, 1, base)) return false;

  TextureImage image;
  image.cube = cube;
  std::vector<const TextData*> faces;
  for (const auto& child : description.GetChildren()) {
    if (child->GetName() != "Face") return Fail(error, FindKeyLine(text, child->GetName()), "unknown section " + child->GetName());
    faces.push_back(child.get());
  }
  // A cube needs exactly six sections and a flat texture none, so the face loop can index the list
  // without a further check.
  if (cube ? faces.size() != kCubeFaces : !faces.empty()) {
    return Fail(error, cube ? FindKeyLine(text, "Cube") : FindKeyLine(text, "Face"),
                cube ? "a cube takes six [Face] sections" : "[Face] sections need Cube = 1");
  }
  const size_t faceCount = cube ? kCubeFaces : 1;
  int faceLine = 1;
  for (size_t f = 0; f < faceCount; ++f) {
    // Each face starts as a copy of the painted base, so steps outside the sections show on all
    // six faces. Their order here is the order in the file, which DDS reads as +X, -X, +Y, -Y, +Z,
    // -Z.
    TexturePicture top = base;
    if (cube) {
      // Searching on from the previous header gives each face its own starting line for error
      // messages.
      faceLine = FindKeyLine(text, "Face", faceLine + 1);
      if (!paint(*faces[f], faceLine, top)) return false;
    }
    std::vector<TexturePicture> chainOut{std::move(top)};
    while (chainOut.size() < levels) chainOut.push_back(HalveTexturePicture(chainOut.back()));
    image.faces.push_back(std::move(chainOut));
  }
  out = WriteTextureDds(image);
  return true;
}

namespace {

// Exactly one integer conversion (%d or %i, with flags and a width) and otherwise only "%%".
bool OneFrameConversion(const std::string& format) {
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // Steps over the second percent sign of "%%", so it does not start a conversion of its own.
    if (++i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::string("-+ 0#").find(format[i]) != std::string::npos) ++i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    // "%03d" passes, while "%s", "%.2d" and a lone percent sign at the end are refused. The total
    // must be one, so "%d_%d" fails below.
    if (i >= format.size() || (format[i] != 'd' && format[i] != 'i')) return false;
    ++conversions;
  }
  return conversions == 1;
}

}  // namespace

// Writes the four settings in a fixed order and form, whatever the layout of the description. The
// clip's name must be present, but the file is not opened.
bool BuildAnimatedTextureDescriptor(const TextData& description, const DataBuildSource& source,
                                    std::vector<std::uint8_t>& out, DataBuildError& error) {
  const std::string& text = source.text;
  const std::string format = description.GetString("formatString", "");
  const std::string clip = description.GetString("animationFile", "");
  const std::int64_t start = description.GetInt("startFrame", 0);
  const std::int64_t end = description.GetInt("endFrame", 0);
  if (!OneFrameConversion(format)) {
    return Fail(error, FindKeyLine(text, "formatString"), "formatString needs exactly one %d");
  }
  if (clip.empty()) return Fail(error, 0, "animationFile is missing");
  // Both ends count, so 0 to 1023 is the longest range from 0. When neither is given, both are 0
  // and the sequence has one frame.
  if (end < start || end - start + 1 > 1024) {
    return Fail(error, FindKeyLine(text, "endFrame"), "endFrame must follow startFrame, at most 1024 frames");
  }
  const std::string written = "formatString = " + format + ";\nanimationFile = " + clip + ";\nstartFrame = " +
                              std::to_string(start) + ";\nendFrame = " + std::to_string(end) + ";\n";
  out.assign(written.begin(), written.end());
  return true;
}

// Ties each description suffix to its output suffix and builder; a new texture format is added
// here.
void RegisterTextureBuilders(DataBuilderRegistry& registry) {
  registry.Add({".dds.tdf", ".dds", &BuildDdsTexture});
  registry.Add({".atf.tdf", ".atf", &BuildAnimatedTextureDescriptor});
}
