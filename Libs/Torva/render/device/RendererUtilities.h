#pragma once

// Small routines of the renderer that the light code, the scene renderer and level scripts
// share.

#include <cstdint>

#include "foundation/math/Vector3.h"

namespace platform {
class GpuBuffer;
}
struct RenderItem;

// Red, green and blue of a packed 0xAARRGGBB colour, each byte / 255.
Vector3 ColorFromRGB(std::uint32_t packed);

// Single-precision arctangent.
float Atan(float x);

// Maps the buffer through the renderer's device context with write-discard; null when there
// is no renderer or the map fails. The caller unmaps it (RenderContext::UnmapResource).
void* MapConstantBufferForWrite(platform::GpuBuffer* buffer);

// The scene renderer's sort order: true when b lies deeper in view than a (nearest first).
bool CompareRenderRecords(const RenderItem& a, const RenderItem& b);

// scale * x / 2^32 for the next value x of the engine's shared generator (one step): in
// [0, scale) for a positive scale. Level scripts draw random delays with it.
double GetRandomFloat(double scale);
