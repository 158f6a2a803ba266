#include "render/world/BogChunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <utility>

#include "foundation/CWorkQueue.h"
#include "foundation/LittleEndian.h"
#include "foundation/math/Vector4.h"
#include "platform/Futex.h"
#include "platform/GpuDevice.h"
#include "platform/Thread.h"
#include "render/models/ModelDrawRequest.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/world/WorldData.h"

namespace {

// True when [offset, offset + count * size) lies inside an image of imageSize bytes.
bool RangeFits(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t imageSize) {
  if (offset > imageSize) return false;
  if (size != 0 && count > (imageSize - offset) / size) return false;
  return true;
}

Vector3 ReadVector3(const std::uint8_t* p) { return {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)}; }

// NaN depths sort last so the comparison stays a strict weak order.
float SortKey(float z) { return std::isnan(z) ? std::numeric_limits<float>::infinity() : z; }

enum WalkState : std::uint8_t { kWalk, kFrontItems, kBackItems };

}  // namespace

bool BogImage::ReadContainer(std::span<const std::uint8_t> container,
                             std::vector<std::span<const std::uint8_t>>& chunks) {
  chunks.clear();
  if (container.size() < kContainerTableOffset) return false;
  const std::uint8_t* data = container.data();
  if (ReadU32(data) != kContainerMagic || ReadU32(data + 4) != kContainerVersion) return false;
  const std::uint32_t count = ReadU32(data + kContainerCountOffset);
  if (!RangeFits(kContainerTableOffset, count, 4, container.size())) return false;
  chunks.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = ReadU32(data + kContainerTableOffset + 4u * i);
    if (offset >= container.size()) {
      chunks.clear();
      return false;
    }
    chunks.push_back(container.subspan(offset));
  }
  return true;
}

// ---------------------------------------------------------------------------------------

void CBogWorkThread::Reset() {
  WorkItemBase::Reset();
  finished_.store(kRunning, std::memory_order_relaxed);
  indexList_.clear();
  drawList_.clear();
  if (const RenderContext* context = GetRenderContext()) viewMatrix_ = context->viewMatrix;
}

void CBogWorkThread::Run() {
  chunk_->BuildVisibleList(viewMatrix_, drawList_);
  indexList_.reserve(drawList_.size() * 3);
  for (BogDrawEntry& entry : drawList_) {
    entry.indexPosition = static_cast<std::uint32_t>(indexList_.size());
    indexList_.insert(indexList_.end(), std::begin(entry.indices), std::end(entry.indices));
  }
  // The system call only when the owner sleeps on the word.
  if (finished_.exchange(kFinished, std::memory_order_acq_rel) == kOwnerWaiting) platform::Futex::Wake(finished_, 1);
}

void CBogWorkThread::WaitUntilRun() {
  std::uint32_t state = finished_.load(std::memory_order_acquire);
  while (state != kFinished) {
    if (state == kRunning &&
        !finished_.compare_exchange_strong(state, kOwnerWaiting, std::memory_order_acquire)) {
      continue;  // state now holds what the worker wrote
    }
    platform::Futex::Wait(finished_, kOwnerWaiting);
    state = finished_.load(std::memory_order_acquire);
  }
  // Run has returned; the worker's only step left is the done flag.
  while (!IsDone()) platform::Thread::Sleep(0);
}

// ---------------------------------------------------------------------------------------

BogChunk::BogChunk(std::span<const std::uint8_t> image, WorldData* world) : world_(world) {
  if (!Parse(image)) {
    // A chunk that fails any check is left wholly empty.
    vertexCount_ = 0;
    vertices_.clear();
    positions_.clear();
    primitives_.clear();
    indices_.clear();
    sortItemCount_ = 0;
    flags_ = 0;
    hasSortRoot_ = false;
    triangleCount_ = 0;
    billboards_.clear();
    return;
  }
  image_ = image;
  for (std::uint32_t i = 0; i < primitives_.size(); ++i) {
    if (primitives_[i].IsBillboard()) {
      BuildBillboard(i);
    } else {
      triangleCount_ += primitives_[i].triangleCount;
    }
  }
  CreateBuffers();
}

BogChunk::~BogChunk() {
  // A worker may still be sorting for us; it must finish before the job and the tables go.
  WaitForJob();
}

