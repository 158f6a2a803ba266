// Capsule queries (a walking step and a fall) through the engine's collision queries
// against a 20,000-triangle world tree, alone and with a mover among 100 cylinder nodes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchTerrain.h"
#include "foundation/math/Vector3.h"
#include "scene/EngineServices.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollidableCylinder.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionBsp.h"

namespace {

using bench_terrain::Ground;
using bench_terrain::Random;

struct Walk {
  Vector3 base;
  Vector3 step;
};

struct World {
  CollisionBsp tree;
  size_t triangles = 0;
  std::vector<Walk> walks;
};

// Rolling ground of 60 x 60 cells over 300 x 300 units and boxes standing on it up to
// 20,000 triangles; capsules stand on the ground and step 0.5-3 units in any direction.
const World& TheWorld() {
  static const World world = [] {
    World w;
    Random random(99);
    BspBuilder builder;
    const int cells = 60;
    const float cell = 5.0f;
    auto at = [&](int i, int j) {
      const float x = (i - cells / 2) * cell, z = (j - cells / 2) * cell;
      return Vector3(x, Ground(x, z), z);
    };
    for (int i = 0; i < cells; ++i) {
      for (int j = 0; j < cells; ++j) {
        builder.AddTriangle(at(i, j), at(i, j + 1), at(i + 1, j + 1), 1);
        builder.AddTriangle(at(i, j), at(i + 1, j + 1), at(i + 1, j), 1);
      }
    }
    while (builder.TriangleCount() + 12 <= 20000) {
      const float x = random.Uniform(-140, 140), z = random.Uniform(-140, 140);
      const float sx = random.Uniform(0.5f, 4), sy = random.Uniform(0.5f, 4), sz = random.Uniform(0.5f, 4);
      const float angle = random.Uniform(0, 3.14159f);
      const float c = std::cos(angle), s = std::sin(angle);
      const float y = Ground(x, z) - 0.5f;
      Vector3 corner[8];
      for (int k = 0; k < 8; ++k) {
        const float dx = (k & 1) ? sx : -sx, dy = (k & 2) ? 2 * sy : 0, dz = (k & 4) ? sz : -sz;
        corner[k] = Vector3(x + dx * c - dz * s, y + dy, z + dx * s + dz * c);
      }
      const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
      for (const auto& f : faces) {
        builder.AddTriangle(corner[f[0]], corner[f[1]], corner[f[2]], 2);
        builder.AddTriangle(corner[f[0]], corner[f[2]], corner[f[3]], 2);
      }
    }
    w.triangles = builder.TriangleCount();
    const std::vector<uint8_t> image = builder.Build().Serialize();
    w.tree = CollisionBsp(image.data(), image.size());
    for (int i = 0; i < 4096; ++i) {
      const float x = random.Uniform(-140, 140), z = random.Uniform(-140, 140);
      const float angle = random.Uniform(0, 6.2831853f);
      const float length = random.Uniform(0.5f, 3.0f);
      w.walks.push_back({Vector3(x, Ground(x, z) + 0.05f, z),
                         Vector3(std::cos(angle) * length, random.Uniform(-0.3f, 0.3f), std::sin(angle) * length)});
    }
    return w;
  }();
  return world;
}

// An engine whose world tree is the benchmark's (not owned); optionally a mover among
// 100 cylinders scattered over the ground.
class EngineScope {
 public:
  explicit EngineScope(int cylinders) {
    EngineServices::Install(nullptr);
    engine_ = TorvaEngine::Create("", false);
    engine_->SetWorldCollisionTree(
        CollisionTreeOwner(const_cast<CollisionBsp*>(&TheWorld().tree), [](CollisionBsp*) {}));
    Random random(7);
    for (int i = 0; i < cylinders; ++i) {
      auto* node = new CollidableCylinder(TorvaSceneNode::kKindPlain);
      const float x = random.Uniform(-140, 140), z = random.Uniform(-140, 140);
      node->SetPosition({x, Ground(x, z), z});
      node->SetHeight(2.0f);
      node->SetRadius(0.6f);
      engine_->GetSceneManager()->GetRoot()->AddChild(node);
    }
    if (cylinders > 0) {
      mover = new CollidableCylinder(TorvaSceneNode::kKindPlain);
      engine_->GetSceneManager()->GetRoot()->AddChild(mover);
    }
  }
  ~EngineScope() {
    engine_->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    engine_->GetSceneManager()->Reset();
    TorvaEngine::Destroy();
  }
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;

  CollidableCylinder* mover = nullptr;

 private:
  TorvaEngine* engine_ = nullptr;
};

void RunWalks(benchmark::State& state, int cylinders) {
  const World& world = TheWorld();
  EngineScope scope(cylinders);
  size_t i = 0;
  size_t hits = 0;
  for (auto _ : state) {
    const Walk& walk = world.walks[i];
    RefHandle<CollisionHit> hit;
    CollideCapsule(hit, walk.base, 2.0f, 0.5f, walk.step, scope.mover, 0);
    hits += hit->IsHit() ? 1 : 0;
    benchmark::DoNotOptimize(hit->fraction);
    i = (i + 1) % world.walks.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = double(hits) / double(state.iterations());
  state.counters["world_triangles"] = double(world.triangles);
}

void BM_CollideCapsuleStep(benchmark::State& state) { RunWalks(state, 0); }
BENCHMARK(BM_CollideCapsuleStep);

void BM_CollideCapsuleStepAmongCylinders(benchmark::State& state) { RunWalks(state, 100); }
BENCHMARK(BM_CollideCapsuleStepAmongCylinders);

void BM_CollideCapsuleVerticalFall(benchmark::State& state) {
  const World& world = TheWorld();
  EngineScope scope(0);
  size_t i = 0;
  for (auto _ : state) {
    const Walk& walk = world.walks[i];
    RefHandle<CollisionHit> hit;
    CollideCapsuleVertical(hit, walk.base + Vector3(0, 1.0f, 0), 2.0f, -2.0f, 0.5f, nullptr, 0);
    benchmark::DoNotOptimize(hit->fraction);
    i = (i + 1) % world.walks.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollideCapsuleVerticalFall);

}  // namespace

namespace {

// The node part of a sweep alone: a small sphere stepping among 1,000 cylinders with the
// world tree left out, one cylinder moved before each sweep as a frame's movers would be.
void BM_CollideSphereAmong1000MovingCylinders(benchmark::State& state) {
  const World& world = TheWorld();
  EngineScope scope(1000);
  std::vector<TorvaSceneNode*> cylinders;
  for (TorvaSceneNode* node : TorvaEngine::Instance()->GetSceneManager()->GetRoot()->GetChildren()) {
    if (node != scope.mover) cylinders.push_back(node);
  }
  Random random(11);
  size_t i = 0;
  size_t hits = 0;
  for (auto _ : state) {
    const Walk& walk = world.walks[i];
    TorvaSceneNode* moved = cylinders[i % cylinders.size()];
    const float x = random.Uniform(-140, 140), z = random.Uniform(-140, 140);
    moved->SetPosition({x, Ground(x, z), z});
    RefHandle<CollisionHit> hit;
    const Vector3 start = walk.base + Vector3(0.0f, 0.5f, 0.0f);
    Collide(hit, start, start + walk.step, 0.25f, scope.mover, kCollideNoWorld);
    hits += hit->IsHit() ? 1 : 0;
    benchmark::DoNotOptimize(hit->fraction);
    i = (i + 1) % world.walks.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_CollideSphereAmong1000MovingCylinders);

}  // namespace
