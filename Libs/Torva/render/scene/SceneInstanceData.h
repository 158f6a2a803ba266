#pragma once

// The scene renderer's per-frame instance data: bone pages that each fit one upload of the
// bone constant buffer, the stream of 88-byte per-mesh instance records and the shadow and
// glow buckets that model nodes fill, and the 36-byte records of the world chunks kept. Filled by one preparation job (or the main
// thread), read by the main thread afterwards; not locked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/Matrix4.h"

namespace platform {
class GpuBuffer;
}  // namespace platform
class GatorNode;
class TorvaSceneNode;

// One instanced mesh draw, by index so that it does not depend on pointer size.
struct ModelDrawRecord {
  std::uint8_t pass = 0;  // 0 opaque, 1 translucent
  std::uint32_t meshIndex = 0;
  std::uint32_t firstIndex = 0;
  std::uint32_t instanceIndex = 0;
  std::uint32_t bonePage = 0;
};
using ModelDrawList = std::vector<ModelDrawRecord>;

// The fields of one 88-byte per-mesh instance record, in record order.
struct ModelInstanceFields {
  std::uint8_t lightSlots[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t lightTypes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::uint32_t firstBone = 0;
  std::uint32_t flags = 0;
  std::uint32_t blendMode = 0;
  float uvOffset0[2] = {};
  float uvOffset1[2] = {};
  float materialValue = 0.0f;
  float alphaReference = 0.0f;
  float glowThickness = 0.0f;
  float specularValue = 0.0f;
  std::uint32_t colour = 0;         // 0xAARRGGBB
  std::uint32_t specularColour = 0;
  std::uint32_t opacityColour = 0;
  std::uint32_t glowColour = 0;
};

// Writes one record, little-endian, into kInstanceRecordSize bytes. Offset 20 (unused by the
// shaders) is left as it is.
void WriteModelInstanceRecord(std::uint8_t* out, const ModelInstanceFields& fields);

// The fields of one 36-byte world-chunk record, in record order: what the "World" shader
// lights the chunk with.
struct ChunkInstanceFields {
  std::uint8_t lightSlots[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t lightTypes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::uint32_t textureFlags = 0;
  std::uint32_t ambientColour = 0;   // 0x00BBGGRR
  std::uint32_t specularColour = 0;  // 0xAARRGGBB
  float reflectivity = 0.0f;
  float blendMode = 0.0f;
  float specularPower = 0.0f;
};

// Writes one record, little-endian, into kChunkRecordSize bytes.
void WriteChunkInstanceRecord(std::uint8_t* out, const ChunkInstanceFields& fields);

class SceneInstanceData {
 public:
  static constexpr std::uint32_t kBonePageEntries = 1364;
  static constexpr std::uint32_t kBoneEntryFloats = 12;  // three float4 registers
  static constexpr std::uint32_t kBoneEntryBytes = 48;
  static constexpr std::uint32_t kInstanceRecordSize = 88;
  static constexpr std::uint32_t kInstanceStream = 1;
  static constexpr std::uint32_t kNoPage = 0xFFFFFFFF;
  static constexpr std::uint32_t kChunkRecordSize = 36;
  static constexpr std::uint32_t kMaxChunkRecords = 4096;  // the chunk buffer's 0x24000 bytes

  struct BucketEntry {
    TorvaSceneNode* node = nullptr;
    Matrix4 world;
  };

  SceneInstanceData();
  ~SceneInstanceData();
  SceneInstanceData(const SceneInstanceData&) = delete;
  SceneInstanceData& operator=(const SceneInstanceData&) = delete;

  // One empty bone page, no model records, empty buckets, nothing uploaded yet. The chunk
  // records are the main thread's and stay.
  void Reset();

  // Reserves count bone entries in the current page, opening a new page when they do not
  // fit; answers where to write them, the first entry's index within the page and the page.
  // False (nothing reserved) for 0 or more than a page holds.
  bool AllocateInstanceData(std::uint32_t count, float*& data, std::uint32_t& first, std::uint32_t& page);
  // Copies the page's entries into the renderer's bone constant buffer unless it was the
  // last page uploaded.
  void UploadInstancePage(std::uint32_t page);
  std::uint32_t GetPageCount() const { return pageCount_; }
  std::uint32_t GetPageEntryCount(std::uint32_t page) const;
  // The page's entries (count x 12 floats) in one piece; null for a page that does not
  // exist. Runs appended from another preparation are copied in first.
  const float* GetPageData(std::uint32_t page);
  std::uint32_t GetUploadedPage() const { return uploadedPage_; }
  // The next upload copies its page even when it was the last one (a pass that drew
  // other constants over it).
  void ForgetUploadedPage() { uploadedPage_ = kNoPage; }