bool BogChunk::Parse(std::span<const std::uint8_t> image) {
  using namespace BogImage;
  if (image.size() < kHeaderSize) return false;
  const std::uint8_t* data = image.data();
  if (ReadU32(data + kMagicOffset) != kChunkMagic || ReadU32(data + kVersionOffset) != kChunkVersion) return false;

  const std::uint32_t vertexCount = ReadU32(data + kVertexCountOffset);
  const std::uint32_t primitiveCount = ReadU32(data + kPrimitiveCountOffset);
  const std::uint32_t indexCount = ReadU32(data + kIndexCountOffset);
  const std::uint32_t vertexTable = ReadU32(data + kVertexTableOffset);
  const std::uint32_t primitiveTable = ReadU32(data + kPrimitiveTableOffset);
  const std::uint32_t indexTable = ReadU32(data + kIndexTableOffset);
  if (!RangeFits(vertexTable, vertexCount, kVertexSize, image.size())) return false;
  if (!RangeFits(primitiveTable, primitiveCount, kPrimitiveSize, image.size())) return false;
  // Draw entries name a billboard's primitive in 16 bits, 0xFFFF meaning a triangle.
  if (primitiveCount > 0xFFFF) return false;
  if (!RangeFits(indexTable, indexCount, 2, image.size())) return false;

  vertexCount_ = vertexCount;
  vertices_.assign(data + vertexTable, data + vertexTable + std::size_t{vertexCount} * kVertexSize);
  positions_.resize(vertexCount);
  for (std::uint32_t i = 0; i < vertexCount; ++i) positions_[i] = ReadVector3(data + vertexTable + i * kVertexSize);

  indices_.resize(indexCount);
  for (std::uint32_t i = 0; i < indexCount; ++i) {
    indices_[i] = ReadU16(data + indexTable + 2u * i);
    // Only indices that primitives use must name a vertex; checked below.
  }

  // Every primitive's index run must lie in the index table and name real vertices, and the
  // runs together may not claim more indices than the table holds (which bounds the draw
  // list by the image's size).
  std::uint64_t claimed = 0;
  primitives_.resize(primitiveCount);
  for (std::uint32_t i = 0; i < primitiveCount; ++i) {
    const std::uint8_t* p = data + primitiveTable + std::size_t{i} * kPrimitiveSize;
    BogPrimitive& primitive = primitives_[i];
    primitive.anchor = ReadVector3(p + kPrimitiveAnchor);
    primitive.flags = ReadU32(p + kPrimitiveFlags);
    primitive.material = ReadU16(p + kPrimitiveMaterial);
    primitive.triangleCount = ReadU16(p + kPrimitiveTriangleCount);
    primitive.firstIndex = ReadU16(p + kPrimitiveFirstIndex);
    primitive.nameIndex = ReadU16(p + kPrimitiveNameIndex);
    const std::uint32_t used = primitive.IsBillboard() ? kBillboardIndexCount : 3u * primitive.triangleCount;
    if (std::uint64_t{primitive.firstIndex} + used > indexCount) return false;
    claimed += used;
    if (claimed > indexCount) return false;
    for (std::uint32_t k = 0; k < used; ++k) {
      if (indices_[primitive.firstIndex + k] >= vertexCount) return false;
    }
  }

  sortItemCount_ = ReadU32(data + kSortItemCountOffset);
  flags_ = ReadU32(data + kFlagsOffset);
  planeTableOffset_ = ReadU32(data + kPlaneTableOffset);
  sortRootOffset_ = ReadU32(data + kSortRootOffset);
  sortNodeCount_ = ReadU32(data + kSortNodeCountOffset);
  if ((flags_ & kFlagSortTree) != 0) {
    if (!ValidateSortTree(image)) return false;
    hasSortRoot_ = true;
  } else {
    sortItemCount_ = 0;  // no tree, nothing to walk
  }
  return true;
}

