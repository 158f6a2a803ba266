#include "render/world/ZoneNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/MaterialCache.h"
#include "render/world/BogChunk.h"
#include "render/world/FldImage.h"
#include "render/world/WorldData.h"
#include "tools/worldbuild/FldBuilder.h"
#include "render/TextureTestSupport.h"

namespace {

using Record = FldBuilder::Record;
using texture_test::PatchU32;

// A "BOGC" container of chunks that are not chunk images: each becomes an empty chunk.
std::vector<uint8_t> EmptyChunkContainer(uint32_t count) {
  std::vector<uint8_t> container(16 + 4 * count + 8, 0);
  std::memcpy(container.data(), "BOGC", 4);
  PatchU32(container, 4, 1);
  PatchU32(container, 12, count);
  for (uint32_t i = 0; i < count; ++i) PatchU32(container, 16 + 4 * i, 16 + 4 * count);
  return container;
}

Record Node(uint32_t material, std::vector<Record> children = {}) {
  Record record = Record::Strip(material, 0, 4, {0, 1, 2, 3});
  record.children = std::move(children);
  return record;
}

class ZoneNodeTest : public ::testing::Test {
 protected:
  ZoneNodeTest() {
    // Every vertex byte differs from its neighbours, so a wrong range shows.
    vertices.resize(8 * FldImage::kWorldVertexSize);
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = static_cast<uint8_t>(i * 7 + 3);
    world->SetVertexData(vertices);
    std::unique_ptr<TextData> text = TextData::CreateFromText("[12]{} [9]{}", "test");
    materials->GetMaterial(*text->FindSection("12", true));
    materials->GetMaterial(*text->FindSection("9", true));
  }

  std::unique_ptr<ZoneNode> Make(const std::vector<uint8_t>& fld, std::span<const uint8_t> chunks = {}) {
    return std::make_unique<ZoneNode>(4, fld, chunks, world);
  }

  std::unique_ptr<MaterialCache> materials = std::make_unique<MaterialCache>();
  std::vector<uint8_t> vertices;
  SmartRef<WorldData> world{new WorldData()};
};

TEST_F(ZoneNodeTest, MaterialsMapToLocalIndicesAndRecordsSortStably) {
  FldBuilder fld;
  fld.root = Node(0, {Node(12), Node(5), Node(12)});
  fld.root.bounds = BoundingBox(Vector3{-1.0f, -2.0f, -3.0f}, Vector3{4.0f, 5.0f, 6.0f});
  const std::vector<uint8_t> image = fld.Build();
  const std::vector<uint32_t>& at = fld.GetRecordOffsets();

  std::unique_ptr<ZoneNode> zone = Make(image);
  ASSERT_TRUE(zone->IsValid());
  EXPECT_EQ(zone->GetKind(), TorvaSceneNode::kKindZone);
  EXPECT_EQ(zone->GetZoneNumber(), 4);
  EXPECT_EQ(zone->GetBounds().min, (Vector3{-1.0f, -2.0f, -3.0f}));
  EXPECT_EQ(zone->GetBounds().max, (Vector3{4.0f, 5.0f, 6.0f}));
  EXPECT_FALSE(zone->HasSecondTree());

  // 12 and 5 take local indices 0 and 1 in first-use order; material number 0 stays 0
  // and looks nothing up. The index-0 records keep their tree order.
  ASSERT_EQ(zone->GetMaterials().size(), 2u);
  EXPECT_EQ(zone->GetMaterials()[0], materials->Get("12"));
  EXPECT_EQ(zone->GetMaterials()[1], materials->GetDefaultMaterial());
  const std::vector<ZoneRecord>& records = zone->GetRecords();
  ASSERT_EQ(records.size(), 4u);
  const uint32_t expectedOffsets[] = {at[0], at[1], at[3], at[2]};
  const uint32_t expectedLocal[] = {0, 0, 0, 1};
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].offset, expectedOffsets[i]) << i;
    EXPECT_EQ(records[i].localMaterial, expectedLocal[i]) << i;
    EXPECT_EQ(records[i].lightCacheIndex, -1);
    EXPECT_EQ(records[i].flags, 0u);
    EXPECT_EQ(records[i].plane, Vector4());
    EXPECT_TRUE(records[i].lights.empty());
  }
  // The image is only read.
  EXPECT_EQ(FldImage::ReadU32At(image, at[2] + FldImage::kRecordMaterial), 5u);
}

