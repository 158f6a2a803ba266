#pragma once

// DDS files made in code, field by field (tools/texbuild/DdsImage.h), and one small picture in
// every legacy pixel format the loader takes, with the colour a shader samples from each on
// Direct3D.

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/GpuTypes.h"
#include "tools/texbuild/DdsImage.h"

namespace dds_test {

// The writer and its constants live with the texture builder.
using dds_image::DdsLayout;
using dds_image::FourCC;
using dds_image::MakeDds;
using dds_image::PatchU32;
using dds_image::PutU32;
using dds_image::kCubeAllFaces;
using dds_image::kFlagHeight;
using dds_image::kFlagVolume;
using dds_image::kFlagsTexture;
using dds_image::kPfAlpha;
using dds_image::kPfAlphaPixels;
using dds_image::kPfFourCC;
using dds_image::kPfLuminance;
using dds_image::kPfRgb;

using Sampled = std::array<float, 4>;

// One picture of a legacy pixel format: two texels wide and one high, or one 4x4 block when
// compressed. first and last are what a shader samples at texels (0, 0) and (width - 1, 0).
struct FormatSample {
  const char* name;
  std::uint32_t pfFlags;
  std::uint32_t fourCC;
  std::uint32_t bits;
  std::array<std::uint32_t, 4> masks;
  std::vector<std::uint8_t> pixels;
  platform::GpuFormat format;
  Sampled first;
  Sampled last;

  std::uint32_t Width() const { return platform::GpuFormatIsCompressed(format) ? 4 : 2; }
  std::uint32_t Height() const { return platform::GpuFormatIsCompressed(format) ? 4 : 1; }
  std::vector<std::uint8_t> File() const {
    DdsLayout layout;
    layout.width = Width();
    layout.height = Height();
    layout.pfFlags = pfFlags;
    layout.fourCC = fourCC;
    layout.bits = bits;
    for (int i = 0; i < 4; ++i) layout.masks[i] = masks[i];
    layout.pixels = pixels;
    return MakeDds(layout);
  }
};

namespace detail {

inline void Append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint32_t> values, int bytes) {
  for (std::uint32_t value : values) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}
inline std::vector<std::uint8_t> U16(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  Append(out, values, 2);
  return out;
}
inline std::vector<std::uint8_t> U32(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  Append(out, values, 4);
  return out;
}
inline std::vector<std::uint8_t> F32(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out;
  for (float f : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Append(out, {bits}, 4);
  }
  return out;
}
inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

constexpr float N8(int v) { return v / 255.0f; }
constexpr float N16(int v) { return v / 65535.0f; }

// Colour block: red and blue ends, texel 3 of row 0 blue and the rest red.
inline const std::vector<std::uint8_t> kColourBlock = {0x00, 0xF8, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00};
// Interpolated single-channel block: ends a and b, texel 3 of row 0 takes b, the rest a.
inline std::vector<std::uint8_t> ChannelBlock(std::uint8_t a, std::uint8_t b) { return {a, b, 0x00, 0x02, 0, 0, 0, 0}; }
// Explicit alpha block: texel 0 at 8/15, texel 3 at 15/15, the rest 0.
inline const std::vector<std::uint8_t> kExplicitAlpha = {0x08, 0xF0, 0, 0, 0, 0, 0, 0};

}  // namespace detail