  // Appends a zeroed record; answers its index and its bytes.
  std::uint32_t AppendInstanceRecord(std::uint8_t*& bytes);
  std::uint32_t GetInstanceCount() const {
    return static_cast<std::uint32_t>(instanceBytes_.size() / kInstanceRecordSize);
  }
  const std::vector<std::uint8_t>& GetInstanceBytes() const { return instanceBytes_; }
  // Copies the records into the dynamic vertex buffer (grown as needed).
  bool UploadInstances();
  // That buffer on stream 1, stride 88.
  void BindInstanceStream();
  platform::GpuBuffer* GetInstanceBuffer() const { return instanceBuffer_.get(); }

  // World-chunk records: emptied each frame, at most kMaxChunkRecords. Append answers false
  // (nothing written, the chunk counted as dropped) when the buffer is full.
  void ResetChunkRecords();
  bool AppendChunkRecord(const ChunkInstanceFields& fields, std::uint32_t& index);
  std::uint32_t GetChunkRecordCount() const {
    return static_cast<std::uint32_t>(chunkBytes_.size() / kChunkRecordSize);
  }
  std::uint32_t GetDroppedChunkRecords() const { return droppedChunks_; }
  const std::vector<std::uint8_t>& GetChunkBytes() const { return chunkBytes_; }
  // The chunk buffer at its fixed size (dynamic); nothing without a device.
  void CreateChunkBuffer();
  // Copies the records into the chunk buffer with one discarding map.
  bool UploadChunkRecords();
  // That buffer on stream 1, stride 36; unbinds the stream when there is none.
  void BindChunkStream();
  platform::GpuBuffer* GetChunkBuffer() const { return chunkBuffer_.get(); }

  // Another preparation's bone runs, records and buckets after this one's, as if its models
  // had been prepared here next: each run goes where AllocateInstanceData would have put it.
  // Each of the other's draw records is then moved over with Rebase. The runs' entries are
  // not copied: the page upload reads them from the other, which must keep them (no Reset,
  // no new runs) until this one is reset.
  struct AppendBase {
    std::uint32_t firstRecord = 0;
    std::uint32_t firstRun = 0;
    // The other's run the last Rebase found: records come in run order, so the next one's
    // run is mostly this one or the next.
    mutable std::size_t lastRun = 0;
  };
  AppendBase Append(const SceneInstanceData& other);
  // A draw record of other's, appended at base: its record index, bone page and the record's
  // first-bone field.
  void Rebase(const SceneInstanceData& other, const AppendBase& base, ModelDrawRecord& record);

  std::vector<BucketEntry>& GetShadowBucket() { return shadowBucket_; }
  std::vector<BucketEntry>& GetGlowBucket() { return glowBucket_; }
  const std::vector<BucketEntry>& GetShadowBucket() const { return shadowBucket_; }
  const std::vector<BucketEntry>& GetGlowBucket() const { return glowBucket_; }

 private:
  // Runs of a page whose entries another preparation holds, merged where they follow on.
  struct BorrowedRun {
    const float* data = nullptr;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  struct BonePage {
    std::uint32_t count = 0;
    // kBonePageEntries x 12, allocated when a run of this preparation's own first opens it.
    std::vector<float> entries;
    std::vector<BorrowedRun> borrowed;  // by first entry
  };

  // Places a run of count entries (1..kBonePageEntries) as AllocateInstanceData does,
  // without storage.
  void ReserveRun(std::uint32_t count, std::uint32_t& first, std::uint32_t& page);
  // Where a run of this preparation's page starts, in its own entries or a borrowed run.
  const float* RunData(std::uint32_t page, std::uint32_t first) const;

  // One AllocateInstanceData reservation, in order.
  struct BoneRun {
    std::uint32_t page = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  std::vector<BonePage> pages_;  // pages beyond pageCount_ are kept for reuse
  std::vector<BoneRun> runs_;
  std::uint32_t pageCount_ = 0;
  std::uint32_t uploadedPage_ = kNoPage;
  std::vector<std::uint8_t> instanceBytes_;
  std::unique_ptr<platform::GpuBuffer> instanceBuffer_;
  std::uint32_t instanceCapacity_ = 0;  // records the buffer holds
  std::vector<BucketEntry> shadowBucket_;
  std::vector<BucketEntry> glowBucket_;
  std::vector<std::uint8_t> chunkBytes_;
  std::uint32_t droppedChunks_ = 0;
  std::unique_ptr<platform::GpuBuffer> chunkBuffer_;
};