// Checks every node reachable from the root once: inside the image, its plane inside the
// image, its items naming real vertices, no node reached twice, no more nodes than the header
// says. The walk can then trust the tree, and the item count is cut to what it can yield.
bool BogChunk::ValidateSortTree(std::span<const std::uint8_t> image) {
  using namespace BogImage;
  const std::uint8_t* data = image.data();
  const std::size_t size = image.size();
  std::vector<std::uint32_t> pending{sortRootOffset_};
  std::unordered_set<std::uint32_t> seen;
  std::uint64_t yield = 0;
  while (!pending.empty()) {
    const std::uint32_t node = pending.back();
    pending.pop_back();
    if (node < kHeaderSize || !RangeFits(node, 1, kNodeHeaderSize, size)) return false;
    if (seen.size() >= sortNodeCount_) return false;
    if (!seen.insert(node).second) return false;

    const std::uint8_t* n = data + node;
    const std::uint32_t plane = ReadU32(n + kNodePlane);
    if (!RangeFits(planeTableOffset_, std::uint64_t{plane} + 1, kPlaneSize, size)) return false;
    const std::uint32_t front = ReadU16(n + kNodeFrontCount);
    const std::uint32_t back = ReadU16(n + kNodeBackCount);
    if (!RangeFits(node + kNodeHeaderSize, std::uint64_t{front} + back, kSortItemSize, size)) return false;
    const std::uint8_t* items = n + kNodeHeaderSize;
    for (std::uint32_t i = 0; i < front + back; ++i) {
      for (std::size_t k = 1; k <= 3; ++k) {
        if (ReadU16(items + i * kSortItemSize + 2 * k) >= vertexCount_) return false;
      }
    }
    yield += std::max(front, back);

    for (const std::size_t field : {kNodeFrontChild, kNodeBackChild}) {
      const std::uint32_t relative = ReadU32(n + field);
      if (relative == 0) continue;
      const std::uint64_t child = std::uint64_t{node} + relative;
      if (child >= size) return false;
      pending.push_back(static_cast<std::uint32_t>(child));
    }
  }
  sortItemCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sortItemCount_, yield));
  sortNodeCount_ = static_cast<std::uint32_t>(seen.size());  // the walk's stack is sized from this
  return true;
}

void BogChunk::BuildBillboard(std::uint32_t primitiveIndex) {
  using namespace BogImage;
  const BogPrimitive& primitive = primitives_[primitiveIndex];
  float xMin = std::numeric_limits<float>::max(), xMax = -xMin, yMin = xMin, yMax = -xMin;
  float uMin = xMin, uMax = -xMin, vMin = xMin, vMax = -xMin;
  for (std::uint32_t k = 0; k < kBillboardIndexCount; ++k) {
    const std::uint8_t* v = vertices_.data() + std::size_t{indices_[primitive.firstIndex + k]} * kVertexSize;
    const float x = ReadF32(v + kVertexPosition), y = ReadF32(v + kVertexPosition + 4);
    const float u = ReadF32(v + kVertexTexCoord), w = ReadF32(v + kVertexTexCoord + 4);
    xMin = std::min(xMin, x), xMax = std::max(xMax, x), yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    uMin = std::min(uMin, u), uMax = std::max(uMax, u), vMin = std::min(vMin, w), vMax = std::max(vMax, w);
  }
  const float h = yMax - yMin;
  const std::uint8_t* first = vertices_.data() + std::size_t{indices_[primitive.firstIndex]} * kVertexSize;
  BogBillboard record;
  record.anchor = {primitive.anchor.x, primitive.anchor.y - h * 0.5f, primitive.anchor.z};
  record.colour = FloatToPackedColor(Vector4(ReadF32(first + kVertexColour), ReadF32(first + kVertexColour + 4),
                                             ReadF32(first + kVertexColour + 8), 1.0f));
  record.texRect[0] = uMin * 16.0f;
  record.texRect[1] = vMin * 16.0f;
  record.texRect[2] = uMax * 16.0f;
  record.texRect[3] = vMax * 16.0f;
  record.extent[0] = xMin;
  record.extent[1] = yMax + h * 0.5f;
  record.extent[2] = xMax;
  record.extent[3] = yMin + h * 0.5f;
  billboards_.push_back(record);
}

std::vector<std::uint8_t> BogChunk::GetBillboardBytes() const {
  std::vector<std::uint8_t> bytes(billboards_.size() * BogImage::kBillboardRecordSize);
  std::uint8_t* p = bytes.data();
  const auto put = [&p](float value) {
    WriteU32(p, std::bit_cast<std::uint32_t>(value));
    p += 4;
  };
  for (const BogBillboard& record : billboards_) {
    put(record.anchor.x);
    put(record.anchor.y);
    put(record.anchor.z);
    WriteU32(p, record.colour);
    p += 4;
    for (float value : record.texRect) put(value);
    for (float value : record.extent) put(value);
  }
  return bytes;
}

namespace {

std::unique_ptr<platform::GpuBuffer> CreateDynamicBuffer(platform::GpuDevice* device, std::uint32_t bindFlags,
                                                         std::uint64_t byteSize, const void* data) {
  if (byteSize == 0 || byteSize > 0xFFFFFFFFull) return nullptr;
  platform::GpuBufferDesc desc;
  desc.byteWidth = static_cast<std::uint32_t>(byteSize);
  desc.usage = platform::GpuUsage::Dynamic;
  desc.bindFlags = bindFlags;
  desc.cpuAccessFlags = platform::GpuCpuAccess::Write;
  platform::GpuSubresourceData initial;
  initial.data = data;
  return device->CreateBuffer(desc, data != nullptr ? &initial : nullptr);
}

}  // namespace