TEST_F(ZoneNodeTest, ChunkRecordsAndTheSecondTreeJoinBeforeTheSort) {
  FldBuilder fld;
  fld.hasChunks = true;
  fld.root = Node(7, {Record::Chunk(2)});
  fld.root.lightPoint = Vector3{1.0f, 2.0f, 3.0f};
  fld.root.addressU = 3;
  fld.secondRoot = Node(9, {Node(7)});
  fld.secondRoot->bounds = BoundingBox(Vector3{0.0f, 0.0f, 0.0f}, Vector3{8.0f, 8.0f, 8.0f});
  fld.portals = {{6, BoundingBox(Vector3{1.0f, 1.0f, 1.0f}, Vector3{2.0f, 2.0f, 2.0f})}, {9, BoundingBox()}};
  const std::vector<uint8_t> image = fld.Build();
  const std::vector<uint32_t>& at = fld.GetRecordOffsets();
  const std::vector<uint8_t> container = EmptyChunkContainer(3);

  std::unique_ptr<ZoneNode> zone = Make(image, container);
  ASSERT_TRUE(zone->IsValid());
  EXPECT_EQ(zone->GetChunks().size(), 3u);
  EXPECT_TRUE(zone->HasSecondTree());
  EXPECT_EQ(zone->GetSecondRootBounds().max, (Vector3{8.0f, 8.0f, 8.0f}));

  // The chunk record keeps its chunk index (2) and maps no material: only 7 and 9 do.
  ASSERT_EQ(zone->GetMaterials().size(), 2u);
  const std::vector<ZoneRecord>& records = zone->GetRecords();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].offset, at[0]);  // 7 -> 0
  EXPECT_EQ(records[1].offset, at[3]);  // the second tree's 7 -> 0, ahead of 9 -> 1
  EXPECT_EQ(records[2].offset, at[2]);
  EXPECT_EQ(records[2].localMaterial, 1u);
  EXPECT_EQ(records[3].offset, at[1]);
  EXPECT_EQ(records[3].type, FldImage::kTypeChunk);
  EXPECT_EQ(records[3].localMaterial, 2u);
  EXPECT_EQ(records[0].lightPoint, (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(records[0].addressU, 3);
  EXPECT_EQ(records[0].addressV, 1);

  ASSERT_EQ(zone->GetPortals().size(), 2u);
  EXPECT_EQ(zone->GetPortals()[0].zoneNumber, 6);
  EXPECT_EQ(zone->GetPortals()[0].box.max, (Vector3{2.0f, 2.0f, 2.0f}));
  EXPECT_EQ(zone->GetPortals()[1].zoneNumber, 9);
}

TEST_F(ZoneNodeTest, RecordBuffersHoldTheirVerticesAndIndices) {
  platform::HeadlessGpuDevice device;
  FldBuilder fld;
  fld.root = Record::Strip(12, 2, 4, {3, 2, 1, 0, 2});
  fld.root.indexCount = 4;  // draws fewer than its data holds
  fld.root.children = {Record::Strip(12, 0, 1, {0})};
  fld.root.children[0].indexCount = 0;  // draws nothing: no buffers
  const std::vector<uint8_t> image = fld.Build();

  // Without a device the records stand but hold no buffers.
  std::unique_ptr<ZoneNode> bare = Make(image);
  ASSERT_TRUE(bare->IsValid());
  ASSERT_EQ(bare->GetRecords().size(), 2u);
  EXPECT_EQ(bare->GetRecords()[0].vertexBuffer, nullptr);

  world->SetDevice(&device);
  std::unique_ptr<ZoneNode> zone = Make(image);
  ASSERT_TRUE(zone->IsValid());
  const ZoneRecord& strip = zone->GetRecords()[0];
  EXPECT_EQ(strip.indexCount, 4u);
  ASSERT_NE(strip.vertexBuffer, nullptr);
  ASSERT_NE(strip.indexBuffer, nullptr);
  EXPECT_EQ(strip.secondVertexBuffer, nullptr);

  EXPECT_EQ(strip.vertexBuffer->GetDesc().bindFlags, platform::GpuBind::VertexBuffer);
  EXPECT_EQ(strip.vertexBuffer->GetDesc().usage, platform::GpuUsage::Default);
  const std::span<uint8_t> vertexBytes = platform::HeadlessGpuBytes(strip.vertexBuffer.get());
  const std::span<const uint8_t> expected = std::span<const uint8_t>(vertices).subspan(2 * 76, 4 * 76);
  EXPECT_TRUE(std::equal(vertexBytes.begin(), vertexBytes.end(), expected.begin(), expected.end()));

  EXPECT_EQ(strip.indexBuffer->GetDesc().bindFlags, platform::GpuBind::IndexBuffer);
  const std::span<uint8_t> indexBytes = platform::HeadlessGpuBytes(strip.indexBuffer.get());
  EXPECT_EQ(std::vector<uint8_t>(indexBytes.begin(), indexBytes.end()),
            (std::vector<uint8_t>{3, 0, 2, 0, 1, 0, 0, 0, 2, 0}));

  const ZoneRecord& empty = zone->GetRecords()[1];
  EXPECT_EQ(empty.vertexBuffer, nullptr);
  EXPECT_EQ(empty.indexBuffer, nullptr);
}

TEST_F(ZoneNodeTest, TheIndexDataOffsetIsOneByte) {
  platform::HeadlessGpuDevice device;
  world->SetDevice(&device);
  FldBuilder fld;
  fld.root = Record::Strip(12, 0, 4, {3, 2, 1, 0});
  std::vector<uint8_t> image = fld.Build();
  const uint32_t root = fld.GetRecordOffsets()[0];
  ASSERT_EQ(image[root + FldImage::kRecordIndexData], FldImage::kRecordChildren);
  // The three bytes after it belong to no field the zone reads.
  for (uint32_t i = 1; i < 4; ++i) image[root + FldImage::kRecordIndexData + i] = 0xA5;

  std::unique_ptr<ZoneNode> zone = Make(image);
  ASSERT_TRUE(zone->IsValid());
  ASSERT_NE(zone->GetRecords()[0].indexBuffer, nullptr);
  const std::span<uint8_t> indexBytes = platform::HeadlessGpuBytes(zone->GetRecords()[0].indexBuffer.get());
  EXPECT_EQ(std::vector<uint8_t>(indexBytes.begin(), indexBytes.end()), (std::vector<uint8_t>{3, 0, 2, 0, 1, 0, 0, 0}));
}

TEST_F(ZoneNodeTest, TheBuilderPlacesIndexDataWithinOneByteOrNotAtAll) {
  platform::HeadlessGpuDevice device;
  world->SetDevice(&device);
  // 23 children end the child table at byte 252, the last place the field can name.
  FldBuilder fld;
  fld.root = Record::Strip(12, 0, 4, {2, 3, 0, 1});
  fld.root.children.assign(23, Record::Chunk(0));
  fld.hasChunks = true;
  const std::vector<uint8_t> image = fld.Build();
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image[fld.GetRecordOffsets()[0] + FldImage::kRecordIndexData], 252);
  const std::vector<uint8_t> container = EmptyChunkContainer(1);
  std::unique_ptr<ZoneNode> zone = Make(image, container);
  ASSERT_TRUE(zone->IsValid());
  ASSERT_EQ(zone->GetRecords().size(), 24u);
  const ZoneRecord& strip = zone->GetRecords()[0];
  ASSERT_NE(strip.indexBuffer, nullptr);
  const std::span<uint8_t> indexBytes = platform::HeadlessGpuBytes(strip.indexBuffer.get());
  EXPECT_EQ(std::vector<uint8_t>(indexBytes.begin(), indexBytes.end()), (std::vector<uint8_t>{2, 0, 3, 0, 0, 0, 1, 0}));

  // One more child would put the data at byte 256, which one byte cannot name.
  fld.root.children.push_back(Record::Chunk(0));
  EXPECT_TRUE(fld.Build().empty());
}

