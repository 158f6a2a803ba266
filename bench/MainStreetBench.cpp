// Main street's busiest frame, headless through the test kit: the frog trap sprung at its
// full count of twenty, the pumps throwing at a hero inside their range, every gas pipe lit
// and the rocket burning. The counters give the frame's milliseconds and its share of a
// 60 Hz frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/ZoneNameMap.h"
#include "kit/GameKit.h"
#include "levels/frenchquarter/mainstreet/GasPumpMain.h"
#include "levels/frenchquarter/mainstreet/PipeGasMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kMainStreetSettleFrames = 180;
constexpr int kMainStreetTimedFrames = 300;
constexpr int32_t kMainStreetFullTrap = 20;

// A player's device keeps no record of the draws; the kit's does, for the tests.
void MainStreetStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

int MainStreetLiveFrogs() {
  std::vector<Critter*> frogs;
  GetCritterManager()->CollectCrittersByPrefix(frogs, "gatefrog", 0);
  return static_cast<int>(frogs.size());
}

void BM_MainStreetBusiestFrame(benchmark::State& state) {
  Globals& globals = GetGlobals();
  const int32_t savedCount = globals.mainstreetFrogTrapCount;
  double frameMs = 0.0;
  int frogs = 0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the street's frame alone.
    if (!kit.Start() || !kit.LoadLevel("frenchQuarter", "mainstreet") || !kit.StepUntilLoaded()) {
      state.SkipWithError(("main street did not load: " + kit.Error()).c_str());
      break;
    }
    MainStreetStopRecordingDraws();
    // After the start, which reads the tuning file.
    globals.mainstreetFrogTrapCount = kMainStreetFullTrap;
    // Set by hand, each for the load it adds: every pipe lit, the hero put between the
    // pumps' range and the trap, and the trap sprung on him.
    for (int i = 1; i <= 6; ++i) {
      Critter* pipe = kit.FindCritter("pipegas0" + std::to_string(i));
      if (auto* script = pipe != nullptr ? dynamic_cast<PipeGasMain*>(pipe->GetScript()) : nullptr) {
        script->lit = true;
        script->RefreshJet();
      }
    }
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    TorvaSceneNode* gates = FindNodeInNameMap("gates");
    if (hero == nullptr || gates == nullptr || gates->GetScript() == nullptr) {
      state.SkipWithError("main street lacks its hero or its trap");
      break;
    }
    // placed by hand: the benchmark measures the busy frame alone
    hero->SetWorldPosition(Vector3(15.0f, 0.0f, 5.0f));
    gates->GetScript()->OnEnter(hero);
    frogs = MainStreetLiveFrogs();
    if (frogs != kMainStreetFullTrap || !kit.Step(kMainStreetSettleFrames)) {
      state.SkipWithError("the trap did not spring at its full count");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!kit.Step(kMainStreetTimedFrames)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double seconds = wall.count() / kMainStreetTimedFrames;
    frameMs = seconds * 1000.0;
    state.SetIterationTime(seconds);
  }
  globals.mainstreetFrogTrapCount = savedCount;
  GasPumpHintCount = 0;
  GasPumpLastHintTime = 0.0f;
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["frogs"] = frogs;
}

BENCHMARK(BM_MainStreetBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