void BogChunk::CreateBuffers() {
  verticesChanged_ = false;
  currentIndexBuffer_ = 0;
  platform::GpuDevice* device = world_ != nullptr ? world_->GetDevice() : nullptr;
  if (device == nullptr) return;
  if (!billboards_.empty()) {
    const std::vector<std::uint8_t> bytes = GetBillboardBytes();
    billboardBuffer_ = CreateDynamicBuffer(device, platform::GpuBind::VertexBuffer, bytes.size(), bytes.data());
  }
  // A chunk of only a sort tree is drawn from its tree's items (the zone's sorted path), so
  // it needs the same buffers as one with triangle runs.
  const bool sortTreeOnly = primitives_.empty() && HasSortTree() && !vertices_.empty();
  if (triangleCount_ > 0 || sortTreeOnly) {
    vertexBuffer_ = CreateDynamicBuffer(device, platform::GpuBind::VertexBuffer, vertices_.size(), vertices_.data());
    // Room for the job's whole list: three indices per triangle and per billboard entry,
    // or per sort item.
    const std::uint64_t listIndices =
        3ull * std::max<std::uint64_t>(std::uint64_t{triangleCount_} + billboards_.size(), sortItemCount_);
    const std::uint64_t capacity = std::max<std::uint64_t>(indices_.size(), listIndices);
    indexBuffers_[0] = CreateDynamicBuffer(device, platform::GpuBind::IndexBuffer, capacity * 2, nullptr);
    indexBuffers_[1] = CreateDynamicBuffer(device, platform::GpuBind::IndexBuffer, capacity * 2, nullptr);
    if (vertexBuffer_ && indexBuffers_[0] && indexBuffers_[1]) {
      indexBufferCapacity_ = static_cast<std::uint32_t>(capacity);
    } else {
      vertexBuffer_.reset();
      indexBuffers_[0].reset();
      indexBuffers_[1].reset();
    }
  }
}

Vector3 BogChunk::GetVertexPosition(std::uint32_t vertex) const {
  return vertex < positions_.size() ? positions_[vertex] : Vector3{0.0f, 0.0f, 0.0f};
}

std::uint32_t BogChunk::GetVertexTextureSlot(std::uint32_t vertex) const {
  if (vertex >= vertexCount_) return 0;
  return ReadU32(vertices_.data() + std::size_t{vertex} * BogImage::kVertexSize + BogImage::kVertexTextureSlot);
}

void BogChunk::SetVertexTextureSlot(std::uint32_t vertex, std::uint32_t slot) {
  if (vertex >= vertexCount_) return;
  WriteU32(vertices_.data() + std::size_t{vertex} * BogImage::kVertexSize + BogImage::kVertexTextureSlot, slot);
}

// ---------------------------------------------------------------------------------------

namespace {

// The queue is gone or has no workers left: a job still in it would never run.
bool QueueCanRun(CWorkQueue* queue, bool processWide) {
  if (queue == nullptr) return false;
  if (processWide && GetWorkQueue() != queue) return false;
  return queue->GetWorkerCount() > 0;
}

}  // namespace

void BogChunk::QueueJob(CWorkQueue* queue) {
  if (!job_) job_ = std::make_unique<CBogWorkThread>(this);
  if (jobQueued_) WaitForJob();
  if (queue != nullptr && queue->GetWorkerCount() > 0) {
    jobQueue_ = queue;
    jobQueueIsProcessWide_ = queue == GetWorkQueue();
    jobQueued_ = true;
    queue->Submit(job_.get());
    return;
  }
  // No worker to hand it to: do the work now.
  job_->Reset();
  job_->Run();
  job_->done.store(true, std::memory_order_release);
}

void BogChunk::WaitForJob() {
  if (!jobQueued_) return;
  // Workers are stopped only from the thread that owns the chunks, so a queue that can run
  // now runs the job before we would be woken.
  if (QueueCanRun(jobQueue_, jobQueueIsProcessWide_)) job_->WaitUntilRun();
  jobQueued_ = false;
  jobQueue_ = nullptr;
}

// ---------------------------------------------------------------------------------------

