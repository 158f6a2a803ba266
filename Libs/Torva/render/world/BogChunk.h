#pragma once

// One static-geometry chunk of a zone (a "BOG " image inside the zone's "BOGC" container)
// and the worker job that orders its triangles by view depth for the next frame's draw.
//
// The image stays where it lies in the geometry bundle and is only read. Everything the
// engine changes at run time (local material indices, texture slots in the vertices) lives
// in the chunk's own copies of the tables, never in the image.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/WorkItemBase.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"

namespace platform {
class GpuBuffer;
}
class BogChunk;
class CWorkQueue;
class WorldData;

// Field offsets and sizes of the chunk container and the chunk image (little-endian).
namespace BogImage {
inline constexpr std::uint32_t kContainerMagic = 0x43474F42u;  // "BOGC"
inline constexpr std::uint32_t kContainerVersion = 1;
inline constexpr std::size_t kContainerCountOffset = 12;
inline constexpr std::size_t kContainerTableOffset = 16;

inline constexpr std::uint32_t kChunkMagic = 0x20474F42u;  // "BOG "
inline constexpr std::uint32_t kChunkVersion = 3;
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kVersionOffset = 4;
inline constexpr std::size_t kSortItemCountOffset = 16;
inline constexpr std::size_t kVertexCountOffset = 24;
inline constexpr std::size_t kPrimitiveCountOffset = 32;
inline constexpr std::size_t kIndexCountOffset = 36;
inline constexpr std::size_t kVertexTableOffset = 40;
inline constexpr std::size_t kPlaneTableOffset = 44;
inline constexpr std::size_t kSortRootOffset = 48;
inline constexpr std::size_t kPrimitiveTableOffset = 56;
inline constexpr std::size_t kIndexTableOffset = 60;
inline constexpr std::size_t kSortNodeCountOffset = 64;
inline constexpr std::size_t kFlagsOffset = 68;
inline constexpr std::size_t kHeaderSize = 72;
inline constexpr std::uint32_t kFlagSortTree = 1u;

inline constexpr std::size_t kVertexSize = 64;
inline constexpr std::size_t kVertexPosition = 0;
inline constexpr std::size_t kVertexColour = 24;
inline constexpr std::size_t kVertexTexCoord = 36;
inline constexpr std::size_t kVertexTextureSlot = 60;

inline constexpr std::size_t kPrimitiveSize = 28;
inline constexpr std::size_t kPrimitiveAnchor = 0;
inline constexpr std::size_t kPrimitiveFlags = 12;
inline constexpr std::size_t kPrimitiveMaterial = 16;
inline constexpr std::size_t kPrimitiveTriangleCount = 18;
inline constexpr std::size_t kPrimitiveFirstIndex = 20;
inline constexpr std::size_t kPrimitiveNameIndex = 24;
inline constexpr std::uint32_t kPrimitiveBillboard = 1u;
inline constexpr std::uint32_t kBillboardIndexCount = 6;

inline constexpr std::size_t kPlaneSize = 16;
inline constexpr std::size_t kNodeHeaderSize = 16;
inline constexpr std::size_t kNodePlane = 0;
inline constexpr std::size_t kNodeFrontCount = 4;
inline constexpr std::size_t kNodeBackCount = 6;
inline constexpr std::size_t kNodeFrontChild = 8;
inline constexpr std::size_t kNodeBackChild = 12;
inline constexpr std::size_t kSortItemSize = 8;

inline constexpr std::size_t kBillboardRecordSize = 48;

// The chunk images of a "BOGC" v1 container, in table order; each span runs from the
// chunk's offset to the end of the container (the chunk checks its own tables against it).
// False, and chunks emptied, when the magic, version, count or an offset is wrong.
bool ReadContainer(std::span<const std::uint8_t> container, std::vector<std::span<const std::uint8_t>>& chunks);
}  // namespace BogImage

// A primitive of the chunk, read from its 28-byte record. material is rewritten to the
// zone's local material index when the zone binds the chunk's materials.
struct BogPrimitive {
  Vector3 anchor;
  std::uint32_t flags = 0;
  std::uint16_t material = 0;
  std::uint16_t triangleCount = 0;
  std::uint16_t firstIndex = 0;
  std::uint16_t nameIndex = 0;
  // Texture slot given by the zone's chunk texture list (0 until it is built).
  std::uint32_t textureSlot = 0;

