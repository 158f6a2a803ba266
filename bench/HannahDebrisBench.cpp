// Forty pieces of Hannah's debris tumbling and bouncing over rolling ground (their node
// type and script, each frame's tumble, collision move and bounce), against forty plain
// critters moved with collision over the same ground at the same speeds. Both are timed in
// the same run; the counters give the milliseconds of a frame of each and their ratio.
// A piece that breaks (at rest, on a wall, or past its bounces) is replaced outside the
// timing, and pieces that leave the ground are brought back, so the load stays the same.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "levels/bayou/hurricane/HannahDebrisMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "scene/ScriptManager.h"

namespace {

constexpr int kDebrisPieces = 40;
constexpr float kDebrisStep = 1.0f / 30.0f;
constexpr float kDebrisArena = 45.0f;

struct DebrisStart {
  Vector3 at;
  Vector3 velocity;
};

DebrisStart NextDebrisStart(bench_terrain::Random& random) {
  const float x = random.Uniform(-40.0f, 40.0f);
  const float z = random.Uniform(-40.0f, 40.0f);
  const float angle = random.Uniform(0.0f, 6.28f);
  const float speed = random.Uniform(1.5f, 4.0f);
  return {Vector3(x, bench_terrain::Ground(x, z) + random.Uniform(0.5f, 3.0f), z),
          Vector3(std::cos(angle) * speed, random.Uniform(-1.0f, 2.0f), std::sin(angle) * speed)};
}

// Back over the middle of the ground when it has wandered off the edge.
void KeepOnDebrisGround(Critter& critter) {
  const Vector3 at = critter.GetWorldPosition();
  if (std::fabs(at.x) < kDebrisArena && std::fabs(at.z) < kDebrisArena) return;
  critter.SetPosition(Vector3(0.0f, bench_terrain::Ground(0.0f, 0.0f) + 2.0f, 0.0f));
}

HannahDebrisMain* SpawnBenchDebris(CritterManager& manager, const DebrisStart& start) {
  Critter* critter =
      manager.SpawnCritter("", "HannahDebris", "hurricanedebrisC", ModelHandle(), start.at, Quaternion(), 0);
  critter->SetRadius(0.25f);
  critter->SetHeight(0.4f);
  critter->velocity = start.velocity;
  return static_cast<HannahDebrisMain*>(critter->GetScript());
}

void BM_HannahDebrisFrame40(benchmark::State& state) {
  bench_terrain::GroundWorld world(60, kDebrisStep);
  bench_terrain::FixedStepClock& clock = world.clock;
  Globals& globals = GetGlobals();
  const float savedGravity = globals.systemGravity;
  const float savedFactor = globals.hannahDebrisGravityFactor;
  globals.systemGravity = 10.0f;
  globals.hannahDebrisGravityFactor = 0.8f;
  {
    CritterManager manager;
    bench_terrain::Random random(23);
    std::vector<HannahDebrisMain*> pieces;
    std::vector<Critter*> plain;
    std::vector<Vector3> plainVelocity;
    for (int i = 0; i < kDebrisPieces; ++i) {
      const DebrisStart start = NextDebrisStart(random);
      pieces.push_back(SpawnBenchDebris(manager, start));
      Critter* critter = manager.SpawnCritter("plain", "benchplain", nullptr, ModelHandle(), start.at, Quaternion(), 0);
      critter->SetRadius(0.25f);
      critter->SetHeight(0.4f);
      critter->velocity = start.velocity;
      plain.push_back(critter);
      plainVelocity.push_back(Vector3(start.velocity.x, 0.0f, start.velocity.z));
    }
    const float g = globals.hannahDebrisGravityFactor * globals.systemGravity;
    using Clock = std::chrono::steady_clock;
    Clock::duration debris{};
    Clock::duration moved{};
    int64_t replaced = 0;
    for (auto _ : state) {
      clock.time += kDebrisStep;
      ++clock.frame;
      const Clock::time_point start = Clock::now();
      for (HannahDebrisMain* piece : pieces) piece->Update();
      const Clock::time_point middle = Clock::now();
      for (size_t i = 0; i < plain.size(); ++i) {
        Critter* critter = plain[i];
        critter->velocity.x = plainVelocity[i].x;
        critter->velocity.z = plainVelocity[i].z;
        critter->MoveWithCollision(g, 3);
      }
      moved += Clock::now() - middle;
      debris += middle - start;
      ScriptManager::Instance().DispatchTimedMessages();
      for (HannahDebrisMain*& piece : pieces) {
        if (piece->IsAlive()) {
          KeepOnDebrisGround(*piece->GetCritter());
          continue;
        }
        piece = SpawnBenchDebris(manager, NextDebrisStart(random));
        ++replaced;
      }
      for (Critter* critter : plain) KeepOnDebrisGround(*critter);
    }
    const double frames = static_cast<double>(state.iterations());
    const double debrisMs = std::chrono::duration<double, std::milli>(debris).count() / frames;
    const double plainMs = std::chrono::duration<double, std::milli>(moved).count() / frames;
    state.counters["debris_ms_per_frame"] = debrisMs;
    state.counters["plain_ms_per_frame"] = plainMs;
    state.counters["debris_ratio"] = plainMs > 0.0 ? debrisMs / plainMs : 0.0;
    state.counters["replaced_per_frame"] = static_cast<double>(replaced) / frames;
    manager.Clear();
  }
  globals.systemGravity = savedGravity;
  globals.hannahDebrisGravityFactor = savedFactor;
}
BENCHMARK(BM_HannahDebrisFrame40)->Unit(benchmark::kMillisecond);

}  // namespace
