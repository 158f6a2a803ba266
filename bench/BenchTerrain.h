#pragma once

// Repeatable random numbers, a rolling ground and a fixed-step clock for the collision
// benchmarks.

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/math/Vector3.h"
#include "render/models/GatorNode.h"
#include "scene/EngineServices.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionBsp.h"

namespace bench_terrain {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  float Uniform(float lo, float hi) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * float((state_ >> 40) * 0x1.0p-24);
  }

 private:
  uint64_t state_;
};

// The ground height at (x, z): gentle hills with a finer ripple.
inline float Ground(float x, float z) {
  return 6.0f * std::sin(x * 0.03f) * std::cos(z * 0.025f) + 2.0f * std::sin(x * 0.11f + z * 0.07f);
}

// The rolling ground as a collision tree: cells x cells squares of 2 units around the origin.
inline CollisionBsp* MakeGroundTree(int cells) {
  BspBuilder builder;
  const float cell = 2.0f;
  auto at = [&](int i, int j) {
    const float x = static_cast<float>(i - cells / 2) * cell;
    const float z = static_cast<float>(j - cells / 2) * cell;
    return Vector3(x, Ground(x, z), z);
  };
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      builder.AddTriangle(at(i, j), at(i, j + 1), at(i + 1, j + 1), 1);
      builder.AddTriangle(at(i, j), at(i + 1, j + 1), at(i + 1, j), 1);
    }
  }
  const std::vector<uint8_t> image = builder.Build().Serialize();
  return new CollisionBsp(image.data(), image.size());
}

// Two walls from y = -5 to 5 facing each other along z, halfGap either side of x = 0: a
// vehicle driven along the slot bounces from wall to wall.
inline CollisionBsp* MakeWallSlot(float halfGap) {
  BspBuilder builder;
  const float x = halfGap;
  builder.AddTriangle({-x, -5, -500}, {-x, 5, -500}, {-x, 5, 500}, 1);
  builder.AddTriangle({-x, -5, -500}, {-x, 5, 500}, {-x, -5, 500}, 1);
  builder.AddTriangle({x, -5, -500}, {x, 5, 500}, {x, 5, -500}, 1);
  builder.AddTriangle({x, -5, -500}, {x, -5, 500}, {x, 5, 500}, 1);
  const std::vector<uint8_t> image = builder.Build().Serialize();
  return new CollisionBsp(image.data(), image.size());
}

// The queries of a move from `from` bouncing `bounces` times across a wall slot, as the
// vehicles issue them: a sphere sweep of the mover's radius to the far side, then its
// push-out probe along the wall's normal. The raw cost the vehicles' moves are held against.
inline void BouncingSweeps(TorvaSceneNode& mover, float radius, Vector3 from, int bounces) {
  RefHandle<CollisionHit> hit = CollisionHit::Acquire();
  float side = 1.0f;
  for (int i = 0; i < bounces; ++i) {
    Collide(hit, from, from + Vector3(side * 5.0f, 0.0f, 0.1f), radius, &mover, 0);
    benchmark::DoNotOptimize(hit->fraction);
    const Vector3 n(hit->plane.x, hit->plane.y, hit->plane.z);
    Collide(hit, from, from - n * radius, 0.001f, &mover, 0);
    benchmark::DoNotOptimize(hit->fraction);
    side = -side;
  }
}

// The model nodes' clock, stepped by the benchmark at a fixed rate.
class FixedStepClock final : public GatorNodeClock {
 public:
  explicit FixedStepClock(float step) : step_(step) {}
  float GetStep() const override { return step_; }
  float GetGameTime() const override { return time; }
  uint32_t GetFrameNumber() const override { return frame; }
  float time = 1.0f;
  uint32_t frame = 0;

 private:
  float step_;
};

// A headless engine whose world collision is the rolling ground, its model nodes on a
// fixed-step clock. Taken down with what its scene still holds, then the deferred deletes.
// Services, when given, provide the engine's caches.
class GroundWorld {
 public:
  GroundWorld(int cells, float step, EngineServices* services = nullptr) : clock(step) {
    EngineServices::Install(services);
    engine = TorvaEngine::Create("", false);
    engine->SetWorldCollisionTree(CollisionTreeOwner(MakeGroundTree(cells), [](CollisionBsp* tree) { delete tree; }));
    GatorNode::SetClock(&clock);
  }
  ~GroundWorld() {
    engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    engine->GetSceneManager()->Reset();
    TorvaEngine::Destroy();
    ScriptManager::Instance().FlushDeletes();
    NodeTypeRegistry::Instance().FlushPendingDeletes();
    GatorNode::SetClock(nullptr);
    // The services were the caller's, and go with it.
    EngineServices::Install(nullptr);
  }
  GroundWorld(const GroundWorld&) = delete;
  GroundWorld& operator=(const GroundWorld&) = delete;

  FixedStepClock clock;
  TorvaEngine* engine = nullptr;
};

}  // namespace bench_terrain
