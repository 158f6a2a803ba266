#pragma once

// The scene node (kind 1) of one world zone. It reads its ".fld" zone image, turns the
// image's render records into GPU buffers, maps the zone's material numbers to a compact
// local list, and owns the zone's geometry chunks. The image is only read: everything
// the zone works out at run time (buffers, local material indices, light-selection cache
// words) lives in the record side table, one ZoneRecord per render record.

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <span>
#include <vector>

#include "foundation/SmartRef.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "platform/GpuDevice.h"
#include "render/assets/MaterialCache.h"
#include "render/assets/TextureAsset.h"
#include "render/world/WorldData.h"
#include "scene/TorvaSceneNode.h"

class BogChunk;
class FldRecordView;
class LightNode;
class Material;
struct Frustum;

// The runtime side of one render record of the zone image.
struct ZoneRecord {
  uint32_t offset = 0;      // of the render record in the image
  uint32_t type = 0;        // 2 strip, 3 chunk record, 0 and 1 draw nothing
  uint32_t indexCount = 0;  // indices to draw; 0 draws nothing
  // The zone-local material index (0 also for material number 0); for a chunk record
  // the chunk's index in the zone.
  uint32_t localMaterial = 0;
  uint16_t addressU = 1;  // Direct3D 9 numbering, 1 = wrap
  uint16_t addressV = 1;
  // Over the world vertices (76-byte stride) and the record's 16-bit index data; null
  // without a device, for chunk records and for records that draw nothing.
  std::unique_ptr<platform::GpuBuffer> vertexBuffer;
  std::unique_ptr<platform::GpuBuffer> indexBuffer;
  std::unique_ptr<platform::GpuBuffer> secondVertexBuffer;  // stays empty
  // Light-selection cache word; the light choice updates it while drawing.
  mutable int lightCacheIndex = -1;
  Vector3 lightPoint;
  BoundingBox box;
  BoundingBox bounds;
  // Mirror fields: no world record is reflective unless these are set.
  uint32_t flags = 0;  // 0x6 reflective
  Vector4 plane;
  std::vector<LightNode*> lights;
};

// A portal record of the image: the neighbouring zone and the portal's box.
struct ZonePortal {
  int32_t zoneNumber = 0;
  BoundingBox box;
};

class ZoneNode : public TorvaSceneNode {
 public:
  // Render-record trees deeper than this are refused.
  static constexpr int kMaxRecordDepth = 64;

  // Reads the zone image (kept as a span: the caller keeps the bytes alive, normally
  // through the world's data bundle) and the chunk container (may be empty). IsValid
  // is false when the image is malformed; such a node holds no records.
  ZoneNode(int32_t zoneNumber, std::span<const uint8_t> fld, std::span<const uint8_t> chunks,
           SmartRef<WorldData> world);
  // Waits for the chunk jobs (through the chunks' destructors) and frees the buffers.
  ~ZoneNode() override;

  bool IsValid() const { return valid_; }
  int32_t GetZoneNumber() const override { return zoneNumber_; }
  // The root record's bounds box.
  BoundingBox GetBounds() const override { return bounds_; }
  bool HasSecondTree() const { return hasSecondTree_; }
  // The second tree's root bounds box; empty without a second tree.
  BoundingBox GetSecondRootBounds() const { return secondRootBounds_; }

  std::span<const uint8_t> GetImage() const { return image_; }
  WorldData* GetWorld() const { return world_.Get(); }
  // A counted reference, for holders that may outlive the zone.
  SmartRef<WorldData> GetWorldData() const { return world_; }
  // Both trees' records, stably sorted by local material index.
  const std::vector<ZoneRecord>& GetRecords() const { return records_; }
  // Zone-local materials in first-use order.
  const std::vector<MaterialHandle>& GetMaterials() const { return materials_; }
  // The material of a local index; the material cache's default past the list (a zone whose
  // records all say 0 and that has no materials) or for an empty slot.
  Material* GetMaterialOrDefault(std::uint32_t index) const;
  const std::vector<std::unique_ptr<BogChunk>>& GetChunks() const { return chunks_; }
  const std::vector<ZonePortal>& GetPortals() const { return portals_; }

  // The material named by the number in decimal, else the material cache's default.
  MaterialHandle GetMaterialByNumber(int number);

  // Chunks (ZoneNodeChunks.cpp).
  // The chunk's texture list, built on the first call.
  const std::vector<TextureHandle>& GetChunkTextures(uint32_t chunkIndex);
  void DrawChunk(BogChunk& chunk, uint32_t chunkIndex);

  // Drawing (ZoneNodeDraw.cpp).
  void SubmitRecord(const ZoneRecord& record, const Frustum& frustum, const Vector3& camera);
  void DrawRecord(const ZoneRecord& record, const Vector3& camera);
  void BeginZoneDraw(bool translucent);
  void EndZoneDraw();
  void ApplyRecordMaterial(const ZoneRecord& record, Material* material, uint32_t& flagWord);
  void FinishRecordMaterial(const ZoneRecord& record, uint32_t flagWord);
  void DrawRecordGeometry(const ZoneRecord& record);
  void DrawChunkSorted(const ZoneRecord& record, const Vector3& camera);

 private:
  using MaterialMap = std::map<uint32_t, uint32_t>;

  bool ReadHeader();
  bool ReadChunks(std::span<const uint8_t> container);
  bool BuildRecords();
  // One record and, below it, its children. False when the tree is malformed.
  bool AddRecord(uint32_t offset, int depth, MaterialMap& localByNumber, std::set<uint32_t>& visited);
  void BindChunkMaterials(BogChunk& chunk, MaterialMap& localByNumber);
  uint32_t MapMaterial(uint32_t number, MaterialMap& localByNumber);
  bool MakeRecordBuffers(ZoneRecord& record, const FldRecordView& view);

  int32_t zoneNumber_ = 0;
  bool valid_ = false;
  bool hasSecondTree_ = false;
  SmartRef<WorldData> world_;
  std::span<const uint8_t> image_;
  BoundingBox bounds_;
  BoundingBox secondRootBounds_;
  std::vector<ZoneRecord> records_;
  std::vector<MaterialHandle> materials_;
  std::vector<ZonePortal> portals_;
  std::vector<std::unique_ptr<BogChunk>> chunks_;
  std::vector<std::vector<TextureHandle>> chunkTextures_;
};
