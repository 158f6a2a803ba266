// The shrimp sub's move in a slot of water a hair wider than the sub, between two walls,
// so that it bounces from wall to wall through all eight of its passes (each a sphere
// sweep and its push-out probe), against the same number of raw Collide calls; and the
// whole driving frame around it. The counters give the move's time against the raw
// sweeps and the frame's share of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "levels/bayou/shrimpsub/ShrimpSub.h"
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"
#include "world/CollisionQueries.h"

namespace {

constexpr float kSubBenchStep = 1.0f / 60.0f;
// Half the slot's width: a hair wider than the sub.
constexpr float kSubBenchHalfGap = 0.5005f;
const Vector3 kSubBenchStart(0.0f, -2.0f, 0.0f);
// Fast enough across the slot that even the eighth bounce, a fifth of the one before, still
// reaches the far wall.
const Vector3 kSubBenchVelocity(60000.0f, 0.0f, 6.0f);

void SetSubTuning() {
  Globals& g = GetGlobals();
  g.shrimpsubAccel = 32.0f;
  g.shrimpsubDrift = 4.0f;
  g.shrimpsubSpeedMax = 10.0f;
  g.shrimpsubTurnRate = 3.0f;
  g.shrimpsubBankRate = 3.0f;
  g.shrimpsubBankMax = 1.0f;
  g.shrimpsubPitchRate = 3.0f;
  g.shrimpsubPitchMax = 0.5f;
  g.shrimpsubRecoverTurnRate = 4.0f;
  g.shrimpsubRecoverTurnTime = 0.1f;
}

// The queries of a move that bounces eight times: eight sphere sweeps, each with its
// push-out probe.
void RawSubQueries(Critter& sub) {
  bench_terrain::BouncingSweeps(sub, sub.GetRadius(), kSubBenchStart, ShrimpSubMain::kMaxMovePasses);
}

void BM_ShrimpSubMove(benchmark::State& state) {
  SetSubTuning();
  bench_terrain::GroundWorld world(2, kSubBenchStep);
  world.engine->SetWorldCollisionTree(CollisionTreeOwner(bench_terrain::MakeWallSlot(kSubBenchHalfGap), [](CollisionBsp* tree) { delete tree; }));
  auto* sub = new ShrimpSub();
  sub->SetName("shrimpsub");
  world.engine->GetSceneManager()->AddNode(sub, 0);
  auto* main = new ShrimpSubMain(sub);
  sub->AttachScript(main);
  main->waterLevel = 0.0f;
  main->splashPlayed = true;

  using Clock = std::chrono::steady_clock;
  Clock::duration driving{};
  Clock::duration moves{};
  Clock::duration raw{};
  for (auto _ : state) {
    world.clock.time += kSubBenchStep;
    ++world.clock.frame;
    // The driving frame: the move turned and eased by the controls, the hero aboard.
    sub->SetWorldPosition(kSubBenchStart);
    sub->SetRotation(Quaternion::FromDirection(kSubBenchVelocity));
    main->state = ShrimpSubMain::kStateDriving;
    main->speed = 10.0f;
    main->recoverTimer = 0.0f;
    const Clock::time_point start = Clock::now();
    main->Step({0.3f, 0.2f, 1.0f}, kSubBenchStep);
    const Clock::time_point driven = Clock::now();
    // The move alone, from the same start.
    sub->SetWorldPosition(kSubBenchStart);
    sub->velocity = kSubBenchVelocity;
    main->Move(kSubBenchStep);
    const Clock::time_point moved = Clock::now();
    RawSubQueries(*sub);
    const Clock::time_point done = Clock::now();
    driving += driven - start;
    moves += moved - driven;
    raw += done - moved;
    benchmark::DoNotOptimize(sub->velocity.x);
  }
  const double frames = static_cast<double>(state.iterations());
  const double drivingMs = std::chrono::duration<double, std::milli>(driving).count() / frames;
  const double moveMs = std::chrono::duration<double, std::milli>(moves).count() / frames;
  const double rawMs = std::chrono::duration<double, std::milli>(raw).count() / frames;
  state.counters["driving_ms_per_frame"] = drivingMs;
  state.counters["share_of_60hz_frame_pct"] = drivingMs / (1000.0 / 60.0) * 100.0;
  state.counters["move_ms"] = moveMs;
  state.counters["raw_collide_ms"] = rawMs;
  state.counters["move_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  sub->Destroy();
}
BENCHMARK(BM_ShrimpSubMove)->Unit(benchmark::kMicrosecond);

}  // namespace
