// World chunks: reading and checking "BOG " images, billboard records, the view-depth draw
// list and the back-to-front sort-tree walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TorvaRendererTestFixture.h"
#include "foundation/LittleEndian.h"
#include "foundation/SmartRef.h"
#include "platform/HeadlessGpu.h"
#include "render/world/BogChunk.h"
#include "render/world/WorldData.h"
#include "tools/worldbuild/BogBuilder.h"

namespace {

void Patch32(std::vector<uint8_t>& image, size_t at, uint32_t value) { WriteU32(image.data() + at, value); }
void Patch16(std::vector<uint8_t>& image, size_t at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

BogBuilder::SortItem Item(uint16_t material, uint16_t a, uint16_t b, uint16_t c) {
  BogBuilder::SortItem item;
  item.material = material;
  item.indices[0] = a;
  item.indices[1] = b;
  item.indices[2] = c;
  return item;
}

// A quad at depth z across x in [x0, x0 + 1].
void AddBogQuadAt(BogBuilder::Chunk& chunk, float x0, float z, uint32_t material) {
  const Vector3 corners[4] = {{x0, 0.0f, z}, {x0 + 1.0f, 0.0f, z}, {x0 + 1.0f, 1.0f, z}, {x0, 1.0f, z}};
  chunk.AddQuad(corners, material);
}

// Root on the plane z = 0 (front items material 1, back items 2); its front child on x = 0
// (items 3 / 4), its back child on x = 0 as well (items 5 / 6). Each item's material names it.
BogBuilder::Chunk TreeChunk() {
  BogBuilder::Chunk chunk;
  AddBogQuadAt(chunk, 0.0f, 0.0f, 1);
  chunk.planes = {Vector4(0.0f, 0.0f, 1.0f, 0.0f), Vector4(1.0f, 0.0f, 0.0f, 0.0f)};
  chunk.nodes.resize(3);
  chunk.nodes[0].plane = 0;
  chunk.nodes[0].front = {Item(1, 0, 1, 2)};
  chunk.nodes[0].back = {Item(2, 0, 2, 3)};
  chunk.nodes[0].frontChild = 1;
  chunk.nodes[0].backChild = 2;
  chunk.nodes[1].plane = 1;
  chunk.nodes[1].front = {Item(3, 0, 1, 2)};
  chunk.nodes[1].back = {Item(4, 0, 1, 2)};
  chunk.nodes[2].plane = 1;
  chunk.nodes[2].front = {Item(5, 0, 1, 2)};
  chunk.nodes[2].back = {Item(6, 0, 1, 2)};
  chunk.root = 0;
  return chunk;
}

std::vector<uint16_t> Walk(const BogChunk& chunk, const Vector3& point, size_t room = 16) {
  std::vector<BogSortItem> out(room);
  const uint32_t written = chunk.CollectSortedItems(point, out);
  std::vector<uint16_t> materials;
  for (uint32_t i = 0; i < written; ++i) materials.push_back(out[i].material);
  return materials;
}

TEST(BogChunk, ContainerListsItsChunksAndRejectsBadTables) {
  BogBuilder builder;
  AddBogQuadAt(builder.AddChunk(), 0.0f, 1.0f, 0);
  AddBogQuadAt(builder.AddChunk(), 0.0f, 2.0f, 0);
  std::vector<uint8_t> container = builder.Build();
  std::vector<std::span<const uint8_t>> chunks;
  ASSERT_TRUE(BogImage::ReadContainer(container, chunks));
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(BogChunk(chunks[1], nullptr).GetVertexPosition(0).z, 2.0f);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> patch;
  };
  const Case cases[] = {
      {"magic", [](std::vector<uint8_t>& c) { c[3] = 'X'; }},
      {"version", [](std::vector<uint8_t>& c) { Patch32(c, 4, 2); }},
      {"count past the end", [](std::vector<uint8_t>& c) { Patch32(c, 12, 0x40000000); }},
      {"offset past the end", [](std::vector<uint8_t>& c) { Patch32(c, 20, static_cast<uint32_t>(c.size())); }},
      {"short", [](std::vector<uint8_t>& c) { c.resize(15); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> broken = container;
    c.patch(broken);
    EXPECT_FALSE(BogImage::ReadContainer(broken, chunks)) << c.name;
    EXPECT_TRUE(chunks.empty()) << c.name;
  }
}

TEST(BogChunk, CountsTrianglesAndBuildsBillboardRecords) {
  BogBuilder::Chunk built;
  AddBogQuadAt(built, 0.0f, 1.0f, 3);
  const Vector3 corners[4] = {{-1.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 5.0f}, {1.0f, 2.0f, 5.0f}, {-1.0f, 2.0f, 5.0f}};
  built.AddBillboard({0.0f, 1.0f, 5.0f}, corners, 0, {1.0f, 0.5f, 0.0f});
  const std::vector<uint8_t> image = built.Build();
  BogChunk chunk(image, nullptr);

  ASSERT_TRUE(chunk.HasImage());
  EXPECT_EQ(chunk.GetVertexCount(), 8u);
  EXPECT_EQ(chunk.GetPrimitiveCount(), 2u);
  EXPECT_EQ(chunk.GetIndexCount(), 12u);
  EXPECT_EQ(chunk.GetTriangleCount(), 2u);
  EXPECT_EQ(chunk.GetBillboardCount(), 1u);
  EXPECT_EQ(chunk.GetFlags(), 0u);
  EXPECT_EQ(chunk.GetSortItemCount(), 0u);
  EXPECT_EQ(chunk.GetVertexBuffer(), nullptr);  // no device

  // Height 2: the anchor drops by 1; uv box 0..1 times 16; colour with alpha 255.
  const BogBillboard& b = chunk.GetBillboards()[0];
  EXPECT_EQ(b.anchor, Vector3(0.0f, 0.0f, 5.0f));
  EXPECT_EQ(b.colour, 0xFFFF7F00u);
  EXPECT_EQ(std::vector<float>(b.texRect, b.texRect + 4), (std::vector<float>{0.0f, 0.0f, 16.0f, 16.0f}));
  EXPECT_EQ(std::vector<float>(b.extent, b.extent + 4), (std::vector<float>{-1.0f, 3.0f, 1.0f, 1.0f}));

  const std::vector<uint8_t> bytes = chunk.GetBillboardBytes();
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(ReadF32(bytes.data() + 4), 0.0f);
  EXPECT_EQ(ReadU32(bytes.data() + 12), 0xFFFF7F00u);
  EXPECT_EQ(ReadF32(bytes.data() + 24), 16.0f);
  EXPECT_EQ(ReadF32(bytes.data() + 36), 3.0f);
}

class BogChunkBuffers : public HeadlessRendererTest {};

TEST_F(BogChunkBuffers, TrianglesGetDynamicBuffersAndBillboardsTheirOwn) {
  MakeRenderer();
  SmartRef<WorldData> world(new WorldData());
  world->SetDevice(renderer_->GetDevice());

  BogBuilder::Chunk built;
  AddBogQuadAt(built, 0.0f, 1.0f, 0);
  const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  built.AddBillboard({0, 0, 0}, corners, 0);
  const std::vector<uint8_t> image = built.Build();
  BogChunk chunk(image, world.Get());

  ASSERT_NE(chunk.GetVertexBuffer(), nullptr);
  ASSERT_NE(chunk.GetIndexBuffer(0), nullptr);
  ASSERT_NE(chunk.GetIndexBuffer(1), nullptr);
  ASSERT_NE(chunk.GetBillboardBuffer(), nullptr);
  EXPECT_EQ(chunk.GetCurrentIndexBufferNumber(), 0);
  EXPECT_FALSE(chunk.GetVerticesChanged());
  // The vertices go up unchanged, 64 bytes each.
  const std::span<uint8_t> vertices = platform::HeadlessGpuBytes(chunk.GetVertexBuffer());
  ASSERT_EQ(vertices.size(), 8u * 64u);
  EXPECT_EQ(0, std::memcmp(vertices.data(), image.data() + ReadU32(image.data() + 40), vertices.size()));
  EXPECT_EQ(platform::HeadlessGpuBytes(chunk.GetBillboardBuffer()).size(), 48u);
  // Room for every entry of the draw list: two triangles and one billboard.
  EXPECT_GE(chunk.GetIndexBufferCapacity(), 12u);
  EXPECT_GE(platform::HeadlessGpuBytes(chunk.GetIndexBuffer(0)).size(), 2u * chunk.GetIndexBufferCapacity());

  // Billboards only: no vertex or index buffers.
  BogBuilder::Chunk billboards;
  billboards.AddBillboard({0, 0, 0}, corners, 0);
  const std::vector<uint8_t> billboardImage = billboards.Build();
  BogChunk onlyBillboards(billboardImage, world.Get());
  EXPECT_EQ(onlyBillboards.GetTriangleCount(), 0u);
  EXPECT_EQ(onlyBillboards.GetVertexBuffer(), nullptr);
  EXPECT_EQ(onlyBillboards.GetIndexBuffer(0), nullptr);
  EXPECT_EQ(onlyBillboards.GetIndexBuffer(1), nullptr);
  EXPECT_NE(onlyBillboards.GetBillboardBuffer(), nullptr);
}

TEST_F(BogChunkBuffers, CorruptImagesGiveEmptyChunks) {
  MakeRenderer();
  SmartRef<WorldData> world(new WorldData());
  world->SetDevice(renderer_->GetDevice());

  BogBuilder::Chunk built = TreeChunk();
  AddBogQuadAt(built, 2.0f, 3.0f, 0);
  BogBuilder::Chunk::Layout layout;
  const std::vector<uint8_t> good = built.Build(&layout);
  const uint32_t root = layout.nodeOffsets[0];
  const uint32_t child = layout.nodeOffsets[1];
  const uint32_t vertexCount = static_cast<uint32_t>(built.vertices.size());
  const uint32_t size = static_cast<uint32_t>(good.size());

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> patch;
  };
  const Case cases[] = {
      {"magic", [](auto& c) { c[0] = 'X'; }},
      {"version", [](auto& c) { Patch32(c, 4, 4); }},
      {"header cut short", [](auto& c) { c.resize(71); }},
      {"vertex table past the end", [&](auto& c) { Patch32(c, 40, size - 32); }},
      {"vertex count past the end", [](auto& c) { Patch32(c, 24, 0x10000000); }},
      {"primitive table past the end", [&](auto& c) { Patch32(c, 56, size); }},
      {"primitive count past the end", [](auto& c) { Patch32(c, 32, 0xFFFFFFFF); }},
      {"index count past the end", [](auto& c) { Patch32(c, 36, 0x7FFFFFFF); }},
      {"index names no vertex", [&](auto& c) { Patch16(c, layout.indices, static_cast<uint16_t>(vertexCount)); }},
      {"run past the index table", [&](auto& c) { Patch16(c, layout.primitives + 20, 10); }},
      {"runs claim more than the table", [&](auto& c) { Patch16(c, layout.primitives + 18, 3); }},
      {"billboard run past the table", [&](auto& c) {
         Patch32(c, layout.primitives + 28 + 12, 1);
         Patch16(c, layout.primitives + 28 + 20, 8);
       }},
      {"root past the end", [&](auto& c) { Patch32(c, 48, size); }},
      {"root inside the header", [](auto& c) { Patch32(c, 48, 8); }},
      {"fewer nodes than the tree", [](auto& c) { Patch32(c, 64, 2); }},
      {"child points back at the root", [&](auto& c) { Patch32(c, child + 8, root - child); }},
      {"child past the end", [&](auto& c) { Patch32(c, root + 12, size - root); }},
      {"plane past the table", [&](auto& c) { Patch32(c, root, 1000); }},
      {"items past the end", [&](auto& c) { Patch16(c, root + 4, 0xFFFF); }},
      {"item names no vertex", [&](auto& c) { Patch16(c, root + 16 + 2, static_cast<uint16_t>(vertexCount)); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    c.patch(image);
    BogChunk chunk(image, world.Get());
    EXPECT_FALSE(chunk.HasImage()) << c.name;
    EXPECT_EQ(chunk.GetVertexCount(), 0u) << c.name;
    EXPECT_EQ(chunk.GetPrimitiveCount(), 0u) << c.name;
    EXPECT_EQ(chunk.GetIndexCount(), 0u) << c.name;
    EXPECT_EQ(chunk.GetSortItemCount(), 0u) << c.name;
    EXPECT_EQ(chunk.GetFlags(), 0u) << c.name;
    EXPECT_EQ(chunk.GetTriangleCount(), 0u) << c.name;
    EXPECT_EQ(chunk.GetVertexBuffer(), nullptr) << c.name;
    EXPECT_EQ(chunk.GetIndexBuffer(0), nullptr) << c.name;
    EXPECT_TRUE(Walk(chunk, {1.0f, 0.0f, 1.0f}).empty()) << c.name;
    std::vector<BogDrawEntry> list(3);
    chunk.BuildVisibleList(Matrix4(), list);
    EXPECT_TRUE(list.empty()) << c.name;
  }

  // Fields nobody reads may hold anything.
  std::vector<uint8_t> noise = good;
  for (size_t at : {8, 12, 20, 28, 52}) Patch32(noise, at, 0xDEADBEEF);
  EXPECT_TRUE(BogChunk(noise, world.Get()).HasImage());
}

TEST(BogChunk, SortTreeWalkRunsBackToFrontAndAPointOnAPlaneTakesTheFront) {
  const std::vector<uint8_t> image = TreeChunk().Build();
  const BogChunk chunk(image, nullptr);
  ASSERT_TRUE(chunk.HasSortTree());
  EXPECT_EQ(chunk.GetSortItemCount(), 3u);  // one side of each of three nodes

  struct Case {
    Vector3 point;
    std::vector<uint16_t> expected;
  };
  const Case cases[] = {
      {{1.0f, 0.0f, 1.0f}, {5, 1, 3}},     // in front of everything: the far (back) subtree first
      {{-1.0f, 0.0f, -1.0f}, {4, 2, 6}},   // behind everything
      {{0.0f, 0.0f, 0.0f}, {5, 1, 3}},     // on every plane: the front side each time
      {{0.0f, 0.0f, -1.0f}, {3, 2, 5}},    // behind the root, on the children's planes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(chunk, c.point), c.expected) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
  // The output never runs past the room given.
  EXPECT_EQ(Walk(chunk, {1.0f, 0.0f, 1.0f}, 2), (std::vector<uint16_t>{5, 1}));
  EXPECT_TRUE(Walk(chunk, {1.0f, 0.0f, 1.0f}, 0).empty());

  // The header's item count is believed only up to what the tree can yield.
  for (const auto& [header, expected] : {std::pair<uint32_t, uint32_t>{1000, 3}, {2, 2}, {0xFFFFFFFF, 3}}) {
    std::vector<uint8_t> patched = image;
    Patch32(patched, 16, header);
    EXPECT_EQ(BogChunk(patched, nullptr).GetSortItemCount(), expected) << header;
  }

  // Without the flag there is no tree to walk.
  std::vector<uint8_t> flagless = image;
  Patch32(flagless, 68, 0);
  const BogChunk noTree(flagless, nullptr);
  EXPECT_TRUE(noTree.HasImage());
  EXPECT_FALSE(noTree.HasSortTree());
  EXPECT_TRUE(Walk(noTree, {1.0f, 0.0f, 1.0f}).empty());
}

TEST(BogChunk, VisibleListMatchesABruteForceDepthOrder) {
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
  BogBuilder::Chunk built;
  for (uint16_t material = 1; material <= 3; ++material) {
    std::vector<Vector3> corners;
    for (int i = 0; i < 3 * 15; ++i) corners.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    built.AddTriangles(corners, material);
  }
  // Two triangles with one centroid: equal depths keep table order.
  built.AddTriangles({{0, 0, 3}, {1, 0, 3}, {0, 1, 3}, {0, 0, 3}, {1, 0, 3}, {0, 1, 3}}, 4);
  const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  built.AddBillboard({2.0f, 3.0f, -4.0f}, corners, 5);
  const std::vector<uint8_t> image = built.Build();
  const BogChunk chunk(image, nullptr);
  ASSERT_TRUE(chunk.HasImage());

  const Matrix4 view = Matrix4::LookAt({30.0f, 10.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  std::vector<BogDrawEntry> list;
  chunk.BuildVisibleList(view, list);

  // Brute force: every triangle's view-space centroid, then a selection of the nearest
  // remaining one (first in table order among equals).
  struct Expected {
    float z;
    uint32_t material;
    uint16_t indices[3];
    uint16_t primitive;
  };
  std::vector<Expected> pending;
  for (size_t p = 0; p < built.primitives.size(); ++p) {
    const BogBuilder::Primitive& primitive = built.primitives[p];
    if ((primitive.flags & 1) != 0) {
      pending.push_back({primitive.anchor.z, 0, {0, 0, 0}, static_cast<uint16_t>(p)});
      continue;
    }
    for (int t = 0; t < primitive.triangleCount; ++t) {
      Expected e{0.0f, primitive.material, {}, 0xFFFF};
      float z = 0.0f;
      for (int k = 0; k < 3; ++k) {
        e.indices[k] = built.indices[primitive.firstIndex + 3 * t + k];
        z += view.TransformPoint(built.vertices[e.indices[k]].position).z;
      }
      e.z = z / 3.0f;
      pending.push_back(e);
    }
  }
  ASSERT_EQ(list.size(), pending.size());
  for (size_t i = 0; i < list.size(); ++i) {
    size_t best = 0;
    for (size_t j = 1; j < pending.size(); ++j) {
      if (pending[j].z < pending[best].z) best = j;
    }
    const Expected e = pending[best];
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(best));
    SCOPED_TRACE(i);
    EXPECT_NEAR(list[i].z, e.z, 1e-3f);
    EXPECT_EQ(list[i].material, e.material);
    EXPECT_EQ(list[i].primitive, e.primitive);
    EXPECT_EQ(std::vector<uint16_t>(list[i].indices, list[i].indices + 3),
              std::vector<uint16_t>(e.indices, e.indices + 3));
    if (i > 0) {
      EXPECT_LE(list[i - 1].z, list[i].z);
    }
  }
}

TEST(BogChunk, JobListsEachEntrysIndicesAtItsPosition) {
  BogBuilder::Chunk built;
  AddBogQuadAt(built, 0.0f, 5.0f, 1);
  AddBogQuadAt(built, 0.0f, 2.0f, 2);
  const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  built.AddBillboard({0.0f, 0.0f, 9.0f}, corners, 0);
  const std::vector<uint8_t> image = built.Build();
  BogChunk chunk(image, nullptr);

  CBogWorkThread job(&chunk);
  job.Reset();  // no render context: the view stays the identity
  job.Run();
  const std::vector<BogDrawEntry>& entries = job.GetDrawList();
  ASSERT_EQ(entries.size(), 5u);
  ASSERT_EQ(job.GetIndexList().size(), 15u);
  // Nearest first: the quad at z = 2, the quad at z = 5, then the billboard at 9.
  EXPECT_EQ(entries[0].material, 2u);
  EXPECT_EQ(entries[2].material, 1u);
  EXPECT_EQ(entries[4].primitive, 2u);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].indexPosition, 3 * i);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(job.GetIndexList()[3 * i + k], entries[i].indices[k]);
  }
  EXPECT_EQ(std::vector<uint16_t>(job.GetIndexList().begin(), job.GetIndexList().begin() + 6),
            (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));

  job.Reset();
  EXPECT_FALSE(job.IsDone());
  EXPECT_TRUE(job.GetIndexList().empty());
  EXPECT_TRUE(job.GetDrawList().empty());
}

}  // namespace