  bool IsBillboard() const { return (flags & BogImage::kPrimitiveBillboard) != 0; }
};

// A triangle of the sort tree: its material (an index into the zone's material list) and
// its three vertex indices.
struct BogSortItem {
  std::uint16_t material = 0;
  std::uint16_t indices[3] = {0, 0, 0};
};

// Billboard GPU record (48 bytes once written by AppendBillboardBytes).
struct BogBillboard {
  Vector3 anchor;
  std::uint32_t colour = 0;
  float texRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // u min, v min, u max, v max, times 16
  float extent[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // x min, y max + h/2, x max, y min + h/2
};

// One element of a job's draw list.
struct BogDrawEntry {
  float x = 0.0f;  // view-space centroid of a triangle, or a billboard's stored anchor
  float y = 0.0f;
  float z = 0.0f;
  std::uint32_t material = 0;
  std::uint16_t indices[3] = {0, 0, 0};
  // Where the entry's three indices start in the job's index list (32 bits: a list with
  // billboards can pass 65,535 indices).
  std::uint32_t indexPosition = 0;
  std::uint16_t primitive = 0xFFFF;  // the billboard's primitive index; 0xFFFF for a triangle
};

// Orders a chunk's triangles by view depth on a worker thread. The owner touches it only
// while it is done and not queued.
class CBogWorkThread : public WorkItemBase {
public:
  explicit CBogWorkThread(BogChunk* chunk) : chunk_(chunk) {}

  // Clears the done flag and both lists and takes the render context's current view.
  void Reset() override;
  // Builds the draw list and then the index list, then wakes the owner if it waits.
  void Run() override;
  // Blocks until Run has finished (the worker sets done right after).
  void WaitUntilRun();

  const std::vector<std::uint16_t>& GetIndexList() const { return indexList_; }
  const std::vector<BogDrawEntry>& GetDrawList() const { return drawList_; }
  const Matrix4& GetViewMatrix() const { return viewMatrix_; }
  void SetViewMatrix(const Matrix4& view) { viewMatrix_ = view; }
  BogChunk* GetChunk() const { return chunk_; }

private:
  BogChunk* chunk_ = nullptr;
  Matrix4 viewMatrix_;
  // A futex word, so the owner sleeps until the worker wakes it.
  enum : std::uint32_t { kRunning = 0, kFinished = 1, kOwnerWaiting = 2 };
  std::atomic<std::uint32_t> finished_{kRunning};
  std::vector<std::uint16_t> indexList_;
  std::vector<BogDrawEntry> drawList_;
};

class BogChunk {
public:
  // image: the chunk's bytes (see BogImage::ReadContainer). A wrong magic or version, or
  // any table, count or index outside the image, leaves the chunk empty: no buffers, never
  // drawn, accessors answering 0 or empty.
  BogChunk(std::span<const std::uint8_t> image, WorldData* world);
  // Waits for a job still queued or running before freeing it and the buffers.
  ~BogChunk();
  BogChunk(const BogChunk&) = delete;
  BogChunk& operator=(const BogChunk&) = delete;

  bool HasImage() const { return !image_.empty(); }
  std::span<const std::uint8_t> GetImage() const { return image_; }
  WorldData* GetWorld() const { return world_; }

  // Tables of the image (the chunk's copies); empty without an image.
  std::uint32_t GetVertexCount() const { return vertexCount_; }
  // vertexCount * 64 bytes, uploaded unchanged; texture slots are written into the copy.
  std::span<const std::uint8_t> GetVertices() const { return vertices_; }
  Vector3 GetVertexPosition(std::uint32_t vertex) const;
  std::uint32_t GetVertexTextureSlot(std::uint32_t vertex) const;
  void SetVertexTextureSlot(std::uint32_t vertex, std::uint32_t slot);
  std::uint32_t GetPrimitiveCount() const { return static_cast<std::uint32_t>(primitives_.size()); }
  std::span<BogPrimitive> GetPrimitives() { return primitives_; }
  std::span<const BogPrimitive> GetPrimitives() const { return primitives_; }
  std::uint32_t GetIndexCount() const { return static_cast<std::uint32_t>(indices_.size()); }
  std::span<const std::uint16_t> GetIndices() const { return indices_; }
  // The header's largest sort-walk result, bounded by what the tree can actually yield.
  std::uint32_t GetSortItemCount() const { return sortItemCount_; }
  std::uint32_t GetFlags() const { return flags_; }
  bool HasSortTree() const { return (flags_ & BogImage::kFlagSortTree) != 0 && hasSortRoot_; }

