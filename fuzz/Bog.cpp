// A ".bog" chunk container, or a lone chunk image, from arbitrary bytes, with buffers made
// on the headless device: a chunk that keeps its image must hold primitive runs inside its
// index table naming real vertices, and its draw list, its job and every sort-tree walk
// must stay inside what it holds.

#include "render/world/BogChunk.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/SmartRef.h"
#include "platform/HeadlessGpu.h"
#include "render/world/WorldData.h"

namespace {

void Exercise(std::span<const uint8_t> image, WorldData* world) {
  BogChunk chunk(image, world);
  if (!chunk.HasImage()) {
    if (chunk.GetVertexCount() != 0 || chunk.GetPrimitiveCount() != 0 || chunk.GetIndexCount() != 0 ||
        chunk.GetSortItemCount() != 0 || chunk.GetVertexBuffer() != nullptr) {
      std::abort();
    }
    return;
  }
  const uint32_t vertices = chunk.GetVertexCount();
  const std::span<const uint16_t> indices = chunk.GetIndices();
  for (const BogPrimitive& primitive : chunk.GetPrimitives()) {
    const uint32_t used = primitive.IsBillboard() ? BogImage::kBillboardIndexCount : 3u * primitive.triangleCount;
    if (uint64_t{primitive.firstIndex} + used > indices.size()) std::abort();
    for (uint32_t k = 0; k < used; ++k) {
      if (indices[primitive.firstIndex + k] >= vertices) std::abort();
    }
  }

  CBogWorkThread job(&chunk);
  job.SetViewMatrix(Matrix4::LookAt({3.0f, 2.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
  job.Run();
  if (job.GetIndexList().size() != 3 * job.GetDrawList().size()) std::abort();
  if (job.GetDrawList().size() != uint64_t{chunk.GetTriangleCount()} + chunk.GetBillboardCount()) std::abort();
  if (chunk.GetVertexBuffer() != nullptr && job.GetIndexList().size() > chunk.GetIndexBufferCapacity()) std::abort();

  std::vector<BogSortItem> items(chunk.GetSortItemCount());
  for (const Vector3& point : {Vector3(0.0f, 0.0f, 0.0f), Vector3(1e6f, -1e6f, 3.0f), Vector3(-2.0f, 5.0f, -7.0f)}) {
    const uint32_t written = chunk.CollectSortedItems(point, items);
    if (written > items.size()) std::abort();
    for (uint32_t i = 0; i < written; ++i) {
      for (uint16_t index : items[i].indices) {
        if (index >= vertices) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::HeadlessGpuDevice device;
  device.ClearRecords();
  SmartRef<WorldData> world(new WorldData());
  world->SetDevice(&device);

  const std::span<const uint8_t> bytes(data, size);
  std::vector<std::span<const uint8_t>> chunks;
  if (BogImage::ReadContainer(bytes, chunks)) {
    for (std::span<const uint8_t> chunk : chunks) Exercise(chunk, world.Get());
  } else {
    Exercise(bytes, world.Get());
  }
  return 0;
}
