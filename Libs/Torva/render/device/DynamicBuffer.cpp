#include "render/device/DynamicBuffer.h"

#include <cstring>

#include "platform/GpuDevice.h"
#include "render/device/TorvaRenderer.h"

namespace {

// The calling thread's append position, shared by every buffer it appends to.
struct AppendCursor {
  std::uint32_t vertex = 0;
  std::uint32_t index = 0;
  std::uint8_t flag = 0;
};

// A thread's record exists from its first use with both cursors 0, and is reset in place.
thread_local AppendCursor tCursor;

std::unique_ptr<platform::GpuBuffer> MakeDynamicBuffer(platform::GpuDevice& device, std::uint64_t bytes,
                                                       std::uint32_t bindFlags) {
  if (bytes == 0 || bytes > 0xFFFFFFFFu) return nullptr;
  platform::GpuBufferDesc desc;
  desc.byteWidth = static_cast<std::uint32_t>(bytes);
  desc.usage = platform::GpuUsage::Dynamic;
  desc.bindFlags = bindFlags;
  desc.cpuAccessFlags = platform::GpuCpuAccess::Write;
  return device.CreateBuffer(desc, nullptr);
}

}  // namespace

DynamicBuffer::DynamicBuffer() = default;
DynamicBuffer::~DynamicBuffer() = default;

bool DynamicBuffer::Create(std::string_view name, TorvaRenderer& renderer, std::uint32_t capacity,
                           std::uint32_t stride) {
  platform::GpuDevice* device = renderer.GetDevice();
  if (!device) {
    stride_ = stride;
    capacity_ = capacity;
    ResetThreadCursor();
    return false;
  }
  return Create(name, *device, capacity, stride);
}

bool DynamicBuffer::Create(std::string_view, platform::GpuDevice& device, std::uint32_t capacity,
                           std::uint32_t stride) {
  stride_ = stride;
  capacity_ = capacity;
  ResetThreadCursor();
  context_ = device.GetImmediateContext();
  vertexBuffer_ = MakeDynamicBuffer(device, std::uint64_t{capacity} * stride, platform::GpuBind::VertexBuffer);
  if (!vertexBuffer_) return false;
  indexBuffer_ = MakeDynamicBuffer(device, std::uint64_t{capacity} * 2u, platform::GpuBind::IndexBuffer);
  return indexBuffer_ != nullptr;
}

void DynamicBuffer::ResetThreadCursor() { tCursor = AppendCursor{}; }

bool DynamicBuffer::AppendVertices(const void* data, std::uint32_t count, std::uint32_t& startVertex) {
  return Append(vertexBuffer_.get(), tCursor.vertex, data, count, stride_, startVertex);
}

bool DynamicBuffer::AppendIndices(const std::uint16_t* data, std::uint32_t count, std::uint32_t& startIndex) {
  return Append(indexBuffer_.get(), tCursor.index, data, count, 2u, startIndex);
}

bool DynamicBuffer::Append(platform::GpuBuffer* buffer, std::uint32_t& cursor, const void* data,
                           std::uint32_t count, std::uint32_t elementSize, std::uint32_t& start) {
  if (!buffer || !context_ || count > capacity_ || (count > 0 && !data)) return false;
  std::uint32_t c = cursor;
  platform::GpuMap mapType = platform::GpuMap::WriteNoOverwrite;
  if (c == 0) {
    mapType = platform::GpuMap::WriteDiscard;
  } else if (std::uint64_t{c} + count > capacity_) {
    c = 0;
    cursor = 0;
    mapType = platform::GpuMap::WriteDiscard;
  }
  platform::GpuMappedSubresource mapped;
  if (context_->Map(buffer, 0, mapType, 0, mapped) != platform::GpuResult::Ok || !mapped.data) return false;
  if (count > 0) {
    std::memcpy(static_cast<std::uint8_t*>(mapped.data) + std::size_t{c} * elementSize, data,
                std::size_t{count} * elementSize);
  }
  context_->Unmap(buffer, 0);
  start = c;
  cursor = c + count;
  return true;
}
