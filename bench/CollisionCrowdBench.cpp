// Frog-sized critters wandering in an arena, each frame steered and moved with collision
// against its flat floor and one another, as a crowd of pit frogs fights the hero: the first
// argument is their number, the second the arena's side. 200 and 1,000 in arenas of the
// same density (the side grows with the square root of the number), and 1,000 in the
// arena of 200 (five times as dense). The engine's frame is begun and ended around each,
// so the collision lists see a new frame as in the game. The counters give a frame's
// milliseconds and a frog's microseconds of the thread's processor time, which a busy
// machine's preemptions leave out (the wall time of a frame is given beside them); compare
// 1,000 against 200 with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and the medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <vector>

#include "BenchTerrain.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"

namespace {

using bench_terrain::FixedStepClock;
using bench_terrain::Random;

constexpr float kCrowdStep = 1.0f / 30.0f;

double CrowdCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A headless engine whose world is one flat floor much larger than any arena here, so
// that the world's part of each move costs the same in every arena.
class FlatArena {
 public:
  FlatArena() : clock(kCrowdStep) {
    EngineServices::Install(nullptr);
    engine = TorvaEngine::Create("", false);
    BspBuilder builder;
    const float half = 200.0f;
    builder.AddTriangle({-half, 0.0f, -half}, {-half, 0.0f, half}, {half, 0.0f, half}, 1);
    builder.AddTriangle({-half, 0.0f, -half}, {half, 0.0f, half}, {half, 0.0f, -half}, 1);
    const std::vector<uint8_t> image = builder.Build().Serialize();
    engine->SetWorldCollisionTree(CollisionTreeOwner(new CollisionBsp(image.data(), image.size()),
                                                     [](CollisionBsp* tree) { delete tree; }));
    GatorNode::SetClock(&clock);
  }
  ~FlatArena() {
    engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    engine->GetSceneManager()->Reset();
    TorvaEngine::Destroy();
    ScriptManager::Instance().FlushDeletes();
    NodeTypeRegistry::Instance().FlushPendingDeletes();
    GatorNode::SetClock(nullptr);
  }
  FlatArena(const FlatArena&) = delete;
  FlatArena& operator=(const FlatArena&) = delete;

  FixedStepClock clock;
  TorvaEngine* engine = nullptr;
};

void BM_FrogCrowd(benchmark::State& state) {
  const int frogs = static_cast<int>(state.range(0));
  const float side = static_cast<float>(state.range(1));
  FlatArena world;
  ScriptManager::Instance().RegisterClass("benchfrogMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new CritterMain(node);
  });
  {
    CritterManager manager;
    Random random(23);
    std::vector<CritterMain*> scripts;
    for (int i = 0; i < frogs; ++i) {
      const float x = random.Uniform(-side / 2.0f, side / 2.0f);
      const float z = random.Uniform(-side / 2.0f, side / 2.0f);
      const Vector3 at(x, 0.05f, z);
      Critter* critter = manager.SpawnCritter("frog", "benchfrog", nullptr, ModelHandle(), at,
                                              Quaternion::FromEulerAngles(0.0f, random.Uniform(0.0f, 6.28f), 0.0f),
                                              0);
      critter->SetHeight(0.4f);
      critter->SetRadius(0.2f);
      critter->slopeLimit = 50.0f * std::numbers::pi_v<float> / 180.0f;
      auto* script = static_cast<CritterMain*>(critter->GetScript());
      script->home = at;
      script->patrolRadius = 3.0f;
      script->speed = 2.0f;
      script->turnRate = 3.0f;
      script->mode = CritterMain::kModeWander;
      scripts.push_back(script);
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CrowdCpuSeconds();
    for (auto _ : state) {
      world.clock.time += kCrowdStep;
      ++world.clock.frame;
      world.engine->BeginFrame();
      for (CritterMain* script : scripts) {
        script->UpdateSteering();
        script->MoveNode(10.0f);
      }
      world.engine->PumpMessages();
    }
    const double cpu = CrowdCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frame_cpu_ms"] = cpu / iterations * 1e3;
    state.counters["frog_cpu_us"] = cpu / iterations * 1e6 / static_cast<double>(frogs);
    state.counters["frame_wall_ms"] = wall / iterations * 1e3;
    manager.Clear();
  }
}
// 200 in a side of 24 (0.35 a square unit); 1,000 in a side of 24 * sqrt(5) and of 24.
BENCHMARK(BM_FrogCrowd)
    ->Args({200, 24})
    ->Args({1000, 54})
    ->Args({1000, 24})
    ->Unit(benchmark::kMillisecond);

}  // namespace
