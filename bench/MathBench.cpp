/*
 * Times matrix products and two frustum tests over batches of pseudo-random input. Fixed seeds
 * build the matrices and the boxes before the timing loops start, so building them stays out of
 * the figures. Each pass handles a whole batch, and the item count turns the time into a rate per
 * product or box.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Frustum.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"

namespace {

// Sizes the inputs and scales the item counts, so a loop that handles another number of elements
// would report a wrong rate.
constexpr int kBatch = 1024;

std::vector<Matrix4> RandomTransforms(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> angle(-3.0f, 3.0f), offset(-100.0f, 100.0f);
  std::vector<Matrix4> out(kBatch);
  for (Matrix4& m : out) {
    m = Matrix4::FromEulerAngles(angle(rng), angle(rng), angle(rng));
    m.ScaleAndTranslate({1.5f, 1.5f, 1.5f}, {offset(rng), offset(rng), offset(rng)});
  }
  return out;
}

// A 90-degree view from the origin down +Z, and boxes scattered around it.
struct CullScene {
  Frustum frustum;
  std::vector<BoundingBox> boxes;

  CullScene() {
    const Vector3 eye(0.0f, 0.0f, 0.0f);
    // The side normals point into the view: for this plane (0, 0, 10) gives 0 + 10 = 10, inside,
    // while (-20, 0, 10) gives -10, outside.
    frustum.planes[0] = PlaneFromPointNormal(eye, {1, 0, 1});
    frustum.planes[1] = PlaneFromPointNormal(eye, {0, 1, 1});
    frustum.planes[2] = PlaneFromPointNormal(eye, {-1, 0, 1});
    frustum.planes[3] = PlaneFromPointNormal(eye, {0, -1, 1});
    frustum.planes[4] = PlaneFromPointNormal({0, 0, 1}, {0, 0, 1});
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(-200.0f, 200.0f), size(0.5f, 10.0f);
    for (int i = 0; i < kBatch; ++i) {
      const Vector3 c(pos(rng), pos(rng), pos(rng));
      const Vector3 h(size(rng), size(rng), size(rng));
      // The half sizes are at least 0.5, so the first corner stays below the second on each axis.
      boxes.emplace_back(c - h, c + h);
    }
  }
};

void BM_Matrix4Multiply(benchmark::State& state) {
  const std::vector<Matrix4> a = RandomTransforms(1);
  const std::vector<Matrix4> b = RandomTransforms(2);
  std::vector<Matrix4> out(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) Matrix4::Multiply(a[i], b[i], out[i]);
    benchmark::DoNotOptimize(out.data());
    // Makes the writes to the output count as observed; otherwise the compiler could drop the
    // products.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Matrix4Multiply);

void BM_FrustumTestBoxSphere(benchmark::State& state) {
  const CullScene scene;
  for (auto _ : state) {
    int visible = 0;
    for (const BoundingBox& box : scene.boxes) visible += scene.frustum.TestBoxSphere(box, 150.0f);
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FrustumTestBoxSphere);

void BM_FrustumTestCorners(benchmark::State& state) {
  const CullScene scene;
  for (auto _ : state) {
    int visible = 0;
    for (const BoundingBox& box : scene.boxes) {
      // Corner extraction is inside the timed loop, so this figure covers it as well as the test.
      Vector3 corners[8];
      box.GetCorners(corners);
      visible += scene.frustum.TestCorners(corners, 0.0f);
    }
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FrustumTestCorners);

}  // namespace