inline std::vector<FormatSample> LegacyFormatSamples() {
  using platform::GpuFormat;
  using namespace detail;
  constexpr std::array<std::uint32_t, 4> kNoMasks = {0, 0, 0, 0};
  constexpr std::uint32_t kRgba = kPfRgb | kPfAlphaPixels;
  const std::vector<std::uint8_t> bgra = {30, 20, 10, 40, 100, 150, 200, 50};
  const std::vector<std::uint8_t> bgrx = {30, 20, 10, 0, 100, 150, 200, 7};
  const Sampled bgraFirst = {N8(10), N8(20), N8(30), N8(40)};
  const Sampled bgraLast = {N8(200), N8(150), N8(100), N8(50)};
  const Sampled bgrxFirst = {N8(10), N8(20), N8(30), 1};
  const Sampled bgrxLast = {N8(200), N8(150), N8(100), 1};
  const std::vector<std::uint8_t> r32f = F32({1.5f, -0.25f});
  const std::vector<std::uint8_t> a1r5g5b5 = U16({0xFC00, 0x03FF});
  const std::vector<std::uint8_t> bc2 = Join({kExplicitAlpha, kColourBlock});
  const std::vector<std::uint8_t> bc3 = Join({ChannelBlock(255, 0), kColourBlock});
  const std::vector<std::uint8_t> bc4 = ChannelBlock(200, 50);
  const std::vector<std::uint8_t> bc5 = Join({ChannelBlock(200, 50), ChannelBlock(100, 255)});
  const std::vector<std::uint8_t> bc4s = ChannelBlock(0x81, 0x40);  // -1 and 64/127
  const std::vector<std::uint8_t> bc5s = Join({ChannelBlock(0x81, 0x40), ChannelBlock(0x40, 0x81)});
  const Sampled red = {1, 0, 0, 1};
  const Sampled blue = {0, 0, 1, 1};
  const float s64 = 64.0f / 127.0f;
  return {
      {"A8B8G8R8", kRgba, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {10, 20, 30, 40, 200, 150, 100, 50},
       GpuFormat::R8G8B8A8_Unorm, {N8(10), N8(20), N8(30), N8(40)}, bgraLast},
      {"A8R8G8B8", kRgba, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, bgra, GpuFormat::B8G8R8A8_Unorm, bgraFirst,
       bgraLast},
      {"X8R8G8B8", kPfRgb, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0}, bgrx, GpuFormat::B8G8R8X8_Unorm, bgrxFirst, bgrxLast},
      // Red in the low ten bits whatever the masks say.
      {"A2B10G10R10", kRgba, 0, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, U32({0x600003FF, 0xC00FFC00}),
       GpuFormat::R10G10B10A2_Unorm, {1, 0, 512.0f / 1023.0f, 1.0f / 3.0f}, {0, 1, 0, 1}},
      {"G16R16", kPfRgb, 0, 32, {0xFFFF, 0xFFFF0000, 0, 0}, U16({0xFFFF, 0x8000, 0, 0x4000}),
       GpuFormat::R16G16_Unorm, {1, N16(0x8000), 0, 1}, {0, N16(0x4000), 0, 1}},
      {"R32F by mask", kPfRgb, 0, 32, {0xFFFFFFFF, 0, 0, 0}, r32f, GpuFormat::R32_Float, {1.5f, 0, 0, 1},
       {-0.25f, 0, 0, 1}},
      {"A1R5G5B5", kRgba, 0, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}, a1r5g5b5, GpuFormat::B5G5R5A1_Unorm, red,
       {0, 1, 1, 0}},
      {"R5G6B5", kPfRgb, 0, 16, {0xF800, 0x7E0, 0x1F, 0}, U16({0xF800, 0x07FF}), GpuFormat::B5G6R5_Unorm, red,
       {0, 1, 1, 1}},
      {"A4R4G4B4", kRgba, 0, 16, {0xF00, 0xF0, 0xF, 0xF000}, U16({0xF0A5, 0x5F00}), GpuFormat::B4G4R4A4_Unorm,
       {0, 10.0f / 15, 5.0f / 15, 1}, {1, 0, 0, 5.0f / 15}},
      // Luminance reaches the shader in red alone, as the device format has it.
      {"L8", kPfLuminance, 0, 8, {0xFF, 0, 0, 0}, {64, 255}, GpuFormat::R8_Unorm, {N8(64), 0, 0, 1}, red},
      {"L16", kPfLuminance, 0, 16, {0xFFFF, 0, 0, 0}, U16({0x4000, 0xFFFF}), GpuFormat::R16_Unorm,
       {N16(0x4000), 0, 0, 1}, red},
      {"A8L8", kPfLuminance | kPfAlphaPixels, 0, 16, {0xFF, 0, 0, 0xFF00}, {128, 255, 0, 64},
       GpuFormat::R8G8_Unorm, {N8(128), 1, 0, 1}, {0, N8(64), 0, 1}},
      {"A8", kPfAlpha, 0, 8, {0, 0, 0, 0xFF}, {255, 51}, GpuFormat::A8_Unorm, {0, 0, 0, 1}, {0, 0, 0, 0.2f}},
      {"DXT1", kPfFourCC, FourCC("DXT1"), 0, kNoMasks, kColourBlock, GpuFormat::BC1_Unorm, red, blue},
      {"DXT2", kPfFourCC, FourCC("DXT2"), 0, kNoMasks, bc2, GpuFormat::BC2_Unorm, {1, 0, 0, 8.0f / 15}, blue},
      {"DXT3", kPfFourCC, FourCC("DXT3"), 0, kNoMasks, bc2, GpuFormat::BC2_Unorm, {1, 0, 0, 8.0f / 15}, blue},
      {"DXT4", kPfFourCC, FourCC("DXT4"), 0, kNoMasks, bc3, GpuFormat::BC3_Unorm, red, {0, 0, 1, 0}},
      {"DXT5", kPfFourCC, FourCC("DXT5"), 0, kNoMasks, bc3, GpuFormat::BC3_Unorm, red, {0, 0, 1, 0}},
      {"ATI1", kPfFourCC, FourCC("ATI1"), 0, kNoMasks, bc4, GpuFormat::BC4_Unorm, {N8(200), 0, 0, 1},
       {N8(50), 0, 0, 1}},
      {"BC4U", kPfFourCC, FourCC("BC4U"), 0, kNoMasks, bc4, GpuFormat::BC4_Unorm, {N8(200), 0, 0, 1},
       {N8(50), 0, 0, 1}},
      {"BC4S", kPfFourCC, FourCC("BC4S"), 0, kNoMasks, bc4s, GpuFormat::BC4_Snorm, {-1, 0, 0, 1}, {s64, 0, 0, 1}},
      {"ATI2", kPfFourCC, FourCC("ATI2"), 0, kNoMasks, bc5, GpuFormat::BC5_Unorm, {N8(200), N8(100), 0, 1},
       {N8(50), 1, 0, 1}},
      {"BC5U", kPfFourCC, FourCC("BC5U"), 0, kNoMasks, bc5, GpuFormat::BC5_Unorm, {N8(200), N8(100), 0, 1},
       {N8(50), 1, 0, 1}},
      {"BC5S", kPfFourCC, FourCC("BC5S"), 0, kNoMasks, bc5s, GpuFormat::BC5_Snorm, {-1, s64, 0, 1}, {s64, -1, 0, 1}},
      // Two pixels share red and blue, each has its own green.
      {"RGBG", kPfFourCC, FourCC("RGBG"), 0, kNoMasks, {200, 10, 100, 250}, GpuFormat::R8G8_B8G8_Unorm,
       {N8(200), N8(10), N8(100), 1}, {N8(200), N8(250), N8(100), 1}},
      {"GRGB", kPfFourCC, FourCC("GRGB"), 0, kNoMasks, {10, 200, 250, 100}, GpuFormat::G8R8_G8B8_Unorm,
       {N8(200), N8(10), N8(100), 1}, {N8(200), N8(250), N8(100), 1}},
      // Y0 128 and Y1 200 sharing U 64 and V 192, through the studio-range BT.601 matrix.
      {"YUY2", kPfFourCC, FourCC("YUY2"), 0, kNoMasks, {128, 64, 200, 192}, GpuFormat::YUY2,
       {N8(233), N8(103), N8(1), 1}, {1, N8(187), N8(85), 1}},
      {"36", kPfFourCC, 36, 0, kNoMasks, U16({0xFFFF, 0x8000, 0, 0x4000, 0, 0, 0xFFFF, 0xFFFF}),
       GpuFormat::R16G16B16A16_Unorm, {1, N16(0x8000), 0, N16(0x4000)}, {0, 0, 1, 1}},
      {"110", kPfFourCC, 110, 0, kNoMasks, U16({0x7FFF, 0x8001, 0x8000, 0x4000, 0, 0, 0, 0x7FFF}),
       GpuFormat::R16G16B16A16_Snorm, {1, -1, -1, 16384.0f / 32767.0f}, {0, 0, 0, 1}},
      {"111", kPfFourCC, 111, 0, kNoMasks, U16({0xC000, 0x3800}), GpuFormat::R16_Float, {-2, 0, 0, 1},
       {0.5f, 0, 0, 1}},
      {"112", kPfFourCC, 112, 0, kNoMasks, U16({0x3800, 0x4200, 0xBC00, 0}), GpuFormat::R16G16_Float,
       {0.5f, 3, 0, 1}, {-1, 0, 0, 1}},
      {"113", kPfFourCC, 113, 0, kNoMasks, U16({0x3800, 0x3C00, 0x4000, 0x3400, 0, 0, 0, 0}),
       GpuFormat::R16G16B16A16_Float, {0.5f, 1, 2, 0.25f}, {0, 0, 0, 0}},
      {"114", kPfFourCC, 114, 0, kNoMasks, r32f, GpuFormat::R32_Float, {1.5f, 0, 0, 1}, {-0.25f, 0, 0, 1}},
      {"115", kPfFourCC, 115, 0, kNoMasks, F32({0.25f, -4, 8, 0.5f}), GpuFormat::R32G32_Float, {0.25f, -4, 0, 1},
       {8, 0.5f, 0, 1}},
      {"116", kPfFourCC, 116, 0, kNoMasks, F32({1, 2, 3, 4, -1, -2, -3, -4}), GpuFormat::R32G32B32A32_Float,
       {1, 2, 3, 4}, {-1, -2, -3, -4}},
      {"21", kPfFourCC, 21, 0, kNoMasks, bgra, GpuFormat::B8G8R8A8_Unorm, bgraFirst, bgraLast},
      {"22", kPfFourCC, 22, 0, kNoMasks, bgrx, GpuFormat::B8G8R8X8_Unorm, bgrxFirst, bgrxLast},
      {"25", kPfFourCC, 25, 0, kNoMasks, a1r5g5b5, GpuFormat::B5G5R5A1_Unorm, red, {0, 1, 1, 0}},
  };
}

}  // namespace dds_test
