// Main street's busiest frame, headless through the test kit: the frog trap sprung at its
// full count of twenty, the pumps throwing at a hero inside their range, every gas pipe lit
// and the rocket burning. The counters give the frame's milliseconds and its share of a
// 60 Hz frame, and, after each frame, the creatures' moves (the trapped frogs and the
// wrenches in flight) made again from where the frame left them against the raw sweeps
// those moves issue.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "CreatureMoves.h"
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
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"
#include "shared/PitFrogMain.h"

namespace {

constexpr int kMainStreetSettleFrames = 180;
constexpr int kMainStreetTimedFrames = 300;
constexpr int32_t kMainStreetFullTrap = 20;
constexpr int kMainStreetMoveRounds = 5;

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

// The trapped frogs and the wrenches in flight move themselves.
bool MainStreetMoveOf(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags) {
  if (dynamic_cast<PitFrogMain*>(&script) != nullptr) {
    gravity = critter.GetGravity();
    return true;
  }
  if (auto* wrench = dynamic_cast<WrenchMain*>(&script)) {
    gravity = wrench->gravity;
    flags = Critter::kMoveNoWallSlide | Critter::kMoveRisingHitIsGround;
    return true;
  }
  return false;
}

void BM_MainStreetBusiestFrame(benchmark::State& state) {
  Globals& globals = GetGlobals();
  const int32_t savedCount = globals.mainstreetFrogTrapCount;
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double frogMoves = 0.0;
  double wrenchMoves = 0.0;
  int frogs = 0;
  for (auto _ : state) {
    frogMoves = 0.0;
    wrenchMoves = 0.0;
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
    const float dt = GatorNode::GetClock().GetStep();
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kMainStreetTimedFrames, kMainStreetMoveRounds, dt, MainStreetMoveOf, [&] { return kit.Step(1); },
            [](int) {},
            [&](const std::vector<creature_moves::Mover>& movers) {
              for (const creature_moves::Mover& mover : movers) {
                (dynamic_cast<WrenchMain*>(mover.critter->GetScript()) != nullptr ? wrenchMoves : frogMoves) += 1.0;
              }
            },
            figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = figures.frameMs;
    moveMs = figures.moveMs;
    rawMs = figures.rawMs;
    frogMoves /= kMainStreetTimedFrames;
    wrenchMoves /= kMainStreetTimedFrames;
    // The iteration's time is all the timed frames: a warm-up of that much manual time then
    // takes a few loads of the zone, not thousands.
    state.SetIterationTime(figures.seconds);
  }
  globals.mainstreetFrogTrapCount = savedCount;
  GasPumpHintCount = 0;
  GasPumpLastHintTime = 0.0f;
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["frogs"] = frogs;
  state.counters["moves_ms"] = moveMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["moves_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  state.counters["frog_moves_per_frame"] = frogMoves;
  state.counters["wrench_moves_per_frame"] = wrenchMoves;
}

BENCHMARK(BM_MainStreetBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
