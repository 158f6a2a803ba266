/*
 * Serialises a DdsLayout into the little-endian bytes of a DDS file, without checking that its
 * fields agree.
 */
#include "tools/texbuild/DdsImage.h"

namespace dds_image {

void PutU32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// Overwrites in place; offset + 4 must not exceed the vector's size.
void PatchU32(std::vector<std::uint8_t>& v, std::size_t offset, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[offset + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// Magic and header take 128 bytes, so pixels start there, or at 148 after the 20-byte DX10 block.
std::vector<std::uint8_t> MakeDds(const DdsLayout& s) {
  std::vector<std::uint8_t> v;
  PutU32(v, FourCC("DDS "));
  PutU32(v, 124);
  PutU32(v, s.flags);
  PutU32(v, s.height);
  PutU32(v, s.width);
  PutU32(v, s.pitch);
  PutU32(v, s.depth);
  PutU32(v, s.mips);
  for (int i = 0; i < 11; ++i) PutU32(v, 0);
  PutU32(v, 32);
  PutU32(v, s.dx10 ? kPfFourCC : s.pfFlags);
  PutU32(v, s.dx10 ? FourCC("DX10") : s.fourCC);
  PutU32(v, s.bits);
  for (std::uint32_t mask : s.masks) PutU32(v, mask);
  PutU32(v, s.caps);
  PutU32(v, s.caps2);
  PutU32(v, 0);
  PutU32(v, s.caps4);
  PutU32(v, 0);
  if (s.dx10) {
    PutU32(v, s.dxgiFormat);
    PutU32(v, s.dimension);
    PutU32(v, s.miscFlag);
    PutU32(v, s.arraySize);
    PutU32(v, s.miscFlags2);
  }
  if (!s.pixels.empty()) {
    v.insert(v.end(), s.pixels.begin(), s.pixels.end());
  } else {
    // The bytes run 1, 8, 15 and so on, and the pattern repeats only after 256.
    for (std::size_t i = 0; i < s.pixelBytes; ++i) v.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  }
  return v;
}

}  // namespace dds_image
