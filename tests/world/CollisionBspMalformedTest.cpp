#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "CollisionTestHelpers.h"
#include "world/collision/CollisionBsp.h"

namespace {

using namespace collision_test;

// Three nodes: a floor at y = 0 (root), two triangles at y = 1 in its front child (through
// index words) and one at y = -1 in its back child.
BspImage ValidImage() {
  BspImage image;
  AddRawTriangle(image, {-4, 0, -4}, {-4, 0, 4}, {4, 0, 0}, 1);
  AddRawTriangle(image, {-4, 1, -4}, {-4, 1, 4}, {4, 1, 0}, 2);
  AddRawTriangle(image, {-4, 1, 4}, {4, 1, 4}, {4, 1, -4}, 4);
  AddRawTriangle(image, {-4, -1, -4}, {-4, -1, 4}, {4, -1, 0}, 8);
  image.indexWords = {1, 2};
  image.nodes = {LeafNode(0, true, 2), {2, 0, 0, 0}, LeafNode(3)};
  return image;
}

constexpr size_t kCountOffset[] = {12, 16, 20, 24};  // P, T, N, I in the header

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Every trace on a rejected tree reports nothing.
void ExpectEmpty(const CollisionBsp& tree) {
  EXPECT_FALSE(tree.IsLoaded());
  EXPECT_FALSE(tree.TraceSegment({0.2f, 3, 0.1f}, {0.2f, -3, 0.1f}, 0)->IsHit());
  EXPECT_FALSE(tree.TraceSphere({0.2f, 3, 0.1f}, {0.2f, -3, 0.1f}, 0.5f, 0)->IsHit());
}

TEST(CollisionBspMalformed, ValidImageLoads) {
  const CollisionBsp tree = LoadTree(ValidImage());
  ASSERT_TRUE(tree.IsLoaded());
  RefHandle<CollisionHit> hit = tree.TraceSegment({0.2f, 3, 0.1f}, {0.2f, -3, 0.1f}, 0);
  EXPECT_EQ(hit->flags, 2u);
  EXPECT_NEAR(hit->fraction, 1.0f / 3.0f, 1e-6f);
}

TEST(CollisionBspMalformed, BadFieldsGiveAnEmptyTree) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(BspImage&)> edit;
  };
  const Case cases[] = {
      {"version 3", [](BspImage& i) { i.version = 3; }},
      {"version 5", [](BspImage& i) { i.version = 5; }},
      {"point index out of range", [](BspImage& i) { i.triangles[1].points[2] = uint32_t(i.points.size()); }},
      {"plane index out of range", [](BspImage& i) { i.triangles[0].plane = uint32_t(i.planes.size()); }},
      {"index word out of range", [](BspImage& i) { i.indexWords[1] = uint32_t(i.triangles.size()); }},
      {"node without triangles", [](BspImage& i) { i.nodes[1].count = 0; }},
      {"node triangle out of range", [](BspImage& i) { i.nodes[2].first = uint32_t(i.triangles.size()); }},
      {"index words past the end", [](BspImage& i) { i.nodes[1].first = 1; }},
      {"front child after the last node", [](BspImage& i) { i.nodes[2].front = 1; }},
      {"back child after the last node", [](BspImage& i) { i.nodes[0].back = 3; }},
      {"back child is the node itself", [](BspImage& i) { i.nodes[2].back = 2; }},
      {"back child before the node (cycle)", [](BspImage& i) { i.nodes[2].back = 1; }},
      {"two parents share a child", [](BspImage& i) { i.nodes[0].back = 1; }},
      {"NaN in a plane", [nan](BspImage& i) { i.planes[1].w = nan; }},
      {"infinity in a point", [inf](BspImage& i) { i.points[4].y = -inf; }},
      {"no nodes", [](BspImage& i) { i.nodes.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BspImage image = ValidImage();
    c.edit(image);
    ExpectEmpty(LoadTree(image));
  }
}

TEST(CollisionBspMalformed, BadHeaderBytesGiveAnEmptyTree) {
  const std::vector<uint8_t> valid = ValidImage().Serialize();
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"magic", 0, 0x50534220},  // " BSP"
      {"plane count past the image", kCountOffset[0], 4 + 100},
      {"huge plane count", kCountOffset[0], 0xFFFFFFFF},
      {"huge triangle count", kCountOffset[1], 0xFFFFFFFF},
      {"huge point count", kCountOffset[2], 0x80000000},
      {"huge index word count", kCountOffset[3], 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = valid;
    PutU32(bytes, c.offset, c.value);
    ExpectEmpty(CollisionBsp(bytes.data(), bytes.size()));
  }
  ExpectEmpty(CollisionBsp(nullptr, 0));
  ExpectEmpty(CollisionBsp(valid.data(), 0));
}

TEST(CollisionBspMalformed, EveryTruncationIsRejected) {
  const std::vector<uint8_t> valid = ValidImage().Serialize();
  for (size_t size = 0; size < valid.size(); ++size) {
    SCOPED_TRACE(size);
    // A copy of exactly that size, so reading past it is caught by the sanitizers.
    const std::vector<uint8_t> cut(valid.begin(), valid.begin() + size);
    ExpectEmpty(CollisionBsp(cut.data(), cut.size()));
  }
}

TEST(CollisionBspMalformed, BytesAfterTheTreeAreNeverRead) {
  // Tree images inside model files run on into the next image: nodes that nothing reaches,
  // even broken ones, and a partial node at the end are ignored.
  BspImage image = ValidImage();
  image.nodes.push_back({0, 1, 0xFFFFFFFF, 7});
  std::vector<uint8_t> bytes = image.Serialize();
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  const CollisionBsp tree(bytes.data(), bytes.size());
  ASSERT_TRUE(tree.IsLoaded());
  EXPECT_EQ(tree.TraceSegment({0.2f, 3, 0.1f}, {0.2f, -3, 0.1f}, 0)->flags, 2u);
}

TEST(CollisionBspMalformed, CorruptedBytesNeverCrash) {
  // Every byte of a valid image replaced by a few values: loading and tracing must stay
  // inside the image whatever comes out (the sanitizer builds check that).
  const std::vector<uint8_t> valid = ValidImage().Serialize();
  for (size_t offset = 0; offset < valid.size(); ++offset) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
      std::vector<uint8_t> bytes = valid;
      bytes[offset] = value;
      const CollisionBsp tree(bytes.data(), bytes.size());
      tree.TraceSegment({0.2f, 3, 0.1f}, {0.2f, -3, 0.1f}, 0);
      tree.TraceSphere({0.2f, 3, 0.1f}, {0.2f, -3, 0.1f}, 0.5f, 0);
      tree.TraceSphere({-5, 0.5f, 0}, {5, 0.5f, 0}, 2.0f, 0);
    }
  }
}

}  // namespace
