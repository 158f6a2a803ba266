/*
 * Builds a complete wave image in memory: a 44-byte header for mono 16-bit PCM, then the same
 * sample once per frame, with multi-byte numbers stored low byte first.
 */
#pragma once

// Wave files made in memory.

#include <cstdint>
#include <vector>

// A mono 16-bit wave of one constant sample value.
inline std::vector<uint8_t> MakeConstantWave(int frames, int16_t value, int rate = 48000) {
  std::vector<uint8_t> v;
  const auto u16 = [&v](uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
  };
  const auto u32 = [&](uint32_t x) {
    u16(x & 0xFFFF);
    u16(x >> 16);
  };
  const auto tag = [&v](const char* t) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(t[i]));
  };
  const uint32_t dataSize = uint32_t(frames) * 2;
  tag("RIFF");
  // The RIFF size leaves out its own eight-byte chunk header.
  u32(36 + dataSize);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(dataSize);
  for (int i = 0; i < frames; ++i) u16(uint16_t(value));
  return v;
}
