// The rat race rodeo's busiest frame and the ride's moves, headless through the test kit: the
// hero mounted, a scream's ring expanding, a stomp's five rocks falling and the rat running;
// the counters give the frame's milliseconds and its share of a 60 Hz frame, and the rat's and
// rocks' moves made again from where each frame left them against the raw sweeps they issue.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "CreatureMoves.h"
#include "core/Globals.h"
#include "kit/GameKit.h"
#include "levels/cryptcity/ratrace/MrsGMain.h"
#include "levels/cryptcity/ratrace/RockChunkMain.h"
#include "levels/cryptcity/ratrace/RodeoRatMain.h"
#include "objects/Critter.h"
#include "platform/HeadlessGpu.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kRatRaceTimedFrames = 100;
constexpr int kRatRaceMoveRounds = 5;

void RatRaceStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

bool RatRaceMoveOf(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags) {
  flags = 0;
  if (dynamic_cast<RodeoRatMain*>(&script) != nullptr) {
    gravity = critter.GetGravity();
    return true;
  }
  if (dynamic_cast<RockChunkMain*>(&script) != nullptr && script.IsAlive()) {
    gravity = GetGlobals().ratraceRubbleGravity;
    return true;
  }
  return false;
}

void BM_RatRaceBusiestFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double moversPerFrame = 0.0;
  double rocks = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the fight's frame alone.
    if (!kit.Start() || !kit.LoadLevel("cryptcity", "ratracerodeo") || !kit.StepUntilLoaded() ||
        !kit.StepUntilHeroArrived()) {
      state.SkipWithError(("the rat race rodeo did not load: " + kit.Error()).c_str());
      break;
    }
    RatRaceStopRecordingDraws();
    Critter* bossNode = kit.FindCritter("mrsg");
    auto* boss = bossNode != nullptr ? dynamic_cast<MrsGMain*>(bossNode->GetScript()) : nullptr;
    if (boss == nullptr) {
      state.SkipWithError("the rodeo lacks its boss");
      break;
    }
    // By hand, each for the load it adds: the fight started (the rat mounted and running),
    // then a scream's ring and a stomp's rocks.
    boss->Activate();
    kit.Step(30);
    boss->SetState(MrsGMain::kScream);
    boss->OnAnimationEvent("trigger_shockwave", 1.0f, 0.0f, 0);  // sent by hand: a ring's load alone
    boss->SetState(MrsGMain::kStomp);
    boss->OnAnimationEvent("trigger_stomp", 1.0f, 0.0f, 0);  // sent by hand: the rocks' load alone
    rocks = RockChunkMain::LiveCount();
    const float dt = GatorNode::GetClock().GetStep();
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kRatRaceTimedFrames, kRatRaceMoveRounds, dt, RatRaceMoveOf, [&] { return kit.Step(1); }, [](int) {},
            [](const std::vector<creature_moves::Mover>&) {}, figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = figures.frameMs;
    moveMs = figures.moveMs;
    rawMs = figures.rawMs;
    moversPerFrame = figures.moversPerFrame;
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["rocks_dropped"] = rocks;
  state.counters["moves_ms"] = moveMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["moves_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  state.counters["movers_per_frame"] = moversPerFrame;
}

BENCHMARK(BM_RatRaceBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
