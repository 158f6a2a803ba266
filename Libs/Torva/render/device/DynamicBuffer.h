#pragma once

// A pair of dynamic GPU buffers, vertices and 16-bit indices, into which geometry drawn from
// the caller's memory is copied. Data is appended behind what the frame wrote before
// (no-overwrite maps) and the buffer restarts with a discard when full, so the GPU can keep
// reading earlier parts. The append cursors belong to the thread, not to the buffer: every
// DynamicBuffer used on one thread advances the same cursor.

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {
class GpuBuffer;
class GpuDevice;
class GpuDeviceContext;
}  // namespace platform
class TorvaRenderer;

class DynamicBuffer {
public:
  DynamicBuffer();
  ~DynamicBuffer();
  DynamicBuffer(const DynamicBuffer&) = delete;
  DynamicBuffer& operator=(const DynamicBuffer&) = delete;

  // capacity vertices of stride bytes and capacity 16-bit indices. Sets the calling
  // thread's cursors to 0. False when a buffer cannot be made (the index buffer is tried only
  // after the vertex buffer succeeded).
  bool Create(std::string_view name, TorvaRenderer& renderer, std::uint32_t capacity, std::uint32_t stride);
  bool Create(std::string_view name, platform::GpuDevice& device, std::uint32_t capacity, std::uint32_t stride);

  // Copies count elements and gives the first one's position. False, with nothing written,
  // when the map fails or count exceeds the capacity.
  bool AppendVertices(const void* data, std::uint32_t count, std::uint32_t& startVertex);
  bool AppendIndices(const std::uint16_t* data, std::uint32_t count, std::uint32_t& startIndex);

  // Start of a frame: the calling thread's cursors go back to 0 (the next append discards).
  static void ResetThreadCursor();

  platform::GpuBuffer* GetVertexBuffer() const { return vertexBuffer_.get(); }
  platform::GpuBuffer* GetIndexBuffer() const { return indexBuffer_.get(); }
  std::uint32_t GetStride() const { return stride_; }
  std::uint32_t GetCapacity() const { return capacity_; }

private:
  bool Append(platform::GpuBuffer* buffer, std::uint32_t& cursor, const void* data, std::uint32_t count,
              std::uint32_t elementSize, std::uint32_t& start);

  std::uint32_t stride_ = 0;
  std::uint32_t capacity_ = 0;
  std::unique_ptr<platform::GpuBuffer> vertexBuffer_;
  std::unique_ptr<platform::GpuBuffer> indexBuffer_;
  platform::GpuDeviceContext* context_ = nullptr;
};
