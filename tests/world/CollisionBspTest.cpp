#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "CollisionTestHelpers.h"
#include "foundation/math/Plane.h"
#include "world/collision/CollisionBsp.h"
#include "world/collision/CollisionHitPool.h"

namespace {

using namespace collision_test;

constexpr float kTolerance = 1e-5f;

struct SegmentCase {
  const char* name;
  Vector3 a, b;
  uint32_t flags;  // 0: no hit expected
  float fraction;
  Vector4 plane;
};

TEST(CollisionBsp, SegmentHitsFrontFacesOnly) {
  BspBuilder builder;
  AddCube(builder);
  const CollisionBsp cube = LoadTree(builder);
  ASSERT_TRUE(cube.IsLoaded());

  const SegmentCase cases[] = {
      {"enters -x", {-3, 0.2f, 0.1f}, {3, 0.2f, 0.1f}, 1u << 0, 2.0f / 6.0f, {-1, 0, 0, -1}},
      {"enters +x", {3, -0.3f, 0.5f}, {-3, -0.3f, 0.5f}, 1u << 1, 2.0f / 6.0f, {1, 0, 0, -1}},
      {"enters +y", {0.2f, 5, 0.3f}, {0.2f, -5, 0.3f}, 1u << 3, 0.4f, {0, 1, 0, -1}},
      {"enters -z", {0.5f, 0.3f, -2}, {0.5f, 0.3f, 0}, 1u << 4, 0.5f, {0, 0, -1, -1}},
      {"stops short", {-3, 0.2f, 0.1f}, {-1.5f, 0.2f, 0.1f}, 0, 1, {}},
      {"leaves through +x", {0, 0.2f, 0.1f}, {3, 0.2f, 0.1f}, 0, 1, {}},
      {"leaves through -y", {0.1f, 0.2f, 0.3f}, {0.1f, -4, 0.3f}, 0, 1, {}},
      {"passes beside", {-3, 1.5f, 0}, {3, 1.5f, 0}, 0, 1, {}},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    RefHandle<CollisionHit> hit = cube.TraceSegment(c.a, c.b, 0);
    ASSERT_TRUE(hit.IsSet());
    EXPECT_EQ(hit->flags, c.flags);
    EXPECT_NEAR(hit->fraction, c.fraction, kTolerance);
    EXPECT_EQ(hit->node, nullptr);
    if (c.flags != 0) {
      EXPECT_NEAR(hit->plane.x, c.plane.x, kTolerance);
      EXPECT_NEAR(hit->plane.y, c.plane.y, kTolerance);
      EXPECT_NEAR(hit->plane.z, c.plane.z, kTolerance);
      EXPECT_NEAR(hit->plane.w, c.plane.w, kTolerance);
    }
  }
}

TEST(CollisionBsp, SphereHitsFrontFacesAndEdges) {
  BspBuilder builder;
  AddFloor(builder, 1);
  const CollisionBsp floor = LoadTree(builder);
  const float r = 0.5f;
  struct Case {
    const char* name;
    Vector3 a, b;
    bool hit;
    float fraction;
  };
  const Case cases[] = {
      // The centre stops r above the floor.
      {"falls on the face", {0.5f, 2, -1}, {0.5f, -2, -1}, true, 1.5f / 4.0f},
      {"slides down at an angle", {-1, 2, 0}, {1, 0, 0}, true, 0.75f},
      {"rises from below", {0, -2, 0}, {0, 2, 0}, false, 1},
      // 0.3 outside the edge x = 5: it touches the edge when the centre is 0.4 high.
      {"brushes the edge", {5.3f, 2, 0}, {5.3f, -2, 0}, true, 1.6f / 4.0f},
      {"misses the edge", {5.6f, 2, 0}, {5.6f, -2, 0}, false, 1},
      // Coming in over the edge: a face contact while the centre is still 0.0625 outside.
      {"cuts in over the edge", {6, 2, 0}, {3.5f, -2, 0}, true, 0.375f},
      // Level with the floor, it would reach the edge just after the end of its path.
      {"stops just short of the edge", {6.5f, 0.2f, 0}, {5.48f, 0.19f, 0}, false, 1},
      {"touching at the start", {0, 0.5f, 0}, {0, -2, 0}, true, 0},
      {"sunk in at the start", {1, 0.2f, 1}, {1, -0.1f, 1}, true, 0},
      {"stays above", {0, 2, 0}, {0, 0.6f, 0}, false, 1},
      // Touching the edge x = 5 at the start: moving away from it is free, towards it is not.
      {"leaves an edge it starts on", {5.3f, 0.2f, 0}, {7, -0.5f, 0}, false, 1},
      {"pushes into an edge it starts on", {5.3f, 0.2f, 0}, {4, -0.5f, 0}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefHandle<CollisionHit> hit = floor.TraceSphere(c.a, c.b, r, 0);
    EXPECT_EQ(hit->IsHit(), c.hit);
    EXPECT_NEAR(hit->fraction, c.fraction, kTolerance);
    if (c.hit) {
      EXPECT_EQ(hit->flags, 1u);
      EXPECT_NEAR(hit->plane.y, 1.0f, kTolerance);
    }
  }
}

TEST(CollisionBsp, SkippedAndUnflaggedTrianglesNeverHit) {
  struct Case {
    uint32_t flags;
    uint32_t mask;
    bool hit;
  };
  const Case cases[] = {
      {0x2001, 0, true}, {0x2001, 0x4000, true}, {0x2001, 0x2000, false},
      {0x6000, 0x4000, false}, {0, 0, false}, {0x1, 0x1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " mask " << c.mask);
    BspBuilder builder;
    AddFloor(builder, c.flags);
    // A flag-0 or skipped floor must not hide what lies under it either.
    AddQuad(builder, {-5, -1, -5}, {-5, -1, 5}, {5, -1, 5}, {5, -1, -5}, 0x8);
    const CollisionBsp tree = LoadTree(builder);
    const Vector3 a{0.5f, 3, -1.5f};
    const Vector3 b{0.5f, -3, -1.5f};
    RefHandle<CollisionHit> segment = tree.TraceSegment(a, b, c.mask);
    RefHandle<CollisionHit> sphere = tree.TraceSphere(a, b, 0.5f, c.mask);
    if (c.hit) {
      EXPECT_EQ(segment->flags, c.flags);
      EXPECT_NEAR(segment->fraction, 0.5f, kTolerance);
      EXPECT_EQ(sphere->flags, c.flags);
      EXPECT_NEAR(sphere->fraction, 2.5f / 6.0f, kTolerance);
    } else {
      EXPECT_EQ(segment->flags, 0x8u);
      EXPECT_NEAR(segment->fraction, 4.0f / 6.0f, kTolerance);
      EXPECT_EQ(sphere->flags, 0x8u);
      EXPECT_NEAR(sphere->fraction, 3.5f / 6.0f, kTolerance);
    }
  }
}

TEST(CollisionBsp, FirstTriangleOfANodeDecides) {
  // One node holding two overlapping triangles in the plane y = 0, in this order.
  struct Case {
    const char* name;
    uint32_t firstFlags, secondFlags;
    uint32_t segmentFlags, sphereFlags;
  };
  const Case cases[] = {
      // A flag-0 triangle is not solid, and it does not hide the one behind it in the list.
      {"unflagged first", 0, 4, 4, 4},
      {"skipped first", 0x2000, 4, 4, 4},
      // Otherwise the first one containing the crossing, or touched first, is the hit.
      {"both solid", 8, 4, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BspImage image;
    AddRawTriangle(image, {-4, 0, -4}, {-4, 0, 4}, {4, 0, 0}, c.firstFlags);
    AddRawTriangle(image, {-3, 0, -4}, {-3, 0, 4}, {5, 0, 0}, c.secondFlags);
    image.indexWords = {0, 1};
    image.nodes = {{2, 0, 0, 0}};
    const CollisionBsp tree = LoadTree(image);
    EXPECT_EQ(tree.TraceSegment({0, 1, 0}, {0, -1, 0}, 0x2000)->flags, c.segmentFlags);
    // Starting sunk into both: the first one found stops the search at 0.
    RefHandle<CollisionHit> sphere = tree.TraceSphere({0, 0.25f, 0}, {0, -1, 0}, 0.5f, 0x2000);
    EXPECT_EQ(sphere->flags, c.sphereFlags);
    EXPECT_EQ(sphere->fraction, 0.0f);
  }
}

TEST(CollisionBsp, ATriangleFiledUnderAnotherPlaneIsSweptAgainstTheNodePlane) {
  // One node: a floor at y = 0 far off, then a tilted triangle under the floor's node.
  // Whether the tilted one's own plane is the floor's or its own, a sweep uses the node's
  // plane for it, so the two trees answer every sphere alike.
  auto tree = [](bool ownPlane) {
    BspImage image;
    AddRawTriangle(image, {100, 0, 100}, {100, 0, 101}, {101, 0, 100}, 1);
    const uint32_t tilted = AddRawTriangle(image, {-1, -1, -2}, {-1, -1, 2}, {2, 1, 0}, 2);
    if (!ownPlane) image.triangles[tilted].plane = 0;
    image.indexWords = {0, tilted};
    image.nodes = {{2, 0, 0, 0}};
    return LoadTree(image);
  };
  const CollisionBsp own = tree(true);
  const CollisionBsp shared = tree(false);
  int hits = 0;
  for (float x = -2.0f; x <= 3.0f; x += 0.25f) {
    for (float z = -3.0f; z <= 3.0f; z += 0.25f) {
      SCOPED_TRACE(::testing::Message() << "x " << x << " z " << z);
      const Vector3 a(x, 1.5f, z);
      const Vector3 b(x + 0.5f, -1.5f, z - 0.25f);
      RefHandle<CollisionHit> first = own.TraceSphere(a, b, 0.3f, 0);
      RefHandle<CollisionHit> second = shared.TraceSphere(a, b, 0.3f, 0);
      ASSERT_EQ(first->flags, second->flags);
      ASSERT_EQ(first->fraction, second->fraction);
      if (first->flags != 0) ++hits;
    }
  }
  EXPECT_GT(hits, 0);
}

// Root: a triangle in the plane y = 0 far off to the side. Its only child holds a wall
// at x = 1 facing -x that spans y = -2..4, placed on the front or the back side.
CollisionBsp WallBehindPlane(bool wallInFront) {
  BspImage image;
  const uint32_t root = AddRawTriangle(image, {100, 0, 100}, {100, 0, 101}, {101, 0, 100}, 1);
  const uint32_t wall = AddRawTriangle(image, {1, -2, -2}, {1, -2, 4}, {1, 4, -2}, 2);
  image.nodes = {LeafNode(root, wallInFront, wallInFront ? 0 : 1), LeafNode(wall)};
  return LoadTree(image);
}

TEST(CollisionBsp, SegmentInANodePlaneIsTracedOnTheFrontSideOnly) {
  struct Case {
    bool wallInFront;
    float y;
    bool hit;
  };
  const Case cases[] = {
      {true, 0.0f, true},  {false, 0.0f, false},   // in the plane: front side only
      {true, 0.005f, true}, {false, 0.005f, false},  // parallel, just in front
      {true, -0.005f, false}, {false, -0.005f, true},  // parallel, just behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "front " << c.wallInFront << " y " << c.y);
    const CollisionBsp tree = WallBehindPlane(c.wallInFront);
    RefHandle<CollisionHit> hit = tree.TraceSegment({0, c.y, 0}, {2, c.y, 0}, 0);
    EXPECT_EQ(hit->IsHit(), c.hit);
    if (c.hit) {
      EXPECT_EQ(hit->flags, 2u);
      EXPECT_NEAR(hit->fraction, 0.5f, kTolerance);
    }
  }
}

TEST(CollisionBsp, ASegmentThroughTheEdgeTwoTrianglesShareHitsTheWall) {
  // A quad is two triangles sharing the diagonal a-c. A point on that edge is inside one of
  // them only while each inside test rounds as written (a fused multiply-add rounds the two
  // tests differently), so segments across the diagonal test exactly that. The first wall
  // is the one beside the bumper car, probed as its pad search does.
  struct Wall {
    const char* name;
    Vector3 a, b, c, d;
  };
  const Wall walls[] = {
      {"upright", {0.5f, -1.0f, -0.2f}, {0.5f, -1.0f, 3.0f}, {0.5f, 2.0f, 3.0f}, {0.5f, 2.0f, -0.2f}},
      {"leaning", {0.3f, -1.1f, -0.7f}, {0.9f, -1.3f, 2.9f}, {1.7f, 2.1f, 3.3f}, {1.1f, 2.3f, -0.3f}},
      {"ramp", {-2.0f, 0.1f, -2.0f}, {-2.0f, 0.7f, 2.0f}, {2.0f, 1.3f, 2.0f}, {2.0f, 0.7f, -2.0f}},
  };
  for (const Wall& w : walls) {
    SCOPED_TRACE(w.name);
    BspBuilder builder;
    AddQuad(builder, w.a, w.b, w.c, w.d, 1);
    const CollisionBsp tree = LoadTree(builder);
    Vector3 n = (w.b - w.a).Cross(w.c - w.a);
    n *= 1.0f / std::sqrt(n.LengthSquared());
    int missed = 0;
    int passedBehind = 0;
    for (int k = 1; k < 1000; ++k) {
      const Vector3 m = w.a + (w.c - w.a) * (static_cast<float>(k) / 1000.0f);
      const RefHandle<CollisionHit> hit = tree.TraceSegment(m + n * 0.5f, m - n * 0.25f, 0);
      if (!hit->IsHit() || std::fabs(hit->fraction - 2.0f / 3.0f) > 1e-3f) ++missed;
      if (!tree.TraceSegment(m - n * 0.5f, m + n * 0.25f, 0)->IsHit()) ++passedBehind;
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(passedBehind, 999);
  }

  // The pad search's probes round the car: 45 and 90 degrees off its facing meet the
  // upright wall, 135 degrees passes its end at z = -0.2.
  BspBuilder builder;
  AddQuad(builder, walls[0].a, walls[0].b, walls[0].c, walls[0].d, 1);
  const CollisionBsp tree = LoadTree(builder);
  const Vector3 base(0.0f, 0.25f, 0.0f);
  const float s = 0.75f * std::sqrt(0.5f);
  struct Probe {
    Vector3 offset;
    bool hit;
  };
  const Probe probes[] = {{{s, 0, s}, true}, {{0.75f, 0, 0}, true}, {{s, 0, -s}, false}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(::testing::Message() << "probe " << p.offset.x << " " << p.offset.z);
    const RefHandle<CollisionHit> hit = tree.TraceSegment(base, base + p.offset, 0);
    EXPECT_EQ(hit->IsHit(), p.hit);
    if (p.hit) {
      EXPECT_NEAR(hit->fraction, 0.5f / p.offset.x, kTolerance);
    }
  }
}

TEST(CollisionBsp, NestedFractionsMapBackToTheWholePath) {
  // Root splits at z = 0 (its own triangle lies far away); the back child holds a floor at
  // z = -0.5 facing +z. A path from z = 1 to z = -1 is split at t = 0.5 and meets the floor
  // half way along its second half.
  BspImage image;
  const uint32_t root = AddRawTriangle(image, {100, 100, 0}, {101, 100, 0}, {100, 101, 0}, 1);
  const uint32_t floor = AddRawTriangle(image, {-4, -4, -0.5f}, {4, -4, -0.5f}, {0, 4, -0.5f}, 2);
  image.nodes = {LeafNode(root, false, 1), LeafNode(floor)};
  const CollisionBsp tree = LoadTree(image);

  RefHandle<CollisionHit> segment = tree.TraceSegment({0, 0, 1}, {0, 0, -1}, 0);
  EXPECT_EQ(segment->flags, 2u);
  EXPECT_NEAR(segment->fraction, 0.75f, kTolerance);
  EXPECT_NEAR(segment->plane.w, 0.5f, kTolerance);

  // The sphere's child search starts where the sphere leaves the root's front slab
  // (t = 0.45); the centre stops 0.1 above the floor at 0.7 of the whole path.
  RefHandle<CollisionHit> sphere = tree.TraceSphere({0, 0, 1}, {0, 0, -1}, 0.1f, 0);
  EXPECT_EQ(sphere->flags, 2u);
  EXPECT_NEAR(sphere->fraction, 0.7f, kTolerance);
}

TEST(CollisionBsp, SphereEdgeContactCountsNearACornerOnly) {
  // One triangle in y = 0 with its corner at the origin; the sphere falls beside that corner,
  // off the two edges that meet there. It first meets both edge lines when the centre is
  // sqrt(r^2 - a^2) high, a = its distance from each edge; there it is sqrt(r^2 + a^2) from
  // the corner, which must be within sqrt(1.05) r.
  BspBuilder builder;
  builder.AddTriangle({0, 0, 0}, {0, 0, 4}, {4, 0, 0}, 1);
  const CollisionBsp tree = LoadTree(builder);
  const float r = 1.0f;
  struct Case {
    float a;
    bool hit;
  };
  for (const Case& c : {Case{0.2f, true}, Case{0.22f, true}, Case{0.23f, false}, Case{0.5f, false}}) {
    SCOPED_TRACE(c.a);
    RefHandle<CollisionHit> hit = tree.TraceSphere({-c.a, 2, -c.a}, {-c.a, -2, -c.a}, r, 0);
    EXPECT_EQ(hit->IsHit(), c.hit);
    if (c.hit) {
      EXPECT_NEAR(hit->fraction, (2.0f - std::sqrt(r * r - c.a * c.a)) / 4.0f, kTolerance);
    }
  }
}

// The box test that lets callers skip a trace: wherever a trace meets something the test
// must say it may; far off it says not.
TEST(CollisionBsp, SweepMayMeetHoldsWhereverATraceHits) {
  BspBuilder builder;
  AddCube(builder);
  const CollisionBsp cube = LoadTree(builder);
  const Vector3 directions[] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},           {0, -1, 0},           {0, 0, 1},
                                {0, 0, -1}, {1, 1, 0},  {-0.6f, 0.3f, 0.7f}, {0.2f, -0.9f, -0.4f}, {0, 0, 0}};
  int hits = 0;
  int skipped = 0;
  for (const float radius : {0.0f, 0.3f, 1.0f}) {
    const float span = 1.6f + radius;
    for (float x = -span; x <= span; x += 0.23f) {
      for (float y = -span; y <= span; y += 0.23f) {
        for (float z = -span; z <= span; z += 0.23f) {
          const Vector3 a(x, y, z);
          for (const Vector3& d : directions) {
            const Vector3 b = a + d * 0.35f;
            const bool hit = radius == 0.0f ? cube.TraceSegment(a, b, 0)->IsHit()
                                            : cube.TraceSphere(a, b, radius, 0)->IsHit();
            const bool may = cube.SweepMayMeet(a, b, radius);
            if (hit) ++hits;
            if (!may) ++skipped;
            if (hit && !may) {
              ADD_FAILURE() << "radius " << radius << " from " << x << "," << y << "," << z;
              return;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(hits, 0);
  EXPECT_GT(skipped, 0);

  struct Case {
    const char* what;
    Vector3 a, b;
    float radius;
    bool may;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"far off", {10, 10, 10}, {11, 10, 10}, 0.5f, false},
      {"beside the cube, short of its reach", {-3, 0, 0}, {-2.5f, 0, 0}, 0.5f, false},
      // Endpoints this close to a face count as lying on it.
      {"segment ending just short of a face", {-3, 0.2f, 0.1f}, {-1.005f, 0.2f, 0.1f}, 0.0f, true},
      {"sphere ending within its radius", {-3, 0, 0}, {-1.4f, 0, 0}, 0.5f, true},
      {"start not a number", {nan, 0, 0}, {-5, 0, 0}, 0.5f, true},
      {"end not a number", {-5, 0, 0}, {-6, nan, 0}, 0.5f, true},
      {"radius not a number", {-5, 0, 0}, {-6, 0, 0}, nan, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cube.SweepMayMeet(c.a, c.b, c.radius), c.may);
  }
  // A tree without triangles is never skipped: its traces answer for themselves.
  EXPECT_TRUE(CollisionBsp().SweepMayMeet({0, 0, 0}, {1, 0, 0}, 0.5f));
}

TEST(CollisionBsp, EmptyOrUnloadedTreeReportsNothing) {
  BspBuilder builder;
  const std::vector<uint8_t> headerOnly = builder.Build().Serialize();
  EXPECT_EQ(headerOnly.size(), 32u);
  const CollisionBsp trees[] = {CollisionBsp(), CollisionBsp(headerOnly.data(), headerOnly.size())};
  for (const CollisionBsp& tree : trees) {
    EXPECT_FALSE(tree.IsLoaded());
    RefHandle<CollisionHit> segment = tree.TraceSegment({0, 1, 0}, {0, -1, 0}, 0);
    RefHandle<CollisionHit> sphere = tree.TraceSphere({0, 1, 0}, {0, -1, 0}, 0.5f, 0);
    EXPECT_FALSE(segment->IsHit());
    EXPECT_EQ(segment->fraction, 1.0f);
    EXPECT_FALSE(sphere->IsHit());
    EXPECT_EQ(sphere->fraction, 1.0f);
  }
}

TEST(CollisionBsp, TracesHoldOnlyTheirResult) {
  BspBuilder builder;
  AddCube(builder);
  const CollisionBsp cube = LoadTree(builder);
  CollisionHitPool& pool = CollisionHitPool::Global();
  // Warm up, then many traces must not grow the pool: each one takes a single record and
  // gives it back when its handle goes.
  for (int i = 0; i < 4; ++i) {
    cube.TraceSphere({-3, 0, 0}, {3, 0, 0}, 0.5f, 0);
  }
  const size_t size = pool.Size();
  for (int i = 0; i < 1000; ++i) {
    RefHandle<CollisionHit> hit = cube.TraceSphere({-3, 0, 0.001f * i}, {3, 0, 0}, 0.5f, 0);
    EXPECT_TRUE(hit->IsHit());
    cube.TraceSegment({-3, 0, 0}, {3, 0, 0.001f * i}, 0);
  }
  EXPECT_EQ(pool.Size(), size);
}

TEST(CollisionBsp, AFewNodePlanesAreListedOnceAndTracesInFrontOfThemAllMeetNothing) {
  struct Case {
    const char* what;
    void (*build)(BspBuilder&);
    size_t planes;
  };
  const Case cases[] = {
      {"one floor of two triangles", [](BspBuilder& b) { AddFloor(b, 1); }, 1},
      {"two floors", [](BspBuilder& b) {
         AddFloor(b, 1);
         AddQuad(b, {6, 1, -5}, {6, 1, 5}, {9, 1, 5}, {9, 1, -5}, 1);
       }, 2},
      {"a cube's six faces, more than are listed", [](BspBuilder& b) { AddCube(b); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BspBuilder builder;
    c.build(builder);
    EXPECT_EQ(LoadTree(builder).GetNodePlanes().size(), c.planes);
  }
  EXPECT_TRUE(CollisionBsp().GetNodePlanes().empty());

  // A floor, a ramp up from its edge and a raised step: three planes, all facing up.
  BspBuilder builder;
  AddQuad(builder, {-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}, 1);
  AddQuad(builder, {2, 0, -2}, {2, 0, 2}, {4, 1, 2}, {4, 1, -2}, 2);
  AddQuad(builder, {-4, 0.5f, -2}, {-4, 0.5f, 2}, {-2, 0.5f, 2}, {-2, 0.5f, -2}, 4);
  const CollisionBsp ground = LoadTree(builder);
  const std::vector<Vector4>& planes = ground.GetNodePlanes();
  ASSERT_EQ(planes.size(), 3u);
  uint32_t seed = 12345;
  const auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  int clear = 0;
  int hits = 0;
  for (int i = 0; i < 20000; ++i) {
    const float radius = i % 3 == 0 ? 0.0f : (i % 3 == 1 ? 0.2f : 0.6f);
    const Vector3 a(next(-5, 5), next(-0.5f, 2.5f), next(-3, 3));
    const Vector3 b = a + Vector3(next(-1, 1), next(-1.5f, 1), next(-1, 1));
    const bool hit =
        radius == 0.0f ? ground.TraceSegment(a, b, 0)->IsHit() : ground.TraceSphere(a, b, radius, 0)->IsHit();
    hits += hit ? 1 : 0;
    const float reach = radius + CollisionBsp::kSegmentEpsilon;
    bool inFront = true;
    for (const Vector4& p : planes) {
      inFront = inFront && ::PlaneDistance(p, a) > reach && ::PlaneDistance(p, b) > reach;
    }
    if (!inFront) continue;
    ++clear;
    if (hit) {
      ADD_FAILURE() << "radius " << radius << " from " << a.x << "," << a.y << "," << a.z << " to " << b.x << ","
                    << b.y << "," << b.z;
      return;
    }
  }
  EXPECT_GT(clear, 1000);
  EXPECT_GT(hits, 1000);
}

}  // namespace
