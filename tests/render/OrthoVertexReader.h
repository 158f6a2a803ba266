#pragma once

// The 28-byte 2D vertices of the draws a headless device recorded, read back from the
// vertex buffers they were drawn from.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/LittleEndian.h"
#include "platform/HeadlessGpu.h"

struct OrthoVertex {
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t colour = 0;
  float u = 0.0f;
  float v = 0.0f;
};

inline std::vector<OrthoVertex> ReadOrthoVertices(const platform::HeadlessDrawRecord& draw) {
  std::vector<OrthoVertex> out;
  if (draw.state == nullptr || draw.state->vertexBuffers[0] == nullptr) return out;
  const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(draw.state->vertexBuffers[0]);
  const std::uint32_t stride = draw.state->vertexStrides[0];
  for (std::uint32_t i = 0; i < draw.count; ++i) {
    const std::size_t at = draw.state->vertexOffsets[0] + std::size_t{draw.start + i} * stride;
    if (stride < 20 || at + 20 > bytes.size()) break;
    const std::uint8_t* p = bytes.data() + at;
    OrthoVertex v;
    v.x = ReadF32(p);
    v.y = ReadF32(p + 4);
    v.colour = ReadU32(p + 8);
    v.u = ReadF32(p + 12);
    v.v = ReadF32(p + 16);
    out.push_back(v);
  }
  return out;
}

// Every vertex of every recorded draw, in order.
inline std::vector<OrthoVertex> ReadAllOrthoVertices(const platform::HeadlessGpuDevice& device) {
  std::vector<OrthoVertex> out;
  for (const platform::HeadlessDrawRecord& draw : device.GetDraws()) {
    const std::vector<OrthoVertex> part = ReadOrthoVertices(draw);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}
