// A frame of Jimmy's fan-boat race: the hero's boat driving (its move, wake and region
// test) and Jimmy's boat racing (its region test, wake, taunt check and speed), their wakes'
// frame (ageing and building the strips, as the scene's late pass runs it), each
// crossing one gate a frame, with the course's 82 gate regions and its finish line laid
// across their way, against the same frame with no regions. The counters give the
// frame's milliseconds and its share of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "foundation/TextData.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "levels/bayou/fanboat/FanBoatWake.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/bayou/fanboatrace/RacingOpponent.h"
#include "levels/bayou/fanboatrace/RacingOpponentMain.h"
#include "scene/RegionManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"

namespace {

constexpr float kRaceBenchStep = 1.0f / 60.0f;
// The gates stand this far apart along x; each boat moves about as far a frame.
constexpr float kRaceBenchSpacing = 0.1f;
constexpr int kRaceBenchGates = 82;

void SetRaceBenchTuning() {
  Globals& g = GetGlobals();
  g.systemGravity = 9.8f;
  g.fanboatTopSpeed = 8.5f;
  g.fanboatAcceleration = 6.0f;
  g.fanboatTurnRate = 3.0f;
  g.fanboatBuoyancy = 20.0f;
  g.fanboatDragMultiplier = 0.5f;
  g.fanboatDragMultiplierOnStick = 0.83f;
  g.fanboatMaxRampAngle = 40.0f;
  g.fanboatMomentumKeep = 0.95f;
  g.fanboatWakeSegmentLife = 1.0f;
  g.fanboatWakeWidthStart = 0.18f;
  g.fanboatWakeWidthEnd = 2.4f;
  g.jimmysfanboatJimmyAcceleration = 0.25f;
  g.jimmysfanboatJimmyMaxSpeed = 1.0f;
  g.jimmysfanboatJimmyMaxAdjust = 0.1f;
}

// A floor far under the water, so the boat's move meets nothing.
CollisionBsp* MakeRaceBenchFloor() {
  BspBuilder builder;
  builder.AddTriangle({-100, -5, -100}, {-100, -5, 100}, {100, -5, 100}, 1);
  builder.AddTriangle({-100, -5, -100}, {100, -5, 100}, {100, -5, -100}, 1);
  const std::vector<uint8_t> image = builder.Build().Serialize();
  return new CollisionBsp(image.data(), image.size());
}

// Planes across the way facing +x, as the course lays its gates; the finish line faces back.
void AddRaceBenchRegions(RegionManager& regions) {
  for (int i = 0; i < kRaceBenchGates; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "gate%02d_", i);
    const float x = (static_cast<float>(i) + 0.5f) * kRaceBenchSpacing;
    const std::string text = "type = plane; Location = " + std::to_string(x) +
                             " 0 0; Scale = 1 1 4; Rotation = 0 0 -0.7071 0.7071; showtime = " +
                             (i % 10 == 9 ? "1" : "0") + ";";
    const std::unique_ptr<TextData> section = TextData::CreateFromText(text, name);
    regions.CreateRegion(name, name, section.get());
  }
  const std::unique_ptr<TextData> finish = TextData::CreateFromText(
      "type = plane; Location = -1 0 0; Scale = 1 1 4; Rotation = 0 0 0.7071 0.7071;", "raceend");
  regions.CreateRegion("raceend", "RaceEnd", finish.get());
}

void BM_FanboatRaceFrame(benchmark::State& state) {
  SetRaceBenchTuning();
  ClearFanboatRaceState();
  bench_terrain::GroundWorld world(2, kRaceBenchStep);
  world.engine->SetWorldCollisionTree(
      CollisionTreeOwner(MakeRaceBenchFloor(), [](CollisionBsp* tree) { delete tree; }));
  RegionManager* regions = world.engine->GetRegionManager();
  if (regions == nullptr) {
    state.SkipWithError("no region manager");
    return;
  }
  const bool withRegions = state.range(0) != 0;
  if (withRegions) AddRaceBenchRegions(*regions);
  CountRaceGates();
  {
    auto* boat = new FanBoat();
    boat->SetName("fanboat");
    boat->SetRadius(0.2f);
    boat->SetHeight(0.08f);
    world.engine->GetSceneManager()->AddNode(boat, 0);
    auto* driver = new FanBoatMain(boat);
    boat->AttachScript(driver);
    driver->state = FanBoatMain::kStateThrottle;
    driver->waterLevel = 0.0f;
    auto* jimmyBoat = new RacingOpponent();
    jimmyBoat->SetName("racingopponent");
    world.engine->GetSceneManager()->AddNode(jimmyBoat, 0);
    auto* jimmy = new RacingOpponentMain(jimmyBoat);
    jimmyBoat->AttachScript(jimmy);
    jimmy->SetState(RacingOpponentMain::kStateRacing);
    const Vector3 heroLane(0.0f, -0.05f, -0.5f);
    const Vector3 jimmyLane(0.0f, -0.05f, 0.5f);
    const Vector3 perFrame(kRaceBenchSpacing, 0.0f, 0.0f);

    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    int frame = 0;
    std::vector<FanBoatWake*> wakes;
    for (auto _ : state) {
      world.clock.time += kRaceBenchStep;
      ++world.clock.frame;
      // Both boats cross one gate a frame, lap after lap of the 82.
      const float along = static_cast<float>(frame % kRaceBenchGates) * kRaceBenchSpacing;
      ++frame;
      boat->SetWorldPosition(heroLane + Vector3(along, 0.0f, 0.0f));
      boat->velocity = perFrame * (1.0f / kRaceBenchStep);
      jimmy->lastPosition = jimmyLane + Vector3(along, 0.0f, 0.0f);
      jimmyBoat->SetWorldPosition(jimmy->lastPosition + perFrame);
      if (frame % kRaceBenchGates == 0) {
        // A new lap: the race's progress starts over.
        ResetFanboatRaceState();
        CountRaceGates();
      }
      wakes.clear();
      for (TorvaSceneNode* child : world.engine->GetSceneManager()->GetRoot()->GetChildren()) {
        if (auto* wake = dynamic_cast<FanBoatWake*>(child); wake != nullptr && wake->IsAlive()) wakes.push_back(wake);
      }
      const Clock::time_point start = Clock::now();
      driver->Drive({0.0f, 1.0f}, kRaceBenchStep);
      jimmy->Advance(kRaceBenchStep, kRaceBenchStep);
      for (FanBoatWake* wake : wakes) wake->Advance(kRaceBenchStep);
      spent += Clock::now() - start;
      benchmark::DoNotOptimize(GetFanboatRaceState().gap);
    }
    const double ms = std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
    state.counters["race_frame_ms"] = ms;
    state.counters["share_of_60hz_frame_pct"] = ms / (1000.0 / 60.0) * 100.0;
    state.counters["gates_counted"] = GetFanboatRaceState().gateCount;
    boat->Destroy();
    jimmyBoat->Destroy();
  }
  ClearFanboatRaceState();
}
BENCHMARK(BM_FanboatRaceFrame)->ArgName("gate_regions")->Arg(0)->Arg(kRaceBenchGates)->Unit(benchmark::kMicrosecond);

}  // namespace
