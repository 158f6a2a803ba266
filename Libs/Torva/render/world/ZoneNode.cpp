#include "render/world/ZoneNode.h"

#include <algorithm>
#include <string>

#include "platform/GpuTypes.h"
#include "render/world/BogChunk.h"
#include "render/world/FldImage.h"

namespace {

// A static buffer over bytes that stay as they are for the zone's life.
std::unique_ptr<platform::GpuBuffer> MakeStaticBuffer(platform::GpuDevice* device, std::span<const uint8_t> bytes,
                                                      uint32_t bindFlags) {
  platform::GpuBufferDesc desc;
  desc.byteWidth = static_cast<uint32_t>(bytes.size());
  desc.usage = platform::GpuUsage::Default;
  desc.bindFlags = bindFlags;
  platform::GpuSubresourceData initial;
  initial.data = bytes.data();
  return device->CreateBuffer(desc, &initial);
}

}  // namespace

ZoneNode::ZoneNode(int32_t zoneNumber, std::span<const uint8_t> fld, std::span<const uint8_t> chunks,
                   SmartRef<WorldData> world)
    : TorvaSceneNode(kKindZone), zoneNumber_(zoneNumber), world_(std::move(world)), image_(fld) {
  // A zone that fails any check keeps nothing, so it can never draw from a bad image.
  valid_ = world_ != nullptr && ReadHeader() && ReadChunks(chunks) && BuildRecords();
  if (!valid_) {
    records_.clear();
    materials_.clear();
    portals_.clear();
    chunks_.clear();
    bounds_ = BoundingBox();
    secondRootBounds_ = BoundingBox();
    hasSecondTree_ = false;
  }
}

ZoneNode::~ZoneNode() = default;

bool ZoneNode::ReadHeader() {
  if (!FldImage::HasValidHeader(image_)) return false;

  const uint32_t portalCount = FldImage::ReadU32At(image_, FldImage::kPortalCount);
  const uint32_t portalTable = FldImage::ReadU32At(image_, FldImage::kPortalTable);
  if (portalCount != 0) {
    if (!FldImage::Contains(image_, portalTable, uint64_t{portalCount} * FldImage::kPortalSize)) return false;
    portals_.reserve(portalCount);
    for (uint32_t k = 0; k < portalCount; ++k) {
      const uint64_t portal = uint64_t{portalTable} + uint64_t{k} * FldImage::kPortalSize;
      ZonePortal entry;
      entry.zoneNumber = static_cast<int32_t>(FldImage::ReadU32At(image_, portal + FldImage::kPortalZone));
      entry.box = FldImage::ReadBoxAt(image_, portal + FldImage::kPortalBox);
      portals_.push_back(entry);
    }
  }

  hasSecondTree_ = FldImage::ReadU8At(image_, FldImage::kHasSecondTree) != 0;
  const FldRecordView root(image_, FldImage::ReadU32At(image_, FldImage::kRootRecord));
  if (!root.IsValid()) return false;
  bounds_ = root.GetBounds();
  if (hasSecondTree_) {
    const FldRecordView second(image_, FldImage::ReadU32At(image_, FldImage::kSecondRoot));
    if (!second.IsValid()) return false;
    secondRootBounds_ = second.GetBounds();
  }
  return true;
}

bool ZoneNode::ReadChunks(std::span<const uint8_t> container) {
  if (container.empty()) return true;
  std::vector<std::span<const uint8_t>> images;
  if (!BogImage::ReadContainer(container, images)) return false;
  chunks_.reserve(images.size());
  for (std::span<const uint8_t> image : images) chunks_.push_back(std::make_unique<BogChunk>(image, world_.Get()));
  return true;
}

bool ZoneNode::BuildRecords() {
  MaterialMap localByNumber;
  std::set<uint32_t> visited;
  if (!AddRecord(FldImage::ReadU32At(image_, FldImage::kRootRecord), 0, localByNumber, visited)) return false;
  if (hasSecondTree_ &&
      !AddRecord(FldImage::ReadU32At(image_, FldImage::kSecondRoot), 0, localByNumber, visited)) {
    return false;
  }
  for (const std::unique_ptr<BogChunk>& chunk : chunks_) BindChunkMaterials(*chunk, localByNumber);
  std::stable_sort(records_.begin(), records_.end(), [](const ZoneRecord& a, const ZoneRecord& b) {
    return a.localMaterial < b.localMaterial;
  });
  return true;
}

