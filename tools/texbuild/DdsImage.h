#pragma once

// DDS files laid out field by field: the texture builder writes its images through this, and
// tests write broken ones by setting fields the loader must refuse.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dds_image {

constexpr std::uint32_t FourCC(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24);
}

void PutU32(std::vector<std::uint8_t>& v, std::uint32_t x);
void PatchU32(std::vector<std::uint8_t>& v, std::size_t offset, std::uint32_t x);

constexpr std::uint32_t kFlagsTexture = 0x1007;  // caps, height, width, pixel format
constexpr std::uint32_t kFlagHeight = 0x2;
constexpr std::uint32_t kFlagPitch = 0x8;
constexpr std::uint32_t kFlagMipCount = 0x20000;
constexpr std::uint32_t kFlagVolume = 0x800000;
constexpr std::uint32_t kCapsTexture = 0x1000;
constexpr std::uint32_t kCapsComplex = 0x8;
constexpr std::uint32_t kCapsMipmap = 0x400000;
constexpr std::uint32_t kCubeAllFaces = 0x200 | 0xFC00;

// Pixel-format flags.
constexpr std::uint32_t kPfAlphaPixels = 0x1;
constexpr std::uint32_t kPfAlpha = 0x2;
constexpr std::uint32_t kPfFourCC = 0x4;
constexpr std::uint32_t kPfRgb = 0x40;
constexpr std::uint32_t kPfLuminance = 0x20000;

// Byte offset of the fourth capability word; the texture loader reads 8 there as "translucent".
constexpr std::size_t kCaps4Offset = 120;
constexpr std::uint32_t kCaps4Translucent = 8;

// Without explicit pixels, pixelBytes bytes count up so every level is distinct.
struct DdsLayout {
  std::uint32_t flags = kFlagsTexture;
  std::uint32_t width = 4;
  std::uint32_t height = 4;
  std::uint32_t pitch = 0;
  std::uint32_t depth = 0;
  std::uint32_t mips = 1;
  std::uint32_t pfFlags = 0x41;  // RGB with alpha
  std::uint32_t fourCC = 0;
  std::uint32_t bits = 32;
  std::uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  std::uint32_t caps = kCapsTexture;
  std::uint32_t caps2 = 0;
  std::uint32_t caps4 = 0;
  bool dx10 = false;
  std::uint32_t dxgiFormat = 28;
  std::uint32_t dimension = 3;  // 2D
  std::uint32_t miscFlag = 0;
  std::uint32_t arraySize = 1;
  std::uint32_t miscFlags2 = 0;
  std::size_t pixelBytes = 64;
  std::vector<std::uint8_t> pixels;
};

std::vector<std::uint8_t> MakeDds(const DdsLayout& layout);

}  // namespace dds_image
