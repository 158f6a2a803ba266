// Segment traces through a compiled 20,000-triangle world against a loop over every
// triangle, on the same random paths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchTerrain.h"
#include "foundation/math/Vector3.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/collision/CollisionBsp.h"

namespace {

// Times segment traces through a CollisionBsp, a linear scan of the source triangles over the same
// paths, and sphere traces through the tree. The triangles, tree and paths are built once, on
// first use, and shared read-only by the benchmarks, which fetch them before their timed loops.
// Each benchmark starts at path 0 and wraps at the end. One seeded generator feeds boxes and then
// paths, so adding or reordering a draw changes everything drawn after it.
struct Triangle {
  Vector3 p[3];
  uint32_t flags;
};

using bench_terrain::Ground;
using bench_terrain::Random;

struct CollisionWorld {
  std::vector<Triangle> triangles;
  CollisionBsp tree;
  size_t treeTriangles = 0;  // after splitting
  size_t treeNodes = 0;
  // starts[i] and ends[i] bound one path, so the two must grow together; the benchmarks wrap on
  // the size of starts alone.
  std::vector<Vector3> starts, ends;
};

// Rolling ground of 60 x 60 cells over 300 x 300 units, and about 1,070 boxes of
// 1-8 units turned about Y and standing on it: 20,000 triangles.
const CollisionWorld& TheCollisionWorld() {
  static const CollisionWorld world = [] {
    CollisionWorld w;
    Random random(1234);
    const int cells = 60;
    const float cell = 5.0f;
    auto at = [&](int i, int j) {
      const float x = (i - cells / 2) * cell, z = (j - cells / 2) * cell;
      return Vector3(x, Ground(x, z), z);
    };
    for (int i = 0; i < cells; ++i) {
      for (int j = 0; j < cells; ++j) {
        // Wound so the normal points up: edges (0, 0, 5) and (5, 0, 5) on level ground give a
        // cross product of (0, 25, 0). The brute-force test counts only front faces, so reversed
        // winding would lose the ground.
        w.triangles.push_back({{at(i, j), at(i, j + 1), at(i + 1, j + 1)}, 1});
        w.triangles.push_back({{at(i, j), at(i + 1, j + 1), at(i + 1, j)}, 1});
      }
    }
    // The ground gives 60 * 60 * 2 = 7,200 triangles and each box 12, so 1,066 boxes fit and the
    // total stops at 19,992.
    while (w.triangles.size() + 12 <= 20000) {
      const float x = random.Uniform(-140, 140), z = random.Uniform(-140, 140);
      const float sx = random.Uniform(0.5f, 4), sy = random.Uniform(0.5f, 4), sz = random.Uniform(0.5f, 4);
      const float angle = random.Uniform(0, 3.14159f);
      const float c = std::cos(angle), s = std::sin(angle);
      const float y = Ground(x, z) - 0.5f;
      Vector3 corner[8];
      for (int k = 0; k < 8; ++k) {
        // The bits of k choose the sides: k = 5 gives +sx, the bottom, +sz. The face table below
        // relies on this numbering.
        const float dx = (k & 1) ? sx : -sx, dy = (k & 2) ? 2 * sy : 0, dz = (k & 4) ? sz : -sz;
        corner[k] = Vector3(x + dx * c - dz * s, y + dy, z + dx * s + dz * c);
      }
      // Faces as corner quads, wound to face outwards.
      const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
      for (const auto& f : faces) {
        w.triangles.push_back({{corner[f[0]], corner[f[1]], corner[f[2]]}, 2});
        w.triangles.push_back({{corner[f[0]], corner[f[2]], corner[f[3]]}, 2});
      }
    }
    BspBuilder builder;
    for (const Triangle& t : w.triangles) builder.AddTriangle(t.p[0], t.p[1], t.p[2], t.flags);
    const BspImage parts = builder.Build();
    w.treeTriangles = parts.triangles.size();
    w.treeNodes = parts.nodes.size();
    const std::vector<uint8_t> image = parts.Serialize();
    w.tree = CollisionBsp(image.data(), image.size());
    // Paths of 5-50 units from 1-20 units above the ground, in any direction.
    for (int i = 0; i < 4096; ++i) {
      const float x = random.Uniform(-140, 140), z = random.Uniform(-140, 140);
      const Vector3 a(x, Ground(x, z) + random.Uniform(1, 20), z);
      // Braces fix the draws in left-to-right order; parentheses would leave it to the compiler,
      // and paths could differ between builds.
      Vector3 d{random.Uniform(-1, 1), random.Uniform(-1, 0.5f), random.Uniform(-1, 1)};
      d *= random.Uniform(5, 50) / std::sqrt(d.LengthSquared());
      w.starts.push_back(a);
      w.ends.push_back(a + d);
    }
    return w;
  }();
  return world;
}

// The nearest triangle the segment enters from its front, by testing every triangle.
float BruteForceSegment(const std::vector<Triangle>& triangles, const Vector3& a, const Vector3& b) {
  float best = 1.0f;
  for (const Triangle& t : triangles) {
    // Left unnormalised, since only signs and the ratio of two distances along it are used.
    const Vector3 n = (t.p[1] - t.p[0]).Cross(t.p[2] - t.p[0]);
    const float da = n.Dot(a - t.p[0]);
    const float db = n.Dot(b - t.p[0]);
    // Passing this makes da - db positive, so the division is sound: da = 3, db = -1 gives f =
    // 0.75. A degenerate triangle has a zero normal and drops out here.
    if (!(da > 0 && db <= 0)) continue;
    const float f = da / (da - db);
    // Comes before the costlier edge test. An end lying exactly on the plane gives f = 1 and is
    // dropped too, so 1 means no hit.
    if (f >= best) continue;
    const Vector3 m = a + (b - a) * f;
    const Vector3 e0 = t.p[0] - m, e1 = t.p[1] - m, e2 = t.p[2] - m;
    // Zero counts as inside, so a point on an edge shared by two triangles is not missed by both.
    if (n.Dot(e0.Cross(e1)) >= 0 && n.Dot(e1.Cross(e2)) >= 0 && n.Dot(e2.Cross(e0)) >= 0) best = f;
  }
  return best;
}

void BM_SegmentTraceTree(benchmark::State& state) {
  const CollisionWorld& world = TheCollisionWorld();
  size_t i = 0;
  for (auto _ : state) {
    RefHandle<CollisionHit> hit = world.tree.TraceSegment(world.starts[i], world.ends[i], 0);
    benchmark::DoNotOptimize(hit->fraction);
    i = (i + 1) % world.starts.size();
  }
  // One iteration is one trace, so the item rate reads as traces per second.
  state.SetItemsProcessed(state.iterations());
  state.counters["tree_triangles"] = double(world.treeTriangles);
  state.counters["tree_nodes"] = double(world.treeNodes);
}
BENCHMARK(BM_SegmentTraceTree);

void BM_SegmentTraceBruteForce(benchmark::State& state) {
  const CollisionWorld& world = TheCollisionWorld();
  size_t i = 0;
  for (auto _ : state) {
    // Consuming the result keeps the compiler from discarding the scan.
    benchmark::DoNotOptimize(BruteForceSegment(world.triangles, world.starts[i], world.ends[i]));
    i = (i + 1) % world.starts.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SegmentTraceBruteForce);

void BM_SphereTraceTree(benchmark::State& state) {
  const CollisionWorld& world = TheCollisionWorld();
  size_t i = 0;
  for (auto _ : state) {
    RefHandle<CollisionHit> hit = world.tree.TraceSphere(world.starts[i], world.ends[i], 0.5f, 0);
    benchmark::DoNotOptimize(hit->fraction);
    i = (i + 1) % world.starts.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SphereTraceTree);

}  // namespace
