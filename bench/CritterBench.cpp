// 500 wandering critters on rolling ground, each frame steered (CritterMain::UpdateSteering)
// and moved with collision (CritterMain::MoveNode), against the raw collision queries the
// same critters issue in that frame: the look-ahead sweep, the ledge probe, the horizontal
// capsule and the vertical capsule. Both are timed in the same run; the counters give the
// milliseconds of a frame of each and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "BenchTerrain.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "scene/ScriptManager.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionQueries.h"

namespace {

using bench_terrain::FixedStepClock;
using bench_terrain::Ground;
using bench_terrain::GroundWorld;
using bench_terrain::Random;

// Spawns the critters once, then in each iteration moves the clock on one step, steers and moves
// the whole crowd, and issues the bare queries for the same crowd. The two passes are timed
// separately and summed over the run, and the sums become per-frame averages at the end. The bare
// pass reads each critter's position, rotation and velocity as the first pass left them, so it
// must come second.
constexpr int kCritters = 500;
constexpr float kCritterStep = 1.0f / 30.0f;

// The queries one steering step and one move issue for the critter where it stands now.
void RawQueries(Critter& critter, float dt) {
  const float radius = critter.GetRadius();
  const float height = critter.GetHeight();
  // The rise of the steepest allowed slope over one radius: with 50 degrees and a radius of 0.5,
  // about 0.6.
  const float step = std::tan(critter.slopeLimit) * radius;
  const Vector3 pos = critter.GetWorldPosition();
  const Vector3 facing = critter.GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  RefHandle<CollisionHit> hit;
  // The sphere's centre is lifted by its own radius plus the step, so its underside starts at step
  // height, about 0.6 above the critter's position.
  const Vector3 look = pos + Vector3(0.0f, 0.5f * radius + step, 0.0f);
  Collide(hit, look, look + facing * radius, 0.5f * radius, &critter, kCollideAllTriangles);
  benchmark::DoNotOptimize(hit->fraction);
  // From half the height above the position to half below it: with a height of 2, from +1 to -1.
  const Vector3 probe = pos + Vector3(0.0f, height * 0.5f, 0.0f);
  Collide(hit, probe, probe - Vector3(0.0f, height, 0.0f), 0.01f, &critter, kCollideAllTriangles);
  benchmark::DoNotOptimize(hit->fraction);
  const Vector3 motion(critter.velocity.x * dt, 0.0f, critter.velocity.z * dt);
  // Raising the capsule by the step and shortening it by the same amount keeps its top at the
  // critter's full height.
  CollideCapsule(hit, pos + Vector3(0.0f, step, 0.0f), height - step, radius, motion, &critter, 0);
  benchmark::DoNotOptimize(hit->fraction);
  // The start uses the fraction left by the horizontal query, so this call must follow that one;
  // the argument is worked out before the call refills hit.
  CollideCapsuleVertical(hit, pos + motion * hit->fraction, height, critter.velocity.y * dt, radius * 0.25f,
                         &critter, 0);
  benchmark::DoNotOptimize(hit->fraction);
}

void BM_CritterFrame500(benchmark::State& state) {
  GroundWorld world(60, kCritterStep);
  FixedStepClock& clock = world.clock;
  ScriptManager::Instance().RegisterClass("benchwalkerMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new CritterMain(node);
  });
  {
    CritterManager manager;
    Random random(17);
    std::vector<CritterMain*> scripts;
    for (int i = 0; i < kCritters; ++i) {
      const float x = random.Uniform(-50.0f, 50.0f);
      const float z = random.Uniform(-50.0f, 50.0f);
      const Vector3 at(x, Ground(x, z) + 0.05f, z);
      Critter* critter = manager.SpawnCritter("walker", "benchwalker", nullptr, ModelHandle(), at,
                                              Quaternion::FromEulerAngles(0.0f, random.Uniform(0.0f, 6.28f), 0.0f),
                                              0);
      critter->SetHeight(2.0f);
      critter->SetRadius(0.5f);
      critter->slopeLimit = 50.0f * std::numbers::pi_v<float> / 180.0f;
      // The unchecked cast relies on the factory registered above, which makes a CritterMain.
      auto* script = static_cast<CritterMain*>(critter->GetScript());
      script->home = at;
      script->patrolRadius = 8.0f;
      script->speed = 3.0f;
      script->turnRate = 3.0f;
      script->mode = CritterMain::kModeWander;
      scripts.push_back(script);
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration framework{};
    Clock::duration raw{};
    for (auto _ : state) {
      clock.time += kCritterStep;
      ++clock.frame;
      const Clock::time_point start = Clock::now();
      for (CritterMain* script : scripts) {
        script->UpdateSteering();
        script->MoveNode(10.0f);
      }
      // One reading ends the first span and starts the second, so no time falls between them.
      const Clock::time_point middle = Clock::now();
      for (CritterMain* script : scripts) RawQueries(*script->GetCritter(), kCritterStep);
      raw += Clock::now() - middle;
      framework += middle - start;
    }
    const double frames = static_cast<double>(state.iterations());
    const double frameworkMs = std::chrono::duration<double, std::milli>(framework).count() / frames;
    const double rawMs = std::chrono::duration<double, std::milli>(raw).count() / frames;
    state.counters["framework_ms_per_frame"] = frameworkMs;
    state.counters["raw_queries_ms_per_frame"] = rawMs;
    state.counters["overhead_ratio"] = rawMs > 0.0 ? frameworkMs / rawMs : 0.0;
    manager.Clear();
  }
}
// The benchmark's own time covers both passes together; only the counters tell them apart.
BENCHMARK(BM_CritterFrame500)->Unit(benchmark::kMillisecond);

}  // namespace
