// A frame of the fan boat's driving in a slot of water a hair wider than the boat, between
// two walls, so that its move bounces from wall to wall through (nearly) all eight sweeps: buoyancy below the surface, the sweeps with their
// push-out probes, the ground probe, and a 64-section wake laid out and drawn on the
// headless device. The counters give the frame's milliseconds and its share of a 60 Hz
// frame, and the move's time against the same number of raw Collide calls.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "levels/bayou/fanboat/FanBoatWake.h"
#include "platform/GpuDevice.h"
#include "platform/HeadlessGpu.h"
#include "render/device/DisplayModes.h"
#include "render/device/TorvaRenderer.h"
#include "world/CollisionQueries.h"

namespace {

constexpr float kBoatBenchStep = 1.0f / 60.0f;
constexpr float kBoatBenchRadius = 0.5f;
// Half the slot's width: a hair wider than the boat.
constexpr float kBoatBenchHalfGap = 0.5005f;
const Vector3 kBoatBenchStart(0.0f, -0.1f, 0.0f);
const Vector3 kBoatBenchVelocity(600.0f, 0.0f, 6.0f);

void SetBoatTuning() {
  Globals& g = GetGlobals();
  g.systemGravity = 9.8f;
  g.fanboatTopSpeed = 8.5f;
  g.fanboatAcceleration = 6.0f;
  g.fanboatTurnRate = 3.0f;
  g.fanboatTurnRateInAir = 6.0f;
  g.fanboatBuoyancy = 20.0f;
  g.fanboatDragMultiplier = 0.5f;
  g.fanboatDragMultiplierOnGround = 0.25f;
  g.fanboatDragMultiplierOnStick = 0.83f;
  g.fanboatJumpVelocity = 2.0f;
  g.fanboatBankFactor = 0.2f;
  g.fanboatBankRate = 0.5f;
  g.fanboatGravityMultiplier = 1.0f;
  g.fanboatMaxRampAngle = 40.0f;
  g.fanboatTiltAdjustTime = 0.2f;
  g.fanboatWallRecoverTime = 0.25f;
  g.fanboatWallRecoverRate = 7.0f;
  g.fanboatWallBounceCoeff = 0.4f;
  g.fanboatMomentumKeep = 0.95f;
  g.fanboatBoostFactor = 1.5f;
  g.fanboatNormalFov = 1.7f;
  g.fanboatBoostFov = 2.0f;
  // Long enough that 64 sections are always alive at 60 Hz.
  g.fanboatWakeSegmentLife = 1.2f;
  g.fanboatWakeWidthStart = 0.18f;
  g.fanboatWakeWidthEnd = 2.4f;
}

// The sweeps a move that bounces eight times issues: eight sphere sweeps, each with its
// push-out probe, and the ground probe.
void RawBoatQueries(Critter& boat) {
  const float r = boat.GetRadius();
  const Vector3 lift(0.0f, 0.5f * r + 0.05f, 0.0f);
  const Vector3 pos = kBoatBenchStart + lift;
  bench_terrain::BouncingSweeps(boat, r, pos, FanBoatMain::kMaxSweeps);
  RefHandle<CollisionHit> hit = CollisionHit::Acquire();
  Collide(hit, kBoatBenchStart + Vector3(0.0f, 0.5f * r, 0.0f), kBoatBenchStart, 0.01f, &boat, 0);
  benchmark::DoNotOptimize(hit->fraction);
}

void BM_FanBoatDrivingFrame(benchmark::State& state) {
  SetBoatTuning();
  bench_terrain::GroundWorld world(2, kBoatBenchStep);
  world.engine->SetWorldCollisionTree(CollisionTreeOwner(bench_terrain::MakeWallSlot(kBoatBenchHalfGap), [](CollisionBsp* tree) { delete tree; }));
  ResetDisplayState();
  platform::ResetHeadlessGpuFactory();
  TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  auto renderer = std::make_unique<TorvaRenderer>();
  if (platform::HeadlessGpuDevice* device = platform::AsHeadless(renderer->GetDevice())) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
  renderer->BeginFrame(false);
  {
    auto* boat = new FanBoat();
    boat->SetName("fanboat");
    boat->SetRadius(kBoatBenchRadius);
    boat->SetHeight(0.5f);
    world.engine->GetSceneManager()->AddNode(boat, 0);
    auto* main = new FanBoatMain(boat);
    boat->AttachScript(main);
    main->state = FanBoatMain::kStateIdle;
    auto* wake = new FanBoatWake();
    world.engine->GetSceneManager()->AddNode(wake, 0);
    wake->age = 1.0f;
    for (int i = 0; i < 80; ++i) wake->AddSegmentWithStep(Vector3(0.0f, 0.0f, 0.1f * i), Vector3(0, 0, 0.1f), kBoatBenchStep);

    using Clock = std::chrono::steady_clock;
    Clock::duration driving{};
    Clock::duration moves{};
    Clock::duration raw{};
    const Matrix4 identity;
    for (auto _ : state) {
      world.clock.time += kBoatBenchStep;
      ++world.clock.frame;
      boat->SetWorldPosition(kBoatBenchStart);
      boat->velocity = kBoatBenchVelocity;
      main->wake = wake;
      const Clock::time_point start = Clock::now();
      main->Drive({0.3f, 1.0f}, kBoatBenchStep);
      wake->finished = false;
      wake->AddSegmentWithStep(Vector3(0.0f, 0.0f, 0.1f), Vector3(0, 0, 0.1f), kBoatBenchStep);
      wake->Advance(kBoatBenchStep);
      wake->Render(identity);
      const Clock::time_point driven = Clock::now();
      // The move alone, from the same start.
      boat->SetWorldPosition(kBoatBenchStart);
      boat->velocity = kBoatBenchVelocity;
      main->MoveWithCollision(kBoatBenchStep);
      const Clock::time_point moved = Clock::now();
      RawBoatQueries(*boat);
      const Clock::time_point done = Clock::now();
      driving += driven - start;
      moves += moved - driven;
      raw += done - moved;
      benchmark::DoNotOptimize(wake->vertexCount);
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
    state.counters["wake_vertices_per_strip"] = wake->vertexCount;
    boat->Destroy();
  }
  renderer.reset();
  ResetDisplayState();
}
BENCHMARK(BM_FanBoatDrivingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