TEST_F(ZoneNodeTest, AChildMayStandBeforeItsParent) {
  // Root -> (A -> B, C -> D), laid out root, A, B, C, D. A loses its child and C's child
  // becomes B, which lies before C; D is left unreached.
  FldBuilder fld;
  fld.root = Node(0, {Node(12, {Node(5)}), Node(9, {Node(7)})});
  std::vector<uint8_t> image = fld.Build();
  const std::vector<uint32_t> at = fld.GetRecordOffsets();
  ASSERT_EQ(at.size(), 5u);
  PatchU32(image, at[1] + FldImage::kRecordChildCount, 0);
  PatchU32(image, at[3] + FldImage::kRecordChildren, at[2] - at[3]);

  std::unique_ptr<ZoneNode> zone = Make(image);
  ASSERT_TRUE(zone->IsValid());
  const std::vector<ZoneRecord>& records = zone->GetRecords();
  ASSERT_EQ(records.size(), 4u);
  // Tree order root, A, C, B, sorted by local material: 0 (root, A), 1 (C), 2 (B).
  const uint32_t expectedOffsets[] = {at[0], at[1], at[3], at[2]};
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].offset, expectedOffsets[i]) << i;
  EXPECT_EQ(zone->GetMaterials().size(), 3u);
}

TEST_F(ZoneNodeTest, MalformedZoneImagesAreRefused) {
  // Root -> (A -> B, C); a chunk record D under the root in the chunked variant.
  FldBuilder fld;
  fld.root = Node(12, {Node(5, {Node(12)}), Node(9)});
  fld.portals = {{2, BoundingBox()}};
  const std::vector<uint8_t> base = fld.Build();
  const std::vector<uint32_t> at = fld.GetRecordOffsets();  // root, A, B, C
  const uint32_t rootChildren = at[0] + FldImage::kRecordChildren;
  const uint32_t aChildren = at[1] + FldImage::kRecordChildren;

  FldBuilder deep;
  Record* tail = &deep.root;
  *tail = Node(0);
  for (int i = 0; i < ZoneNode::kMaxRecordDepth + 1; ++i) {
    tail->children = {Node(0)};
    tail = &tail->children[0];
  }
  const std::vector<uint8_t> tooDeep = deep.Build();

  FldBuilder chunked;
  chunked.root = Node(12, {Record::Chunk(1)});
  const std::vector<uint8_t> chunkImage = chunked.Build();

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> patch;
    const std::vector<uint8_t>* image = nullptr;
  };
  auto set = [](uint32_t offset, uint32_t value) {
    return [=](std::vector<uint8_t>& image) { PatchU32(image, offset, value); };
  };
  const std::vector<Case> cases = {
      {"bad magic", [](std::vector<uint8_t>& image) { image[0] = 'X'; }},
      {"version 19", set(FldImage::kVersion, 19)},
      {"truncated header", [](std::vector<uint8_t>& image) { image.resize(20); }},
      {"root outside", set(FldImage::kRootRecord, static_cast<uint32_t>(base.size()) - 8)},
      {"root inside the header", set(FldImage::kRootRecord, 4)},
      {"portal table outside", set(FldImage::kPortalCount, 0x01000000)},
      {"second root outside",
       [](std::vector<uint8_t>& image) {
         image[FldImage::kHasSecondTree] = 1;
         PatchU32(image, FldImage::kSecondRoot, 0xFFFFFF00u);
       }},
      {"second tree sharing the first",
       [&](std::vector<uint8_t>& image) {
         image[FldImage::kHasSecondTree] = 1;
         PatchU32(image, FldImage::kSecondRoot, at[1]);
       }},
      {"child table outside", set(at[0] + FldImage::kRecordChildCount, 0x40000000)},
      {"child pointing at itself", set(rootChildren, 0)},
      {"child cycle back to the root", set(aChildren, at[0] - at[1])},
      {"child offset reaching before the image", set(aChildren, 0u - at[1] - 16)},
      {"child offset far past the image", set(aChildren, 0x7FFFFFF0u)},
      {"child shared by two parents", set(rootChildren + 4, at[3] - at[0] - (at[3] - at[2]))},
      {"vertex range outside vertices.raw", set(at[2] + FldImage::kRecordVertexOffset, 5 * 76)},
      {"vertex range overflowing", set(at[2] + FldImage::kRecordVertexOffset, 0xFFFFFFF0u)},
      {"index data outside", [&](std::vector<uint8_t>& image) { image[at[3] + FldImage::kRecordIndexData] = 0xFF; }},
      {"index data count outside", set(at[1] + FldImage::kRecordIndexDataCount, 0x20000000)},
      {"drawing more than its index data", set(at[1] + FldImage::kRecordIndexCount, 5)},
      {"index past the record's vertices", set(at[1] + FldImage::kRecordVertexSize, 3 * 76)},
      {"too deep", nullptr, &tooDeep},
      {"chunk record without that chunk", nullptr, &chunkImage},
  };
  // Shared-child case: C's offset patched to B's (B lies after the root, so only the
  // second visit gives it away).
  ASSERT_EQ(at[3] - at[0] - (at[3] - at[2]), at[2] - at[0]);

  {
    std::unique_ptr<ZoneNode> zone = Make(base);
    ASSERT_TRUE(zone->IsValid());
    EXPECT_EQ(zone->GetRecords().size(), 4u);
  }
  for (const Case& c : cases) {
    std::vector<uint8_t> image = c.image != nullptr ? *c.image : base;
    if (c.patch) c.patch(image);
    const std::vector<uint8_t> container = EmptyChunkContainer(1);
    std::unique_ptr<ZoneNode> zone = Make(image, c.image == &chunkImage ? std::span<const uint8_t>(container)
                                                                         : std::span<const uint8_t>());
    EXPECT_FALSE(zone->IsValid()) << c.what;
    EXPECT_TRUE(zone->GetRecords().empty()) << c.what;
    EXPECT_TRUE(zone->GetMaterials().empty()) << c.what;
    EXPECT_TRUE(zone->GetChunks().empty()) << c.what;
    EXPECT_TRUE(zone->GetPortals().empty()) << c.what;
  }

  // A container that is not one refuses the zone too.
  std::vector<uint8_t> badContainer = EmptyChunkContainer(1);
  badContainer[0] = 'X';
  EXPECT_FALSE(Make(base, badContainer)->IsValid());
}

}  // namespace