bool ZoneNode::AddRecord(uint32_t offset, int depth, MaterialMap& localByNumber, std::set<uint32_t>& visited) {
  // Offsets come from the file: a record below the header, reached twice (a cycle or a
  // shared child) or too deep is refused rather than followed.
  if (depth > kMaxRecordDepth || offset < FldImage::kHeaderSize) return false;
  const FldRecordView view(image_, offset);
  if (!view.IsValid() || !visited.insert(offset).second) return false;

  ZoneRecord record;
  record.offset = offset;
  record.type = view.GetType();
  record.indexCount = view.GetIndexCount();
  record.localMaterial = view.GetMaterial();
  record.addressU = view.GetAddressU();
  record.addressV = view.GetAddressV();
  record.lightCacheIndex = -1;
  record.lightPoint = view.GetLightPoint();
  record.box = view.GetBox();
  record.bounds = view.GetBounds();

  if (record.type == FldImage::kTypeChunk) {
    // The field names a chunk of this zone; one outside the container would be drawn
    // from nothing.
    if (record.localMaterial >= chunks_.size()) return false;
    records_.push_back(std::move(record));
    return true;
  }

  if (record.indexCount != 0) {
    if (!MakeRecordBuffers(record, view)) return false;
  }
  if (record.localMaterial != 0) record.localMaterial = MapMaterial(record.localMaterial, localByNumber);
  records_.push_back(std::move(record));

  const uint32_t children = view.GetChildCount();
  for (uint32_t i = 0; i < children; ++i) {
    // A child may lie before its parent; the visited set refuses cycles and shared children.
    if (!AddRecord(view.GetChildOffset(i), depth + 1, localByNumber, visited)) return false;
  }
  return true;
}

bool ZoneNode::MakeRecordBuffers(ZoneRecord& record, const FldRecordView& view) {
  // The draw reads indexCount indices from the record's index data, and those name
  // vertices of the record's range of the world vertices: all of it must be there.
  const std::span<const uint8_t> indices = view.GetIndexData();
  if (view.GetIndexDataCount() == 0 || indices.empty() || record.indexCount > view.GetIndexDataCount()) return false;
  const std::span<const uint8_t> worldVertices = world_->GetVertexData();
  const uint64_t vertexOffset = view.GetVertexOffset();
  const uint64_t vertexSize = view.GetVertexSize();
  if (vertexSize == 0 || !FldImage::Contains(worldVertices, vertexOffset, vertexSize)) return false;
  const uint64_t vertexCount = vertexSize / FldImage::kWorldVertexSize;
  for (size_t i = 0; i + 1 < indices.size(); i += 2) {
    const uint16_t index = static_cast<uint16_t>(indices[i] | indices[i + 1] << 8);
    // 0xFFFF cuts a strip.
    if (index != 0xFFFF && index >= vertexCount) return false;
  }

  if (platform::GpuDevice* device = world_->GetDevice()) {
    record.vertexBuffer =
        MakeStaticBuffer(device, worldVertices.subspan(vertexOffset, vertexSize), platform::GpuBind::VertexBuffer);
    record.indexBuffer = MakeStaticBuffer(device, indices, platform::GpuBind::IndexBuffer);
  }
  return true;
}

void ZoneNode::BindChunkMaterials(BogChunk& chunk, MaterialMap& localByNumber) {
  for (BogPrimitive& primitive : chunk.GetPrimitives()) {
    if (primitive.material != 0) primitive.material = static_cast<uint16_t>(MapMaterial(primitive.material, localByNumber));
  }
}

uint32_t ZoneNode::MapMaterial(uint32_t number, MaterialMap& localByNumber) {
  const auto [entry, added] = localByNumber.emplace(number, static_cast<uint32_t>(materials_.size()));
  if (added) materials_.push_back(GetMaterialByNumber(static_cast<int>(number)));
  return entry->second;
}

Material* ZoneNode::GetMaterialOrDefault(std::uint32_t index) const {
  if (index < materials_.size() && materials_[index]) return materials_[index].Get();
  MaterialCache* cache = GetMaterialCache();
  return cache != nullptr ? cache->GetDefaultMaterial().Get() : nullptr;
}

MaterialHandle ZoneNode::GetMaterialByNumber(int number) {
  MaterialCache* cache = GetMaterialCache();
  if (cache == nullptr) return MaterialHandle();
  MaterialHandle material = cache->Get(std::to_string(number));
  return material ? material : cache->GetDefaultMaterial();
}
