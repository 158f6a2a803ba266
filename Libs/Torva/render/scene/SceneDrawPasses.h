#pragma once

// The small decisions of the scene renderer's draw passes, kept apart so each can be
// checked on its own: the two common state sets, the chunk material's texture-coordinate
// scroll registers, how the node pass draws a node, the billboard states and the copy of a
// chunk's sorted index list into its index buffer.

#include <cstdint>
#include <span>

namespace platform {
class GpuBuffer;
class GpuDeviceContext;
}  // namespace platform
class Material;
class RenderContext;
class TorvaSceneNode;

namespace SceneDrawPasses {

// Blending off, alpha test on (greater than 0x80), depth writes on.
void ApplyOpaqueStates(RenderContext& context);
// Source-alpha blending, alpha test off, depth writes off.
void ApplyAlphaStates(RenderContext& context);

// Vertex registers 16 and 17 of a world chunk: (u, v, 0, 16) scroll offsets, each rate
// times the game time taken modulo 1; both (0, 0, 0, 16) without UV animation.
struct UvScrollRegisters {
  float t0[4];
  float t1[4];
};
UvScrollRegisters ChunkUvScroll(const Material* material, double gameTime);

// What the node pass does with one node.
enum class NodeDrawPath { kSkip, kDirect, kOcclusion };
// A node still marked for its volume check (flag 0x40000) loses the mark, and one whose
// bounding box holds more than 100 cubic units is never occlusion-tested again (flag
// 0x20000). Particles are skipped unless drawn (render flag 0x10); a node further than 10
// units in view depth goes through its occlusion predicate when render flag 0x800 is set.
NodeDrawPath ChooseNodeDrawPath(TorvaSceneNode& node, float viewZ, std::uint32_t renderFlags);

// Blending and alpha test at the billboard reference; a reference of exactly 1 writes no
// depth.
void ApplyBillboardStates(RenderContext& context, std::int32_t billboardAlphaRef);

// Copies at most capacity indices of the list (never past the buffer) into the buffer with
// one discarding map; answers the number copied, 0 when the map fails.
std::uint32_t UploadIndexList(platform::GpuDeviceContext& device, platform::GpuBuffer& buffer,
                              std::uint32_t capacity, std::span<const std::uint16_t> indices);

}  // namespace SceneDrawPasses
