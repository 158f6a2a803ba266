// A ballroom frame of 64 hidden paths round the walking busy butler, headless through the test
// kit: each path is revealed round the butler on his walk and drawn through its mask on the
// headless device. The counters give the frame's milliseconds and its share of a 60 Hz frame,
// and the same frame with the 64 models as plain nodes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kit/GameKit.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/GhostButlers.h"
#include "levels/manorhouse/PathHidden.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "platform/HeadlessGpu.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kPathCount = 64;
constexpr int kPathSettleFrames = 30;
constexpr int kPathTimedFrames = 300;

void PathStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

// The ballroom with the busy butler on his walk and 64 copies of the path's model, as hidden
// paths or as plain nodes; the mean milliseconds of a frame, or a negative number
// when the zone did not come up.
double PathFrameMs(bool hidden, std::string& error) {
  using Clock = std::chrono::steady_clock;
  GameKit kit;
  // Loaded by hand: this measures the frame alone.
  if (!kit.Start() || !kit.LoadLevel("manorhouse", "ballroom") || !kit.StepUntilLoaded() ||
      !kit.StepUntilHeroArrived()) {
    error = "the ballroom did not load: " + kit.Error();
    return -1.0;
  }
  PathStopRecordingDraws();
  Critter* butlerNode = kit.FindCritter("busybutler");
  auto* butler = butlerNode != nullptr ? dynamic_cast<BusyButlerMain*>(butlerNode->GetScript()) : nullptr;
  if (butler == nullptr) {
    error = "no busy butler";
    return -1.0;
  }
  butlerNode->SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand: as once the bell summoned him
  butler->SetState(BusyButlerMain::kStateWalking);                   // by hand: as the start region sets him off
  // placed by hand: the hero at the path's start, within its reach
  if (Critter* hero = kit.FindCritter("taddo")) hero->SetWorldPosition(Vector3(0.3f, 0.0f, 1.2f));
  const ModelHandle model = level_common::Model("pathHidden_base");
  CritterManagerInterface& critters = GetCritterManagerInterface();
  for (int i = 0; i < kPathCount; ++i) {
    // Spawned by hand: the ballroom's paths, all modelled where they lie and placed at the origin.
    const std::string name = "benchpath" + std::to_string(i);
    critters.SpawnCritter(name, hidden ? "PathHidden" : "benchPlainPath", nullptr, model, Vector3(),
                          Quaternion(), 1);
  }
  for (int i = 0; i < kPathSettleFrames; ++i) {
    if (!kit.Step(1)) {
      error = "a frame ended the level: " + kit.Error();
      return -1.0;
    }
  }
  // Each path must be drawn through its mask, or the figure says nothing.
  auto* first = dynamic_cast<PathHidden*>(kit.FindCritter("benchpath0"));
  if (hidden && (first == nullptr || !first->revealed)) {
    error = "the paths are not revealed round the butler";
    return -1.0;
  }
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kPathTimedFrames; ++i) {
    if (!kit.Step(1)) {
      error = "a frame ended the level: " + kit.Error();
      return -1.0;
    }
  }
  const std::chrono::duration<double, std::milli> spent = Clock::now() - start;
  return spent.count() / kPathTimedFrames;
}

void BM_ManorHiddenPathFrame(benchmark::State& state) {
  double pathsMs = 0.0;
  double plainMs = 0.0;
  for (auto _ : state) {
    std::string error;
    pathsMs = PathFrameMs(true, error);
    if (pathsMs >= 0.0) plainMs = PathFrameMs(false, error);
    if (pathsMs < 0.0 || plainMs < 0.0) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime((pathsMs + plainMs) * kPathTimedFrames / 1000.0);
  }
  state.counters["frame_ms"] = pathsMs;
  state.counters["share_of_60hz_frame_pct"] = pathsMs / (1000.0 / 60.0) * 100.0;
  state.counters["plain_nodes_frame_ms"] = plainMs;
  state.counters["paths_vs_plain_ratio"] = plainMs > 0.0 ? pathsMs / plainMs : 0.0;
}

BENCHMARK(BM_ManorHiddenPathFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