  std::uint32_t GetTriangleCount() const { return triangleCount_; }
  std::uint32_t GetBillboardCount() const { return static_cast<std::uint32_t>(billboards_.size()); }
  const std::vector<BogBillboard>& GetBillboards() const { return billboards_; }
  // The 48-byte records as uploaded to the billboard buffer.
  std::vector<std::uint8_t> GetBillboardBytes() const;

  // GPU buffers: null without triangles (vertex and index) or billboards.
  platform::GpuBuffer* GetVertexBuffer() const { return vertexBuffer_.get(); }
  platform::GpuBuffer* GetBillboardBuffer() const { return billboardBuffer_.get(); }
  platform::GpuBuffer* GetIndexBuffer(int which) const { return indexBuffers_[which & 1].get(); }
  platform::GpuBuffer* GetCurrentIndexBuffer() const { return indexBuffers_[currentIndexBuffer_].get(); }
  int GetCurrentIndexBufferNumber() const { return currentIndexBuffer_; }
  void SwapIndexBuffers() { currentIndexBuffer_ ^= 1; }
  // Indices each index buffer holds: at least three per draw-list entry.
  std::uint32_t GetIndexBufferCapacity() const { return indexBufferCapacity_; }

  bool GetVerticesChanged() const { return verticesChanged_; }
  void SetVerticesChanged(bool changed) { verticesChanged_ = changed; }

  // The chunk's job: null until first drawn.
  CBogWorkThread* GetJob() const { return job_.get(); }
  // Creates the job on first use and hands it to the queue (Submit resets it with the
  // current view). Without a queue or workers the job runs here, at once.
  void QueueJob(CWorkQueue* queue);
  // Blocks until the queued job is done; the worker wakes it. Returns at once when the
  // queue can no longer run the job (it was shut down, on this thread, with the job in it).
  void WaitForJob();
  bool IsJobQueued() const { return jobQueued_; }

  // Fills list with one entry per triangle (view-space centroid) and per billboard (its
  // anchor), stably sorted by z ascending; nothing is culled.
  void BuildVisibleList(const Matrix4& view, std::vector<BogDrawEntry>& list) const;

  // Walks the sort tree from the point and writes its items back to front into out;
  // answers the number written (never more than out.size()). A point on a plane takes the
  // front side.
  std::uint32_t CollectSortedItems(const Vector3& point, std::span<BogSortItem> out) const;

private:
  bool Parse(std::span<const std::uint8_t> image);
  bool ValidateSortTree(std::span<const std::uint8_t> image);
  void BuildBillboard(std::uint32_t primitive);
  void CreateBuffers();

  std::span<const std::uint8_t> image_;
  WorldData* world_ = nullptr;
  std::unique_ptr<CBogWorkThread> job_;
  bool jobQueued_ = false;
  CWorkQueue* jobQueue_ = nullptr;
  bool jobQueueIsProcessWide_ = false;

  std::uint32_t vertexCount_ = 0;
  std::vector<std::uint8_t> vertices_;
  std::vector<Vector3> positions_;
  std::vector<BogPrimitive> primitives_;
  std::vector<std::uint16_t> indices_;
  std::uint32_t sortItemCount_ = 0;
  std::uint32_t flags_ = 0;
  std::uint32_t planeTableOffset_ = 0;
  std::uint32_t sortRootOffset_ = 0;
  std::uint32_t sortNodeCount_ = 0;
  bool hasSortRoot_ = false;

  std::unique_ptr<platform::GpuBuffer> vertexBuffer_;
  std::unique_ptr<platform::GpuBuffer> billboardBuffer_;
  std::unique_ptr<platform::GpuBuffer> indexBuffers_[2];
  std::uint32_t indexBufferCapacity_ = 0;
  bool verticesChanged_ = false;
  int currentIndexBuffer_ = 0;
  std::uint32_t triangleCount_ = 0;
  std::vector<BogBillboard> billboards_;
};