void BogChunk::BuildVisibleList(const Matrix4& view, std::vector<BogDrawEntry>& list) const {
  list.clear();
  std::vector<Vector3> transformed(positions_.size());
  for (std::size_t i = 0; i < positions_.size(); ++i) transformed[i] = view.TransformPoint(positions_[i]);

  list.reserve(std::size_t{triangleCount_} + billboards_.size());
  for (std::size_t p = 0; p < primitives_.size(); ++p) {
    const BogPrimitive& primitive = primitives_[p];
    if (primitive.IsBillboard()) {
      BogDrawEntry entry;
      entry.x = primitive.anchor.x;
      entry.y = primitive.anchor.y;
      entry.z = primitive.anchor.z;
      entry.primitive = static_cast<std::uint16_t>(p);
      list.push_back(entry);
      continue;
    }
    for (std::uint32_t t = 0; t < primitive.triangleCount; ++t) {
      BogDrawEntry entry;
      const std::size_t first = std::size_t{primitive.firstIndex} + 3u * t;
      Vector3 sum{0.0f, 0.0f, 0.0f};
      for (int k = 0; k < 3; ++k) {
        entry.indices[k] = indices_[first + k];
        const Vector3& v = transformed[entry.indices[k]];
        sum.x += v.x;
        sum.y += v.y;
        sum.z += v.z;
      }
      entry.x = sum.x / 3.0f;
      entry.y = sum.y / 3.0f;
      entry.z = sum.z / 3.0f;
      entry.material = primitive.material;
      entry.primitive = 0xFFFF;
      list.push_back(entry);
    }
  }
  // Stable, so equal depths keep table order and the result is reproducible.
  std::stable_sort(list.begin(), list.end(), [](const BogDrawEntry& a, const BogDrawEntry& b) {
    return SortKey(a.z) < SortKey(b.z);
  });
}

std::uint32_t BogChunk::CollectSortedItems(const Vector3& point, std::span<BogSortItem> out) const {
  using namespace BogImage;
  if (!HasSortTree() || out.empty()) return 0;
  const std::uint8_t* data = image_.data();
  const std::size_t size = image_.size();
  std::uint32_t written = 0;

  // The validated tree has no shared nodes, so each node is walked once and the stack
  // never holds more than two entries per node plus one.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> stack;
  stack.reserve(2 * std::size_t{sortNodeCount_} + 1);
  stack.emplace_back(sortRootOffset_, kWalk);
  const auto copyItems = [&](const std::uint8_t* items, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && written < out.size(); ++i) {
      const std::uint8_t* item = items + i * kSortItemSize;
      BogSortItem& target = out[written++];
      target.material = ReadU16(item);
      target.indices[0] = ReadU16(item + 2);
      target.indices[1] = ReadU16(item + 4);
      target.indices[2] = ReadU16(item + 6);
    }
  };
  while (!stack.empty() && written < out.size()) {
    const auto [node, state] = stack.back();
    stack.pop_back();
    if (!RangeFits(node, 1, kNodeHeaderSize, size)) continue;
    const std::uint8_t* n = data + node;
    const std::uint32_t front = ReadU16(n + kNodeFrontCount);
    const std::uint32_t back = ReadU16(n + kNodeBackCount);
    const std::uint8_t* items = n + kNodeHeaderSize;
    if (state == kFrontItems) {
      copyItems(items, front);
      continue;
    }
    if (state == kBackItems) {
      copyItems(items + std::size_t{front} * kSortItemSize, back);
      continue;
    }
    const std::uint8_t* plane = data + planeTableOffset_ + std::size_t{ReadU32(n + kNodePlane)} * kPlaneSize;
    const float side = ReadF32(plane) * point.x + ReadF32(plane + 4) * point.y + ReadF32(plane + 8) * point.z +
                       ReadF32(plane + 12);
    const std::uint32_t frontChild = ReadU32(n + kNodeFrontChild);
    const std::uint32_t backChild = ReadU32(n + kNodeBackChild);
    // The last pushed is handled first: far child, then this node's items, then near child.
    if (side >= 0.0f) {
      if (frontChild != 0) stack.emplace_back(node + frontChild, kWalk);
      if (front > 0) stack.emplace_back(node, kFrontItems);
      if (backChild != 0) stack.emplace_back(node + backChild, kWalk);
    } else {
      if (backChild != 0) stack.emplace_back(node + backChild, kWalk);
      if (back > 0) stack.emplace_back(node, kBackItems);
      if (frontChild != 0) stack.emplace_back(node + frontChild, kWalk);
    }
  }
  return written;
}
